// The deviation survey of the engine object: setting it from the host's
// arrays or a design reader's triples, reading it back, and the two
// geometric queries the side-load calculation makes along it (direction at a
// depth, dogleg between two directions). Derived station values are not
// computed here; their fields stay 0.
#include <cmath>
#include <memory>
#include <new>

#include "engine/engine.h"
#include "engine/logging.h"

namespace {


bool countAcceptable(int count) {
  if (static_cast<unsigned>(count) <= static_cast<unsigned>(VORN_MAX_SURVEY_STATIONS)) return true;
  Logme("ERROR: Invalid deviation survey count: %d (max %d)", count, VORN_MAX_SURVEY_STATIONS);
  return false;
}

// Depths must be real and not above the surface, angles real.
bool stationAcceptable(int i, double md, double inc, double azi) {
  if (std::isfinite(md) && md >= 0.0 && std::isfinite(inc) && std::isfinite(azi)) return true;
  Logme("ERROR: deviation survey point %d refused: md %f, inclination %f, azimuth %f", i, md, inc, azi);
  return false;
}

DeviationSurveyPoint_t station(int i, double md, double inc, double azi) {
  DeviationSurveyPoint_t p{};
  p.index = i;
  p.measuredDepth = md;
  p.inclination = inc;
  p.azimuth = azi;
  return p;
}

// Azimuth change from a to b the short way round, in (-180, 180].
double azimuthTurn(double a, double b) {
  double d = std::fmod(b - a, 360.0);
  if (d > 180.0) d -= 360.0;
  if (d <= -180.0) d += 360.0;
  return d;
}

}  // namespace

int vorn::SetDeviationSurvey(int count, const double* md, const double* inc, const double* azi) {
  if (!countAcceptable(count)) return 0;
  std::vector<DeviationSurveyPoint_t> next;
  if (count > 0) {
    if (!md || !inc || !azi) {
      Logme("ERROR: Null pointer passed to SetDeviationSurvey");
      return 0;
    }
    for (int i = 0; i < count; ++i)
      if (!stationAcceptable(i, md[i], inc[i], azi[i])) return 0;
    next.reserve(count);
    for (int i = 0; i < count; ++i) next.push_back(station(i, md[i], inc[i], azi[i]));
  }
  deviationSurvey.swap(next);
  markAllOutOfDate();
  return 1;
}

int vorn::SetDeviationSurveyWithMIA(int count, const double* mia) {
  if (!countAcceptable(count)) return 0;
  std::vector<DeviationSurveyPoint_t> next;
  if (count > 0) {
    if (!mia) {
      Logme("ERROR: Null pointer passed to SetDeviationSurveyWithMIA");
      return 0;
    }
    for (int i = 0; i < count; ++i)
      if (!stationAcceptable(i, mia[3 * i], mia[3 * i + 1], mia[3 * i + 2])) return 0;
    next.reserve(count);
    for (int i = 0; i < count; ++i) next.push_back(station(i, mia[3 * i], mia[3 * i + 1], mia[3 * i + 2]));
  }
  deviationSurvey.swap(next);
  if (!deviationSurvey.empty()) wellDepth = deviationSurvey.back().measuredDepth;
  markAllOutOfDate();
  return 1;
}

int vorn::SetDeviationSurveyWithVec(const std::vector<std::array<double, 3>>& mia) {
  if (mia.empty()) {
    deviationSurvey.clear();
    markAllOutOfDate();
    return 1;
  }
  if (mia.size() > static_cast<size_t>(VORN_MAX_SURVEY_STATIONS)) {
    Logme("ERROR: deviation survey of %zu points is longer than %d", mia.size(), VORN_MAX_SURVEY_STATIONS);
    return 0;
  }
  std::unique_ptr<double[]> flat(new (std::nothrow) double[mia.size() * 3]);
  if (!flat) {
    Logme("ERROR: no memory for a deviation survey of %zu points", mia.size());
    return 0;
  }
  for (size_t i = 0; i < mia.size(); ++i)
    for (size_t k = 0; k < 3; ++k) flat[3 * i + k] = mia[i][k];
  return SetDeviationSurveyWithMIA(static_cast<int>(mia.size()), flat.get());
}

int vorn::GetDeviationSurvey(DeviationSurveyPoint_t* out) const {
  if (!out) return 1;
  for (size_t i = 0; i < deviationSurvey.size(); ++i) out[i] = deviationSurvey[i];
  return 1;
}

std::vector<std::array<double, 3>> vorn::GetDeviationSurveyVec() const {
  // Sized up front and filled by index: no growth path is instantiated for
  // the std::array element type, whose instantiations would be exported.
  std::vector<std::array<double, 3>> v(deviationSurvey.size());
  for (size_t i = 0; i < v.size(); ++i) {
    const DeviationSurveyPoint_t& p = deviationSurvey[i];
    v[i] = {p.measuredDepth, p.inclination, p.azimuth};
  }
  return v;
}

void vorn::InterpSurveyIncAzi(double md, double& inc, double& azi) const {
  if (deviationSurvey.empty()) {
    inc = azi = 0.0;
    return;
  }
  const DeviationSurveyPoint_t& first = deviationSurvey.front();
  const DeviationSurveyPoint_t& last = deviationSurvey.back();
  if (md <= first.measuredDepth) {
    inc = first.inclination;
    azi = first.azimuth;
    return;
  }
  if (md >= last.measuredDepth) {
    inc = last.inclination;
    azi = last.azimuth;
    return;
  }
  // md < last.measuredDepth, so the walk stops at the last station at latest.
  size_t k = 1;
  while (k < deviationSurvey.size() && md > deviationSurvey[k].measuredDepth) ++k;
  const DeviationSurveyPoint_t& p = deviationSurvey[k - 1];
  const DeviationSurveyPoint_t& q = deviationSurvey[k];
  const double f = q.measuredDepth > p.measuredDepth ? (md - p.measuredDepth) / (q.measuredDepth - p.measuredDepth) : 0.0;
  inc = p.inclination + f * (q.inclination - p.inclination);
  // A hole turning through north (350 to 10 degrees) turns 20 degrees, not
  // 340 the other way; plain interpolation would swing it through south.
  azi = std::fmod(p.azimuth + f * azimuthTurn(p.azimuth, q.azimuth), 360.0);
  if (azi < 0.0) azi += 360.0;
}

double vorn::DoglegBetween(double inc1, double azi1, double inc2, double azi2) {
  constexpr double kRad = 0.017453292519943295;
  const double i1 = inc1 * kRad, a1 = azi1 * kRad, i2 = inc2 * kRad, a2 = azi2 * kRad;
  double c = std::cos(i1) * std::cos(i2) + std::sin(i1) * std::sin(i2) * (std::cos(a1) * std::cos(a2) + std::sin(a1) * std::sin(a2));
  if (c > 1.0) c = 1.0;
  if (c < -1.0) c = -1.0;
  return std::acos(c);
}
