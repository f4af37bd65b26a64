// Polished-rod motion of the solver's unit model. Four-bar units solve the
// crank-pitman-beam triangle for the beam angle at each crank angle; the
// slider-crank unit takes the crank-pin distance directly; track units follow
// a carriage round two sprockets joined by straights (optionally through a
// link of length P). Every branch reports the position in inches so that the
// splines of the set-up and the surface boundary read one unit.
#include "implicit/pumping_unit_kinematics.h"

#include <algorithm>
#include <cmath>

namespace mxc {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

double clamp1(double v) { return std::min(1.0, std::max(-1.0, v)); }
bool positive(double v) { return std::isfinite(v) && v > 0.0; }

// A torque factor this small is noise of the angle arithmetic.
double quiet(double tf) { return std::fabs(tf) < 1e-4 ? 0.0 : tf; }

double stroke_in_use(const PumpingUnitData& unit, const KinematicState& ks) {
  return unit.strokeLength > 0.0 ? unit.strokeLength : compute_kinematic_stroke(unit, ks);
}

struct FourBarPoint {
  double position;      // in
  double torqueFactor;  // in/rad, unrounded
};

FourBarPoint four_bar_point(double theta, const PumpingUnitData& unit, const KinematicState& ks) {
  const double thetaTurned = unit.rotation == 1 ? theta : kTwoPi - theta;
  double e;
  if (unit.type == kUnitBeamM) {
    e = ks.psi + kPi - theta;
  } else if (unit.type == kUnitBeamR) {
    e = thetaTurned + kPi + ks.psi;
  } else {
    e = ks.psi + kTwoPi - thetaTurned;
  }
  if (e < 0.0) {
    e += kTwoPi;
  } else if (e > kTwoPi) {
    e -= kTwoPi;
  }
  const double L = std::sqrt(ks.kSquared + ks.rSquared - ks.twoKR * std::cos(e));
  const double s = e >= kPi ? -1.0 : 1.0;
  const double L2 = L * L;
  const double b = s * std::acos(clamp1((ks.kSquared + L2 - ks.rSquared) / (ks.twoK * L)));
  const double alpha = std::acos(clamp1((L2 + ks.cSquared - ks.pSquared) / (ks.twoC * L)));
  const double chi = b + alpha;
  const double gamma = std::acos(clamp1((L2 + ks.pSquared - ks.cSquared) / (ks.twoP * L))) - b;
  const double delta = std::acos(clamp1((ks.pSquared - ks.cSquared - L2) / (ks.twoC * L))) - b;
  const double sb = std::sin(gamma - delta);
  // The 'M' mapping turns the crank one way whatever the rotation says, so
  // its torque factor keeps one sign too; otherwise the velocity would run
  // against the motion for rotation +1.
  const double sign = unit.type == kUnitBeamM ? 1.0 : -static_cast<double>(unit.rotation);
  const double tf = std::fabs(sb) > 1e-15 ? sign * ks.torqueScale * std::sin(gamma - e) / sb : 0.0;

  const double S = stroke_in_use(unit, ks);
  const bool fromChi2 = unit.type == kUnitBeamM || unit.type == kUnitBeamR;
  const double f = ks.chiRange != 0.0 ? (fromChi2 ? (chi - ks.chi2) : (ks.chi1 - chi)) / ks.chiRange : 0.0;
  return {S * f, tf};
}

KinematicPoint four_bar_kinematics(double theta, const PumpingUnitData& unit, const KinematicState& ks,
                                   double spm) {
  const FourBarPoint at = four_bar_point(theta, unit, ks);
  const double omega = spm * kTwoPi / 60.0;
  KinematicPoint out{};
  out.position = at.position;
  out.velocity = omega * at.torqueFactor / 12.0;
  // At constant crank speed the acceleration is omega^2 dTF/dtheta; the
  // derivative is taken over a small symmetric angle step, which is exact to
  // far better than the linkage data.
  constexpr double h = 1e-6;
  const double dTf = (four_bar_point(theta + h, unit, ks).torqueFactor -
                      four_bar_point(theta - h, unit, ks).torqueFactor) / (2.0 * h);
  out.acceleration = omega * omega * dTf / 12.0;
  out.torqueFactor = quiet(at.torqueFactor);
  return out;
}

KinematicPoint slider_crank_kinematics(double theta, const PumpingUnitData& unit, const KinematicState& ks,
                                       double spm) {
  KinematicPoint out{};
  const double t = unit.rotation == 1 ? theta : kTwoPi - theta;
  const double R = unit.R;
  const double B = std::sqrt(ks.kSquared + ks.rSquared - ks.twoKR * std::cos(t));
  out.position = stroke_in_use(unit, ks) * (B - unit.K + R) / (2.0 * R);
  double tf = R * std::sin(std::acos(clamp1((B * B + ks.rSquared - ks.kSquared) / (2.0 * B * R))));
  const bool falling = unit.rotation == 1 ? (t > kPi && t < kTwoPi) : (t > 0.0 && t < kPi);
  if (falling) tf = -tf;
  out.velocity = spm * kPi / 30.0 * tf / 12.0;
  out.torqueFactor = quiet(tf);
  return out;
}

// Distance r of the carriage below the top reference for phase theta; the
// position is measured up from the bottom of the carriage's travel.
KinematicPoint track_kinematics(const PumpingUnitData& unit, const KinematicState& ks, double theta, double spm,
                                double stroke) {
  const double c = unit.trackLength;
  const double d = unit.sprocketRadius;
  const double P = unit.P;
  const double e = ks.straightAngle;
  const double m = spm * ks.cycleLength / 60.0;
  const auto link = [&](double angle) { return P >= 1.0 ? P * std::cos(std::asin(clamp1(d * std::sin(angle) / P))) : 0.0; };
  double r, tf;
  if (theta >= 0.0 && theta < ks.segment1) {
    r = c + d * std::cos(theta) + link(theta);
    tf = d * std::sin(theta);
  } else if (theta >= ks.segment1 && theta <= ks.segment2) {
    r = ks.topRef - (theta - kPi / 2.0) * d;
    tf = d;
  } else if (theta > ks.segment2 && theta < ks.segment3) {
    const double t = theta - e;
    r = d * std::cos(t) + link(t);
    tf = d * std::sin(t);
  } else if (theta >= ks.segment3 && theta < ks.segment4) {
    r = (theta - e - 1.5 * kPi) * d + ks.bottomRef;
    tf = -d;
  } else if (theta >= ks.segment4 && theta <= ks.cycleLength) {
    const double t = theta - 2.0 * e;
    r = c + d * std::cos(t) + link(t);
    tf = d * std::sin(t);
  } else {
    r = c + d + (P >= 1.0 ? P : 0.0);
    tf = 0.0;
  }
  KinematicPoint out{};
  const double travel = 2.0 * d + c;
  out.position = travel > 0.0 ? stroke * (ks.topLimit - r) / travel : 0.0;
  out.velocity = m * tf / 12.0;
  out.torqueFactor = quiet(tf);
  return out;
}

}  // namespace

