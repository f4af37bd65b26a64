// A prime mover beside the implicit solver, which itself runs the crank at
// constant speed: the motor's speed-torque table (a linear slip model built
// into a table, or a user table in rpm) with a lookup from torque to speed,
// and the torque balance of crank and gearbox from two consecutive samples
// of the motion. Offered to callers; the solver does not use them.
#pragma once

#include <cstdint>
#include <vector>

namespace mxc {

enum MotorType : int32_t {
  kMotorConstantSpeed = 1,
  kMotorLinearSlip = 2,   // built into a table, after which the type is kMotorTable
  kMotorTable = 6,
  kMotorUserRpmTable = 20,
};

struct MotorModel {
  int32_t type = kMotorConstantSpeed;
  int32_t count = 0;            // table points, indexed 1..count
  double synchronousRpm = 0.0;  // speed at zero torque
  double ratedRpm = 0.0;        // full-load speed
  double reserved[4] = {0.0, 0.0, 0.0, 0.0};
  double ratedHorsepower = 0.0;
  std::vector<double> rpmTable;     // rpm
  std::vector<double> torqueTable;  // ft-lb
  std::vector<double> speedTable;   // rad/s
};

struct TorqueTerms {
  double rodVelocity;           // ft/s
  double rodAcceleration;       // ft/s2
  double crankRate;             // rad/s
  double crankAcceleration;     // rad/s2
  double rodTorqueWithInertia;  // load x torque factor / 12, plus the rods' inertia
  double rodTorque;             // (load - unbalance) x torque factor / 12
  double counterbalanceTorque;
  double reducedTorque;
  double crankAngleStep;        // rad
};

// Builds or converts the tables for the model's type: a linear slip model
// becomes a six-point table from standstill to 1.25 x synchronous speed; a
// user table in rpm gets its speeds in rad/s (the tables must hold count + 1
// entries; a count beyond what the rpm table holds is cut to it); any other
// type becomes constant speed.
void build_motor_model(MotorModel& model);

// Motor speed (rad/s) at a torque (ft-lb): linear between the table points
// around it, along the last segment beyond the table, the synchronous speed
// without a table. A flat segment of the table gives its first speed.
double motor_velocity_from_torque(const MotorModel& model, double torque);

// The torque terms of crank and gearbox from two samples dt apart.
TorqueTerms compute_torque(double positionNow, double positionPrev, double load, double torqueFactor,
                           double angleNow, double anglePrev, double dt, double unbalance,
                           double counterbalanceMoment, double phase, double ratio, double massTerm,
                           double inertiaTerm, double factorA, double factorB, double factorC, double reserved1,
                           double reserved2, double velocityPrev, double crankRatePrev);

}  // namespace mxc
