// RunDesign and the run summary through the exported interface, as a host
// drives them: the null-handle frame, the summary before any run, after a
// diagnostic run on a sinusoidal card and after a failed one, and the
// predicted stroke of each motion a prediction is made with. Rod, tubing,
// stroke and hydraulic values are worked by hand from the wells.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/log_capture.h"
#include "vorn.h"
#include "tests/engine/results_well.h"
#include "tests/engine/rod_sections.h"

namespace {

constexpr double kE = 3.05e7;   // psi
constexpr double kRho = 492.0;  // lb/ft3
constexpr double kG = 32.1739;  // ft/s2
const double kSteelC = std::sqrt(kE * 144.0 * kG / kRho);  // 16947.3 ft/s
const double kInWater = 1.0 - 62.4 / kRho;

double area(double d) { return M_PI / 4.0 * d * d; }

// 8000 ft: 2000 ft of 1 in, 2500 ft of 7/8 in, 3500 ft of 3/4 in, at 8 spm.
void describeWell(vorn_opaque* h, double topDiameter = 1.0) {
  const TaperBase_t t[3] = {rod(2000.0, topDiameter, 2.904), rod(2500.0, 0.875, 2.224), rod(3500.0, 0.75, 1.63)};
  ASSERT_EQ(SetDiagTapers(h, t, 3, 1.0), 1);
  WaveParams_t p = GetWaveParams(h);
  p.diagSpm = 8.0;
  p.diagFluidLevel = 4000.0;
  ASSERT_EQ(SetWaveParams(h, p), 1);
}

// 200 points, 100-in stroke, load 17000 +- 3000 lb.
void loadCard(vorn_opaque* h) {
  const int n = 200;
  std::vector<double> pos(n), load(n);
  for (int i = 0; i < n; ++i) {
    pos[i] = 50.0 * (1.0 - std::cos(2.0 * M_PI * i / n));
    load[i] = 17000.0 + 3000.0 * std::sin(2.0 * M_PI * i / n);
  }
  ASSERT_EQ(LoadDyn(h, pos.data(), load.data(), n, 8.0), 1);
}

void expectAllFinite(const WaveResult_t& r) {
  const double* v = &r.weightInAir;
  for (size_t i = 0; i < sizeof r / sizeof(double); ++i) EXPECT_TRUE(std::isfinite(v[i])) << "field " << i;
}

TEST(RunDesignApi, NullHandle) {
  LogCapture log;
  EXPECT_EQ(RunDesign(nullptr), 0);
  EXPECT_EQ(log.last(), "FFI Error: null handle");
  const WaveResults_t r = GetWaveResults(nullptr);
  const WaveResults_t zero{};
  EXPECT_EQ(sizeof r, 352u);
  EXPECT_EQ(std::memcmp(&r, &zero, sizeof r), 0);
}

TEST(RunDesignApi, SummaryBeforeAnyRunHasRodValuesAndNoCardValues) {
  Engine h;
  describeWell(h);
  const WaveResults_t r = GetWaveResults(h);
  const WaveResult_t& d = r.diag;
  // Weight in air 2.904 x 2000 + 2.224 x 2500 + 1.63 x 3500 = 17073 lb.
  EXPECT_NEAR(d.weightInAir, 17073.0, 1e-9);
  EXPECT_NEAR(d.rwf, 17073.0 * kInWater, 1e-9);
  // kr = 1 / sum 12 L / (A E) = 1747.8 lb/in.
  const double stretch = 12.0 * (2000.0 / area(1.0) + 2500.0 / area(0.875) + 3500.0 / area(0.75)) / kE;
  EXPECT_NEAR(d.kr, 1.0 / stretch, 1e-9);
  EXPECT_NEAR(d.roundTripTime, 2.0 * 8000.0 / kSteelC, 1e-12);
  EXPECT_NEAR(d.avgWaveVelocity, kSteelC, 1e-9);
  EXPECT_NEAR(d.nOverNo, 8.0 * 8000.0 / 245000.0, 1e-12);
  EXPECT_EQ(d.foOverSKr, -1.0);
  // Nothing has run: no stroke, no pump card, no production.
  EXPECT_EQ(d.stroke, 0.0);
  EXPECT_EQ(d.sKr, 0.0);
  EXPECT_EQ(d.pumpStroke, 0.0);
  EXPECT_EQ(d.pumpPositionMin, 0.0);
  EXPECT_EQ(d.pumpPositionMax, 0.0);
  EXPECT_EQ(d.dailyProduction, 0.0);
  EXPECT_EQ(d.reserved, 0.0);
  expectAllFinite(d);
  expectAllFinite(r.pred);
  EXPECT_EQ(r.pred.pumpStroke, 0.0);
  EXPECT_EQ(r.pred.pumpPositionMin, 0.0);
  EXPECT_EQ(r.pred.pumpPositionMax, 0.0);
  for (int s : r.pumpStateSteps) EXPECT_EQ(s, 0);
}

TEST(RunDesignApi, SummaryAfterADiagnosticRun) {
  Engine h;
  describeWell(h);
  loadCard(h);
  EXPECT_EQ(RunDesign(h), 1);
  const WaveResults_t r = GetWaveResults(h);
  const WaveResult_t& d = r.diag;
  expectAllFinite(d);
  expectAllFinite(r.pred);
  EXPECT_GE(r.runTimeMs, 0);
  EXPECT_DOUBLE_EQ(d.stroke, 100.0);
  EXPECT_NEAR(d.sKr, 100.0 * d.kr, 1e-9);
  // The rod stretches under the dynamic load: the pump strokes less than the
  // polished rod but a good part of it.
  EXPECT_GT(d.pumpStroke, 50.0);
  EXPECT_LT(d.pumpStroke, 100.0);
  EXPECT_DOUBLE_EQ(d.pumpStroke, d.pumpPositionMax - d.pumpPositionMin);
  // Displacement 0.1166 x S x spm x d^2 with the default 1.5-in plunger;
  // gallons pi/4 d^2 S / 231.
  EXPECT_NEAR(d.dailyProduction, 0.1166 * d.pumpStroke * 8.0 * 2.25, 1e-9);
  EXPECT_NEAR(d.gallonsPerStroke, area(1.5) * d.pumpStroke / 231.0, 1e-9);
  // Fo with the fluid at the pump (the bottom of the rods, 8000 ft):
  // 8000 x 0.433 psi/ft x 1.767 in2 = 6121.6 lb.
  EXPECT_NEAR(d.foCalculated, 8000.0 * 0.433 * area(1.5), 1e-9);
  // Slippage over a net lift of 4000 ft (1732 psi) with the default plunger
  // (1.5 in, 48 in long, 0.005 in fit) and viscosity 1:
  // (0.14 x 8 + 1) x 453 x 1.5 x 1732 x 0.005^1.52 / 48 = 16.9 bbl/day.
  const double slip = (0.14 * 8.0 + 1.0) * 453.0 * 1.5 * 1732.0 * std::pow(0.005, 1.52) / 48.0;
  EXPECT_NEAR(d.slippage, slip, 1e-9 * slip);
  // The prediction has not run (there is no predictive solver yet): its
  // stroke follows the measured card, its pump values are empty.
  EXPECT_DOUBLE_EQ(r.pred.stroke, 100.0);
  EXPECT_EQ(r.pred.pumpStroke, 0.0);
  EXPECT_EQ(r.pred.dailyProduction, 0.0);
}

// The host's road for a rod at rest: a constant card, measured and upscaled
// (the series of a constant is that constant), read back through the card
// and rod-loading getters. The pump carries the surface load less the
// string's weight in fluid, 20000 - 17073 x 0.87317 = 5092.4 lb, and sits
// below the polished rod by that load's stretch, 5092.4 x 5.7214e-4 in/lb.
TEST(RunDesignApi, RodAtRestThroughTheGetters) {
  Engine h;
  describeWell(h);
  SetFourierCoeffCountPos(h, 5);
  SetFourierCoeffCountLoad(h, 5);
  const int n = 100;
  std::vector<double> pos(n, 30.0), load(n, 20000.0);
  ASSERT_EQ(LoadDyn(h, pos.data(), load.data(), n, 8.0), 1);
  ASSERT_EQ(SetUpscaledDynoPointCount(h, 250), 1);
  ASSERT_EQ(RunDesign(h), 1);

  const double fp = 20000.0 - 17073.0 * kInWater;
  const double stretch = 12.0 * (2000.0 / area(1.0) + 2500.0 / area(0.875) + 3500.0 / area(0.75)) / kE;
  for (const auto& side : {std::pair{&GetMeasuredDynoPointCount, &GetMeasuredPump},
                           std::pair{&GetUpscaledDynoPointCount, &GetUpscaledPump}}) {
    const int count = side.first(h);
    ASSERT_GT(count, 0);
    std::vector<double> pp(count), pl(count);
    ASSERT_EQ(side.second(h, pp.data(), pl.data()), 1);
    for (int i = 0; i < count; ++i) {
      EXPECT_NEAR(pl[i], fp, 1e-6 * 20000.0) << i;
      EXPECT_NEAR(pp[i], 30.0 - fp * stretch, 1e-6) << i;
    }
  }
  const int points = GetMeasuredRodLoadingCount(h);
  ASSERT_GT(points, 4);
  std::vector<double> depth(points), mx(points), mn(points), pmx(points), pmn(points);
  ASSERT_EQ(GetMeasuredRodLoading(h, depth.data(), mx.data(), mn.data(), pmx.data(), pmn.data()), 1);
  EXPECT_NEAR(mx.front(), 20000.0, 1e-6);
  EXPECT_NEAR(mx.back(), fp, 1e-6 * 20000.0);
  EXPECT_DOUBLE_EQ(depth.back(), 8000.0);
  const WaveResults_t r = GetWaveResults(h);
  EXPECT_NEAR(r.diag.pumpStroke, 0.0, 1e-9);
  EXPECT_NEAR(r.diag.pumpPositionMax, 30.0 - fp * stretch, 1e-6);
}

TEST(RunDesignApi, FailedRunLeavesNoPumpValues) {
  Engine h;
  LogCapture log;
  describeWell(h, 0.0);  // a top section without area
  loadCard(h);
  EXPECT_EQ(RunDesign(h), 1);  // failures show in the flags, not the result
  EXPECT_TRUE(log.contains("cannot carry a wave"));
  const WaveResults_t r = GetWaveResults(h);
  expectAllFinite(r.diag);
  expectAllFinite(r.pred);
  EXPECT_DOUBLE_EQ(r.diag.stroke, 100.0);  // the card itself is there
  EXPECT_EQ(r.diag.pumpStroke, 0.0);
  EXPECT_EQ(r.diag.pumpPositionMin, 0.0);
  EXPECT_EQ(r.diag.pumpPositionMax, 0.0);
  EXPECT_EQ(r.diag.dailyProduction, 0.0);

  // After a good run, a run that fails again does not bring the old pump
  // card back.
  describeWell(h);
  EXPECT_EQ(RunDesign(h), 1);
  EXPECT_GT(GetWaveResults(h).diag.pumpStroke, 50.0);
  describeWell(h, 0.0);
  EXPECT_EQ(RunDesign(h), 1);
  EXPECT_EQ(GetWaveResults(h).diag.pumpStroke, 0.0);
  EXPECT_EQ(RunDesign(h), 1);  // nothing reruns; the failure stands
  EXPECT_EQ(GetWaveResults(h).diag.pumpStroke, 0.0);
}

// A damping a million times the usual on a 10000-ft string would make the
// measured pump card overflow to infinity; the run fails before the solver
// starts, and neither a card nor rod loads are handed out for it.
TEST(RunDesignApi, DivergedRunLeavesNoNonFiniteValues) {
  Engine h;
  LogCapture log;
  const TaperBase_t t = rod(10000.0, 0.875, 2.224);
  ASSERT_EQ(SetDiagTapers(h, &t, 1, 1.0), 1);
  WaveParams_t p = GetWaveParams(h);
  p.diagDampUp = p.diagDampDn = 1e6;
  ASSERT_EQ(SetWaveParams(h, p), 1);
  loadCard(h);
  EXPECT_EQ(RunDesign(h), 1);
  EXPECT_TRUE(log.contains("MEAS: damping factors 1e+06 (up) and 1e+06 (down) outside 0..2 (code 1019); analysis "
                           "not run"));

  const int n = GetMeasuredDynoPointCount(h);
  ASSERT_EQ(n, 200);
  // A failed run hands out no pump card at all, not one of zeros.
  std::vector<double> a(n, -1.0), b(n, -1.0);
  EXPECT_EQ(GetMeasuredPump(h, a.data(), b.data()), 0);
  EXPECT_EQ(GetMeasuredPumpVelocity(h, a.data()), 0);
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(a[i], -1.0) << i;
    EXPECT_EQ(b[i], -1.0) << i;
  }
  ASSERT_EQ(GetMeasuredDyno(h, a.data(), b.data()), 1);  // the input card stays
  EXPECT_DOUBLE_EQ(a[n / 2], 100.0);

