// The deviation survey of the engine object: setting it from the host's
// arrays or a design reader's triples, reading it back, and the two
// geometric queries the side-load calculation makes along it (direction at a
// depth, dogleg between two directions). Derived station values are not
// computed here; their fields stay 0.
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "engine/engine.h"
#include "engine/logging.h"

namespace {

constexpr double kDegToRad = 0.017453292519943295;
// A smaller turn between two stations is a straight line.
constexpr double kStraightTurn = 1e-10;  // rad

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

// A station of the hole as the vertical-depth walk sees it: depths made
// non-decreasing (the survey is kept as given, unsorted or not, and a station
// above the one before it adds no hole), and the vertical component of its
// unit direction.
struct PathStation {
  double md;   // ft
  double tvd;  // ft
  double cosInc;
  double sinInc, azi;  // rad
};

// cos of the turn between two stations' directions, held within [-1, 1].
double cosTurn(const PathStation& a, const PathStation& b) {
  const double c = a.cosInc * b.cosInc + a.sinInc * b.sinInc * std::cos(b.azi - a.azi);
  return std::min(1.0, std::max(-1.0, c));
}

// Vertical drop over the first s ft of the arc from a to b (minimum
// curvature: a circular arc of length b.md - a.md turning in the plane of the
// two directions). The tangent turns uniformly, so its vertical component at
// angle phi is cos(phi) a_z + sin(phi) n_z, n the arc's normal.
double dropAlongArc(const PathStation& a, const PathStation& b, double s) {
  const double length = b.md - a.md;
  const double c = cosTurn(a, b);
  const double turn = std::acos(c);
  if (!(length > 0.0) || turn < kStraightTurn) return s * a.cosInc;
  const double sinTurn = std::sin(turn);
  if (sinTurn < 1e-12) {
    // A reversal within one interval has no plane; the mean direction
    // keeps the depth finite.
    return s * 0.5 * (a.cosInc + b.cosInc);
  }
  const double radius = length / turn;
  const double phi = s / radius;
  const double normalZ = (b.cosInc - c * a.cosInc) / sinTurn;
  return radius * (std::sin(phi) * a.cosInc + (1.0 - std::cos(phi)) * normalZ);
}

std::vector<PathStation> pathStations(const std::vector<DeviationSurveyPoint_t>& survey) {
  std::vector<PathStation> path(survey.size());
  for (size_t i = 0; i < survey.size(); ++i) {
    const DeviationSurveyPoint_t& p = survey[i];
    PathStation& s = path[i];
    s.md = i == 0 ? p.measuredDepth : std::max(p.measuredDepth, path[i - 1].md);
    s.cosInc = std::cos(p.inclination * kDegToRad);
    s.sinInc = std::sin(p.inclination * kDegToRad);
    s.azi = p.azimuth * kDegToRad;
    // The hole reaches the first station straight along its direction.
    s.tvd = i == 0 ? s.md * s.cosInc : path[i - 1].tvd + dropAlongArc(path[i - 1], s, s.md - path[i - 1].md);
  }
  return path;
}

double tvdOnPath(const std::vector<PathStation>& path, double md) {
  if (std::isnan(md)) return md;
  const PathStation& first = path.front();
  const PathStation& last = path.back();
  if (md <= first.md) return first.tvd + (md - first.md) * first.cosInc;
  if (md >= last.md) return last.tvd + (md - last.md) * last.cosInc;
  // first.md < md < last.md: the station found is neither the first nor past
  // the last.
  const auto q = std::lower_bound(path.begin(), path.end(), md,
                                  [](const PathStation& s, double d) { return s.md < d; });
  const PathStation& a = *(q - 1);
  return a.tvd + dropAlongArc(a, *q, md - a.md);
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
  // The pump pressures and Fo stored for the summary stand on the path.
  UpdateStoredHydraulics();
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
  UpdateStoredHydraulics();
  return 1;
}

int vorn::SetDeviationSurveyWithVec(const std::vector<std::array<double, 3>>& mia) {
  if (mia.empty()) {
    deviationSurvey.clear();
    markAllOutOfDate();
    UpdateStoredHydraulics();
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

double vorn::TrueVerticalDepth(double md) const { return TrueVerticalDepths(std::vector<double>{md}).front(); }

std::vector<double> vorn::TrueVerticalDepths(const std::vector<double>& md) const {
  if (deviationSurvey.size() < 2) return md;
  const std::vector<PathStation> path = pathStations(deviationSurvey);
  std::vector<double> tvd(md.size());
  for (size_t i = 0; i < md.size(); ++i) tvd[i] = tvdOnPath(path, md[i]);
  return tvd;
}
