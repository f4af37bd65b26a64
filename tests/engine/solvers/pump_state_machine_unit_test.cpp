// The pump chamber's state machine, one handler and one step at a time, on
// hand-made rows. The bottom element is 400 ft of 7/8-in steel rod. Every
// check is the pump force of the returned displacement, worked out
// independently from the second-order one-sided strain at the pump:
//   F(u) = (1.5 u - 2 a1 + 0.5 a2) / dx x E A,
// and its zero-force position z = (2 a1 - 0.5 a2) / 1.5.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/engine.h"
#include "engine/solvers/pump_state_machine.h"
#include "engine/model/wave_config.h"
#include "tests/engine/rod_sections.h"

namespace {

const double kAreaFt2 = M_PI / 4.0 * 0.875 * 0.875 / 144.0;  // 7/8 in rod
const double kModulus = 3.05e7 * 144.0;                       // lb/ft2
const double kEA = kAreaFt2 * kModulus;                       // 18.34e6 lb
const double kDx = 400.0;                                     // ft

class PumpStateMachine : public ::testing::Test {
 protected:
  void SetUp() override {
    ch.fo = 3000.0;
    ch.fillage = 1.0;
    ch.compression = 0.0;
    ch.lastTransitionStep = -10;
    for (int i = 0; i < 4; ++i) {
      ch.pumpStateEntryPosition[i] = 0.0;
      ch.pumpStateEntryStep[i] = 0;
      ch.pumpStateRefValue[i] = 0.0;
    }
    ch.firstFallingSeen = false;
    ch.firstFallingPosition = 0.0;
    ch.prevFallingValue = -1e30;
    v.predConfig.pumpState = Initial;
  }

  // A context for pump point M = 2 with the two points above it at a1 and a2.
  PumpStateContext context(double a1, double a2, double uc, int step = 10, double th = 0.05) {
    uNew = {a2, a1, 0.0};
    uCur = {a2, a1, uc};
    uPrev = {a2, a1, uPrevPump};
    PumpStateContext c{};
    c.config = &v.predConfig;
    c.step = step;
    c.uNew = uNew.data();
    c.uCur = uCur.data();
    c.uPrev = uPrev.data();
    c.pumpNode = 2;
    c.uNewAbove = a1;
    c.uNewAbove2 = a2;
    c.uCurPump = uc;
    c.transitionAllowed = step - ch.lastTransitionStep > 2;
    c.redispatched = false;
    c.pumpNodeArea = kAreaFt2;
    c.pumpNodeModulus = kModulus;
    c.pumpElementLength = kDx;
    c.stretchThreshold = th;
    return c;
  }

  static double force(double u, double a1, double a2) { return (1.5 * u - 2.0 * a1 + 0.5 * a2) / kDx * kEA; }
  static double zeroForce(double a1, double a2) { return (2.0 * a1 - 0.5 * a2) / 1.5; }
  int state() const { return v.predConfig.pumpState; }

