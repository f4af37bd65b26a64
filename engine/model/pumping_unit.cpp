// Kinematics, torque factors, counterbalance and permissible loads of the
// surface pumping unit, and the engine object's pumping-unit members.
//
// Beam units are the four-bar linkage crank shaft O, beam pivot G, pitman
// bearing E and crank pin Q: |OG| = K, |GE| = C, |EQ| = P, |OQ| = R, and I the
// horizontal offset of G from O. The crank angle theta is measured from the
// vertical; d = theta - phi is the angle at O between OG and OQ. The beam
// angle psi (between GO and GE) takes its extremes when pitman and crank are
// in line, |GQ| = P +- R, which gives the stroke A * (psi range). Conventional
// and reverse-geometry units ('C', 'R') reach the bottom of the stroke with
// the pitman stretched (P + R); class-three units ('M', 'A') with it folded.
// The solvers ask this file for the surface motion; the catalogue of
// commercial units and the design-file readers only hand values in.
#include "engine/model/pumping_unit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/engine.h"
#include "engine/finite_inputs.h"
#include "engine/logging.h"

static_assert(sizeof(PuApi_t) == 136, "PuApi_t crosses the interface as 136 bytes");
static_assert(sizeof(PuInfo_t) == 176, "PuInfo_t crosses the interface as 176 bytes");
static_assert(offsetof(PuApi_t, A) == 8 && offsetof(PuApi_t, type) == 80 &&
                  offsetof(PuApi_t, isDoubleReducer) == 81 && offsetof(PuApi_t, cbe) == 88 &&
                  offsetof(PuApi_t, S) == 128,
              "PuApi_t field offsets");

