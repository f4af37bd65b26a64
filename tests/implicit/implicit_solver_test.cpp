// The implicit solver as a host runs it: RunDesign with predictive algorithm
// 2 on wells described through the exported interface, the predicted cards,
// profiles and summary read back, and every number checked against statics
// by hand or against the explicit solver on the same well.
//
// The well: 3000 ft of 7/8-in over 2000 ft of 3/4-in steel rods, 2 7/8-in
// tubing (2.441 in bore) anchored at the 5000-ft pump, a 1.75-in plunger,
// water, the fluid level at the pump. By hand:
//   plunger area A_p = pi/4 1.75^2 = 2.40528 in2
//   discharge pressure P_d = 5000 ft x 0.43333 psi/ft + 14.7 psia
//   intake pressure P_i = 14.7 psia (no submergence)
//   fluid load Fo = A_p (P_d - P_i) = 2.40528 x 2166.65 = 5211.4 lb
//   rod stretch per lb = 12 (3000 / (0.60132 E) + 2000 / (0.44179 E)) in,
//   E = 30.5e6 psi: 3.624e-3 in/lb, 18.9 in under Fo.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/implicit/implicit_well.h"
#include "tests/log_capture.h"
#include "vorn.h"

namespace {

using implicittest::describe;
using implicittest::Well;

constexpr double kWaterGradient = 0.43333;  // psi/ft, water
constexpr double kAtmosphere = 14.7;             // psi
constexpr double kE = 30.5e6;                    // psi
constexpr unsigned kLiftingColour = 0xFF0000FFu;
constexpr unsigned kFallingColour = 0xFFFFFF00u;

double area(double d) { return M_PI / 4.0 * d * d; }

// The fluid load of the well by hand, from the pump's vertical depth.
double fluidLoad(const Well& w, double tvd) {
  if (w.fo > 0.0) return w.fo;
  const double pd = tvd * kWaterGradient + kAtmosphere + w.pressureTubing;
  const double pi = std::max(tvd - w.fluidLevel, 0.0) * kWaterGradient + kAtmosphere + w.pressureCasing;
  return area(w.plunger) * (pd - pi);
}

struct Cards {
  int n = 0;
  std::vector<double> surfacePos, surfaceLoad, pumpPos, pumpLoad;
  std::vector<int32_t> colours;
};

Cards read(vorn_opaque* h) {
  Cards c;
  c.n = GetPredDynoPointCount(h);
  c.surfacePos.resize(c.n);
  c.surfaceLoad.resize(c.n);
  c.pumpPos.resize(c.n);
  c.pumpLoad.resize(c.n);
  c.colours.resize(c.n);
  if (c.n > 0) {
    EXPECT_EQ(GetPredDyno(h, c.surfacePos.data(), c.surfaceLoad.data()), 1);
    EXPECT_EQ(GetPredPump(h, c.pumpPos.data(), c.pumpLoad.data()), 1);
    EXPECT_EQ(GetPredPumpColors(h, c.colours.data()), 1);
  }
  return c;
}

double range(const std::vector<double>& v) {
  const auto mm = std::minmax_element(v.begin(), v.end());
  return *mm.second - *mm.first;
}

// Runs the well; false when the prediction failed.
bool run(vorn_opaque* h) {
  EXPECT_EQ(RunDesign(h), 1);
  return GetPredDynoPointCount(h) > 0 && GetWaveResults(h).pred.pumpStroke > 0.0;
}

// The cards of the well, run on an engine object of its own; false when the
// prediction failed.
bool runCards(const Well& w, Cards& k) {
  Engine h;
  describe(h, w);
  if (!run(h)) return false;
  k = read(h);
  return true;
}

// The well's prediction fails: RunDesign itself succeeds, the log holds the
// line given and there is no pump stroke.
void expectRunFails(const Well& w, const std::string& line) {
  Engine h;
  describe(h, w);
  LogCapture log;
  ASSERT_EQ(RunDesign(h), 1);
  EXPECT_TRUE(log.contains(line)) << line;
  EXPECT_EQ(GetWaveResults(h).pred.pumpStroke, 0.0);
}

// A straight hole 30 degrees from vertical, leaning east.
Well slant(double friction) {
  Well w;
  w.friction = friction;
  w.md = {0.0, 6000.0};
  w.inc = {30.0, 30.0};
  w.azi = {90.0, 90.0};
  return w;
}

TEST(ImplicitSolver, FullPumpCardSpansTheFluidLoad) {
  const double cos30 = std::cos(M_PI / 6.0);
  struct Case {
    const char* what;
    Well well;
    double pumpTvd;
  };
  Well given;
  given.fo = 3000.0;
  Well noTubing;
  noTubing.tubing = false;  // rigid: the pump still lifts its load
  Well pressures;
  pressures.pressureTubing = 100.0;
  pressures.pressureCasing = 40.0;
  pressures.fluidLevel = 3500.0;
  const Case cases[] = {
      {"vertical, fluid column", Well{}, 5000.0},
      {"fluid load given", given, 5000.0},
      {"no tubing", noTubing, 5000.0},
      {"tubing and casing pressures, 1500 ft of submergence", pressures, 5000.0},
      {"deviated with friction", slant(0.25), 5000.0 * cos30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Engine h;
    describe(h, c.well);
    ASSERT_TRUE(run(h));
    const Cards k = read(h);
    const double fo = fluidLoad(c.well, c.pumpTvd);
    EXPECT_EQ(*std::min_element(k.pumpLoad.begin(), k.pumpLoad.end()), 0.0);
    EXPECT_NEAR(*std::max_element(k.pumpLoad.begin(), k.pumpLoad.end()), fo, 1e-6 * fo);
    // The plunger lifts the whole load while the standing valve is open.
    int lifting = 0;
    for (int i = 0; i < k.n; ++i) {
      if (static_cast<unsigned>(k.colours[i]) != kLiftingColour) continue;
      ++lifting;
      ASSERT_NEAR(k.pumpLoad[i], fo, 1e-6 * fo) << i;
    }
    EXPECT_GT(lifting, k.n / 4);
  }
}

TEST(ImplicitSolver, SlowPumpingMovesTheFluidLoadThroughTheRods) {
  Well w;
  w.spm = 0.5;
  w.damping = 0.05;
  Engine h;
  describe(h, w);
  ASSERT_TRUE(run(h));
  const Cards k = read(h);
  // Mean polished-rod load over the middle of the lifting and of the
  // falling part of the pump card: at this speed the rods' inertia is gone
  // and the difference is the fluid load.
  std::vector<double> up, down;
  for (int i = 0; i < k.n; ++i) {
    const unsigned c = static_cast<unsigned>(k.colours[i]);
    const double x = k.surfacePos[i] / range(k.surfacePos);
    if (x < 0.25 || x > 0.75) continue;
    if (c == kLiftingColour) up.push_back(k.surfaceLoad[i]);
    if (c == kFallingColour) down.push_back(k.surfaceLoad[i]);
  }
  ASSERT_GT(up.size(), 10u);
  ASSERT_GT(down.size(), 10u);
  const auto mean = [](const std::vector<double>& v) {
    double s = 0.0;
    for (double x : v) s += x;
    return s / v.size();
  };
  const double fo = fluidLoad(w, 5000.0);
  EXPECT_NEAR(mean(up) - mean(down), fo, 0.01 * fo);
  // The pump travels the surface stroke less the rods' stretch under Fo.
  const double stretch = fo * 12.0 * (3000.0 / (area(0.875) * kE) + 2000.0 / (area(0.75) * kE));
  const WaveResults_t r = GetWaveResults(h);
  EXPECT_NEAR(r.pred.pumpStroke, range(k.surfacePos) - stretch, 0.005 * range(k.surfacePos));
  EXPECT_NEAR(range(k.pumpPos), r.pred.pumpStroke, 1e-9);
}

// Mean polished-rod load over the middle half of the surface stroke, of the
// points whose pump state has the colour given.
double midStrokeLoad(const Cards& k, unsigned colour) {
  double sum = 0.0;
  int n = 0;
  for (int i = 0; i < k.n; ++i) {
    const double x = (k.surfacePos[i] - *std::min_element(k.surfacePos.begin(), k.surfacePos.end())) /
                     range(k.surfacePos);
    if (x < 0.25 || x > 0.75 || static_cast<unsigned>(k.colours[i]) != colour) continue;
    sum += k.surfaceLoad[i];
    ++n;
  }
  EXPECT_GT(n, 10);
  return n > 0 ? sum / n : 0.0;
}

TEST(ImplicitSolver, TubingPressurePushesOnThePolishedRodOnce) {
  // 100 psi on the tubing head pushes the rod string up by 100 psi on the
  // 1.5-in polished rod's cross-section, in both strokes (the fluid the rods
  // hang in is the same, only its pressure is higher); on the upstroke the
  // plunger lifts 100 psi more over its area. At half a stroke a minute the
  // rods' inertia and damping are the same in both runs.
  Cards k[2];
  for (int i = 0; i < 2; ++i) {
    Well w;
    w.spm = 0.5;
    w.pressureTubing = i == 0 ? 0.0 : 100.0;
    ASSERT_TRUE(runCards(w, k[i]));
  }
  const double onPolishedRod = 100.0 * area(1.5);  // 176.7 lb
  const double onPlunger = 100.0 * area(1.75);     // 240.5 lb
  EXPECT_NEAR(midStrokeLoad(k[1], kFallingColour) - midStrokeLoad(k[0], kFallingColour), -onPolishedRod, 5.0);
  EXPECT_NEAR(midStrokeLoad(k[1], kLiftingColour) - midStrokeLoad(k[0], kLiftingColour), onPlunger - onPolishedRod,
              5.0);
}

TEST(ImplicitSolver, AgreesWithTheExplicitSolverInAVerticalWell) {
  for (double spm : {4.0, 8.0}) {
    SCOPED_TRACE(spm);
    Well w;
    w.spm = spm;
    w.fo = fluidLoad(Well{}, 5000.0);  // the explicit solver takes the load as given
    Cards k[2];
    double pumpStroke[2];
    for (int i = 0; i < 2; ++i) {
      w.algorithm = i == 0 ? 0 : 2;
      Engine h;
      describe(h, w);
      ASSERT_TRUE(run(h));
      k[i] = read(h);
      pumpStroke[i] = GetWaveResults(h).pred.pumpStroke;
    }
    const auto peak = [](const Cards& c) { return *std::max_element(c.surfaceLoad.begin(), c.surfaceLoad.end()); };
    const auto least = [](const Cards& c) { return *std::min_element(c.surfaceLoad.begin(), c.surfaceLoad.end()); };
    const auto mean = [](const Cards& c) {
      double s = 0.0;
      for (double x : c.surfaceLoad) s += x;
      return s / c.n;
    };
    // The two hang different static weights by design: the implicit solver
    // adds the polished rod (1.5 in, twice the stroke long) and a 4-ft
    // steel plunger, and buoys the rods' body volume; the explicit one buoys
    // the catalogue weight with steel's density (490 lb/ft3). The loads are
    // compared about each card's mean, with the tolerances of 5 % of the
    // loads.
    const double catalogue = 3000.0 * 2.224 + 2000.0 * 1.634;
    const double body = 3000.0 * area(0.875) + 2000.0 * area(0.75);
    const double extra = catalogue * 62.4 / 490.0 - kWaterGradient * body +
                         area(1.5) / 144.0 * 491.0 * 2.0 * range(k[1].surfacePos) / 12.0 +
                         area(1.75) / 144.0 * 491.0 * 4.0;
    EXPECT_NEAR(mean(k[1]) - mean(k[0]), extra, 20.0);
    EXPECT_NEAR(peak(k[1]) - mean(k[1]), peak(k[0]) - mean(k[0]), 0.05 * peak(k[0]));
    EXPECT_NEAR(least(k[1]) - mean(k[1]), least(k[0]) - mean(k[0]), 0.05 * least(k[0]));
    EXPECT_NEAR(pumpStroke[1], pumpStroke[0], 0.03 * pumpStroke[0]);
  }
}

TEST(ImplicitSolver, DampingOfZeroRunsAsATenthAndSaysSo) {
  Cards k[2];
  for (int i = 0; i < 2; ++i) {
    Well w;
    w.damping = i == 0 ? 0.0 : 0.1;
    Engine h;
    describe(h, w);
    LogCapture log;
    ASSERT_TRUE(run(h));
    EXPECT_EQ(log.contains("CalcWavePredExperimental(): damping factors 0 up and 0 down; the implicit solver takes 0.1 "
                           "for a factor that is not positive"),
              i == 0);
    k[i] = read(h);
  }
  EXPECT_EQ(k[0].surfaceLoad, k[1].surfaceLoad);
}

TEST(ImplicitSolver, GridValuesDescribeTheMeshAndStepThatRan) {
  Engine h;
  Well w;
  w.algorithm = 0;
  describe(h, w);
  WaveSettings_t s = GetWaveSettings(h);
  s.maxOutputPoints = -1;
  ASSERT_EQ(SetWaveSettings(h, s), 1);
  ASSERT_TRUE(run(h));
  const WaveParamsReadOnly_t explicitGrid = GetWaveParamsReadOnly(h);
  ASSERT_GT(explicitGrid.predFeaNodeCount, 0);

  s.predAlgorithmType = 2;
  ASSERT_EQ(SetWaveSettings(h, s), 1);
  ASSERT_TRUE(run(h));
  const WaveParamsReadOnly_t g = GetWaveParamsReadOnly(h);
  // One element per profile point below the surface; each element is
  // crossed by the wave in one step, so the steps of all elements add up to
  // the string's travel time, 5000 ft at sqrt(E / rho) = 16947 ft/s (steel
  // of 492 lb/ft3), to within the rounding of the element counts.
  EXPECT_EQ(g.predFeaNodeCount, GetPredRodLoadingCount(h) - 1);
  const double travel = 5000.0 / std::sqrt(kE / 492.0 * 144.0 * 32.17405);
  EXPECT_NEAR(g.predFeaNodeCount * g.predDt, travel, 0.02 * travel);
  // The cycle is stepped through with that step: the first step count that
  // covers the period of 60 / 4 s.
  EXPECT_EQ(GetPredDynoPointCount(h), static_cast<int>(std::floor(15.0 / g.predDt)) + 1);
  EXPECT_NE(g.predDt, explicitGrid.predDt);

  // A failed run leaves no mesh behind, nor the explicit solver's grid of
  // an earlier run: the prediction keeps nothing of a run once one failed,
  // until the explicit solver builds its grid again.
  WaveParams_t p = GetWaveParams(h);
  const double plunger = p.predPlungerDia;
  p.predPlungerDia = 0.0;
  ASSERT_EQ(SetWaveParams(h, p), 1);
  {
    LogCapture quiet;
    ASSERT_EQ(RunDesign(h), 1);
  }
  EXPECT_EQ(GetWaveParamsReadOnly(h).predFeaNodeCount, 0);
  EXPECT_EQ(GetWaveParamsReadOnly(h).predDt, 0.0);
  s.predAlgorithmType = 0;
  ASSERT_EQ(SetWaveSettings(h, s), 1);
  EXPECT_EQ(GetWaveParamsReadOnly(h).predFeaNodeCount, 0);
  EXPECT_EQ(GetWaveParamsReadOnly(h).predDt, 0.0);
  p.predPlungerDia = plunger;
  ASSERT_EQ(SetWaveParams(h, p), 1);
  ASSERT_TRUE(run(h));
  EXPECT_EQ(GetWaveParamsReadOnly(h).predFeaNodeCount, explicitGrid.predFeaNodeCount);
  EXPECT_EQ(GetWaveParamsReadOnly(h).predDt, explicitGrid.predDt);
}

TEST(ImplicitSolver, FrictionChangesNothingInAVerticalWell) {
  Cards k[2];
  for (int i = 0; i < 2; ++i) {
    Well w;
    w.friction = i == 0 ? 0.0 : 0.3;
    Engine h;
    describe(h, w);
    ASSERT_TRUE(run(h));
    k[i] = read(h);
    const int m = GetPredSideLoadCount(h);
    ASSERT_GT(m, 2);
    std::vector<double> depth(m), side(m), drag(m);
    ASSERT_EQ(GetPredSideLoad(h, depth.data(), side.data(), drag.data()), 1);
    for (int j = 0; j < m; ++j) {
      EXPECT_EQ(side[j], 0.0) << j;
      EXPECT_EQ(drag[j], 0.0) << j;
    }
  }
  EXPECT_EQ(k[0].surfaceLoad, k[1].surfaceLoad);
  EXPECT_EQ(k[0].pumpPos, k[1].pumpPos);
}

TEST(ImplicitSolver, SideLoadInAStraightSlantIsTheBuoyantWeightAcrossTheHole) {
  Engine h;
  describe(h, slant(0.2));
  ASSERT_TRUE(run(h));
  const int m = GetPredSideLoadCount(h);
  ASSERT_GT(m, 10);
  std::vector<double> depth(m), side(m), drag(m);
  ASSERT_EQ(GetPredSideLoad(h, depth.data(), side.data(), drag.data()), 1);
  // Each node carries its element: (weight in air - weight of the water it
  // displaces) x element length x sin 30.
  for (int j = 2; j < m - 1; ++j) {
    const double dx = depth[j] - depth[j - 1];
    const bool top = depth[j] <= 3000.0 + 1e-6;
    const double inWater = top ? 2.224 - 62.4 * area(0.875) / 144.0 : 1.634 - 62.4 * area(0.75) / 144.0;
    EXPECT_NEAR(side[j], inWater * dx * 0.5, 1e-6) << depth[j];
    // Friction never exceeds the static capacity on that normal force.
    EXPECT_LE(drag[j], 0.3 * side[j] * (1.0 + 1e-9)) << depth[j];
  }
}

// A build of 3 degrees per 100 ft from vertical at 2000 ft to 30 degrees at
// 3000 ft, then straight at 30 degrees to the 5000-ft pump, all leaning
// east. The build lies in the 7/8-in rods.
Well buildAndSlant(double friction) {
  Well w;
  w.spm = 1.0;
  w.damping = 0.05;
  w.friction = friction;
  w.md = {0.0, 2000.0, 3000.0, 6000.0};
  w.inc = {0.0, 0.0, 30.0, 30.0};
  w.azi = {90.0, 90.0, 90.0, 90.0};
  return w;
}

// The soft-string model of that well by hand, integrated foot by foot. Per
// foot of rod the tubing carries |T k - w_b sin(inc)| in the build (the
// effective tension T turned through the curvature k = 3 deg/100 ft pulls
// the rods to the high side, their buoyant weight w_b to the low side) and
// w_b sin 30 in the slant. T at a depth is the buoyant weight of the rods
// below along the hole, plus the fluid load on the upstroke.
struct SoftString {
  static constexpr double kKickoff = 2000.0, kEndOfBuild = 3000.0, kPump = 5000.0;
  static constexpr double kCurvature = 3.0 * M_PI / 180.0 / 100.0;  // rad/ft
  double fluidLoad = 0.0;

  static double inclination(double md) {
    return std::clamp((md - kKickoff) * kCurvature, 0.0, M_PI / 6.0);
  }
  static double buoyantWeight(double md) {
    return md <= 3000.0 ? 2.224 - 62.4 * area(0.875) / 144.0 : 1.634 - 62.4 * area(0.75) / 144.0;
  }
  static double pumpTvd() {
    const double radius = 1.0 / kCurvature;
    return kKickoff + radius * 0.5 + (kPump - kEndOfBuild) * std::cos(M_PI / 6.0);
  }
  double tension(double md, bool upstroke) const {
    double t = upstroke ? fluidLoad : 0.0;
    for (double s = md + 0.5; s < kPump; s += 1.0) t += buoyantWeight(s) * std::cos(inclination(s));
    return t;
  }
  // Normal force on the rods between two depths.
  double normalForce(double from, double to, bool upstroke) const {
    double sum = 0.0;
    for (double s = from + 0.5; s < to; s += 1.0) {
      const double lean = buoyantWeight(s) * std::sin(inclination(s));
      const bool bending = s > kKickoff && s < kEndOfBuild;
      sum += bending ? std::fabs(tension(s, upstroke) * kCurvature - lean) : lean;
    }
    return sum;
  }
};

struct SideLoads {
  std::vector<double> depth, side, drag;
};

SideLoads sideLoads(vorn_opaque* h) {
  SideLoads s;
  const int m = GetPredSideLoadCount(h);
  EXPECT_GT(m, 10);
  s.depth.resize(m);
  s.side.resize(m);
  s.drag.resize(m);
  EXPECT_EQ(GetPredSideLoad(h, s.depth.data(), s.side.data(), s.drag.data()), 1);
  return s;
}

TEST(ImplicitSolver, SideLoadInABuildFollowsTheSoftStringModel) {
  const Well w = buildAndSlant(0.0);
  SoftString hand;
  hand.fluidLoad = fluidLoad(w, SoftString::pumpTvd());
  Engine h;
  describe(h, w);
  ASSERT_TRUE(run(h));
  const SideLoads s = sideLoads(h);
  // Each entry is the largest normal force of its element over the stroke,
  // which the upstroke's tension sets in the build.
  double build = 0.0, buildByHand = 0.0, slant = 0.0, slantByHand = 0.0;
  for (size_t j = 1; j < s.depth.size(); ++j) {
    const double top = s.depth[j - 1], bottom = s.depth[j];
    const double byHand = hand.normalForce(top, bottom, true);
    if (bottom > SoftString::kKickoff && bottom <= SoftString::kEndOfBuild + 1e-6) {
      build += s.side[j];
      buildByHand += byHand;
    } else if (top >= SoftString::kEndOfBuild - 1e-6) {
      slant += s.side[j];
      slantByHand += byHand;
    }
  }
  EXPECT_NEAR(build, buildByHand, 0.15 * buildByHand);
  EXPECT_NEAR(slant, slantByHand, 0.02 * slantByHand);
}

// Friction at the mid-stroke: the polished rod carries mu x the sum of the
// normal forces more on the upstroke and less on the downstroke, each with
// the normal forces of its own stroke's tension.
TEST(ImplicitSolver, FrictionAddsMuTimesTheNormalForceOfEachStroke) {
  const double mu = 0.1;
  Cards k[2];
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(runCards(buildAndSlant(i == 0 ? 0.0 : mu), k[i]));
  SoftString hand;
  hand.fluidLoad = fluidLoad(buildAndSlant(0.0), SoftString::pumpTvd());
  const double up = mu * hand.normalForce(0.0, SoftString::kPump, true);
  const double down = mu * hand.normalForce(0.0, SoftString::kPump, false);
  EXPECT_NEAR(midStrokeLoad(k[1], kLiftingColour) - midStrokeLoad(k[0], kLiftingColour), up, 0.15 * up);
  EXPECT_NEAR(midStrokeLoad(k[0], kFallingColour) - midStrokeLoad(k[1], kFallingColour), down, 0.15 * down);
}

TEST(ImplicitSolver, GasAtTheFirstStepFailsTheRun) {
  // The intake pressure (500 psi on the casing, fluid at the surface) is
  // above the discharge pressure: the standing valve opens at once and the
  // free tubing shortens under it, so the plunger falls against the barrel
  // in the first step, with a part-filled pump and no earlier step to take
  // the gas from.
  Well w;
  w.fillage = 0.5;
  w.pressureCasing = 500.0;
  w.fluidLevel = 0.0;
  w.anchor = 0.0;
  expectRunFails(w, "CalcWavePredExperimental(): mxc solve failed (iostat=-8529)");

  // Anchored at the pump the tubing cannot shorten: the same pump runs.
  w.anchor = 5000.0;
  Engine anchored;
  describe(anchored, w);
  EXPECT_TRUE(run(anchored));
}

TEST(ImplicitSolver, PartFilledPumpCompressesGasOnTheDownstroke) {
  Well w;
  w.fillage = 0.5;
  Engine h;
  describe(h, w);
  ASSERT_TRUE(run(h));
  const Cards k = read(h);
  std::vector<double> chamber(k.n);
  ASSERT_EQ(GetPredPumpChamberPressure(h, chamber.data()), 1);
  const double pd = 5000.0 * kWaterGradient;  // gauge, as the intake's 0
  // The chamber pressure runs between intake and discharge, and it takes
  // part of the downstroke to compress the gas up to the discharge pressure:
  // the pump card's full load is left later than the full pump leaves it.
  for (double p : chamber) {
    EXPECT_GE(p, -1e-9);
    EXPECT_LE(p, pd + 1e-9);
  }
  int between = 0;
  for (double p : chamber) between += p > 1.0 && p < pd - 1.0;
  EXPECT_GT(between, k.n / 20);
}

TEST(ImplicitSolver, ChamberPressureIsGaugeFromIntakeToDischarge) {
  // A full pump's chamber holds the intake pressure while the standing valve
  // is open and the discharge pressure while the travelling valve is, both
  // gauge like the wellhead and casing pressures given.
  Well pressures;
  pressures.pressureTubing = 100.0;
  pressures.pressureCasing = 40.0;
  pressures.fluidLevel = 3500.0;
  const struct {
    const char* what;
    Well well;
    double intake, discharge;
  } cases[] = {
      {"fluid level at the pump", Well{}, 0.0, 5000.0 * kWaterGradient},
      {"1500 ft of submergence, casing and tubing pressures", pressures, 40.0 + 1500.0 * kWaterGradient,
       100.0 + 5000.0 * kWaterGradient},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Engine h;
    describe(h, c.well);
    ASSERT_TRUE(run(h));
    const Cards k = read(h);
    std::vector<double> chamber(k.n);
    ASSERT_EQ(GetPredPumpChamberPressure(h, chamber.data()), 1);
    for (int i = 0; i < k.n; ++i) {
      const unsigned colour = static_cast<unsigned>(k.colours[i]);
      if (colour == kLiftingColour) {
        ASSERT_NEAR(chamber[i], c.intake, 1e-6) << i;
      } else if (colour == kFallingColour) {
        ASSERT_NEAR(chamber[i], c.discharge, 1e-6) << i;
      }
    }
    EXPECT_NEAR(*std::min_element(chamber.begin(), chamber.end()), c.intake, 1e-6);
    EXPECT_NEAR(*std::max_element(chamber.begin(), chamber.end()), c.discharge, 1e-6);
  }
}

TEST(ImplicitSolver, PumpsThatCannotBeSolvedFailTheRunAndSayWhy) {
  const struct {
    const char* what;
    double plunger;
    const char* line;
  } cases[] = {
      // No plunger: nothing to lift, no chamber to balance.
      {"no plunger", 0.0, "CalcWavePredExperimental(): the pump has no plunger"},
      // A plunger of 1e200 in, whose fluid load would overflow, is refused
      // before the solver starts.
      {"overflowing plunger", 1e200, "PRED: plunger diameter 1e+200 in outside 0..10 (code 2014)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Well w;
    w.plunger = c.plunger;
    expectRunFails(w, c.line);
  }
}

TEST(ImplicitSolver, SpeedsNoCycleCanBeSteppedThroughFail) {
  // 0.02 strokes/min: a cycle of 50 minutes, some 2e5 steps of the mesh's
  // time step; 2000 strokes/min, a cycle shorter than the waves' travel, is
  // refused as a speed before the solver starts.
  const struct {
    double spm;
    const char* line;
  } cases[] = {
      {0.02, "CalcWavePredExperimental(): the pumping speed gives no cycle the solver can step through"},
      {2000.0, "PRED: pumping speed 2000 strokes/min above 60 (code 3005); analysis not run"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spm);
    Well w;
    w.spm = c.spm;
    expectRunFails(w, c.line);
  }
}

// The stroke counts belong to the explicit and older solvers: the implicit
// one runs until its stroke repeats and records that cycle, one stroke of
// points, whatever they say.
TEST(ImplicitSolver, StrokeCountsDoNotChangeTheRun) {
  Cards k[3];
  const struct {
    int simulated, recorded;
  } counts[] = {{5, 1}, {1, 1}, {50, 50}};
  for (int i = 0; i < 3; ++i) {
    Engine h;
    describe(h, Well{});
    WaveParams_t p = GetWaveParams(h);
    p.strokesSimulated = counts[i].simulated;
    p.strokesRecorded = counts[i].recorded;
    ASSERT_EQ(SetWaveParams(h, p), 1);
    ASSERT_TRUE(run(h));
    k[i] = read(h);
  }
  for (int i = 1; i < 3; ++i) {
    EXPECT_EQ(k[i].surfacePos, k[0].surfacePos) << i;
    EXPECT_EQ(k[i].surfaceLoad, k[0].surfaceLoad) << i;
    EXPECT_EQ(k[i].pumpPos, k[0].pumpPos) << i;
  }
  // One stroke: the polished rod passes its top once.
  int tops = 0;
  for (int j = 0; j < k[0].n; ++j) {
    const double before = k[0].surfacePos[(j + k[0].n - 1) % k[0].n], after = k[0].surfacePos[(j + 1) % k[0].n];
    if (k[0].surfacePos[j] > before && k[0].surfacePos[j] >= after) ++tops;
  }
  EXPECT_EQ(tops, 1);
}

namespace {
// The well on a belt unit with a 20-in sprocket and a 288-in stroke, and no
// pumping speed: the unit allows 60 / (288/12) = 2.5 strokes/min, and
// without a production target the solver takes 85 % of that, 2.125.
void describeOnABeltUnitWithoutSpeed(vorn_opaque* h, const Well& well) {
  Well w = well;
  w.spm = 0.0;
  describe(h, w);
  PuApi_t unit = GetPuInfo(h).api;
  unit.type = 'X';
  unit.R = 20.0;
  unit.maxStroke = 288.0;
  ASSERT_EQ(SetPuApi(h, unit), 1);
}
}  // namespace

TEST(ImplicitSolver, ChoosesASpeedWhenNoneIsGiven) {
  Engine h;
  ASSERT_NO_FATAL_FAILURE(describeOnABeltUnitWithoutSpeed(h, Well{}));
  LogCapture log;
  ASSERT_TRUE(run(h));
  EXPECT_TRUE(log.contains("no pumping speed given; the solver chose 2.125 strokes/min"));
  const Cards k = read(h);
  EXPECT_NEAR(range(k.surfacePos), 288.0, 0.01);
}

TEST(ImplicitSolver, SummariesGiveTheSpeedItChose) {
  // The same unit and no speed: the run is made at 2.125 strokes/min, so
  // its period is 60 / 2.125 = 28.235 s and its N/No, speed x rod length /
  // 245,000, is 2.125 x 5000 / 245,000 = 0.043367. The summaries read 0.
  Engine h;
  const Well w;
  ASSERT_NO_FATAL_FAILURE(describeOnABeltUnitWithoutSpeed(h, w));
  ASSERT_TRUE(run(h));
  EXPECT_NEAR(GetWaveParamsReadOnly(h).predPeriod, 60.0 / 2.125, 1e-9);
  const WaveResults_t r = GetWaveResults(h);
  EXPECT_NEAR(r.pred.nOverNo, 2.125 * 5000.0 / 245000.0, 1e-12);
  // Production at that speed: 0.1166 bbl/day per in of stroke, stroke/min
  // and in2 of plunger diameter squared.
  EXPECT_NEAR(r.pred.dailyProduction, 0.1166 * r.pred.pumpStroke * 2.125 * w.plunger * w.plunger,
              1e-3 * r.pred.dailyProduction);
}

TEST(ImplicitSolver, AStrokeThatNeverRepeatsIsReported) {
  // An S well (vertical to 1000 ft, built to 30 degrees by 2000 ft, held to
  // 3000 ft, dropped back to vertical by 4500 ft) with rod-tubing friction
  // 0.3 (0.45 static), damping 0.05 at 6 strokes/min: the rods stick and
  // slip on the tubing in both bends, and after the solver's 60 cycles the
  // stroke still differs from the cycle before by more than the thousandth
  // of the load range it takes as repeating. The run says so in its log
  // (with the gap between the recorded surface card's ends, read off the
  // card), and ValidateDesign lists advisory 8010 with the largest change
  // of a polished-rod load from the cycle before, which must exceed its
  // second value, the change a repeating stroke is allowed: a thousandth
  // of the card's load range.
  // The vertical well at damping 0.1 settles within a few cycles (its
  // start-up vibration decays by exp(-0.1 pi / 0.082) = 0.02 a cycle at
  // N/No 4 x 5000 / 245,000) and lists nothing of the kind.
  Well sWell;
  sWell.friction = 0.3;
  sWell.damping = 0.05;
  sWell.spm = 6.0;
  for (int i = 0; i <= 52; ++i) {
    const double md = 100.0 * i;
    const double inc = md < 1000.0   ? 0.0
                       : md < 2000.0 ? 30.0 * (md - 1000.0) / 1000.0
                       : md < 3000.0 ? 30.0
                       : md < 4500.0 ? 30.0 * (4500.0 - md) / 1500.0
                                     : 0.0;
    sWell.md.push_back(md);
    sWell.inc.push_back(inc);
    sWell.azi.push_back(0.0);
  }
  const struct {
    const char* name;
    Well well;
    bool unsettled;
  } cases[] = {{"S well with friction", sWell, true}, {"vertical well", Well{}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Engine h;
    describe(h, c.well);
    LogCapture log;
    ASSERT_TRUE(run(h));
    EXPECT_EQ(log.contains("the stroke did not repeat itself within 60 cycles"), c.unsettled);
    ValidationIssue_t issues[64];
    const int count = ValidateDesign(h, issues, 64);
    const ValidationIssue_t* found = nullptr;
    for (int i = 0; i < count; ++i)
      if (issues[i].code == 8010) found = &issues[i];
    ASSERT_EQ(found != nullptr, c.unsettled);
    if (!found) continue;
    const Cards k = read(h);
    EXPECT_EQ(found->severity, Advisory);
    EXPECT_GT(found->valueA, found->valueB);
    EXPECT_NEAR(found->valueB, 1e-3 * range(k.surfaceLoad), 1e-2 * found->valueB);
    char ends[64];
    std::snprintf(ends, sizeof ends, "surface card's ends are %.1f lb apart",
                  std::fabs(k.surfaceLoad.back() - k.surfaceLoad.front()));
    EXPECT_TRUE(log.contains(ends)) << ends;
  }
}

TEST(ImplicitSolver, UnitWithoutGeometryCannotMoveThePolishedRod) {
  // The hydraulic unit's motion has no track geometry for the solver; with
  // no measured card to move the rod instead, the run fails and says so.
  Engine h;
  describe(h, Well{});
  PuApi_t unit = GetPuInfo(h).api;
  unit.type = 'H';
  ASSERT_EQ(SetPuApi(h, unit), 1);
  LogCapture log;
  ASSERT_EQ(RunDesign(h), 1);
  EXPECT_TRUE(log.contains("the pumping unit's geometry gives no surface motion"));
  EXPECT_EQ(GetWaveResults(h).pred.pumpStroke, 0.0);
}

TEST(ImplicitSolver, MeasuredCardMovesThePolishedRod) {
  // A measured card of 100 in whose position is 50 - 50 cos(2 pi t): its
  // Fourier series is exact, and the prediction's polished rod follows it
  // point by point over the cycle (point i at t = (i + 1) / n).
  Engine h;
  describe(h, Well{});
  const int m = 360;
  std::vector<double> pos(m), load(m);
  for (int i = 0; i < m; ++i) {
    pos[i] = 50.0 - 50.0 * std::cos(2.0 * M_PI * i / m);
    load[i] = 9000.0 + 5000.0 * std::sin(2.0 * M_PI * i / m);
  }
  SetFourierCoeffCountPos(h, 5);
  SetFourierCoeffCountLoad(h, 5);
  ASSERT_EQ(LoadDyn(h, pos.data(), load.data(), m, 4.0), 1);
  WaveParams_t p = GetWaveParams(h);
  p.usePumpingUnitForPosition = false;
  ASSERT_EQ(SetWaveParams(h, p), 1);
  ASSERT_TRUE(run(h));
  const Cards k = read(h);
  for (int i = 0; i < k.n; i += 37) {
    EXPECT_NEAR(k.surfacePos[i], 50.0 - 50.0 * std::cos(2.0 * M_PI * (i + 1) / k.n), 1e-6) << i;
  }
}

TEST(ImplicitSolver, SummaryEntriesAndColoursBelongToTheCard) {
  Engine h;
  describe(h, Well{});
  WaveSettings_t s = GetWaveSettings(h);
  s.normalizePumpPosition = true;
  ASSERT_EQ(SetWaveSettings(h, s), 1);
  WaveParams_t p = GetWaveParams(h);
  p.strokesSimulated = 5;
  p.strokesRecorded = 3;  // the explicit solver's setting: no shift for this card
  ASSERT_EQ(SetWaveParams(h, p), 1);
  ASSERT_TRUE(run(h));
  const Cards k = read(h);
  EXPECT_EQ(*std::min_element(k.pumpPos.begin(), k.pumpPos.end()), 0.0);
  const WaveResults_t r = GetWaveResults(h);
  for (int e = 0; e < 4; ++e) {
    EXPECT_GE(r.pumpStateSteps[e], 0) << e;
    EXPECT_LT(r.pumpStateSteps[e], k.n) << e;
  }
  // Lifting (entry 1) starts on a blue point after a non-blue one; falling
  // (entry 3) on a yellow one.
  const auto colourAt = [&](int i) { return static_cast<unsigned>(k.colours[(i + k.n) % k.n]); };
  EXPECT_EQ(colourAt(r.pumpStateSteps[1]), kLiftingColour);
  EXPECT_NE(colourAt(r.pumpStateSteps[1] - 1), kLiftingColour);
  EXPECT_EQ(colourAt(r.pumpStateSteps[3]), kFallingColour);
  EXPECT_NE(colourAt(r.pumpStateSteps[3] - 1), kFallingColour);
}

TEST(ImplicitSolver, ColoursShadedByTheDirectionOfTravel) {
  Engine h;
  describe(h, Well{});
  WaveSettings_t s = GetWaveSettings(h);
  s.extraParams = 1;
  ASSERT_EQ(SetWaveSettings(h, s), 1);
  ASSERT_TRUE(run(h));
  const Cards k = read(h);
  // Lifting while the plunger rises stays blue, falling while it sinks turns
  // orange; a plunger that moved less than 0.01 in since the point before is
  // grey whatever its state.
  int up = 0, down = 0;
  for (int i = 0; i < k.n; ++i) {
    const double d = k.pumpPos[i] - k.pumpPos[(i + k.n - 1) % k.n];
    const unsigned c = static_cast<unsigned>(k.colours[i]);
    if (std::fabs(d) < 0.01) {
      EXPECT_EQ(c, 0xFF808080u) << i;
    } else if (c == kLiftingColour) {
      EXPECT_GE(d, 0.0) << i;
      ++up;
    } else if (c == 0xFFFF8000u) {
      EXPECT_LT(d, 0.0) << i;
      ++down;
    }
  }
  EXPECT_GT(up, k.n / 4);
  EXPECT_GT(down, k.n / 4);
}

TEST(ImplicitSolver, HydrostaticLoadsSubtractTheColumnOnTheRods) {
  Cards k[2];
  for (int i = 0; i < 2; ++i) {
    Engine h;
    describe(h, Well{});
    WaveSettings_t s = GetWaveSettings(h);
    s.hydrostaticLoads = i == 1;
    ASSERT_EQ(SetWaveSettings(h, s), 1);
    ASSERT_TRUE(run(h));
    k[i] = read(h);
  }
  // At the pump the water column's pressure (0.433 psi/ft over 5000 ft) on
  // the bottom rod's cross-section.
  const double column = 0.433 * 5000.0 * area(0.75);
  for (int j = 0; j < k[0].n; j += 97) EXPECT_NEAR(k[0].pumpLoad[j] - k[1].pumpLoad[j], column, 1e-6 * column) << j;
}

TEST(ImplicitSolver, IntermediateCardsRunFromTheSurfaceCardToThePumpCard) {
  Engine h;
  describe(h, Well{});
  ASSERT_EQ(SetSaveIntermediateCards(h, false, true), 1);
  ASSERT_TRUE(run(h));
  const Cards k = read(h);
  const int rows = GetPredRodLoadingCount(h);
  ASSERT_GT(rows, 2);
  std::vector<double> pos(k.n), load(k.n);
  ASSERT_EQ(GetIntermediateCard(h, 0, 3, pos.data(), load.data()), 1);
  EXPECT_EQ(pos, k.surfacePos);
  EXPECT_EQ(load, k.surfaceLoad);
  ASSERT_EQ(GetIntermediateCard(h, rows - 1, 3, pos.data(), load.data()), 1);
  EXPECT_EQ(pos, k.pumpPos);
  EXPECT_EQ(load, k.pumpLoad);
  // Halfway down, the card's travel lies between the two.
  ASSERT_EQ(GetIntermediateCard(h, rows / 2, 3, pos.data(), load.data()), 1);
  EXPECT_LT(range(pos), range(k.surfacePos));
  EXPECT_GT(range(pos), range(k.pumpPos));
}

// Sets an environment variable for one scope.
struct Env {
  std::string name;
  // A null value unsets the variable for the scope.
  Env(const char* n, const char* value) : name(n) {
    if (value)
      setenv(n, value, 1);
    else
      unsetenv(n);
  }
  ~Env() { unsetenv(name.c_str()); }
};

TEST(ImplicitSolverEnvironment, TraceAndStatisticsGoToStandardError) {
  Env trace("VORN_STICK_TRACE", "10");
  Env debug("VORN_STICK_DEBUG", "1");
  Engine h;
  describe(h, slant(0.3));
  testing::internal::CaptureStderr();
  const bool ok = run(h);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(ok);
  const int n = GetPredDynoPointCount(h);
  size_t traces = 0, cycles = 0;
  for (size_t at = err.find("STICKTRC: "); at != std::string::npos; at = err.find("STICKTRC: ", at + 1)) ++traces;
  for (size_t at = err.find("STICKDBG: cycle="); at != std::string::npos; at = err.find("STICKDBG: cycle=", at + 1))
    ++cycles;
  // One trace line per step of each of the four cycles, one statistics line
  // per cycle, and per-node lines for the nodes that stuck.
  EXPECT_EQ(traces, 4u * n);
  EXPECT_EQ(cycles, 4u);
  EXPECT_NE(err.find(" e=10 "), std::string::npos);
  EXPECT_NE(err.find("STICKDBG_EL: e="), std::string::npos);
}

// Captures of the last cycle from the statistics line.
long lastCycleCaptures(const char* cooldown) {
  Env debug("VORN_STICK_DEBUG", "1");
  Env cool("VORN_STICK_COOLDOWN", cooldown);
  Engine h;
  describe(h, slant(0.3));
  testing::internal::CaptureStderr();
  EXPECT_TRUE(run(h));
  const std::string err = testing::internal::GetCapturedStderr();
  const size_t line = err.find("STICKDBG: cycle=4");
  if (line == std::string::npos) return -1;
  return std::strtol(err.c_str() + err.find("caps=", line) + 5, nullptr, 10);
}

TEST(ImplicitSolverEnvironment, CooldownKeepsReleasedNodesSliding) {
  const long none = lastCycleCaptures("0");
  const long long_ = lastCycleCaptures("50");
  ASSERT_GT(none, 0);
  EXPECT_LT(long_, none);
  EXPECT_EQ(lastCycleCaptures("-4"), lastCycleCaptures("3"));  // negative: the default
}

// Largest side load along a well with a build, by normal-force mode.
double largestSideLoad(const char* mode) {
  Env nf("VORN_NF_MODE", mode);  // null: unset
  Engine h;
  Well w;
  w.friction = 0.2;
  w.md = {0.0, 1000.0, 3000.0, 5000.0};
  w.inc = {0.0, 0.0, 40.0, 40.0};
  w.azi = {0.0, 0.0, 0.0, 0.0};
  describe(h, w);
  EXPECT_TRUE(run(h));
  const int m = GetPredSideLoadCount(h);
  std::vector<double> depth(m), side(m), drag(m);
  EXPECT_EQ(GetPredSideLoad(h, depth.data(), side.data(), drag.data()), 1);
  return *std::max_element(side.begin(), side.end());
}

TEST(ImplicitSolverEnvironment, NormalForceModeZeroSelectsTheStaticWeightEstimate) {
  // In the build the rods press on the tubing with the effective tension of
  // the stroke turned through the bend (the default, and mode 2); mode 0
  // keeps the older estimate from the static weight below each node, which
  // misses the fluid load the plunger lifts. Any other value is the default.
  const double unset = largestSideLoad(nullptr);
  EXPECT_GT(unset, 1.2 * largestSideLoad("0"));
  EXPECT_EQ(largestSideLoad("2"), unset);
  EXPECT_EQ(largestSideLoad("x"), unset);
}

}  // namespace

namespace {

// The tests' well built from vertical at 1000 ft to 40 degrees at 3000 ft,
// then straight to the 5000-ft pump, at 14 strokes/min with little damping
// and a half-filled pump: the start from rest rings through the first cycles
// and presses the rods on the tubing harder than the periodic stroke does.
Well ringingBuild() {
  Well w;
  w.spm = 14.0;
  w.damping = 0.02;
  w.friction = 0.2;
  w.fillage = 0.5;
  w.md = {0.0, 1000.0, 3000.0, 5000.0};
  w.inc = {0.0, 0.0, 40.0, 40.0};
  w.azi = {0.0, 0.0, 0.0, 0.0};
  return w;
}

// One node's normal force and friction force at every step, from its trace
// lines ("STICKTRC: c=<cycle> ... F=<friction> ... N=<normal>").
struct NodeTrace {
  int lastCycle = 0;
  double normalAll = 0.0;       // largest over every cycle
  double normalRecorded = 0.0;  // largest over the last (recorded) cycle
  double frictionRecorded = 0.0;
  int stepsRecorded = 0;
};

NodeTrace parseTrace(const std::string& err) {
  struct Line {
    int cycle;
    double friction, normal;
  };
  std::vector<Line> lines;
  for (size_t at = err.find("STICKTRC: "); at != std::string::npos; at = err.find("STICKTRC: ", at + 1)) {
    const size_t end = err.find('\n', at);
    const std::string line = err.substr(at, end - at);
    Line l{};
    l.cycle = std::atoi(line.c_str() + line.find(" c=") + 3);
    l.friction = std::strtod(line.c_str() + line.find(" F=") + 3, nullptr);
    l.normal = std::strtod(line.c_str() + line.find(" N=") + 3, nullptr);
    lines.push_back(l);
  }
  NodeTrace t;
  for (const Line& l : lines) t.lastCycle = std::max(t.lastCycle, l.cycle);
  for (const Line& l : lines) {
    t.normalAll = std::max(t.normalAll, l.normal);
    if (l.cycle != t.lastCycle) continue;
    ++t.stepsRecorded;
    t.normalRecorded = std::max(t.normalRecorded, l.normal);
    t.frictionRecorded = std::max(t.frictionRecorded, std::fabs(l.friction));
  }
  return t;
}

// Side load and drag are the largest normal and friction force of each node
// over the recorded cycle, as the rod loads are: the node's own trace of its
// steps gives both, and the cycles before it (which carry the start from
// rest) must not count.
TEST(ImplicitSolverEnvironment, SideLoadAndDragComeFromTheRecordedCycle) {
  const Well w = ringingBuild();
  int node = 0;
  SideLoads reported;
  {
    Engine h;
    describe(h, w);
    ASSERT_TRUE(run(h));
    reported = sideLoads(h);
    node = static_cast<int>(std::max_element(reported.side.begin(), reported.side.end()) - reported.side.begin());
  }
  ASSERT_GT(node, 0);
  const std::string traced = std::to_string(node);
  Env trace("VORN_STICK_TRACE", traced.c_str());
  Engine h;
  describe(h, w);
  testing::internal::CaptureStderr();
  const bool ok = run(h);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(ok);
  const SideLoads s = sideLoads(h);
  EXPECT_EQ(s.side, reported.side);  // tracing changes nothing
  const NodeTrace t = parseTrace(err);
  ASSERT_GE(t.lastCycle, 4);
  ASSERT_EQ(t.stepsRecorded, GetPredDynoPointCount(h));
  // The trace prints four decimals.
  EXPECT_NEAR(s.side[node], t.normalRecorded, 1e-4) << "node " << node << " at " << s.depth[node] << " ft";
  EXPECT_NEAR(s.drag[node], t.frictionRecorded, 1e-4) << "node " << node;
  // The well shows the difference: the start-up peak lies well above the
  // periodic stroke's.
  EXPECT_GT(t.normalAll, 1.05 * t.normalRecorded);
}

}  // namespace
