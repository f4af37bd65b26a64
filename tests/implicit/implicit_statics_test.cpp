// The implicit solver on a 7000-ft well with a tapered string, checked
// against statics by hand: over a whole cycle of the periodic stroke the
// inertia and damping forces average out, so the mean polished-rod load less
// the mean pump load is the string's static weight, whatever the speed and
// whatever mesh the solver lays for that speed.
//
// The well: 2100 ft of 7/8-in (2.224 lb/ft) over 4900 ft of 3/4-in (1.634
// lb/ft) steel rods, 2 7/8-in tubing anchored at the 7000-ft pump, a 1.25-in
// plunger, water, fluid level at the pump. By hand:
//   rods in air        W = 2100 x 2.224 + 4900 x 1.634 = 12677.0 lb
//   displaced water    0.43333 psi/ft x (2100 x 0.60132 + 4900 x 0.44179)
//                      = 1485.2 lb
//   fluid load         Fo = 0.43333 x 7000 x 1.22718 = 3722.5 lb
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "tests/engine/rod_sections.h"
#include "tests/log_capture.h"
#include "vorn.h"

namespace {

constexpr double kWaterGradient = 0.43333;  // psi/ft
constexpr double kSteelDensity = 491.0;     // lb/ft3
constexpr double kTopLength = 2100.0, kBottomLength = 4900.0, kPumpDepth = 7000.0;
constexpr double kTopWeight = 2.224, kBottomWeight = 1.634;  // lb/ft
constexpr double kPlunger = 1.25;                             // in

double area(double d) { return M_PI / 4.0 * d * d; }

struct Setting {
  double spm = 5.0;
  bool plainBars = false;  // weights of plain steel bars: the explicit solvers' mass
  double fo = 0.0;         // lb, 0: from the fluid column
  bool slant = false;  // 30 degrees from vertical all the way down
  double damping = 0.1;
  double pressureTubing = 0.0;
  bool hydrostaticLoads = false;
  int algorithm = 2;
  // Where a 1-in section of no length goes into the string: before the
  // 7/8-in rods (0), between the two tapers (1), below the 3/4-in rods (2);
  // -1 for none.
  int emptySectionAt = -1;
};

struct Result {
  bool ok = false;
  std::vector<double> surfacePos, surfaceLoad, pumpPos, pumpLoad;
  std::vector<double> depth, maxLoad, minLoad;  // rod loads along the string
};

Result predict(const Setting& r) {
  LogCapture quiet;
  Engine h;
  Result out;
  TaperBase_t t[2] = {rod(kTopLength, 0.875, kTopWeight), rod(kBottomLength, 0.75, kBottomWeight)};
  if (r.plainBars) {
    t[0] = BuildTaperBase_t("Steel", kTopLength, 0.875, area(0.875) * 490.0 / 144.0, 115000.0, 30.5e6, 490.0, 25.0);
    t[1] = BuildTaperBase_t("Steel", kBottomLength, 0.75, area(0.75) * 490.0 / 144.0, 115000.0, 30.5e6, 490.0, 25.0);
  }
  std::vector<TaperBase_t> string(t, t + 2);
  if (r.emptySectionAt >= 0) string.insert(string.begin() + r.emptySectionAt, rod(0.0, 1.0, 2.904));
  EXPECT_EQ(SetPredTapers(h, string.data(), static_cast<int>(string.size()), 1.0), 1);
  TubingBase_t tb{};
  tb.length = kPumpDepth;
  tb.innerDiameter = 2.441;
  tb.outerDiameter = 2.875;
  tb.weight = 6.5;
  EXPECT_EQ(SetPredTubings(h, &tb, 1), 1);
  if (r.slant) {
    const double md[2] = {0.0, kPumpDepth}, inc[2] = {30.0, 30.0}, azi[2] = {90.0, 90.0};
    EXPECT_EQ(SetDeviationSurvey(h, 2, md, inc, azi), 1);
  }
  WaveParams_t p = GetWaveParams(h);
  p.predSpm = r.spm;
  p.predDampUp = p.predDampDn = r.damping;
  p.predPlungerDia = kPlunger;
  p.predSgFluid = 1.0;
  p.predFluidLevel = kPumpDepth;
  p.predPressureTubing = r.pressureTubing;
  p.predPumpDepth = kPumpDepth;
  p.predAnchorDepth = kPumpDepth;
  p.fo = r.fo;
  p.fillage = 1.0;
  p.usePumpingUnitForPosition = true;
  p.strokesSimulated = 30;  // the explicit solver's cycles (the implicit one runs until periodic)
  p.strokesRecorded = 1;
  EXPECT_EQ(SetWaveParams(h, p), 1);
  WaveSettings_t s = GetWaveSettings(h);
  s.predAlgorithmType = r.algorithm;
  s.hydrostaticLoads = r.hydrostaticLoads;
  s.maxOutputPoints = -1;
  s.predNodesPerSection = r.algorithm == 0 ? 100 : s.predNodesPerSection;
  EXPECT_EQ(SetWaveSettings(h, s), 1);
  EXPECT_EQ(RunDesign(h), 1);
  const int n = GetPredDynoPointCount(h);
  // A failed prediction keeps its point count but leaves no pump stroke.
  if (n <= 0 || !(GetWaveResults(h).pred.pumpStroke > 0.0)) return out;
  out.surfacePos.resize(n);
  out.surfaceLoad.resize(n);
  out.pumpPos.resize(n);
  out.pumpLoad.resize(n);
  EXPECT_EQ(GetPredDyno(h, out.surfacePos.data(), out.surfaceLoad.data()), 1);
  EXPECT_EQ(GetPredPump(h, out.pumpPos.data(), out.pumpLoad.data()), 1);
  const int m = GetPredRodLoadingCount(h);
  if (m > 0) {
    std::vector<double> hiPct(m), loPct(m);
    out.depth.resize(m);
    out.maxLoad.resize(m);
    out.minLoad.resize(m);
    EXPECT_EQ(GetPredRodLoading(h, out.depth.data(), out.maxLoad.data(), out.minLoad.data(), hiPct.data(),
                                loPct.data()),
              1);
  }
  out.ok = true;
  return out;
}

double mean(const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0) / v.size(); }
double range(const std::vector<double>& v) {
  const auto mm = std::minmax_element(v.begin(), v.end());
  return *mm.second - *mm.first;
}

