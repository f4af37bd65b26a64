// The example's well (8000 ft, three tapers, a deviated survey, friction,
// a conventional unit) run with the implicit solver as a host would: read
// from its design file, the measured card loaded, the prediction rerun with
// a part-filled pump. Checked by hand: the plunger lifts the fluid load
// Fo (6121.4 lb in the design) while the standing valve is open, the
// chamber pressure stays between the intake and discharge pressures, and
// the polished rod does more work than the plunger (damping and friction
// only take energy out).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/log_capture.h"
#include "vorn.h"

namespace {

constexpr unsigned kLiftingColour = 0xFF0000FFu;

// Work around a closed card, in-lb (trapezoids, the last point joined to the first).
double cardWork(const std::vector<double>& x, const std::vector<double>& f) {
  double w = 0.0;
  for (size_t i = 0; i < x.size(); ++i) {
    const size_t j = (i + 1) % x.size();
    w += 0.5 * (f[i] + f[j]) * (x[j] - x[i]);
  }
  return w;
}

TEST(ImplicitSampleWell, PartFilledPumpRunsAtTheDesignSpeed) {
  for (const double fillage : {0.8, 0.5}) {
    SCOPED_TRACE(fillage);
    Engine h;
    ASSERT_EQ(ParseDesignFile(h, VORN_SOURCE_DIR "/examples/sample_well.vorn"), 1);
    ASSERT_EQ(LoadDynFromFile(h, VORN_SOURCE_DIR "/examples/sample_card.txt"), 1);
    WaveParams_t p = GetWaveParams(h);
    p.fillage = fillage;
    p.usePumpingUnitForPosition = true;
    ASSERT_EQ(SetWaveParams(h, p), 1);
    WaveSettings_t s = GetWaveSettings(h);
    s.predAlgorithmType = EXPERIMENTAL;
    ASSERT_EQ(SetWaveSettings(h, s), 1);
    LogCapture log;
    ASSERT_EQ(RunDesign(h), 1);
    EXPECT_FALSE(log.contains("mxc solve failed"));
    const WaveResults_t r = GetWaveResults(h);
    ASSERT_GT(r.pred.pumpStroke, 0.0);

    const int n = GetPredDynoPointCount(h);
    ASSERT_GT(n, 100);
    std::vector<double> sx(n), sf(n), px(n), pf(n), chamber(n);
    std::vector<int32_t> colours(n);
    ASSERT_EQ(GetPredDyno(h, sx.data(), sf.data()), 1);
    ASSERT_EQ(GetPredPump(h, px.data(), pf.data()), 1);
    ASSERT_EQ(GetPredPumpColors(h, colours.data()), 1);
    ASSERT_EQ(GetPredPumpChamberPressure(h, chamber.data()), 1);
    int lifting = 0;
    for (int i = 0; i < n; ++i) {
      ASSERT_TRUE(std::isfinite(sf[i]) && std::isfinite(pf[i]) && std::isfinite(px[i])) << i;
      if (static_cast<unsigned>(colours[i]) == kLiftingColour) {
        ++lifting;
        EXPECT_NEAR(pf[i], p.fo, 1e-6 * p.fo) << i;
      }
    }
    EXPECT_GT(lifting, 0);
    // Intake 50 psi casing; discharge 100 psi + the 8000-ft water column
    // (gauge, as the wellhead and casing pressures).
    for (double c : chamber) {
      EXPECT_GE(c, 50.0 - 1e-6);
      EXPECT_LE(c, 100.0 + 8000.0 * 0.43333 + 1e-6);
    }
    const double surfaceWork = cardWork(sx, sf), pumpWork = cardWork(px, pf);
    EXPECT_GT(pumpWork, 0.0);
    EXPECT_LT(pumpWork, surfaceWork);
    // The plunger cannot lift more than the fluid load over its whole stroke.
    EXPECT_LE(pumpWork, p.fo * r.pred.pumpStroke);
  }
}

}  // namespace