  const int m = GetMeasuredRodLoadingCount(h);
  std::vector<double> d(m), mx(m), mn(m), px(m), pn(m);
  if (m > 0 && GetMeasuredRodLoading(h, d.data(), mx.data(), mn.data(), px.data(), pn.data()))
    for (int i = 0; i < m; ++i) {
      EXPECT_TRUE(std::isfinite(mx[i]) && std::isfinite(mn[i])) << i;
      EXPECT_TRUE(std::isfinite(px[i]) && std::isfinite(pn[i])) << i;
    }
  expectAllFinite(GetWaveResults(h).diag);
}

// A card of loads at +-1e308 is finite, but the sums of its Fourier fit
// overflow: the fit is refused and the upscaled card reads 0, never NaN.
class CardTooLargeForASeries : public ::testing::TestWithParam<double> {};
INSTANTIATE_TEST_SUITE_P(RunDesignApi, CardTooLargeForASeries, ::testing::Values(1e308, -1e308));
TEST_P(CardTooLargeForASeries, GivesNoNaN) {
  const double value = GetParam();
  Engine h;
  LogCapture log;
  ASSERT_EQ(SetUpscaledDynoPointCount(h, 100), 1);
  const int n = 75;
  std::vector<double> pos(n), load(n, value);
  for (int i = 0; i < n; ++i) pos[i] = 50.0 * (1.0 - std::cos(2.0 * M_PI * i / n));
  ASSERT_EQ(LoadDyn(h, pos.data(), load.data(), n, 8.0), 1);
  SetFourierCoeffCountPos(h, 10);
  SetFourierCoeffCountLoad(h, 10);
  EXPECT_TRUE(log.contains("card values too large"));
  const int m = GetUpscaledDynoPointCount(h);
  ASSERT_EQ(m, 100);
  std::vector<double> a(m), b(m);
  ASSERT_EQ(GetUpscaledDyno(h, a.data(), b.data()), 1);
  for (int i = 0; i < m; ++i) {
    EXPECT_TRUE(std::isfinite(a[i])) << i;
    EXPECT_EQ(b[i], 0.0) << i;
  }
}

}  // namespace