// The rods' weight in water: their weight in air less the water their
// bodies displace.
double rodsInWater() {
  const double air = kTopLength * kTopWeight + kBottomLength * kBottomWeight;
  return air - kWaterGradient * (kTopLength * area(0.875) + kBottomLength * area(0.75));
}

// Weights the string carries beyond the rods: the polished rod (1.5 in,
// twice the stroke long, in air) and a 4-ft steel plunger.
double polishedRodAndPlunger(double strokeIn) {
  return area(1.5) / 144.0 * kSteelDensity * 2.0 * strokeIn / 12.0 + area(kPlunger) / 144.0 * kSteelDensity * 4.0;
}

TEST(ImplicitStatics, MeanLoadsDifferByTheStaticWeightAtEverySpeed) {
  // The wellhead pressure pushes the polished rod up over its cross-section
  // (the rods below it hang in the same pressure, which the pump card's
  // downstroke floor takes off). The solver's mesh, and with it the depth
  // of its first node, changes with the speed; the static balance must not.
  const struct {
    double spm, damping, pressureTubing;
  } cases[] = {{1.0, 0.1, 0.0},  {2.0, 0.1, 0.0},   {3.5, 0.1, 0.0},   {5.0, 0.1, 0.0},
               {7.0, 0.1, 0.0},  {9.54, 0.1, 0.0},  {3.5, 0.05, 0.0},  {9.54, 0.05, 0.0},
               {1.0, 0.1, 100.0}, {5.0, 0.1, 100.0}, {9.54, 0.1, 100.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.spm << " strokes/min, damping " << c.damping << ", wellhead "
                                    << c.pressureTubing << " psi");
    Setting s;
    s.spm = c.spm;
    s.damping = c.damping;
    s.pressureTubing = c.pressureTubing;
    const Result r = predict(s);
    ASSERT_TRUE(r.ok);
    const double expected =
        rodsInWater() + polishedRodAndPlunger(range(r.surfacePos)) - area(1.5) * c.pressureTubing;
    EXPECT_NEAR(mean(r.surfaceLoad) - mean(r.pumpLoad), expected, 5.0);
  }
}

TEST(ImplicitStatics, HydrostaticLoadsTakeThePressureTimesTheAreaAtEachDepth) {
  // With hydrostatic loads the rod loads become the true axial loads: less
  // the fluid column's pressure at the depth times the section's area
  // there. At the pump, on the 3/4-in rod, the downstroke's true load is the
  // pressure pushing up the rod end: 0.433 psi/ft x 7000 ft x 0.44179 in2 =
  // 1339.1 lb in the vertical well; in the 30-degree slant the column stands
  // over 7000 cos 30 = 6062.2 ft.
  for (const bool slant : {false, true}) {
    SCOPED_TRACE(slant ? "30-degree slant" : "vertical");
    const double cosine = slant ? std::cos(M_PI / 6.0) : 1.0;
    Setting s;
    s.slant = slant;
    const Result effective = predict(s);
    s.hydrostaticLoads = true;
    const Result real = predict(s);
    ASSERT_TRUE(effective.ok && real.ok);
    EXPECT_NEAR(*std::min_element(real.pumpLoad.begin(), real.pumpLoad.end()),
                -0.433 * kPumpDepth * cosine * area(0.75), 0.5);
    // Along the string the drop is the pressure at that depth on that
    // depth's section, not a sum over the sections above.
    ASSERT_EQ(real.depth.size(), effective.depth.size());
    ASSERT_GT(real.depth.size(), 10u);
    int top = 0, bottom = 0;
    for (size_t j = 1; j < real.depth.size(); ++j) {
      const double z = real.depth[j];
      const double above = real.depth[j - 1];
      // A point at the taper's bottom belongs to the section above it.
      const double d = 0.5 * (z + above) < kTopLength ? 0.875 : 0.75;
      (d == 0.875 ? top : bottom) += 1;
      const double drop = 0.433 * z * cosine * area(d);
      EXPECT_NEAR(effective.maxLoad[j] - real.maxLoad[j], drop, 1e-6 * drop + 1e-9) << z;
      EXPECT_NEAR(effective.minLoad[j] - real.minLoad[j], drop, 1e-6 * drop + 1e-9) << z;
    }
    EXPECT_GT(top, 2);
    EXPECT_GT(bottom, 2);
  }
}

