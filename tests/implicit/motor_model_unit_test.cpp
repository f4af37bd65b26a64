// Motor tables and the gearbox torque balance by hand: a linear-slip motor's
// table, speed from torque along it (flat and short tables included), and
// the torque terms of two samples.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "implicit/motor_model.h"

namespace {

constexpr double kRadPerRpm = 2.0 * M_PI / 60.0;

mxc::MotorModel linearSlip(double sync, double rated, double hp) {
  mxc::MotorModel m;
  m.type = mxc::kMotorLinearSlip;
  m.synchronousRpm = sync;
  m.ratedRpm = rated;
  m.ratedHorsepower = hp;
  mxc::build_motor_model(m);
  return m;
}

TEST(MotorModel, LinearSlipTableFromStandstillPastSynchronousSpeed) {
  // 1200 rpm synchronous, 20 hp at 1140 rpm: rated torque 5252 x 20 / 1140
  // = 92.14 ft-lb at a slip of 60 rpm, zero at 1200 rpm.
  const mxc::MotorModel m = linearSlip(1200.0, 1140.0, 20.0);
  EXPECT_EQ(m.type, mxc::kMotorTable);
  ASSERT_EQ(m.count, 6);
  const double ws = 1200.0 * kRadPerRpm;  // 125.66 rad/s
  const double slope = -(5252.0 * 20.0 / 1140.0) / (ws - 1140.0 * kRadPerRpm);
  const double share[] = {0.0, 0.25, 0.5, 0.75, 1.0, 1.25};
  for (int k = 1; k <= 6; ++k) {
    EXPECT_NEAR(m.speedTable[k], share[k - 1] * ws, 1e-9) << k;
    EXPECT_NEAR(m.rpmTable[k], share[k - 1] * 1200.0, 1e-9) << k;
    EXPECT_NEAR(m.torqueTable[k], slope * (share[k - 1] * ws - ws), 1e-9) << k;
  }
  EXPECT_NEAR(m.torqueTable[5], 0.0, 1e-9);
  EXPECT_LT(m.torqueTable[6], 0.0);
  // The rated point lies on the line: 92.14 ft-lb at 1140 rpm.
  EXPECT_NEAR(mxc::motor_velocity_from_torque(m, 5252.0 * 20.0 / 1140.0), 1140.0 * kRadPerRpm, 1e-9);
}

TEST(MotorModel, NoSlipOrNoRatedSpeedGivesAFlatTable) {
  for (double rated : {1200.0, 1250.0, 0.0}) {
    const mxc::MotorModel m = linearSlip(1200.0, rated, 20.0);
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(m.torqueTable[k], 0.0) << rated;
    // A flat table encloses only zero torque: the first speed, never 0/0.
    const double w = mxc::motor_velocity_from_torque(m, 0.0);
    EXPECT_TRUE(std::isfinite(w));
    EXPECT_EQ(w, 0.0);
  }
}

TEST(MotorModel, SpeedFromTorque) {
  mxc::MotorModel constant;
  constant.synchronousRpm = 900.0;
  mxc::build_motor_model(constant);
  EXPECT_NEAR(mxc::motor_velocity_from_torque(constant, 50.0), 900.0 * kRadPerRpm, 1e-12);

  const mxc::MotorModel m = linearSlip(1200.0, 1140.0, 20.0);
  // Beyond the table (more torque than at standstill): along the last
  // segment's line, which is the motor's line.
  const double ws = 1200.0 * kRadPerRpm;
  const double slope = -(5252.0 * 20.0 / 1140.0) / (ws - 1140.0 * kRadPerRpm);
  const double t = slope * (-0.1 * ws - ws);  // torque at -0.1 ws
  EXPECT_NEAR(mxc::motor_velocity_from_torque(m, t), -0.1 * ws, 1e-6);

  mxc::MotorModel other;
  other.type = 42;
  mxc::build_motor_model(other);
  EXPECT_EQ(other.type, mxc::kMotorConstantSpeed);
  EXPECT_EQ(other.count, 0);
}

TEST(MotorModel, UserTableNeverWritesPastWhatItHolds) {
  mxc::MotorModel m;
  m.type = mxc::kMotorUserRpmTable;
  m.count = 10;  // more than the three points given
  m.rpmTable = {0.0, 0.0, 600.0, 1200.0};
  m.torqueTable = {0.0, 100.0, 50.0, 0.0};
  mxc::build_motor_model(m);
  EXPECT_EQ(m.count, 3);
  ASSERT_GE(m.speedTable.size(), 4u);
  EXPECT_NEAR(m.speedTable[2], 600.0 * kRadPerRpm, 1e-12);
  EXPECT_NEAR(mxc::motor_velocity_from_torque(m, 75.0), 300.0 * kRadPerRpm, 1e-9);
}

TEST(MotorModel, TorqueTermsOfTwoSamples) {
  // 1.2 in in 0.1 s through a ratio of 0 (taken as 1): 1 ft/s; the crank
  // turned from 6.2 rad over 2 pi to 0.1 rad.
  const mxc::TorqueTerms t = mxc::compute_torque(10.0, 8.8, 9000.0, 30.0, 0.1, 6.2, 0.1, 500.0, 400000.0, 0.5, 0.0,
                                                 1000.0, 2000.0, 1.0, 1.0, 1.0, 0.0, 0.0, 0.8, 0.9);
  EXPECT_NEAR(t.rodVelocity, 1.0, 1e-12);
  EXPECT_NEAR(t.rodAcceleration, (1.0 - 0.8) / 0.1, 1e-9);
  EXPECT_NEAR(t.crankAngleStep, 0.1 - 6.2 + 2.0 * M_PI, 1e-12);
  EXPECT_NEAR(t.crankRate, t.crankAngleStep / 0.1, 1e-12);
  EXPECT_NEAR(t.rodTorque, (9000.0 - 500.0) * 30.0 / 12.0, 1e-9);
  EXPECT_NEAR(t.counterbalanceTorque, -400000.0 * std::sin(0.6), 1e-6);
  const double inertia = 30.0 / 12.0 * 1000.0 * t.rodAcceleration / 32.17405;
  EXPECT_NEAR(t.rodTorqueWithInertia, t.rodTorque + inertia, 1e-9);
  EXPECT_NEAR(t.reducedTorque,
              t.rodTorqueWithInertia + t.counterbalanceTorque + t.crankAcceleration * 2000.0 / 32.17405, 1e-6);
}

}  // namespace
