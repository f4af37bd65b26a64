// The time stepping's own rules on configurations from the set-up: a full
// pump never meets gas, a chamber whose gas cannot balance stops with its
// status, the pressure iteration's solve limit, and runs without cycles or
// with one element.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "implicit/gas_pressure_iteration.h"
#include "implicit/simulation_setup.h"
#include "implicit/time_stepping.h"

namespace {

mxc::WellData well(double fillagePercent) {
  mxc::WellData w;
  w.sgFluid = 1.0;
  w.pumpDepth = 4000.0;
  w.fluidLevel = 4000.0;
  w.fillageMode = fillagePercent < 100.0 ? 3 : 1;
  w.fillagePercent = fillagePercent;
  w.plungerDia = 1.5;
  w.spm = 6.0;
  w.anchorDepth = 4000.0;
  w.tubingInnerDiameter = 2.441;
  w.tubingOuterDiameter = 2.875;
  mxc::RodTaper t;
  t.gradeCode = 4099;
  t.length = 4000.0;
  t.diameter = 0.875;
  t.area = M_PI / 4.0 * 0.875 * 0.875;
  t.weight = 2.224;
  t.modulus = 30.5e6;
  t.density = 491.0;
  t.bottomDepth = 4000.0;
  w.tapers = {t};
  w.taperCount = 1;
  EXPECT_TRUE(mxc::lookup_pu_geometry("CL51", w.pumpingUnit));
  return w;
}

TEST(TimeStepping, FullPumpNeverMeetsGas) {
  mxc::WellData w = well(100.0);
  const mxc::SimulationConfig cfg = mxc::build_simulation(w);
  const mxc::SimulationResult r = mxc::simulate(cfg);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.iostat, 0);
  for (int32_t s : r.pumpStates) EXPECT_NE(s, mxc::kGasCompression);
  EXPECT_EQ(static_cast<int>(r.pumpStates.size()), r.pointCount);
  EXPECT_EQ(r.depthLoadMax.size(), static_cast<size_t>(cfg.mesh.elementCount) + 1);
}

TEST(TimeStepping, GasThatCannotBalanceStopsTheRun) {
  // A part-filled pump whose plunger has no area: the gas spring of the pump
  // row is a force over zero area, and no chamber pressure balances it.
  mxc::WellData w = well(50.0);
  mxc::SimulationConfig cfg = mxc::build_simulation(w);
  ASSERT_EQ(cfg.setupStatus, mxc::kSetupOk);
  cfg.rodParams.plungerArea = 0.0;
  const mxc::SimulationResult r = mxc::simulate(cfg);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.iostat, mxc::kStatusGasNotConverged);
  EXPECT_EQ(static_cast<int>(r.surfacePosition.size()), r.pointCount);  // assembled from what was recorded
  // Where and why it stopped: the first gas step (the top of the first
  // stroke, within the first cycle) after every solve allowed, the forces
  // still apart.
  EXPECT_EQ(r.failedCycle, 1);
  EXPECT_GT(r.failedStep, 1);
  EXPECT_LE(r.failedStep, r.pointCount);
  EXPECT_EQ(r.failedSolves, mxc::kMaxGasSolves);
  EXPECT_GT(std::fabs(r.failedResidual), 0.0);
  EXPECT_TRUE(std::isfinite(r.failedPressure));
}

TEST(TimeStepping, GasThatNeverReachesTheDischargeKeepsTheLoadOfItsPressure) {
  // A chamber with 1000 in3 of dead volume: the plunger's 1.77 in2 sweeps
  // some 80 in3 a stroke, far too little to squeeze the gas from the intake
  // to the discharge pressure (a ratio of 120, 43 in the volume), so the
  // travelling valve never opens: the pump is gas locked. The plunger then
  // always carries the column less the chamber pressure, A_p (P_d - P),
  // which never falls to zero (P stays below P_d); the card is not pulled
  // down onto the zero of an open travelling valve it never had.
  mxc::WellData w = well(50.0);
  mxc::SimulationConfig cfg = mxc::build_simulation(w);
  ASSERT_EQ(cfg.setupStatus, mxc::kSetupOk);
  cfg.deadVolume = 1000.0;
  const mxc::SimulationResult r = mxc::simulate(cfg);
  ASSERT_TRUE(r.ok);
  const double Ap = cfg.rodParams.plungerArea, Pd = cfg.rodParams.dischargePressure;
  const double fo = Ap * (Pd - cfg.rodParams.intakePressure);
  int gas = 0;
  for (int i = 0; i < r.pointCount; ++i) {
    ASSERT_NE(r.pumpStates[i], mxc::kTravellingValveOpen) << i;
    ASSERT_LT(r.pumpChamberPressure[i], Pd) << i;
    ASSERT_NEAR(r.pumpLoad[i], Ap * (Pd - r.pumpChamberPressure[i]), 1e-6 * fo) << i;
    gas += r.pumpStates[i] == mxc::kGasCompression;
  }
  EXPECT_GT(gas, 0);
  EXPECT_GT(*std::min_element(r.pumpLoad.begin(), r.pumpLoad.end()), 0.0);
}

