// The diagnostic and the predictive solver solve the same wave equation in
// opposite directions: diagnosing the surface card that a prediction produced
// must give back the predicted pump card. Both solvers are independent code,
// so agreement is a strong check of each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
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
  // Both solvers switch between up- and downstroke damping where the
  // polished rod turns, so unequal damping agrees as well as equal damping.
  // (Switched at half the card's time, the diagnosis of the unit's uneven
  // strokes would be 0.15 in off with damping 0.2/0.1 and 0.45 in with
  // 0.05/0.3.)
  struct Case {
    double dampUp, dampDn, posTolIn;
  } cases[] = {{0.05, 0.05, 0.1}, {0.2, 0.1, 0.1}, {0.05, 0.3, 0.1}};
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

namespace {

// The API 76 string (1, 7/8 and 3/4-in rods) to a 1.25-in plunger at
// 7000 ft in water, the fluid at the pump, predicted by one algorithm
// (the implicit solver unless told) without friction from the pumping unit's
// motion, 3 strokes/min (N/No 0.086, where the older solver holds too),
// damping 0.1; the diagnostic sees the same string, speed and damping.
void describeApiWell(vorn_opaque* h, const std::vector<double>& md, const std::vector<double>& inc,
                     int algorithm = EXPERIMENTAL) {
  ASSERT_EQ(SetPredApiTaperByNumber(h, 76, 1.25, 7000.0), 1);
  ASSERT_EQ(SetDiagApiTaperByNumber(h, 76, 1.25, 7000.0), 1);
  if (!md.empty()) {
    const std::vector<double> azi(md.size(), 60.0);
    ASSERT_EQ(SetDeviationSurvey(h, static_cast<int>(md.size()), md.data(), inc.data(), azi.data()), 1);
  }
  WaveParams_t p = GetWaveParams(h);
  p.diagSpm = p.predSpm = 3.0;
  p.diagDampUp = p.diagDampDn = p.predDampUp = p.predDampDn = 0.1;
  p.diagPlungerDia = p.predPlungerDia = 1.25;
  p.diagSgFluid = p.predSgFluid = 1.0;
  p.diagFluidLevel = p.predFluidLevel = 7000.0;
  p.fo = 0.0;  // the implicit solver takes the load from the column
  p.fillage = 1.0;
  p.frictionCoef = p.frictionCoefStatic = 0.0;
  p.strokesRecorded = 1;
  p.usePumpingUnitForPosition = true;
  ASSERT_EQ(SetWaveParams(h, p), 1);
  WaveSettings_t s = GetWaveSettings(h);
  s.predAlgorithmType = algorithm;
  ASSERT_EQ(SetWaveSettings(h, s), 1);
  if (algorithm != EXPERIMENTAL) {
    // The other solvers take the fluid load as given: the column's.
    p = GetWaveParams(h);
    p.fo = CalculateFo(h);
    ASSERT_EQ(SetWaveParams(h, p), 1);
  }
}

// Every predictive algorithm, by name for the traces, and how closely the
// diagnosis of its frictionless card gives back its pump card (share of Fo):
// the grid solvers share the diagnostic's mass model and come within 1 %;
// the implicit one's mass model and time step cost a few per cent.
const struct Algorithm {
  int type;
  const char* name;
  double pumpCardTol;
} kAlgorithms[] = {{EXPERIMENTAL, "implicit", 0.1},
                   {STANDARD, "explicit", 0.02},
                   {OLD, "older", 0.02},
                   {STANDARD_LOADING_MODEL, "explicit with the loading model", 0.02}};

struct PumpCards {
  std::vector<double> surface;               // predicted polished-rod loads, lb
  std::vector<double> predicted, diagnosed;  // pump loads, lb
};

// Predicts, feeds the predicted surface card back as the measured one and
// diagnoses it.
PumpCards predictAndDiagnose(vorn_opaque* h) {
  PumpCards k;
  EXPECT_EQ(RunDesign(h), 1);
  const int n = GetPredDynoPointCount(h);
  EXPECT_GT(n, 100);
  if (n <= 100) return k;
  std::vector<double> sx(n), px(n);
  k.surface.resize(n);
  k.predicted.resize(n);
  EXPECT_EQ(GetPredDyno(h, sx.data(), k.surface.data()), 1);
  EXPECT_EQ(GetPredPump(h, px.data(), k.predicted.data()), 1);
  EXPECT_EQ(LoadDyn(h, sx.data(), k.surface.data(), n, 3.0), 1);
  WaveSettings_t s = GetWaveSettings(h);
  s.skipPred = true;
  EXPECT_EQ(SetWaveSettings(h, s), 1);
  EXPECT_EQ(RunDesign(h), 1);
  EXPECT_EQ(GetMeasuredDynoPointCount(h), n);
  k.diagnosed.resize(n);
  EXPECT_EQ(GetMeasuredPump(h, px.data(), k.diagnosed.data()), 1);
  return k;
}

}  // namespace