  vorn v;
  PumpChamber& ch = v.pumpChamber;
  std::vector<double> uNew, uCur, uPrev;
  double uPrevPump = 0.0;
};

TEST_F(PumpStateMachine, InitialStartsFallingOrLoadingAtTheZeroForcePosition) {
  const double a1 = 1.0, a2 = 0.9;
  const double z = zeroForce(a1, a2);  // 1.03333 ft
  // Pump above its zero-force position: no load, the pump falls.
  double u = ch.DeterminePumpStateFromInitial(context(a1, a2, z - 0.01, 5));
  EXPECT_DOUBLE_EQ(u, z);
  EXPECT_EQ(state(), Falling);
  EXPECT_DOUBLE_EQ(ch.pumpStateRefValue[0], z - 0.01);
  EXPECT_EQ(ch.lastTransitionStep, 5);

  // Pump at or below it: the rods pull on it, loading begins there.
  v.predConfig.pumpState = Initial;
  u = ch.DeterminePumpStateFromInitial(context(a1, a2, z + 0.01, 7));
  EXPECT_DOUBLE_EQ(u, z);
  EXPECT_EQ(state(), Loading);
  EXPECT_EQ(ch.pumpStateEntryStep[0], 7);
  EXPECT_DOUBLE_EQ(ch.pumpStateEntryPosition[0], z);
}

TEST_F(PumpStateMachine, LoadingPicksUpTheFluidLoadLinearlyOverTheStretchThreshold) {
  v.predConfig.pumpState = Loading;
  const double th = 0.05;
  const double ref0 = 1.0;  // loading began here
  ch.pumpStateRefValue[0] = ref0;
  ch.pumpStateEntryStep[0] = 0;
  // The rods have risen 0.02 ft above the start: 40 % of the threshold.
  const double a1 = 0.98, a2 = 0.98 - 0.001;
  const double u = ch.DeterminePumpStateFromLoading(context(a1, a2, 0.99, 10, th));
  EXPECT_NEAR(force(u, a1, a2), ch.fo * (ref0 - u) / th, 1e-6 * ch.fo);
  EXPECT_GT(force(u, a1, a2), 0.0);
  EXPECT_LT(force(u, a1, a2), ch.fo);
  EXPECT_EQ(state(), Loading);
  EXPECT_DOUBLE_EQ(ch.pumpStateRefValue[1], 0.99);

  // Risen past the threshold: the full load is reached and lifting begins.
  const double b1 = 0.90, b2 = 0.899;
  const double w = ch.DeterminePumpStateFromLoading(context(b1, b2, 0.95, 10, th));
  EXPECT_GE(force(w, b1, b2), ch.fo * (1.0 - 1e-9));
  EXPECT_EQ(state(), Lifting);
  EXPECT_EQ(ch.pumpStateEntryStep[1], 10);
  EXPECT_DOUBLE_EQ(ch.pumpStateEntryPosition[1], w);
}

TEST_F(PumpStateMachine, LoadingWaitsTwoStepsAfterItsEntryAndFallsBackBelowItsStart) {
  v.predConfig.pumpState = Loading;
  ch.pumpStateRefValue[0] = 1.0;
  ch.pumpStateEntryStep[0] = 9;
  // Full load reached one step after loading began: no transition yet.
  ch.DeterminePumpStateFromLoading(context(0.90, 0.899, 0.95, 10));
  EXPECT_EQ(state(), Loading);
  // Within a re-dispatch of the same step it may go on.
  PumpStateContext c = context(0.90, 0.899, 0.95, 10);
  c.redispatched = true;
  ch.DeterminePumpStateFromLoading(c);
  EXPECT_EQ(state(), Lifting);

  // Rods pushed down past the start of loading: the pump falls again.
  v.predConfig.pumpState = Loading;
  ch.DeterminePumpStateFromLoading(context(1.05, 1.04, 1.0, 20));
  EXPECT_EQ(state(), Falling);
}

TEST_F(PumpStateMachine, LiftingCarriesExactlyTheFluidLoadUntilThePumpTurnsDown) {
  v.predConfig.pumpState = Lifting;
  ch.pumpStateRefValue[1] = 2.0;
  const double a1 = 1.0, a2 = 0.999;
  uPrevPump = 0.95;  // two steps ago the pump stood higher: it now moves down
  double u = ch.DeterminePumpStateFromLifting(context(a1, a2, 1.0, 10));
  EXPECT_NEAR(force(u, a1, a2), ch.fo, 1e-6 * ch.fo);
  // u is below the position of two steps ago: the pump moves down.
  EXPECT_EQ(state(), Unloading);
  EXPECT_DOUBLE_EQ(ch.pumpStateEntryPosition[2], u);
  EXPECT_EQ(ch.pumpStateEntryStep[2], 10);
  EXPECT_DOUBLE_EQ(ch.pumpStateRefValue[2], 1.0);

  // Still rising: stays lifting.
  v.predConfig.pumpState = Lifting;
  uPrevPump = 1.2;
  u = ch.DeterminePumpStateFromLifting(context(a1, a2, 1.1, 20));
  EXPECT_EQ(state(), Lifting);

  // The full-load position lies below where lifting held the pump: the load
  // is being picked up again.
  ch.pumpStateRefValue[1] = 0.5;
  u = ch.DeterminePumpStateFromLifting(context(a1, a2, 1.0, 30));
  EXPECT_EQ(state(), Loading);
}

TEST_F(PumpStateMachine, UnloadingReleasesTheLoadLinearlyAndFallsAtZeroForce) {
  v.predConfig.pumpState = Unloading;
  const double th = 0.05;
  const double ref2 = 1.0;  // lifting last held the pump here
  ch.pumpStateRefValue[2] = ref2;
  const double a1 = 1.01, a2 = 1.009;
  const double u = ch.DeterminePumpStateFromUnloading(context(a1, a2, 1.0, 10, th));
  EXPECT_NEAR(force(u, a1, a2), ch.fo * (th + ref2 - u) / th, 1e-6 * ch.fo);
  EXPECT_GT(force(u, a1, a2), 0.0);
  EXPECT_LT(force(u, a1, a2), ch.fo);
  EXPECT_EQ(state(), Unloading);
  EXPECT_DOUBLE_EQ(ch.pumpStateRefValue[3], 1.0);

  // The rods have come down a full threshold below ref2: no force left.
  const double b1 = 1.06, b2 = 1.059;
  const double w = ch.DeterminePumpStateFromUnloading(context(b1, b2, 1.05, 20, th));
  EXPECT_LE(force(w, b1, b2), 1e-6);
  EXPECT_EQ(state(), Falling);
  EXPECT_EQ(ch.pumpStateEntryStep[3], 20);
  EXPECT_DOUBLE_EQ(ch.pumpStateEntryPosition[3], zeroForce(b1, b2));
  EXPECT_TRUE(ch.firstFallingSeen);
  EXPECT_DOUBLE_EQ(ch.firstFallingPosition, zeroForce(b1, b2));
}

TEST_F(PumpStateMachine, PartialFillageHoldsTheLoadUntilThePlungerMeetsTheLiquid) {
  // Stroke from 0 in (loading entry) to 100 in (unloading entry), half full:
  // the liquid stands 50 in above the bottom.
  ch.fillage = 0.5;
  ch.compression = 2.0;  // per inch
  ch.pumpStateEntryPosition[0] = 0.0;
  ch.pumpStateEntryPosition[2] = -100.0 / 12.0;
  ch.pumpStateRefValue[2] = -100.0 / 12.0;
  const double gap = 0.001;  // element above nearly unstretched
  auto at = [&](double inches, int step, double* u = nullptr) {
    v.predConfig.pumpState = Unloading;
    const double a1 = -inches / 12.0;
    const double w = ch.DeterminePumpStateFromUnloading(context(a1, a1 - gap, a1, step));
    if (u) *u = w;
    return force(w, a1, a1 - gap);
  };
  // Well above the liquid the chamber still holds the load.
  EXPECT_NEAR(at(80.0, 10), ch.fo, 0.01 * ch.fo);
  EXPECT_NEAR(at(55.0, 20), ch.fo, 0.01 * ch.fo);
  EXPECT_EQ(state(), Unloading);
  // Within a few inches of it the load goes: 1 - exp(-k (x - x1)) of it at
  // the plunger's own position x. The element above carries the same load,
  // so the plunger stands its stretch (up to 0.52 in) below the point above:
  // with that point 0.5 in above the liquid the plunger is about 0.28 in
  // above it and carries some 0.43 fo, not the 0.63 fo of the point above.
  double u = 0.0;
  const double f = at(50.5, 30, &u);
  EXPECT_NEAR(f, ch.fo * (1.0 - std::exp(-2.0 * (-12.0 * u - 50.0))), 0.01 * ch.fo);
  EXPECT_GT(f, 0.35 * ch.fo);
  EXPECT_LT(f, 0.5 * ch.fo);
  // At the liquid it is gone and the pump falls from its zero-force position.
  EXPECT_NEAR(at(50.0, 40), 0.0, 1e-6);
  EXPECT_EQ(state(), Falling);
  EXPECT_EQ(ch.pumpStateEntryStep[3], 40);
}

// With no gas (compression 0) the chamber above the liquid holds only
// vapour: the load stays on until the plunger reaches the liquid, then goes
// as for a full pump, linearly over the stretch threshold below it.
TEST_F(PumpStateMachine, PartialFillageWithoutGasHoldsTheLoadToTheLiquidThenReleasesOverTheStretch) {
  ch.fillage = 0.5;
  ch.compression = 0.0;
  ch.pumpStateEntryPosition[0] = 0.0;
  ch.pumpStateEntryPosition[2] = -100.0 / 12.0;
  ch.pumpStateRefValue[2] = -100.0 / 12.0;
  const double th = 0.05;                 // ft, 0.6 in
  const double liquid = -50.0 / 12.0;     // ft: half of the 100-in stroke
  const double gap = 0.001;
  auto at = [&](double inches, int step, double* u = nullptr) {
    v.predConfig.pumpState = Unloading;
    const double a1 = -inches / 12.0;
    const double w = ch.DeterminePumpStateFromUnloading(context(a1, a1 - gap, a1, step, th));
    if (u) *u = w;
    return force(w, a1, a1 - gap);
  };
  EXPECT_NEAR(at(95.0, 10), ch.fo, 1e-6 * ch.fo);
  EXPECT_NEAR(at(51.0, 20), ch.fo, 1e-6 * ch.fo);
  EXPECT_EQ(state(), Unloading);
  // 0.3 in below the liquid: part of the load is gone, on the line from fo
  // at the liquid to 0 one threshold further down.
  double u = 0.0;
  const double f = at(49.7, 30, &u);
  EXPECT_NEAR(f, ch.fo * (th + liquid - u) / th, 1e-6 * ch.fo);
  EXPECT_GT(f, 0.1 * ch.fo);
  EXPECT_LT(f, 0.9 * ch.fo);
  // A threshold and more below it: nothing left, the pump falls.
  EXPECT_LE(at(49.0, 40), 1e-6);
  EXPECT_EQ(state(), Falling);
}

TEST_F(PumpStateMachine, FallingFollowsTheZeroForcePositionUntilTheRodsPull) {
  v.predConfig.pumpState = Falling;
  ch.pumpStateRefValue[3] = -10.0;  // unloading never stood above this
  const double a1 = 1.0, a2 = 0.999;
  const double z = zeroForce(a1, a2);
  // Pump above z: still falling, free of load.
  double u = ch.DeterminePumpStateFromFalling(context(a1, a2, z - 0.1, 10));
  EXPECT_DOUBLE_EQ(u, z);
  EXPECT_EQ(state(), Falling);
  EXPECT_DOUBLE_EQ(ch.prevFallingValue, z);
  EXPECT_DOUBLE_EQ(ch.pumpStateRefValue[0], z - 0.1);
  // z has risen above the pump: the rods pull, loading begins at z.
  const double b1 = 0.9, b2 = 0.899;
  u = ch.DeterminePumpStateFromFalling(context(b1, b2, 1.0, 20));
  EXPECT_EQ(state(), Loading);
  EXPECT_DOUBLE_EQ(ch.pumpStateEntryPosition[0], zeroForce(b1, b2));
  EXPECT_EQ(ch.pumpStateEntryStep[0], 20);
  EXPECT_DOUBLE_EQ(ch.prevFallingValue, z);  // the deepest z is kept
}

TEST_F(PumpStateMachine, TransitionsWaitTwoStepsAfterTheLast) {
  v.predConfig.pumpState = Lifting;
  ch.pumpStateRefValue[1] = 2.0;
  uPrevPump = 0.9;  // moving down
  ch.lastTransitionStep = 8;
  ch.DeterminePumpStateFromLifting(context(1.0, 0.999, 1.0, 10));
  EXPECT_EQ(state(), Lifting);  // 10 - 8 = 2 steps: too soon
  ch.DeterminePumpStateFromLifting(context(1.0, 0.999, 1.0, 11));
  EXPECT_EQ(state(), Unloading);
}

// A grid of three 400-ft nodes of the same rod for the dispatching tests.
class PumpStateDispatch : public PumpStateMachine {
 protected:
  void SetUp() override {
    PumpStateMachine::SetUp();
    const TaperBase_t t = rod(1200.0, 0.875);
    v.SetPredTapers(&t, 1, 1.0);
    v.predConfig.SetSpm(5.0);
    v.predConfig.UpdateCalcdConfig();
    ASSERT_GE(v.predConfig.feaNodeCount, 2);
    m = v.predConfig.feaNodeCount;
    dx = v.predConfig.feaNodes[m - 1].elementLength;
    rows.assign(3 * (m + 1), 0.0);
  }
  double step(int j, double a1, double a2, double uc, double up) {
    double* n = rows.data();
    double* c = n + m + 1;
    double* p = c + m + 1;
    n[m - 1] = a1;
    n[m - 2] = a2;
    c[m] = uc;
    p[m] = up;
    return experimental ? ch.DeterminePumpStateExperimental(&v.predConfig, j, n, c, p)
                        : ch.DeterminePumpStateChangeNew(&v.predConfig, j, n, c, p);
  }
  bool experimental = false;
  double forceAt(double u, double a1, double a2) const { return (1.5 * u - 2.0 * a1 + 0.5 * a2) / dx * kEA; }
  int m = 0;
  double dx = 0.0;
  std::vector<double> rows;
};

TEST_F(PumpStateDispatch, TheStretchThresholdIsTheLargestStretchAndAtLeastATenthOfAThousandthFoot) {
  // With the two points above the pump level (a1 = a2 = zp, the zero-force
  // position), Loading's ramp gives the force fo (ref0 - u) / th, which
  // tells th. Loading began at ref0 = 1 ft.
  const double zp = 0.995;
  auto loadingForce = [&](int j, double& u) {
    v.predConfig.pumpState = Loading;
    ch.pumpStateRefValue[0] = 1.0;
    u = step(j, zp, zp, 1.0, 1.0);
    EXPECT_EQ(state(), Loading);
    return forceAt(u, zp, zp);
  };
  double u = 0.0;
  // 3000 lb stretch the bottom element by fo dx / (1.5 E A).
  double th = ch.fo * dx / (1.5 * kEA);
  double f = loadingForce(10, u);
  EXPECT_NEAR(f, ch.fo * (1.0 - u) / th, 1e-6 * ch.fo);

  // 1 lb would stretch it by a few millionths of a foot: the floor holds.
  ch.fo = 1.0;
  const double near = 1.0 - 5e-5;
  v.predConfig.pumpState = Loading;
  ch.pumpStateRefValue[0] = 1.0;
  u = step(20, near, near, 1.0, 1.0);
  EXPECT_NEAR(forceAt(u, near, near), ch.fo * (1.0 - u) / 1e-4, 1e-9);

  // A free tubing of 1000 lb/in stretches fo / kt = 3 in = 0.25 ft under
  // 3000 lb, more than the rod element: the tubing's stretch holds.
  ch.fo = 3000.0;
  TubingBase_t tb{};
  tb.length = 1200.0;
  tb.innerDiameter = 2.441;
  tb.outerDiameter = 2.875;
  v.SetPredTubings(&tb, 1);
  ASSERT_TRUE(v.predConfig.HasValidTubing());
  v.predConfig.tubingObj->ktFree = 1000.0;
  th = ch.fo / (12.0 * 1000.0);
  f = loadingForce(30, u);
  EXPECT_NEAR(f, ch.fo * (1.0 - u) / th, 1e-6 * ch.fo);
}

TEST_F(PumpStateDispatch, AStepThatReturnsToItsFirstStateStopsRedispatching) {
  // Lifting finds its full-load position below where it held the pump, hands
  // the step to Loading, which reaches the full load at once and hands it
  // back: the step ends with Loading's displacement.
  v.predConfig.pumpState = Lifting;
  ch.pumpStateRefValue[0] = 1.2;  // loading would begin here
  ch.pumpStateRefValue[1] = 0.5;
  const double a1 = 1.0, a2 = 0.999;
  const double u = step(10, a1, a2, 1.0, 1.0);
  EXPECT_EQ(state(), Lifting);
  EXPECT_DOUBLE_EQ(ch.pumpStateEntryPosition[1], u);
  // Loading's ramp from 1.2 ft would pull far past the full load; the
  // standing valve holds the plunger's load at fo.
  EXPECT_NEAR(forceAt(u, a1, a2), ch.fo, 1e-6 * ch.fo);
  EXPECT_EQ(ch.lastTransitionStep, 10);
}

TEST_F(PumpStateDispatch, AGridTooSmallForTheBoundaryGivesNoDisplacement) {
  std::vector<double> r(6, 0.0);
  v.predConfig.feaNodeCount = 1;
  EXPECT_TRUE(std::isnan(ch.DeterminePumpStateChangeNew(&v.predConfig, 0, r.data(), r.data() + 2, r.data() + 4)));
  v.predConfig.feaNodeCount = m;
  EXPECT_TRUE(std::isnan(ch.DeterminePumpStateChangeNew(nullptr, 0, r.data(), r.data(), r.data())));
}

// The experimental boundary, called directly. Without leakage (no plunger
// fit) Lifting carries exactly fo: u = (fo dx / EA + 2 a1 - 0.5 a2) / 1.5.
// A falling pump whose zero-force position z reaches it starts loading there,
// at zero force.
TEST_F(PumpStateDispatch, TheExperimentalBoundaryLiftsExactlyFoAndLoadsFromZeroForce) {
  experimental = true;
  v.predConfig.plungerFit = 0.0;
  const double a1 = 1.0, a2 = 0.999;
  v.predConfig.pumpState = Lifting;
  ch.pumpStateRefValue[1] = 2.0;  // below the lift position: no hand-back to Loading
  double u = step(10, a1, a2, 2.0, 2.0);
  EXPECT_EQ(state(), Lifting);
  EXPECT_NEAR(forceAt(u, a1, a2), ch.fo, 1e-6 * ch.fo);
  EXPECT_DOUBLE_EQ(u, (ch.fo * dx / kEA + 2.0 * a1 - 0.5 * a2) / 1.5);

  const double z = zeroForce(a1, a2);
  v.predConfig.pumpState = Falling;
  ch.pumpStateRefValue[3] = -5.0;  // the last position lies above: no unloading
  u = step(20, a1, a2, z + 0.01, z + 0.01);
  EXPECT_EQ(state(), Loading);
  EXPECT_DOUBLE_EQ(u, z);
  EXPECT_DOUBLE_EQ(ch.pumpStateEntryPosition[0], z);
  EXPECT_EQ(ch.pumpStateEntryStep[0], 20);
  EXPECT_NEAR(forceAt(u, a1, a2), 0.0, 1e-6);
}

TEST(PumpStateColours, EachStateHasItsColourAndTravelShadesIt) {
  struct Case {
    int state;
    unsigned plain, up, down;
  };
  const Case cases[] = {
      {Initial, 0xFFFF0000u, 0xFFF0F0F0u, 0xFFF0F0F0u},  {Loading, 0xFF00FF00u, 0xFF00FF00u, 0xFF00FFFFu},
      {Lifting, 0xFF0000FFu, 0xFF0000FFu, 0xFF008080u},  {Unloading, 0xFFFF00FFu, 0xFFFF00FFu, 0xFFFF4040u},
      {Falling, 0xFFFFFF00u, 0xFFFFFF00u, 0xFFFF8000u},  {7, 0xFFF0F0F0u, 0xFFF0F0F0u, 0xFFF0F0F0u},
      {-1, 0xFFF0F0F0u, 0xFFF0F0F0u, 0xFFF0F0F0u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    EXPECT_EQ(static_cast<unsigned>(PumpStateColor(c.state)), c.plain);
    EXPECT_EQ(static_cast<unsigned>(PumpStateTravelColor(c.state, 0.5)), c.up);
    EXPECT_EQ(static_cast<unsigned>(PumpStateTravelColor(c.state, 0.01)), c.up);
    EXPECT_EQ(static_cast<unsigned>(PumpStateTravelColor(c.state, -0.5)), c.down);
    EXPECT_EQ(static_cast<unsigned>(PumpStateTravelColor(c.state, 0.0099)), 0xFF808080u);
    EXPECT_EQ(static_cast<unsigned>(PumpStateTravelColor(c.state, -0.0099)), 0xFF808080u);
  }
}

}  // namespace