// A residual that meets the tolerance at the given solve and not before.
struct ScriptedSolves {
  int convergeAt;
  int calls = 0;
  double operator()(double) { return ++calls == convergeAt ? 100.0 : 100.0 + 50.0 * calls; }
};

TEST(GasPressureIteration, ConvergenceOnTheLastAllowedSolveIsConvergence) {
  const mxc::GasIterationStart start{500.0, 500.0, 480.0, 20.0, 1e-5, false};
  const auto balance = [](double) { return 100.0; };
  ScriptedSolves last{mxc::kMaxGasSolves};
  const mxc::GasIterationOutcome a = mxc::iterate_gas_pressure(start, last, balance);
  EXPECT_TRUE(a.converged);
  EXPECT_EQ(a.solves, mxc::kMaxGasSolves);
  ScriptedSolves never{mxc::kMaxGasSolves + 1};
  const mxc::GasIterationOutcome b = mxc::iterate_gas_pressure(start, never, balance);
  EXPECT_FALSE(b.converged);
  EXPECT_EQ(b.solves, mxc::kMaxGasSolves);
}

TEST(GasPressureIteration, LinearBalanceConvergesBySecant) {
  // Rod force 3000 - 2 P against an implied force 5000 - 2.4 P: they meet
  // at P = 5000 psi; the second solve's secant lands on it.
  const mxc::GasIterationStart start{400.0, 400.0, 390.0, 14.7, 1e-5, false};
  const mxc::GasIterationOutcome g = mxc::iterate_gas_pressure(
      start, [](double p) { return 3000.0 - 2.0 * p; }, [](double p) { return 5000.0 - 2.4 * p; });
  EXPECT_TRUE(g.converged);
  EXPECT_LE(g.solves, 3);
  EXPECT_NEAR(g.pressure, 5000.0, 1e-6);
}

TEST(GasPressureIteration, GasJustTakenInConvergesAboveTheIntake) {
  // The gas row of a pump whose gas has just entered at the intake pressure
  // Pi = 14.7 psia: the rods give F(P) = F0 + k (1 - (Pi/P)^(1/n)), a stiff
  // spring (k = 1.15e6 lb over the gas column) that curves hard near Pi,
  // against the implied force B(P) = 4000 - 1.77 P. At Pi the residual is
  // +24 lb, so the root lies just above the intake (0.00039 psi up).
  // A secant through Pi and a trial far away overshoots to where the
  // residual is thousands of pounds negative, and the quadratic step after
  // it falls below the intake: the root, bracketed above it, must still be
  // found, and the standing valve must not be taken as open.
  const double Pi = 14.7, n = 1.27, k = 1.15e6;
  const double F0 = 4000.0 - 1.77 * Pi - 24.0;
  const auto rods = [&](double p) { return F0 + k * (1.0 - std::pow(Pi / p, 1.0 / n)); };
  const auto implied = [](double p) { return 4000.0 - 1.77 * p; };
  // The second trial far off, as a cycle's discharge pressure would put it.
  for (const double firstStep : {1e-6, 280.0}) {
    SCOPED_TRACE(firstStep);
    const mxc::GasIterationStart start{Pi, 0.0, 0.0, Pi, firstStep, true};
    const mxc::GasIterationOutcome g = mxc::iterate_gas_pressure(start, rods, implied);
    EXPECT_TRUE(g.converged);
    EXPECT_FALSE(g.opened);
    EXPECT_GT(g.pressure, Pi);
    // The root by hand: 24 lb over the slope at Pi, k / (n Pi) + 1.77.
    EXPECT_NEAR(g.pressure - Pi, 24.0 / (k / (n * Pi) + 1.77), 1e-6);
    EXPECT_NEAR(g.force, implied(g.pressure), 1e-6 * implied(g.pressure));
  }
}

