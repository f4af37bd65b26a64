// The older predictive solver on the predictive tests' well at 2
// strokes/min. Checked against the physics of a slowly pumped rod string and
// against the current explicit solver, which solves the same damped wave
// equation on its own grid; what holds for both predictive solvers is
// checked over both in predictive_solvers_unit_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/engine.h"
#include "engine/solvers/pump_state_machine.h"
#include "tests/engine/solvers/predictive_well.h"

namespace {

constexpr double kE = 3.05e7;   // psi
constexpr double kRho = 492.0;  // lb/ft3, steel as the rod table gives it
constexpr double kG = 32.1739;  // ft/s2

struct Extremes {
  double pumpStroke, maxSurfaceLoad, minSurfaceLoad;
};

class OldPredictiveSolver : public PredictiveWell {
 protected:
  void SetUp() override { describe(OLD, 2.0); }
  Extremes extremes() const {
    const auto load = std::minmax_element(c.surfaceLoad, c.surfaceLoad + c.pointCount);
    return {range(c.pumpPosition), *load.second, *load.first};
  }
};

TEST_F(OldPredictiveSolver, RunsOnTheFixedGridOfTwentyTwoEqualElements) {
  ASSERT_TRUE(run());
  ASSERT_EQ(c.feaNodeCount, 23);
  // dt = L / 22 / c / 1.15 with c the steel wave speed sqrt(E g / rho).
  const double wave = std::sqrt(kE * 144.0 * kG / kRho);
  const double dt = 4000.0 / 22.0 / wave / 1.15;
  EXPECT_NEAR(c.dt, dt, 1e-12);
  EXPECT_EQ(c.pointCount, static_cast<int>(std::round(30.0 / dt)));
  // Point 22, the pump, lies at the bottom of the string.
  EXPECT_NEAR(c.feaNodes[21].depth, 4000.0, 1e-9);
}

// The same well, speed and motion through both solvers. The current solver
// runs on 100 elements of 40 ft, where its cards no longer change with the
// grid (10 elements of 400 ft move the loads by 1 %); the older one keeps its
// 23 points. Both solve the same damped wave equation, so the cards differ
// only by the older grid's discretisation and the two pump boundaries.
TEST_F(OldPredictiveSolver, FullPumpCardAgreesWithTheCurrentSolver) {
  for (double spm : {2.0, 5.0, 8.0}) {
    c.SetSpm(spm);
    useAlgorithm(OLD);
    ASSERT_TRUE(run());
    const Extremes old = extremes();
    useAlgorithm(STANDARD);
    WaveSettings_t s = v.GetWaveSettings();
    s.predNodesPerSection = 100;
    ASSERT_EQ(v.SetWaveSettings(s), 1);
    c.targetElementLength = 40.0;
    ASSERT_TRUE(run());
    ASSERT_EQ(c.feaNodeCount, 100);
    const Extremes now = extremes();
    EXPECT_NEAR(old.pumpStroke, now.pumpStroke, 0.2) << spm << " spm";
    EXPECT_NEAR(old.maxSurfaceLoad, now.maxSurfaceLoad, 0.01 * now.maxSurfaceLoad) << spm << " spm";
    EXPECT_NEAR(old.minSurfaceLoad, now.minSurfaceLoad, 0.01 * now.minSurfaceLoad) << spm << " spm";
  }
}

TEST_F(OldPredictiveSolver, FreeTubingSpreadsTheLoadOverItsStretch) {
  // 4000 ft of 2 7/8-in tubing hanging free: kt = A E / (12 L) with
  // A = pi/4 (2.875^2 - 2.441^2) = 1.8101 in2, 1150.2 lb/in; Fo / kt = 2.61 in.
  const TubingBase_t tubing{4000.0, 2.441, 2.875, 6.5, 0.0, 0.0, 0.0, 0.0};
  ASSERT_EQ(v.SetPredTubings(&tubing, 1), 1);
  ASSERT_LT(c.GetAnchorDepth(), 0.0);
  const double kt = M_PI / 4.0 * (2.875 * 2.875 - 2.441 * 2.441) * kE / 48000.0;
  ASSERT_NEAR(c.tubingObj->ktFree, kt, 1e-6 * kt);
  ASSERT_TRUE(run());
  // The entries of the last, periodic stroke, in inches upward: the plunger
  // rises by the tubing's stretch while it takes the load, lifts it over the
  // rest of the stroke less both stretches, and sinks by the tubing's
  // stretch again while it drops it.
  const double* entry = v.pumpChamber.pumpStateEntryPosition;
  const double loading = -12.0 * entry[0], lifting = -12.0 * entry[1], unloading = -12.0 * entry[2],
               falling = -12.0 * entry[3];
  const double kr = c.taperObj->kr;
  EXPECT_NEAR(lifting - loading, v.fo / kt, 0.1);
  EXPECT_NEAR(unloading - falling, v.fo / kt, 0.1);
  EXPECT_NEAR(unloading - lifting, range(c.surfacePosition) - v.fo / kr - v.fo / kt, 0.5);
  // Nothing falls back while the load is picked up.
  for (int k = 1; k < c.pointCount; ++k) {
    if (c.pumpColors[k - 1] == kPumpColorLoading) {
      ASSERT_NE(c.pumpColors[k], kPumpColorFalling) << k;
    }
    if (c.pumpColors[k] == kPumpColorLifting) {
      ASSERT_NEAR(c.pumpLoad[k], v.fo, 1e-6 * v.fo) << k;
    } else if (c.pumpColors[k] == kPumpColorFalling) {
      ASSERT_NEAR(c.pumpLoad[k], 0.0, 1e-6 * v.fo) << k;
    }
  }
}

TEST_F(OldPredictiveSolver, WithoutTubingStretchTheFullPumpStandsWhileTheLoadChanges) {
  ASSERT_TRUE(run());
  int still = 0;
  for (int k = 1; k < c.pointCount; ++k) {
    if (c.pumpColors[k] != kPumpColorLoading && c.pumpColors[k] != kPumpColorUnloading) continue;
    // The pump holds its position until the force passes Fo (loading, then
    // it jumps to the fully loaded position) or 0 (unloading).
    if (c.pumpPosition[k] == c.pumpPosition[k - 1])
      ++still;
    else
      ASSERT_NEAR(c.pumpLoad[k], v.fo, 1e-6 * v.fo) << "point " << k;
  }
  // At 2 spm the rods take some 3 % of the stroke to stretch by Fo / kr.
  EXPECT_GT(still, c.pointCount / 50);
}

TEST_F(OldPredictiveSolver, TwoRecordedStrokesHoldTheLastTwoSimulated) {
  v.strokesSimulated = 5;
  v.strokesRecorded = 1;
  ASSERT_TRUE(run());
  const int n = c.pointCount;
  const auto pump = copy(c.pumpPosition), load = copy(c.surfaceLoad);
  const std::vector<int32_t> colours(c.pumpColors, c.pumpColors + n);

  v.strokesRecorded = 2;
  ASSERT_TRUE(run());
  ASSERT_EQ(c.pointCount, 2 * n);
  for (int j = 0; j < n; ++j) {
    // The fifth stroke is the one recorded alone before; the fourth is
    // already periodic.
    ASSERT_EQ(c.pumpPosition[n + j], pump[j]) << j;
    ASSERT_EQ(c.surfaceLoad[n + j], load[j]) << j;
    ASSERT_EQ(c.pumpColors[n + j], colours[j]) << j;
    ASSERT_NEAR(c.pumpPosition[j], pump[j], 1e-3) << j;
    ASSERT_NEAR(c.surfaceLoad[j], load[j], 1e-3 * v.fo) << j;
  }
  // The summary's entry steps are moved onto the recorded strokes.
  v.predFailed = false;
  v.UpdatePredDynoMaxMin();
  const WaveResults_t r = v.GetWaveResults();
  for (int i = 0; i < 4; ++i) {
    EXPECT_GE(r.pumpStateSteps[i], 0) << i;
    EXPECT_LT(r.pumpStateSteps[i], 2 * n) << i;
  }
}

TEST_F(OldPredictiveSolver, ARunStartsFromAFreshBoundaryAndClearsWhatOtherSolversLeft) {
  ASSERT_TRUE(run());
  const auto first = copy(c.pumpLoad);
  v.pumpChamber.oldPumpState = Lifting;
  for (int i = 0; i < 4; ++i) {
    v.pumpChamber.pumpStateEntryPosition[i] = 5.0;
    v.pumpChamber.oldStateValues[i] = 5.0;
  }
  std::fill_n(c.pumpVelocity, c.pointCount, 7.0);
  std::fill_n(c.pumpChamberPressure, c.pointCount, 7.0);
  c.sideLoad.assign(3, 1.0);
  c.profileDepth.assign(3, 1.0);
  ASSERT_TRUE(run());
  for (int k = 0; k < c.pointCount; ++k) {
    ASSERT_EQ(c.pumpLoad[k], first[k]) << k;
    ASSERT_EQ(c.pumpVelocity[k], 0.0) << k;
    ASSERT_EQ(c.pumpChamberPressure[k], 0.0) << k;
  }
  EXPECT_TRUE(c.sideLoad.empty());
  EXPECT_TRUE(c.profileDepth.empty());
}

TEST_F(OldPredictiveSolver, APartlyFilledPumpOverFreeTubingPoundsWhereTheLiquidStands) {
  hangTubing(v, -1.0);
  v.fillage = 0.5;
  v.compression = 0.0;  // no shape: the load goes over the tubing's stretch
  ASSERT_TRUE(run());

  v.compression = 0.5;  // per inch: the load goes within a few inches
  ASSERT_TRUE(run());
  expectThePoundWhereTheLiquidStands();
}

}  // namespace

