// Motor tables and the gearbox torque balance. A linear slip motor has the
// rated torque (5252 hp / rpm, ft-lb) at its rated slip and falls linearly to
// zero at synchronous speed.
#include "implicit/motor_model.h"

#include <algorithm>
#include <cmath>

namespace mxc {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kRpmToRadPerSecond = 2.0 * kPi / 60.0;
constexpr double kGravity = 32.17405;  // ft/s2

// Table points the model's vectors actually hold.
int usable_points(const MotorModel& m) {
  const size_t held = std::min({m.rpmTable.size(), m.torqueTable.size(), m.speedTable.size()});
  const int room = held > 0 ? static_cast<int>(std::min<size_t>(held - 1, 1u << 30)) : 0;
  return std::max(0, std::min(m.count, room));
}
}  // namespace

void build_motor_model(MotorModel& model) {
  switch (model.type) {
    case kMotorConstantSpeed:
      model.count = 0;
      return;
    case kMotorLinearSlip: {
      const double wr = model.ratedRpm * kRpmToRadPerSecond;
      const double ws = model.synchronousRpm * kRpmToRadPerSecond;
      // No slip (rated at or above synchronous speed) or no rated speed: a
      // flat table of zero torque.
      const double slope = wr > ws - 1e-10 || !(model.ratedRpm > 0.0)
                               ? 0.0
                               : -(5252.0 * model.ratedHorsepower / model.ratedRpm) / (ws - wr);
      const double intercept = -slope * ws;
      model.count = 6;
      model.rpmTable.assign(7, 0.0);
      model.torqueTable.assign(7, 0.0);
      model.speedTable.assign(7, 0.0);
      const double share[6] = {0.0, 0.25, 0.5, 0.75, 1.0, 1.25};
      for (int k = 1; k <= 6; ++k) {
        const double w = share[k - 1] * ws;
        model.speedTable[k] = w;
        model.torqueTable[k] = slope * w + intercept;
        model.rpmTable[k] = w / kRpmToRadPerSecond;
      }
      model.type = kMotorTable;
      return;
    }
    case kMotorUserRpmTable: {
      // The count is held to what the rpm table holds; nothing is written
      // past it.
      const size_t held = model.rpmTable.empty() ? 0 : model.rpmTable.size() - 1;
      const int32_t n = std::max<int32_t>(0, static_cast<int32_t>(std::min<size_t>(
                                                 held, static_cast<size_t>(std::max<int32_t>(model.count, 0)))));
      model.count = n;
      if (model.speedTable.size() < static_cast<size_t>(n) + 1) model.speedTable.resize(static_cast<size_t>(n) + 1, 0.0);
      for (int k = 1; k <= n; ++k) model.speedTable[k] = model.rpmTable[k] * kRpmToRadPerSecond;
      return;
    }
    case kMotorTable:
      return;
    default:
      model.type = kMotorConstantSpeed;
      model.count = 0;
      return;
  }
}

double motor_velocity_from_torque(const MotorModel& model, double torque) {
  const int n = usable_points(model);
  if (n < 2) return model.synchronousRpm * kRpmToRadPerSecond;
  const std::vector<double>& T = model.torqueTable;
  const std::vector<double>& w = model.speedTable;
  for (int k = 2; k <= n; ++k) {
    const double lo = std::min(T[k - 1], T[k]), hi = std::max(T[k - 1], T[k]);
    if (torque < lo || torque > hi) continue;
    const double span = T[k] - T[k - 1];
    // A flat segment encloses only its own torque: its first speed.
    if (span == 0.0) return w[k - 1];
    return w[k - 1] + (torque - T[k - 1]) * (w[k] - w[k - 1]) / span;
  }
  return w[n] + (torque - T[n]) * (w[n] - w[n - 1]) / (T[n] - T[n - 1] + 1e-15);
}

TorqueTerms compute_torque(double positionNow, double positionPrev, double load, double torqueFactor,
                           double angleNow, double anglePrev, double dt, double unbalance,
                           double counterbalanceMoment, double phase, double ratio, double massTerm,
                           double inertiaTerm, double factorA, double factorB, double factorC, double, double,
                           double velocityPrev, double crankRatePrev) {
  TorqueTerms t{};
  const double r = ratio > 0.0 ? ratio : 1.0;
  t.rodVelocity = (positionNow - positionPrev) / dt / r / 12.0;
  t.rodAcceleration = (t.rodVelocity - velocityPrev) / dt;
  t.crankAngleStep = angleNow - anglePrev;
  if (t.crankAngleStep < 0.0) t.crankAngleStep += 2.0 * kPi;
  t.crankRate = t.crankAngleStep / dt;
  t.crankAcceleration = (t.crankRate - crankRatePrev) / dt;
  t.rodTorque = (load - unbalance) * torqueFactor / 12.0;
  t.rodTorqueWithInertia = torqueFactor / 12.0 * massTerm * t.rodAcceleration / kGravity / r + t.rodTorque;
  t.counterbalanceTorque = -counterbalanceMoment * std::sin(angleNow + phase);
  t.reducedTorque = t.rodTorqueWithInertia / (factorC * factorB * factorA) +
                    t.counterbalanceTorque / (factorB * factorA) +
                    t.crankAcceleration * inertiaTerm / kGravity / (factorB * factorA);
  return t;
}

}  // namespace mxc
