// The pump-hydraulics formulas against hand calculation: fluid load and net
// lift, intake and discharge pressures, slippage, displacement and the
// chamber pressure of one time step.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/engine.h"
#include "tests/log_capture.h"

namespace {

constexpr double kPi = 3.141592653589793;
// A 1.5-in plunger: pi/4 x 2.25 = 1.767146 in2.
const double kArea15 = kPi / 4.0 * 1.5 * 1.5;

}  // namespace

TEST(PumpHydraulics, FoFromNetLiftAndBack) {
  // Pump at 5000 ft, fluid level 4000 ft (the net lift), water, 100 psi
  // tubing, 50 psi casing: (4000 x 0.433 + 100 - 50) x 1.767146 =
  // 1782 x 1.767146 = 3149.05 lb.
  EXPECT_NEAR(vorn::CalculateFo(5000, 4000, 1.0, 100, 50, 1.5), 3149.054, 1e-3);
  // A fluid level below the pump leaves no liquid over the intake: the load
  // is the whole column, the discharge less the intake pressure.
  EXPECT_NEAR(vorn::CalculateFo(5000, 6000, 1.0, 0, 0, 1.5), 5000 * 0.433 * kArea15, 1e-9);
  EXPECT_NEAR(vorn::CalculateFo(5000, 6000, 1.0, 100, 50, 1.5),
              (vorn::CalculatePumpDischargePressure(5000, 1.0, 100) -
               vorn::CalculatePumpIntakePressure(5000, 6000, 1.0, 50)) * kArea15,
              1e-9);

  // Back again: every level within the well comes out as it went in.
  for (double level : {0.0, 1.0, 1234.5, 2500.0, 4000.0, 5000.0}) {
    for (double sg : {0.6, 1.0, 1.1}) {
      const double fo = vorn::CalculateFo(5000, level, sg, 120, 35, 1.75);
      EXPECT_NEAR(vorn::CalculateNetLiftFromFo(fo, 5000, sg, 120, 35, 1.75), level, 1e-9)
          << level << " " << sg;
    }
  }
}

TEST(PumpHydraulics, NetLiftStaysWithinTheWell) {
  // The load of a 9000-ft column on a pump at 5000 ft.
  const double tooMuch = vorn::CalculateFo(9000, 9000, 1.0, 0, 0, 1.5);
  EXPECT_EQ(vorn::CalculateNetLiftFromFo(tooMuch, 5000, 1.0, 0, 0, 1.5), 5000.0);
  // Tubing pressure alone lifts more than the load: no column at all.
  EXPECT_EQ(vorn::CalculateNetLiftFromFo(100, 5000, 1.0, 500, 0, 1.5), 0.0);
  EXPECT_EQ(vorn::CalculateNetLiftFromFo(NAN, 5000, 1.0, 0, 0, 1.5), 0.0);
  EXPECT_EQ(vorn::CalculateNetLiftFromFo(3000, 5000, 0.0, 0, 0, 1.5), 0.0);  // no gravity
  EXPECT_EQ(vorn::CalculateNetLiftFromFo(3000, 5000, -1.0, 0, 0, 1.5), 0.0);
  EXPECT_EQ(vorn::CalculateNetLiftFromFo(3000, 5000, 1.0, 0, 0, 0.0), 0.0);  // no plunger
}

TEST(PumpHydraulics, IntakeAndDischargePressures) {
  // 1000 ft of water over the pump (0.433 psi/ft) plus 50 psi casing pressure.
  EXPECT_NEAR(vorn::CalculatePumpIntakePressure(5000, 4000, 1.0, 50), 483.0, 1e-9);
  EXPECT_NEAR(vorn::CalculatePumpIntakePressure(5000, 4000, 0.9, 0), 389.7, 1e-9);
  // A fluid level at or below the pump leaves only the casing pressure.
  EXPECT_EQ(vorn::CalculatePumpIntakePressure(5000, 5000, 1.0, 50), 50.0);
  EXPECT_EQ(vorn::CalculatePumpIntakePressure(5000, 7000, 1.0, 50), 50.0);
  // 5000 ft of water column plus 100 psi at the tubing head.
  EXPECT_NEAR(vorn::CalculatePumpDischargePressure(5000, 1.0, 100), 2265.0, 1e-9);
  EXPECT_NEAR(vorn::CalculatePumpDischargePressure(5000, 0.8, 0), 1732.0, 1e-9);
}