TEST(GasPressureIteration, SmallChargeThatExpandsPastTheIntakeOpensTheStandingValve) {
  // The step that gave no card on the 8000-ft well of API 86 rods over a
  // 1.06-in plunger (Ap = 0.8825 in2) at fillage 0.8: the chamber held
  // 0.00815 in3 of gas at Pref = 15.855 psia, a column of 0.00815 / 0.8825 =
  // 0.0092 in = 0.00077 ft, behind the series spring of the rod end and
  // tubing, ks = 743,420 lb/ft. The rods give F(P) = F0 + ks x 0.00077 ft x
  // (1 - (Pref/P)^(1/n)) = F0 + 572 lb x (1 - (Pref/P)^(1/1.54)), the
  // chamber pressure implies B(P) = 1534.2 - 0.8825 P, and at the intake
  // (Pi = 14.7 psia) the rods give 1743.6 lb where the pressure implies
  // 1521.2 lb: the residual B - F is -222.4 lb there. F rises and B falls
  // with P, so no pressure above the intake balances them: the gas expands
  // to the intake pressure within the step and the standing valve opens.
  // The first trial sits at the intake (the pressures of the two steps
  // before, 39.9 and 15.855 psia, extrapolate below it) and decides at
  // once. Trials after it would stay a rounding apart at the intake, with
  // the quadratic step through them the only way out: with these exact
  // forces it falls below the intake at the fourth solve, but in the well,
  // where each force carries the solve's rounding, it lands anywhere up to
  // 180 psia and the iteration runs to its 25 solves.
  const double Pi = 14.7, Pref = 15.855, n = 1.54, k = 743420.0 * 0.00077;
  const double F0 = 1743.6 - k * (1.0 - std::pow(Pref / Pi, 1.0 / n));
  int solves = 0;
  const auto rods = [&](double p) {
    ++solves;
    return F0 + k * (1.0 - std::pow(Pref / p, 1.0 / n));
  };
  const auto implied = [&](double p) { return 1521.2 + 0.8825 * Pi - 0.8825 * p; };
  EXPECT_NEAR(implied(Pi) - rods(Pi), -222.4, 1e-9);
  solves = 0;
  const mxc::GasIterationStart start{Pi, 15.855, 39.9, Pi, 1e-5, false};
  const mxc::GasIterationOutcome g = mxc::iterate_gas_pressure(start, rods, implied);
  EXPECT_TRUE(g.opened);
  EXPECT_EQ(g.solves, 1);
  EXPECT_EQ(solves, 1);
  EXPECT_EQ(g.pressure, Pi);
  EXPECT_NEAR(g.force, 1521.2, 1e-9);
  // With the residual positive at the intake instead (the pressure implies
  // 100 lb more than the rods give there), the root lies above the intake
  // and is found, and the valve stays shut. The residual falls by 0.8825 +
  // 572 / (1.54 x 14.7) x (15.855 / 14.7)^(1/1.54) = 27.4 lb/psi at the
  // intake, less further up: the root, a little past 100 / 27.4 = 3.6 psi
  // above the intake, is at 19.217 psia, where 0.8825 x 4.517 + 572.4 x
  // ((15.855 / 14.7)^(1/1.54) - (15.855 / 19.217)^(1/1.54)) = 3.99 + 96.0
  // = 100 lb.
  const auto squeezed = [&](double p) { return implied(p) + 222.4 + 100.0; };
  const mxc::GasIterationOutcome up = mxc::iterate_gas_pressure(start, rods, squeezed);
  EXPECT_TRUE(up.converged);
  EXPECT_FALSE(up.opened);
  EXPECT_NEAR(up.pressure, 19.217, 0.001);
  EXPECT_NEAR(up.force, squeezed(up.pressure), 1e-6 * squeezed(up.pressure));
}

TEST(GasPressureIteration, PressureThatStoodStillStillConverges) {
  // The two steps before held the same pressure, so the first two trials
  // coincide; the iteration must step off them and find the crossing of
  // the same two lines at 5000 psi.
  for (const double still : {400.0, 65.0344628}) {
    const mxc::GasIterationStart start{still, still, still, 14.7, 1e-5, false};
    const mxc::GasIterationOutcome g = mxc::iterate_gas_pressure(
        start, [](double p) { return 3000.0 - 2.0 * p; }, [](double p) { return 5000.0 - 2.4 * p; });
    EXPECT_TRUE(g.converged) << still;
    // Converged: the two forces agree within a millionth of the implied one
    // (7000 lb at the crossing), 0.0175 psi on the lines' slope difference.
    EXPECT_NEAR(g.pressure, 5000.0, 0.0175) << still;
  }
}