// A section of no length is no rod: the string with one, wherever it sits,
// runs as the string without it, to the last bit of every card and profile,
// and the mean loads differ by the two tapers' static weight by hand. With
// hydrostatic loads the pressure at each depth acts on the area of the
// section that is really there.
TEST(ImplicitStatics, SectionOfNoLengthIsNoRod) {
  const struct {
    int at;
    bool hydrostatic;
  } cases[] = {{0, false}, {1, false}, {2, false}, {1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "empty section at " << c.at << (c.hydrostatic ? ", hydrostatic loads" : ""));
    Setting s;
    s.hydrostaticLoads = c.hydrostatic;
    const Result plain = predict(s);
    s.emptySectionAt = c.at;
    const Result r = predict(s);
    ASSERT_TRUE(plain.ok);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.surfacePos, plain.surfacePos);
    EXPECT_EQ(r.surfaceLoad, plain.surfaceLoad);
    EXPECT_EQ(r.pumpPos, plain.pumpPos);
    EXPECT_EQ(r.pumpLoad, plain.pumpLoad);
    EXPECT_EQ(r.depth, plain.depth);
    EXPECT_EQ(r.maxLoad, plain.maxLoad);
    EXPECT_EQ(r.minLoad, plain.minLoad);
    if (!c.hydrostatic) {
      EXPECT_NEAR(mean(r.surfaceLoad) - mean(r.pumpLoad), rodsInWater() + polishedRodAndPlunger(range(r.surfacePos)),
                  5.0);
    }
  }
}

// The implicit solver against the explicit one on the same mass model
// (plain steel bars, whose weight is their density times their area, so that
// both take the same mass and the same weight in water), the explicit one on
// a fine grid of 100-ft elements. Over N/No 0.1 to 0.4 (N/No = speed x 7000
// ft / 245,000) and damping 0.05 and 0.1: loads about each card's mean (the
// implicit solver also hangs the polished rod and the plunger) within 1.5 %
// of the peak and 3 % of the minimum polished-rod load, the pump stroke
// within 1 %, and the work the rods take from the polished rod less the work
// the plunger does (the rods' viscous loss) within 2 %.
TEST(ImplicitStatics, FollowsTheExplicitSolverOnTheSameMassModel) {
  for (double damping : {0.05, 0.1}) {
    for (double ratio : {0.1, 0.2, 0.3, 0.4}) {
      SCOPED_TRACE(testing::Message() << "damping " << damping << ", N/No " << ratio);
      Setting s;
      s.spm = ratio * 245000.0 / kPumpDepth;
      s.damping = damping;
      s.plainBars = true;
      s.fo = kWaterGradient * kPumpDepth * area(kPlunger);  // the explicit solver takes the load as given
      struct {
        double peak, least, mean, pumpStroke, loss;
      } v[2];
      for (int i = 0; i < 2; ++i) {
        s.algorithm = i == 0 ? 0 : 2;
        const Result r = predict(s);
        ASSERT_TRUE(r.ok);
        const auto load = std::minmax_element(r.surfaceLoad.begin(), r.surfaceLoad.end());
        v[i].mean = mean(r.surfaceLoad);
        v[i].peak = *load.second;
        v[i].least = *load.first;
        v[i].pumpStroke = range(r.pumpPos);
        double loss = 0.0;
        const size_t n = r.surfaceLoad.size();
        for (size_t a = 0; a < n; ++a) {
          const size_t b = (a + 1) % n;
          loss += 0.5 * (r.surfaceLoad[a] + r.surfaceLoad[b]) * (r.surfacePos[b] - r.surfacePos[a]) -
                  0.5 * (r.pumpLoad[a] + r.pumpLoad[b]) * (r.pumpPos[b] - r.pumpPos[a]);
        }
        v[i].loss = loss;
      }
      EXPECT_NEAR(v[1].peak - v[1].mean, v[0].peak - v[0].mean, 0.015 * v[0].peak);
      EXPECT_NEAR(v[1].least - v[1].mean, v[0].least - v[0].mean, 0.03 * v[0].least);
      EXPECT_NEAR(v[1].pumpStroke, v[0].pumpStroke, 0.01 * v[0].pumpStroke);
      EXPECT_NEAR(v[1].loss, v[0].loss, 0.02 * v[0].loss);
    }
  }
}

}  // namespace