TEST(PumpHydraulics, SlippageByHand) {
  // 10 spm, 1.5-in plunger, 0.005-in fit, 48-in plunger, viscosity 1, 2000 psi:
  // 0.005^1.52 = exp(1.52 x ln 0.005) = exp(-8.053442) = 3.180053e-4;
  // (0.14 x 10 + 1) x 453 x 1.5 x 2000 x 3.180053e-4 / 48 / 1 = 21.6085.
  EXPECT_NEAR(vorn::CalcSlippage(10, 1.5, 0.005, 48, 1, 2000), 21.6085, 1e-4);
  // Linear in the pressure and the diameter, inverse in length and viscosity.
  EXPECT_NEAR(vorn::CalcSlippage(10, 3.0, 0.005, 96, 2, 4000), 21.6085, 1e-4);

  // One time step of 0.01 s with the plunger moving 6 in:
  // pressure leak 9403.865625 x 1.5 x 2000 x 0.005^3 / 48 = 0.0734677,
  // film dragged 6/0.01 x 4.711758333 x 1.5 x 0.005 = 21.2029125,
  // (0.0734677 + 21.2029125) x 0.01 = 0.2127638.
  EXPECT_NEAR(vorn::CalcSlippageForTimeStep(0.01, 6, 1.5, 0.005, 48, 1, 2000), 0.2127638, 1e-7);
}

TEST(PumpHydraulics, SlippageRefusesWhatItCannotUse) {
  LogCapture log;
  EXPECT_EQ(vorn::CalcSlippage(10, 1.5, 0.005, 0, 1, 2000), 0.0);
  EXPECT_EQ(log.last(), "CalcSlippage: Invalid pl=0.000000 or lv=1.000000");
  EXPECT_EQ(vorn::CalcSlippage(10, 1.5, 0.005, 48, -1, 2000), 0.0);
  EXPECT_EQ(log.last(), "CalcSlippage: Invalid pl=48.000000 or lv=-1.000000");
  EXPECT_EQ(vorn::CalcSlippage(10, NAN, 0.005, 48, 1, 2000), 0.0);
  EXPECT_EQ(log.last(),
            "Invalid Slippage value spm:10.000000, pdia:nan, pc:0.005000, pl:48.000000, lv:1.000000, "
            "dpsi:2000.000000");

  log.take();
  // No travel, plunger, viscosity or time: nothing leaks, nothing logged.
  EXPECT_EQ(vorn::CalcSlippageForTimeStep(0.01, 0, 1.5, 0.005, 48, 1, 2000), 0.0);
  EXPECT_EQ(vorn::CalcSlippageForTimeStep(0.01, 6, 1.5, 0.005, 0, 1, 2000), 0.0);
  EXPECT_EQ(vorn::CalcSlippageForTimeStep(0.01, 6, 1.5, 0.005, 48, 0, 2000), 0.0);
  EXPECT_EQ(vorn::CalcSlippageForTimeStep(0, 6, 1.5, 0.005, 48, 1, 2000), 0.0);
  EXPECT_TRUE(log.take().empty());
  // A pressure pushing the wrong way faster than the film: logged, 0.
  EXPECT_EQ(vorn::CalcSlippageForTimeStep(1, 1, 1.5, 0.005, 48, 1, -1e6), 0.0);
  EXPECT_EQ(log.last(),
            "Invalid Slippage rate in CalcSlippageForTimeStep dt:1.000000, plungertravel:1.000000, pdia:1.500000, "
            "pc:0.005000, pl:48.000000, lv:1.000000, dpsi:-1000000.000000");
}