namespace {

constexpr double kPi = 3.141592653589793;
constexpr size_t kBeamEnvelopePoints = 72;  // one per 5 degrees of crank angle
const double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

PuObj::PuObj() : PuApi_t{}, unitId{}, crankHoleIndex(0), inputMode('B'), strokeLength(100.0) {
  rotate = 1;
  A = 129.0;
  P = 132.0;
  C = 111.07205;
  I = 111.0;
  K = 175.55;
  R = 42.0;
  torque = 320000.0;
  structure = 29800.0;
  maxStroke = 100.0;
  type = TypeC;
  isDoubleReducer = false;
  cbe = 15418.0;
  B = 550.0;
  tau = 0.0;
  cyl = DBL_MIN;  // DBL_MIN marks the air-balance values as not set
  cylFactor = DBL_MIN;
  S = DBL_MIN;
  ResetDefaults();
  RecalcParams();
}

void PuObj::ResetDefaults() {
  sprocketRadius = 0.0;
  sprocketDistance = 0.0;
  beltLoadOffset1 = 0.0;
  beltLoadOffset2 = 0.0;
  beltLoadTaper = 0.0;
  hydUpTime = 0.0;
  hydDownTime = 0.0;
  hydHoldEndTime = 0.0;
  hydDownEndTime = 0.0;
  crankOffsetAngle = 0.0;
  cSquared = 0.0;
  kSquared = 0.0;
  pSquared = 0.0;
  rSquared = 0.0;
  twoCK = 0.0;
  psiBottom = 0.0;
  psiTop = 0.0;
  tauRadians = 0.0;
  cbMoment = 0.0;
  torqueFactor90 = 0.0;
  beltLength = 0.0;
  beltCycleAngle = 0.0;
  beltStroke = 0.0;
}

bool PuObj::isBeam() const {
  return type == TypeC || type == TypeR || type == TypeM || type == TypeA;
}

bool PuObj::isClassThree() const { return type == TypeM || type == TypeA; }

int PuObj::RecalcParams() {
  crankOffsetAngle = std::asin(I / K);
  if (type == TypeM) crankOffsetAngle += kPi;
  if (type == TypeA) crankOffsetAngle = kPi - crankOffsetAngle;

  cSquared = C * C;
  kSquared = K * K;
  pSquared = P * P;
  rSquared = R * R;
  twoCK = 2.0 * C * K;
  psiBottom = 0.0;
  psiTop = 0.0;

  const double stretched = (cSquared + kSquared - (P + R) * (P + R)) / twoCK;
  const double folded = (cSquared + kSquared - (P - R) * (P - R)) / twoCK;
  if (type == TypeC || type == TypeR) {
    psiBottom = std::acos(stretched);
    psiTop = std::acos(folded);
  } else if (isClassThree()) {
    psiBottom = std::acos(folded);
    psiTop = std::acos(stretched);
  } else {
    Logme("Unsupported Pumping Unit Type: %c", type);
    if (type == TypeX) {
      // The belt unit's sprocket radius is held in R and its stroke in
      // maxStroke: the carriage runs half round the lower sprocket, straight
      // up between the sprocket centres, half round the upper one.
      sprocketRadius = R;
      sprocketDistance = std::max(0.0, maxStroke - 2.0 * R);
      beltStroke = 2.0 * sprocketRadius + sprocketDistance;
      beltLength = 2.0 * sprocketDistance + 2.0 * kPi * sprocketRadius;
      beltCycleAngle = beltLength / sprocketRadius;
    }
  }

  tauRadians = kPi * tau / 180.0;
  torqueFactor90 = CalcTorqueParams(90.0).TF;
  cbMoment = CalcCbeM();
  strokeLength = CalcStrokeLength();
  return 1;
}

PuPositionParams PuObj::CalcPositionParms(double theta) const {
  if (!isBeam()) return {0.0, 0.0};
  const double d = theta - crankOffsetAngle;
  const double cosD = std::cos(d);
  const double sinD = std::sin(d);
  const double beta = std::acos((cSquared + pSquared - kSquared - rSquared + 2.0 * K * R * cosD) / (2.0 * P * C));
  const double J = std::sqrt(kSquared + rSquared - 2.0 * K * R * cosD);
  const double crankSide = std::asin(R * sinD / J);  // angle at G between GO and GQ
  double psi;
  if (type == TypeC || type == TypeR) {
    const double chi = std::acos((J * J + cSquared - pSquared) / (2.0 * C * J));
    psi = chi - crankSide;
  } else if (type == TypeM) {
    psi = std::asin(P * std::sin(beta) / J) - crankSide;
  } else {
    psi = std::asin(P * std::sin(beta) / J) + crankSide;
  }
  return {psi, J};
}

double PuObj::beamPosition(double theta) const {
  const double x = (psiBottom - CalcPositionParms(theta).psi) * A;
  return isClassThree() ? -x : x;
}

double PuObj::hydraulicPosition(double t, double cycle) const {
  double up = hydUpTime, down = hydDownTime, holdEnd = hydHoldEndTime, downEnd = hydDownEndTime;
  if (!(up > 0.0 && down > 0.0)) {
    // No timing given: an even rise over the first half of the cycle and an
    // even fall over the second.
    up = down = holdEnd = 0.5 * cycle;
    downEnd = cycle;
    if (!(up > 0.0)) return 0.0;
  }
  if (t <= up) return strokeLength * t / up;
  if (t <= holdEnd) return strokeLength;
  if (t <= downEnd) return strokeLength * (1.0 - (t - holdEnd) / down);
  return 0.0;
}

double PuObj::CalculateSurfacePositionFromTimeStep(int i, int n, double dt, double, double) const {
  if (n <= 0) return 0.0;
  const int k = ((i % n) + n) % n;
  if (type == TypeH) return hydraulicPosition(k * dt, n * dt);
  if (type == TypeX) {
    // The chain runs at constant speed, so belt travel is proportional to time.
    return CalcRotaflexPosition(static_cast<double>(k) / n * beltCycleAngle, 0.0).position;
  }
  return beamPosition(degreesToRadians(360.0 / n * i));
}

PuTorqueParams PuObj::CalcTorqueParams(double degrees) const {
  PuTorqueParams t{};
  t.thetaRadians = degreesToRadians(degrees);
  const double d = t.thetaRadians - crankOffsetAngle;
  t.beta = std::acos((cSquared + pSquared - kSquared - rSquared + 2.0 * K * R * std::cos(d)) / (2.0 * P * C));
  const PuPositionParams pp = CalcPositionParms(t.thetaRadians);
  t.psi = pp.psi;
  t.J = pp.J;
  switch (type) {
    case TypeC:
    case TypeR:
      t.alpha = t.psi + t.beta - d;
      break;
    case TypeA:
      t.alpha = d + t.psi + t.beta;
      break;
    case TypeM:
      t.alpha = d - t.beta - t.psi;
      break;
    default:
      t.alpha = 0.0;
      t.TF = 0.0;  // no linkage, no torque factor
      return t;
  }
  t.TF = rotate * R * A * std::sin(t.alpha) / (C * std::sin(t.beta));
  return t;
}

void PuObj::Balance(const PuApi_t& api, double& cbe, double& unbalance) {
  if (api.type == TypeA) {
    cbe = (api.cyl - api.S) * api.cylFactor;
    unbalance = api.cylFactor * api.S;
  } else {
    cbe = api.cbe;
    unbalance = api.B;
  }
}

double PuObj::CalcCbeM() {
  switch (type) {
    case TypeA:
      Balance(*this, cbe, B);
      return (cbe - B) * torqueFactor90;
    case TypeC:
      return std::fabs(std::trunc((cbe - B) * torqueFactor90));
    case TypeM:
      return std::fabs(std::trunc((cbe - B) * torqueFactor90 / std::sin(kPi / 2.0 + tauRadians)));
    case TypeR:
      return std::fabs(std::trunc((cbe - B) * torqueFactor90 / std::sin(kPi / 2.0 - tauRadians)));
    default:
      return 0.0;
  }
}

double PuObj::CalcCbeTorque(double theta) const {
  switch (type) {
    case TypeA:
    case TypeC:
      return rotate * cbMoment * std::sin(theta);
    case TypeM:
      return rotate * cbMoment * std::sin(theta + tauRadians);
    case TypeR:
      return rotate * cbMoment * std::sin(theta - tauRadians);
    default:
      return 0.0;
  }
}

double PuObj::CalcStrokeLength() const {
  if (type == TypeH) return maxStroke;
  if (type == TypeX) return beltStroke;
  const double x = (psiBottom - psiTop) * A;
  return isClassThree() ? -x : x;
}

size_t PuObj::EnvelopePointCount(size_t count) const {
  return type == TypeX || type == TypeH ? count : std::min(count, kBeamEnvelopePoints);
}

int PuObj::GetPermissibleLoads(double spm, double* position, double* load, size_t count) const {
  if (type == TypeX) return CalcPermissibleLoadRotaflex(spm, position, load, count);
  if (type == TypeH) return CalcPermissibleLoadHydraulic(position, load, count);
  return CalcPermissibleLoadBeam(position, load, count);
}

int PuObj::CalcPermissibleLoadBeam(double* position, double* load, size_t count) const {
  if (count != kBeamEnvelopePoints) Logme("Error: CalcPermissibleLoadBeam array size");
  const size_t n = std::min(count, kBeamEnvelopePoints);
  for (size_t k = 0; k < n; ++k) {
    const double degrees = 5.0 * static_cast<double>(k);
    const double theta = degreesToRadians(degrees);
    position[k] = beamPosition(theta);
    // The gearbox carries TF * (W - B) minus the counterweights' torque; the
    // load W that brings it to its rating, capped by the structure.
    const double tf = CalcTorqueParams(degrees).TF;
    load[k] = std::min(structure, (CalcCbeTorque(theta) + torque) / tf + B);
  }
  for (size_t k = n; k < count; ++k) position[k] = load[k] = kNaN;
  return 1;
}

int PuObj::CalcPermissibleLoadHydraulic(double* position, double* load, size_t count) const {
  const double rated = std::round(structure);
  for (size_t k = 0; k < count; ++k) {
    position[k] = static_cast<double>(k) * strokeLength / static_cast<double>(count);
    load[k] = rated;
  }
  return 1;
}

int PuObj::CalcPermissibleLoadRotaflex(double spm, double* position, double* load, size_t count) const {
  for (size_t k = 0; k < count; ++k) {
    const double a = static_cast<double>(k) / static_cast<double>(count) * beltCycleAngle;
    const RotaflexPoint p = CalcRotaflexPosition(a, spm);
    position[k] = p.position;
    double w = structure;
    if (p.arm != 0.0)
      w = std::min(structure, (1.0 - p.position / strokeLength) * beltLoadTaper + beltLoadOffset1 + beltLoadOffset2 +
                                  torque / p.arm);
    load[k] = w < 0.0 ? 0.0 : w;
  }
  return 1;
}

RotaflexPoint PuObj::CalcRotaflexPosition(double a, double spm) const {
  const double r = sprocketRadius;
  const double b = beltCycleAngle;
  const double c = b / 2.0;
  const double s = strokeLength;
  const double halfPi = kPi / 2.0;
  const double w = spm * b / 60.0;  // rad/s of belt angle
  const double w2 = w * w;
  if (0.0 <= a && a <= halfPi) return {(1.0 - std::cos(a)) * r, r * std::sin(a), w2 * r * std::cos(a)};
  if (halfPi < a && a <= c - halfPi) return {r + (a - halfPi) * r, r, 0.0};
  if (c - halfPi < a && a <= c + halfPi) {
    const double u = a - c + halfPi;
    return {s - r + r * std::sin(u), r * std::cos(u), -w2 * r * std::sin(u)};
  }
  if (c + halfPi < a && a <= b - halfPi) return {s - r - (a - c - halfPi) * r, -r, 0.0};
  if (b - halfPi < a && a <= b) return {(1.0 - std::cos(b - a)) * r, -r * std::sin(b - a), w2 * r * std::cos(b - a)};
  return {0.0, 0.0, 0.0};
}

void maskLoadsOutside(double* load, int count, double minLoad, double maxLoad) {
  if (!std::isfinite(minLoad) || !std::isfinite(maxLoad)) return;
  for (int k = 0; k < count; ++k)
    if (load[k] > maxLoad || load[k] < minLoad) load[k] = kNaN;
}

// ---- The engine object's pumping unit

PuInfo_t vorn::GetPuInfo() {
  PuInfo_t info{};
  info.api = pu;
  return info;
}

int vorn::SetPuInfo(PuInfo_t info) { return SetPuApi(info.api); }

int vorn::SetPuApi(PuApi_t api) {
  // The unit is built aside and checked whole: an air-balanced unit derives
  // its counterbalance and unbalance from the cylinder values, which may
  // overflow where the values given did not.
  PuObj next = pu;
  next.ResetDefaults();
  static_cast<PuApi_t&>(next) = api;
  FiniteInputs finite("SetPuApi");
  finite.check("A", api.A).check("P", api.P).check("C", api.C).check("I", api.I).check("K", api.K).check("R", api.R);
  finite.check("torque", api.torque).check("structure", api.structure).check("maxStroke", api.maxStroke);
  finite.check("cbe", api.cbe).check("B", api.B).check("tau", api.tau);
  finite.check("cyl", api.cyl).check("cylFactor", api.cylFactor).check("S", api.S);
  if (!finite.ok()) return 0;
  double cbe = 0.0, unbalance = 0.0;
  PuObj::Balance(api, cbe, unbalance);
  if (!finite.check("derived cbe", cbe).check("derived B", unbalance).ok()) return 0;
  next.RecalcParams();
  if (next.isBeam() && next.rotate != 1 && next.rotate != -1)
    Logme("SetPuApi: rotation sign %d is neither +1 nor -1 (validation code 4002)", next.rotate);
  markPredictionOutOfDate();
  pu = next;
  return 1;
}

int vorn::SetPuByName(const char* name) {
  Logme("TODO: SetPuByName(%s)", name);
  return 0;
}

int vorn::GetPermissibleLoads(double* position, double* load, int count) {
  if (pu.isBeam() && pu.rotate != 1 && pu.rotate != -1) {
    Logme("GetPermissibleLoads: rotation sign %d is neither +1 nor -1; no envelope", pu.rotate);
    return 0;
  }
  // Worked out aside: dimensions no linkage has (a crank longer than the
  // beam reaches, a zero or vanishing arm, values that overflow when
  // squared) give angles and loads that are not numbers, and the caller
  // gets either a whole envelope or nothing.
  const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
  std::vector<double> x(n), w(n);
  pu.GetPermissibleLoads(predConfig.spm, x.data(), w.data(), n);
  const size_t points = pu.EnvelopePointCount(n);
  for (size_t k = 0; k < points; ++k) {
    if (std::isfinite(x[k]) && std::isfinite(w[k])) continue;
    Logme("GetPermissibleLoads: the unit's dimensions give no envelope (point %zu: position %g in, load %g lb)", k,
          x[k], w[k]);
    return 0;
  }
  std::copy(x.begin(), x.end(), position);
  std::copy(w.begin(), w.end(), load);
  return 1;
}