// One step of the older boundary's linear pick-up and release, over 100 ft
// of free tubing (kt = E A / 12 L = 3.05e7 x 1.8118 / 1200 = 46,050 lb/in)
// below an element of 364 ft of 3/4-in rod (EA = 1.3475e7 lb). Taken from
// the pump's position of the step before, the tubing's spring of
// 12 kt = 552,600 lb/ft against the element's 1.5 EA / dx = 55,530 lb/ft
// overshoots tenfold each step; solved at the new time level, the pump sits
// where the rods and the tubing carry the same load.
TEST_F(OldPredictiveSolver, PickUpAndReleaseBalanceTheRodsAgainstTheTubingStretch) {
  const TubingBase_t tubing{4000.0, 2.441, 2.875, 6.5, 0.0, 0.0, 3.05e7, 0.0};
  ASSERT_EQ(v.SetPredTubings(&tubing, 1), 1);
  c.SetAnchorDepth(3900.0);
  c.tubingObj->finalizeTubings();
  const double kt = c.tubingObj->ktFree;  // lb/in
  ASSERT_NEAR(kt, 3.05e7 * M_PI / 4 * (2.875 * 2.875 - 2.441 * 2.441) / 1200.0, 1.0);
  const TaperItem bottom(rod(364.0, 0.75));
  const double ea = bottom.axialStiffness;
  const double dx = 364.0, fo = 6000.0;
  const double springLbPerFt = 12.0 * kt;

  struct Step {
    int32_t state;
    double entry;  // ft, pump position when the state began
    double uCur;   // ft, pump position of the step before
  } steps[] = {{Loading, 10.0, 9.999}, {Unloading, 9.0, 9.001}};
  for (const Step& s : steps) {
    PumpChamber chamber = PumpChamber::ForRun(fo, 1.0, 0.0, false);
    chamber.oldPumpState = s.state;
    chamber.pumpStateEntryPosition[0] = chamber.pumpStateEntryPosition[2] = s.entry;
    // Rods above at rest 0.02 ft above the pump's entry: base = 2 a1 - a2/2.
    double uPrev[4] = {0, 0, 0, s.uCur}, uCur[4] = {0, 0, 0, s.uCur};
    double uNew[4] = {0, s.entry - 0.02, s.entry - 0.02, 0};
    chamber.DeterminePumpStateChangeOld(c, 10, dx, uPrev, uCur, uNew, 4, &bottom);
    const double u = uNew[3];
    const double rodLoad = (1.5 * u - 1.5 * (s.entry - 0.02)) * ea / dx;
    const double tubingLoad =
        s.state == Loading ? springLbPerFt * (s.entry - u) : fo - springLbPerFt * (u - s.entry);
    EXPECT_NEAR(rodLoad, tubingLoad, 1e-6 * fo) << s.state;
    EXPECT_GT(rodLoad, 0.0) << s.state;
    EXPECT_LT(rodLoad, fo) << s.state;
  }
}