namespace {
bool listed(vorn_opaque* h, int code) {
  ValidationIssue_t issues[64];
  const int n = ValidateDesign(h, issues, 64);
  for (int i = 0; i < n; ++i)
    if (issues[i].code == code) return true;
  return false;
}
}  // namespace

// Without term counts there is no series, so no upscaled card to diagnose:
// the run fails and says why, instead of diagnosing a card of zeros into a
// pump card of minus the buoyant rod weight. With counts set, the upscaled
// card of this two-harmonic card is the card itself, and so is its pump card.
TEST(RunDesignApi, UpscaledRunWithoutFourierTermsFails) {
  Engine h;
  describeWell(h);
  loadCard(h);
  ASSERT_EQ(SetUpscaledDynoPointCount(h, 200), 1);
  LogCapture log;
  EXPECT_EQ(RunDesign(h), 1);
  EXPECT_TRUE(log.contains("UPSC: the measured card has no Fourier series")) << log.last();
  EXPECT_TRUE(listed(h, 8002));
  EXPECT_FALSE(listed(h, 8001));
  std::vector<double> p(200), l(200);
  EXPECT_EQ(GetUpscaledPump(h, p.data(), l.data()), 0);
  EXPECT_EQ(GetUpscaledDynoPointCount(h), 200);

  SetFourierCoeffCountPos(h, 3);
  SetFourierCoeffCountLoad(h, 3);
  EXPECT_EQ(RunDesign(h), 1);
  EXPECT_FALSE(listed(h, 8002));
  std::vector<double> mp(200), ml(200);
  ASSERT_EQ(GetUpscaledPump(h, p.data(), l.data()), 1);
  ASSERT_EQ(GetMeasuredPump(h, mp.data(), ml.data()), 1);
  for (int i = 0; i < 200; i += 10) {
    EXPECT_NEAR(l[i], ml[i], 1e-6 * 20000.0) << i;
    EXPECT_NEAR(p[i], mp[i], 1e-6) << i;
  }
}