// In a deviated hole only the rods' weight along it, w cos(inclination) per
// foot, hangs on the string; the diagnostic that subtracted the whole weight
// put the pump card of the slant below 1,000 lb too low, and predictions that
// hung the whole weight on the polished rod put their surface cards over
// 1,000 lb too high (0.28 Fo off when diagnosed). Diagnosing any algorithm's
// frictionless card gives back its pump card, vertical or deviated, within a
// tenth of the fluid load, and within 2 % for the solvers on the diagnostic's
// mass model.
TEST(SolverConsistency, DiagnosisHangsTheRodWeightAlongTheHole) {
  LogCapture quiet;
  struct Case {
    const char* name;
    std::vector<double> md, inc;
  } cases[] = {
      {"vertical", {}, {}},
      {"slant", {0.0, 1500.0, 2500.0, 7000.0}, {0.0, 0.0, 30.0, 30.0}},
      {"slant from the surface", {0.0, 7000.0}, {20.0, 20.0}},
  };
  for (const Algorithm& a : kAlgorithms) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", " + a.name);
      Engine e;
      describeApiWell(e, c.md, c.inc, a.type);
      // Fo over the pump's vertical depth: 3,719.6 lb vertical, 3,375.3 in
      // the slant (6352 ft), 3,495.3 at 20 degrees (6578 ft).
      const double fo = CalculateFo(e);
      const PumpCards k = predictAndDiagnose(e);
      ASSERT_FALSE(k.diagnosed.empty());
      const auto range = std::minmax_element(k.predicted.begin(), k.predicted.end());
      EXPECT_NEAR(*range.first, 0.0, 0.02 * fo);
      EXPECT_NEAR(*range.second, fo, 0.02 * fo);
      double worst = 0.0;
      for (size_t i = 0; i < k.predicted.size(); ++i)
        worst = std::max(worst, std::fabs(k.diagnosed[i] - k.predicted[i]));
      EXPECT_LT(worst, a.pumpCardTol * fo);
    }
  }
}

// A survey that stays vertical predicts and diagnoses as no survey at all.
TEST(SolverConsistency, AVerticalSurveyLeavesTheDiagnosisAsItWas) {
  LogCapture quiet;
  for (const Algorithm& a : kAlgorithms) {
    SCOPED_TRACE(a.name);
    PumpCards k[2];
    for (int i = 0; i < 2; ++i) {
      Engine e;
      describeApiWell(e, i == 0 ? std::vector<double>{} : std::vector<double>{0.0, 3000.0, 7000.0},
                      i == 0 ? std::vector<double>{} : std::vector<double>{0.0, 0.0, 0.0}, a.type);
      k[i] = predictAndDiagnose(e);
    }
    ASSERT_FALSE(k[0].diagnosed.empty());
    ASSERT_EQ(k[0].diagnosed.size(), k[1].diagnosed.size());
    for (size_t i = 0; i < k[0].diagnosed.size(); ++i) {
      ASSERT_NEAR(k[1].surface[i], k[0].surface[i], 1e-6) << i;
      ASSERT_NEAR(k[1].predicted[i], k[0].predicted[i], 1e-6) << i;
      ASSERT_NEAR(k[1].diagnosed[i], k[0].diagnosed[i], 1e-6) << i;
    }
  }
}

namespace {

struct PolishedRod {
  double peakLoad, minLoad, pumpStroke;
};

// The sample well driven by its own pumping unit at a speed, predicted by
// one algorithm over 20 strokes.
PolishedRod predictSample(int algorithm, double spm, std::vector<std::string>* lines) {
  Engine h;
  LogCapture log;
  EXPECT_EQ(ParseDesignFile(h, (std::string(VORN_SOURCE_DIR) + "/examples/sample_well.vorn").c_str()), 1);
  WaveParams_t p = GetWaveParams(h);
  p.predSpm = spm;
  p.usePumpingUnitForPosition = true;
  p.strokesSimulated = 20;
  p.strokesRecorded = 1;
  EXPECT_EQ(SetWaveParams(h, p), 1);
  WaveSettings_t s = GetWaveSettings(h);
  s.predAlgorithmType = algorithm;
  s.skipMeas = s.skipUpsc = true;
  EXPECT_EQ(SetWaveSettings(h, s), 1);
  EXPECT_EQ(RunDesign(h), 1);
  const int n = GetPredDynoPointCount(h);
  std::vector<double> sp(n), sl(n), pp(n), pl(n);
  EXPECT_EQ(GetPredDyno(h, sp.data(), sl.data()), 1);
  EXPECT_EQ(GetPredPump(h, pp.data(), pl.data()), 1);
  if (lines) *lines = log.take();
  const auto load = std::minmax_element(sl.begin(), sl.end());
  const auto pump = std::minmax_element(pp.begin(), pp.end());
  return {*load.second, *load.first, *pump.second - *pump.first};
}

bool mentions(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

}  // namespace

// The older solver against the explicit one on the sample well (8000 ft, so
// N/No = spm x 8000 / 245000): within 5 % in peak and minimum polished-rod
// load and pump stroke up to N/No 0.15, where it holds; past that a run says
// so, naming its N/No.
TEST(SolverConsistency, OlderSolverFollowsTheStandardOneUpToItsLimit) {
  const struct {
    double spm;
    bool withinLimit;
    const char* nOverNo;
  } cases[] = {{2.0, true, "0.065"}, {3.0, true, "0.098"}, {4.0, true, "0.131"},
               {4.5, true, "0.147"}, {5.0, false, "0.163"}, {8.0, false, "0.261"}};
  for (const auto& c : cases) {
    std::vector<std::string> lines;
    const PolishedRod standard = predictSample(0, c.spm, nullptr);
    const PolishedRod older = predictSample(1, c.spm, &lines);
    const std::string warning = std::string("N/No ") + c.nOverNo + " is past 0.15";
    EXPECT_EQ(mentions(lines, warning), !c.withinLimit) << c.spm;
    if (!c.withinLimit) continue;
    EXPECT_NEAR(older.peakLoad, standard.peakLoad, 0.05 * standard.peakLoad) << c.spm;
    EXPECT_NEAR(older.minLoad, standard.minLoad, 0.05 * standard.minLoad) << c.spm;
    EXPECT_NEAR(older.pumpStroke, standard.pumpStroke, 0.05 * standard.pumpStroke) << c.spm;
  }
}