TEST(PumpHydraulics, ProductionAndGallonsPerStrokeAgree) {
  // 2-in plunger, 100-in pump stroke, 10 spm: 0.1166 x 100 x 10 x 4 = 466.4 bbl/day.
  EXPECT_NEAR(vorn::CalcDailyProduction(10, 2.0, 100), 466.4, 1e-9);
  // Swept volume pi/4 x 4 x 100 = 314.159 in3 = 1.360 gal (231 in3 each).
  EXPECT_NEAR(vorn::CalcGallonsPerStroke(10, 2.0, 100), 1.3599968, 1e-7);
  EXPECT_EQ(vorn::CalcGallonsPerStroke(-7, 2.0, 100), vorn::CalcGallonsPerStroke(10, 2.0, 100));
  // The same volume per day: gal x spm x 1440 min / 42 gal/bbl; 0.1166
  // rounds pi/4 x 1440 / 9702 = 0.116573.
  for (double d : {1.25, 1.5, 2.25}) {
    const double perDay = vorn::CalcGallonsPerStroke(0, d, 86) * 8 * 1440 / 42;
    EXPECT_NEAR(perDay / vorn::CalcDailyProduction(8, d, 86), 1.0, 5e-4) << d;
  }
}

TEST(PumpHydraulics, ChamberPressureOfOneStep) {
  const double a = kArea15 / 144.0;  // ft2
  const double pip = 500, pdp = 2000;  // dP = 1500 psi
  // Plunger moving up 6 in in the step: u falls by 0.5 ft.
  auto p = [&](PumpStates s, double du, double fillage = 1.0, double k = 0.0, double fit = 0.0) {
    return vorn::CalculatePumpChamberPressure(du, 0.0, a, 1.5, 48, fit, 1.0, fillage, k, pip, pdp, 10, s);
  };
  EXPECT_EQ(p(Initial, -0.5), pip);
  EXPECT_EQ(p(Falling, -0.5), pip);
  EXPECT_EQ(p(Lifting, -0.5), pdp);
  EXPECT_EQ(p(Loading, 0.5), pip);     // moving down while loading: still intake
  EXPECT_EQ(p(Unloading, -0.5), pdp);  // moving up while unloading: discharge
  // Full pump: half a foot of travel (6 in) picks up half the difference.
  EXPECT_NEAR(p(Loading, -0.5), 500 + 0.5 * 1500, 1e-9);
  EXPECT_NEAR(p(Loading, -3.0), pdp, 1e-9);  // a foot or more: all of it
  EXPECT_NEAR(p(Unloading, 0.25), 2000 - 0.25 * 1500, 1e-9);
  // Gas: half-full pump, 6 in of travel swept against a 12-in gas column of
  // half the chamber: r = 1 + 6/(0.5 x 12) = 2, PIP x 2^1.2 = 1148.70.
  EXPECT_NEAR(p(Loading, -0.5, 0.5, 1.2), 500 * std::pow(2.0, 1.2), 1e-9);
  EXPECT_EQ(p(Loading, -2.0, 0.9, 1.2), 1.5 * pdp);  // r = 21: held at 1.5 PDP
  // Slippage while lifting: q = 2.4 x 453 x 1.5 x 1500 x 3.180053e-4 / 48
  // = 16.2064 bbl/day, 1 - 0.001 q = 0.983794.
  EXPECT_NEAR(p(Lifting, -0.5, 1.0, 0.0, 0.005), 2000 * 0.983794, 1e-2);
}

TEST(PumpHydraulics, ChamberPressureStaysBetweenIntakeAndOneAndAHalfDischarge) {
  LogCapture log;
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> du(-2.0, 2.0), unit(0.0, 1.0);
  const PumpStates states[] = {Initial, Loading, Lifting, Unloading, Falling};
  for (int i = 0; i < 5000; ++i) {
    const double pip = 1000 * unit(rng), pdp = pip + 3000 * unit(rng);
    const double p = vorn::CalculatePumpChamberPressure(du(rng), du(rng), 0.01 + 0.05 * unit(rng), 1.5, 48,
                                                        0.01 * unit(rng), 1 + unit(rng), unit(rng), 2 * unit(rng),
                                                        pip, pdp, 1 + 20 * unit(rng), states[i % 5]);
    ASSERT_GE(p, pip) << i;
    ASSERT_LE(p, 1.5 * pdp) << i;
  }
}