// The shipped sample, loaded and run as the example host does, with and
// without its card file on top: a normal run, so no line reads as an error
// or a warning, and every analysis succeeds.
TEST(RunDesignApi, TheSampleLoadsAndRunsQuietly) {
  const std::string examples = std::string(VORN_SOURCE_DIR) + "/examples/";
  for (bool cardFile : {false, true}) {
    Engine h;
    LogCapture log;
    ASSERT_EQ(ParseDesignFile(h, (examples + "sample_well.vorn").c_str()), 1);
    if (cardFile) {
      ASSERT_EQ(LoadDynFromFile(h, (examples + "sample_card.txt").c_str()), 1);
    }
    ASSERT_EQ(RunDesign(h), 1);
    const WaveResults_t r = GetWaveResults(h);
    ValidationIssue_t issues[64];
    const int n = ValidateDesign(h, issues, 64);
    for (int i = 0; i < n; ++i) EXPECT_NE(issues[i].severity, RunFailed) << issues[i].code;
    EXPECT_GT(r.diag.pumpStroke, 50.0);
    EXPECT_GT(r.pred.pumpStroke, 50.0);
    for (const std::string& line : log.take())
      for (const char* word : {"rror", "RROR", "arning", "ARNING", "nvalid", "ail", "efused", "annot", "not run"})
        EXPECT_EQ(line.find(word), std::string::npos) << cardFile << ": " << line;
  }
}