TEST(TimeStepping, FluidInertiaLoadsOnlyTheAcceleratingUpstroke) {
  mxc::WellData w = well(100.0);
  w.fluidCompressibility = 3e-6;
  mxc::SimulationConfig cfg = mxc::build_simulation(w);
  const mxc::SimulationResult still = mxc::simulate(cfg);
  cfg.inertiaDisabled = 0;
  const mxc::SimulationResult moving = mxc::simulate(cfg);
  ASSERT_TRUE(still.ok && moving.ok);
  const double Ap = cfg.rodParams.plungerArea, Ar = w.tapers.back().area;
  int raised = 0;
  for (int i = 0; i < still.pointCount; ++i) {
    const double extra = moving.surfaceLoad[i] - still.surfaceLoad[i];
    EXPECT_NEAR(moving.pumpLoad[i] - still.pumpLoad[i], extra, 1e-8 * (1.0 + std::fabs(extra))) << i;
    if (i >= still.topIndex) {
      EXPECT_EQ(extra, 0.0) << i;  // downstroke: never
    } else {
      EXPECT_GE(extra, 0.0) << i;
      raised += extra > 0.0;
    }
  }
  EXPECT_GT(raised, 0);
  // Where it acts: (A_p - A_r) x 4 rho/g L a / (1 + 1e5 c) / 144 for the
  // column of the pump depth, a from the surface motion's second difference.
  const int i = still.topIndex / 8;  // early in the upstroke, speeding up
  const int k = i + 1;
  const double dt = cfg.rodParams.timeStep;
  const auto y = [&](int step) { return still.surfacePosition[(step - 1 + still.pointCount) % still.pointCount]; };
  const double a = (y(k) - 2.0 * y(k - 1) + y(k - 2)) / (dt * dt) / 12.0;
  ASSERT_GT(a, 0.0);
  const double p = a * 4.0 * (62.4 / 32.17405) * 4000.0 / (1.0 + 1e5 * 3e-6) / 144.0;
  EXPECT_NEAR(moving.surfaceLoad[i] - still.surfaceLoad[i], (Ap - Ar) * p, 1e-6 * (Ap - Ar) * p);
}

TEST(TimeStepping, RunsUntilTheStrokeRepeatsItself) {
  // Heavily damped, the start from rest is gone within the four cycles run
  // at least. Lightly damped at speed it rings on: the run goes on until a
  // cycle repeats the one before, and cycles beyond that change the card by
  // no more than that.
  mxc::WellData heavy = well(100.0);
  heavy.dampUp = heavy.dampDown = 0.5;
  EXPECT_EQ(mxc::simulate(mxc::build_simulation(heavy)).cyclesRun, 4);

  mxc::WellData light = well(100.0);
  light.spm = 20.0;  // N/No about 0.33
  light.dampUp = light.dampDown = 0.03;
  mxc::SimulationConfig cfg = mxc::build_simulation(light);
  const mxc::SimulationResult r = mxc::simulate(cfg);
  ASSERT_TRUE(r.ok);
  EXPECT_GT(r.cyclesRun, 4);
  EXPECT_LT(r.cyclesRun, 60);
  cfg.cycleCount = r.cyclesRun + 10;
  const mxc::SimulationResult longer = mxc::simulate(cfg);
  ASSERT_EQ(longer.cyclesRun, r.cyclesRun + 10);
  const double range = r.maxSurfaceLoad - r.minSurfaceLoad;
  for (int i = 0; i < r.pointCount; ++i) ASSERT_NEAR(longer.surfaceLoad[i], r.surfaceLoad[i], 2e-3 * range) << i;
}

TEST(TimeStepping, RunWithoutCyclesKeepsItsStartValues) {
  mxc::WellData w = well(100.0);
  mxc::SimulationConfig cfg = mxc::build_simulation(w);
  cfg.cycleCount = 0;
  const mxc::SimulationResult r = mxc::simulate(cfg);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.depthLoadMax[0], -1e30);
  EXPECT_EQ(r.depthLoadMin[0], 1e30);
  for (int i = 0; i < r.pointCount; i += 50) EXPECT_EQ(r.pumpPosition[i], r.surfacePosition[i]);
}

TEST(TimeStepping, NothingToRunGivesAnEmptyResult) {
  mxc::SimulationConfig none;
  const mxc::SimulationResult r = mxc::simulate(none);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.iostat, 0);
  EXPECT_EQ(r.pointCount, 0);
}

}  // namespace
