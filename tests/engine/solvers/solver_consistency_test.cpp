// The diagnostic and the predictive solver solve the same wave equation in
// opposite directions: diagnosing the surface card that a prediction produced
// must give back the predicted pump card. Both solvers are independent code,
// so agreement is a strong check of each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/log_capture.h"
#include "vorn.h"

namespace {

void describeSampleWell(vorn_opaque* h, double dampUp, double dampDn) {
  TaperBase_t rods[3] = {
      BuildTaperBase_t("Steel", 2000.0, 1.000, 2.904, 115000.0, 30.5e6, 490.0, 25.0),
      BuildTaperBase_t("Steel", 2800.0, 0.875, 2.224, 115000.0, 30.5e6, 490.0, 25.0),
      BuildTaperBase_t("Steel", 3200.0, 0.750, 1.634, 115000.0, 30.5e6, 490.0, 25.0),
  };
  TubingBase_t tubing = {8000.0, 2.441, 2.875, 6.5, 6.5, 80000.0, 30.5e6, 490.0};
  ASSERT_EQ(SetDiagTapers(h, rods, 3, 1.0), 1);
  ASSERT_EQ(SetPredTapers(h, rods, 3, 1.0), 1);
  ASSERT_EQ(SetDiagTubings(h, &tubing, 1), 1);
  ASSERT_EQ(SetPredTubings(h, &tubing, 1), 1);
  WaveParams_t p = GetWaveParams(h);
  p.diagSpm = p.predSpm = 8.0;
  p.diagDampUp = p.predDampUp = dampUp;
  p.diagDampDn = p.predDampDn = dampDn;
  p.diagPumpDepth = p.predPumpDepth = 8000.0;
  p.diagAnchorDepth = p.predAnchorDepth = 7990.0;
  p.usePumpingUnitForPosition = true;
  p.fo = 6122.0;  // 0.433 psi/ft x 8000 ft x pi/4 x 1.5^2 in2
  p.fillage = 1.0;
  p.strokesSimulated = 6;
  p.strokesRecorded = 1;
  ASSERT_EQ(SetWaveParams(h, p), 1);
}

}  // namespace

TEST(SolverConsistency, DiagnosisOfAPredictedSurfaceCardGivesBackItsPumpCard) {
  LogCapture quiet;
  // The diagnostic solver switches between up- and downstroke damping at half
  // the card's time, the predictive one where the motion turns; with unequal
  // damping that costs a little agreement.
  struct Case {
    double dampUp, dampDn, posTolIn;
  } cases[] = {{0.05, 0.05, 0.1}, {0.2, 0.1, 0.25}};
  for (const auto& c : cases) {
    Engine e;
    describeSampleWell(e, c.dampUp, c.dampDn);
    ASSERT_EQ(RunDesign(e), 1);
    int n = GetPredDynoPointCount(e);
    ASSERT_GT(n, 100);
    std::vector<double> sx(n), sy(n), px(n), py(n), qx(n), qy(n);
    ASSERT_EQ(GetPredDyno(e, sx.data(), sy.data()), 1);
    ASSERT_EQ(GetPredPump(e, px.data(), py.data()), 1);

    // The predicted surface card becomes the measured one, at the same speed
    // and damping: one stroke of n points.
    ASSERT_EQ(LoadDyn(e, sx.data(), sy.data(), n, 8.0), 1);
    ASSERT_EQ(RunDesign(e), 1);
    ASSERT_EQ(GetMeasuredDynoPointCount(e), n);
    ASSERT_EQ(GetMeasuredPump(e, qx.data(), qy.data()), 1);

    double posErr = 0, loadErr = 0, stroke = 0;
    for (int i = 0; i < n; ++i) {
      posErr = std::max(posErr, std::fabs(qx[i] - px[i]));
      loadErr = std::max(loadErr, std::fabs(qy[i] - py[i]));
    }
    stroke = *std::max_element(px.begin(), px.end()) - *std::min_element(px.begin(), px.end());
    // The two grids differ (25-ft diagnostic elements against the predictive
    // ones) and both march first-order damping, so they agree to within a
    // fraction of an inch over a stroke of some 75 in, and 3 % of the fluid
    // load.
    EXPECT_GT(stroke, 60.0);
    EXPECT_LT(posErr, c.posTolIn) << "damping " << c.dampUp << "/" << c.dampDn;
    EXPECT_LT(loadErr, 0.03 * 6122.0) << "damping " << c.dampUp << "/" << c.dampDn;
  }
}