// The prediction's surface stroke in the run summary is that of the motion
// its solver moved the polished rod by, and sKr and Fo/SKr follow it. The
// well of tests/engine/results_well.h: its measured card strokes 100 in;
// the engine's default beam unit (A 129, C 111.07205, K 175.55, P 132,
// R 42 in) strokes, by its four-bar geometry,
//   S = A (psi_bottom - psi_top), cos psi = (C^2 + K^2 - (P +- R)^2) / (2 C K),
//     = 129 x (1.23423 - 0.45354) = 100.71 in;
// its predictive string is 3000 ft of 7/8 in over 2000 ft of 3/4 in steel,
//   kr = 1 / (12 (3000 / 0.60132 + 2000 / 0.44179) / 3.05e7) = 267.1 lb/in,
// and Fo = 4000 lb. The implicit solver (type 2) follows the unit whenever
// it has no measured card's position series to follow, whatever the
// switch; the other solvers follow the card's series unless it is on.
TEST(RunDesignApi, ThePredictedStrokeIsThatOfTheMotionTheSolverUsed) {
  LogCapture quiet;
  const struct {
    const char* what;
    int algorithm;
    bool unit, card, series, followsUnit;
  } cases[] = {
      {"implicit, no card", EXPERIMENTAL, false, false, true, true},
      {"implicit, a card without a series", EXPERIMENTAL, false, true, false, true},
      {"implicit, the card's series", EXPERIMENTAL, false, true, true, false},
      {"implicit, the unit asked for", EXPERIMENTAL, true, true, true, true},
      {"explicit, the unit", STANDARD, true, false, true, true},
      {"explicit, the card's series", STANDARD, false, true, true, false},
      {"older, the unit", OLD, true, true, true, true},
      {"loading model, the card's series", STANDARD_LOADING_MODEL, false, true, true, false},
  };
  const double kr = 1.0 / (12.0 * (3000.0 / area(0.875) + 2000.0 / area(0.75)) / kE);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Engine h;
    resultswell::Design d;
    d.algorithm = c.algorithm;
    d.unit = c.unit;
    d.card = c.card;
    d.series = c.series;
    d.pfric = false;
    resultswell::apply(h, d);
    ASSERT_EQ(RunDesign(h), 1);

    const PuApi_t u = GetPuInfo(h).api;
    const double twoCK = 2.0 * u.C * u.K;
    const double bottom = std::acos((u.C * u.C + u.K * u.K - (u.P + u.R) * (u.P + u.R)) / twoCK);
    const double top = std::acos((u.C * u.C + u.K * u.K - (u.P - u.R) * (u.P - u.R)) / twoCK);
    const double unitStroke = u.A * (bottom - top);
    ASSERT_NEAR(unitStroke, 100.71, 0.01);
    const double stroke = c.followsUnit ? unitStroke : 100.0;

    // The solver's own surface card spans that stroke.
    const int n = GetPredDynoPointCount(h);
    ASSERT_GT(n, 100);
    std::vector<double> position(n), load(n);
    ASSERT_EQ(GetPredDyno(h, position.data(), load.data()), 1);
    const auto span = std::minmax_element(position.begin(), position.end());
    EXPECT_NEAR(*span.second - *span.first, stroke, 0.05);

    const WaveResults_t r = GetWaveResults(h);
    EXPECT_NEAR(r.pred.stroke, stroke, 1e-9 * stroke);
    EXPECT_NEAR(r.pred.kr, kr, 1e-6 * kr);
    EXPECT_NEAR(r.pred.sKr, stroke * kr, 1e-6 * stroke * kr);
    EXPECT_NEAR(r.pred.foOverSKr, 4000.0 / (stroke * kr), 1e-6);
    EXPECT_DOUBLE_EQ(r.diag.stroke, c.card ? 100.0 : 0.0);  // the measured card's own
  }
}