bool is_track_unit(int type) { return type == kUnitLongStroke || type == kUnitTrackH || type == kUnitTrack; }
bool is_four_bar_unit(int type) { return !is_track_unit(type) && type != kUnitSliderCrank; }

bool unit_geometry_valid(const PumpingUnitData& unit) {
  if (is_track_unit(unit.type)) {
    return positive(unit.sprocketRadius) && std::isfinite(unit.trackLength) && unit.trackLength >= 0.0 &&
           std::isfinite(unit.P);
  }
  if (!positive(unit.R) || !positive(unit.K) || unit.R >= unit.K) return false;
  if (unit.type == kUnitSliderCrank) return true;
  return positive(unit.A) && positive(unit.C) && positive(unit.P) && std::isfinite(unit.I);
}

KinematicState compute_kinematic_constants(const PumpingUnitData& unit, double spm) {
  KinematicState ks{};
  if (is_track_unit(unit.type)) {
    const double c = unit.trackLength;
    const double d = unit.sprocketRadius;
    ks.straightAngle = d > 0.0 ? c / d : 0.0;
    ks.cycleLength = 2.0 * ks.straightAngle + kTwoPi;
    ks.omega = ks.cycleLength * spm / 60.0;
    ks.segment1 = kPi / 2.0;
    ks.segment2 = kPi / 2.0 + ks.straightAngle;
    ks.segment3 = 1.5 * kPi + ks.straightAngle;
    ks.segment4 = 2.0 * ks.straightAngle + 1.5 * kPi;
    if (unit.P < 1.0) {
      ks.linkAngle = 0.0;
      ks.topRef = c;
      ks.topLimit = d + c;
    } else {
      ks.linkAngle = std::asin(clamp1(d / unit.P));
      ks.topRef = unit.P * std::cos(ks.linkAngle) + c;
      ks.topLimit = unit.P + d + c;
    }
    ks.bottomRef = ks.topRef - c;
    return ks;
  }
  const double A = unit.A, C = unit.C, I = unit.I, K = unit.K, P = unit.P, R = unit.R;
  ks.psi = K != 0.0 ? std::asin(clamp1(I / K)) : 0.0;
  const double twoCK = 2.0 * C * K;
  if (twoCK != 0.0) {
    ks.chi1 = std::acos(clamp1((C * C + K * K - (P + R) * (P + R)) / twoCK));
    ks.chi2 = std::acos(clamp1((C * C + K * K - (P - R) * (P - R)) / twoCK));
  }
  ks.chiRange = ks.chi1 - ks.chi2;
  ks.torqueScale = unit.type == kUnitSliderCrank || C == 0.0 ? 0.0 : A * R / C;
  if (unit.type == kUnitSliderCrank) ks.slideStroke = 2.0 * R / 12.0;
  ks.kSquared = K * K;
  ks.rSquared = R * R;
  ks.cSquared = C * C;
  ks.pSquared = P * P;
  ks.kr = K * R;
  ks.twoP = 2.0 * P;
  ks.twoC = 2.0 * C;
  ks.twoK = 2.0 * K;
  ks.twoCK = twoCK;
  ks.twoKR = 2.0 * K * R;
  ks.omega = spm * kPi / 30.0;
  return ks;
}

double compute_kinematic_stroke(const PumpingUnitData& unit, const KinematicState& ks) {
  if (is_track_unit(unit.type)) return 2.0 * unit.sprocketRadius + unit.trackLength;
  if (unit.type == kUnitSliderCrank) return 2.0 * unit.R;
  return unit.A * ks.chiRange;
}

KinematicPoint compute_kinematics(double angle, const PumpingUnitData& unit, const KinematicState& ks, double spm) {
  if (!unit_geometry_valid(unit)) return KinematicPoint{};
  if (is_track_unit(unit.type)) return track_kinematics(unit, ks, angle, spm, stroke_in_use(unit, ks));
  if (unit.type == kUnitSliderCrank) return slider_crank_kinematics(angle, unit, ks, spm);
  return four_bar_kinematics(angle, unit, ks, spm);
}

}  // namespace mxc
