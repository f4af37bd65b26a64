// Minimum-curvature trajectory, element counts by travel time, node placement
// and the mesh checks. The trajectory is extended straight beyond both ends
// of the survey along the end stations' directions: a survey that starts
// below the surface or ends above the pump must not bend the hole on past
// what was measured.
#include "implicit/survey_mesh.h"

#include <algorithm>
#include <cmath>


namespace mxc {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kGravity = 32.17405;  // ft/s2
constexpr double kStraightAngle = 1e-10;  // rad; a smaller turn is no arc
// Far more elements than any wave-equation mesh needs; a larger request is
// refused rather than allocated.
constexpr int kMaxMeshElements = 100000;

const Vec3 kNoVector{kNoValue, kNoValue, kNoValue};

// A station with no real turn or no positive radius is treated as a straight segment.
bool is_arc(const SurveyPoint& p) { return p.dogleg > kStraightAngle && p.radius > 0.0; }

// The clamp keeps acos's argument in [-1, 1]. A rounded dot product of 1.0000000002 would
// otherwise give NaN.
double clamp1(double v) { return std::min(1.0, std::max(-1.0, v)); }

// The formula is sqrt(E/rho x 144 x g) in ft/s. With E = 30e6 psi and rho = 490 lb/ft3 it gives
// about 16842 ft/s.
double wave_speed(const RodTaper& t) { return std::sqrt(taper_modulus(t) / taper_density(t) * 144.0 * kGravity); }

// Element counts of every taper for a rounding offset delta.
void counts_for_offset(const std::vector<double>& ideal, double delta, int maxCount, std::vector<int>& counts) {
  // ideal must not be empty; the caller has already refused an empty taper list.
  const size_t last = ideal.size() - 1;
  for (size_t i = 0; i < ideal.size(); ++i) {
    double c = std::round(delta + ideal[i]);
    if (i == last && c == 0.0) c = std::trunc(ideal[i]);
    // Every taper keeps between 1 and maxCount elements.
    c = std::min(static_cast<double>(maxCount), std::max(1.0, c));
    counts[i] = static_cast<int>(c);
  }
}

int total(const std::vector<int>& counts) {
  long long t = 0;
  for (int c : counts) t += c;
  // The sum is capped at 4 x kMaxMeshElements, so narrowing it to int cannot overflow.
  return static_cast<int>(std::min<long long>(t, kMaxMeshElements * 4LL));
}

// A failed mesh has no elements, nodes or sections, and its status gives the reason.
SurveyMesh failed(SurveyMesh mesh, MeshStatus status) {
  mesh.elementCount = 0;
  mesh.nodes.clear();
  mesh.sections.clear();
  mesh.status = status;
  return mesh;
}

}  // namespace

Vec3 compute_tangent(double inclination, double azimuth) {
  // Azimuth turns from y toward x, and z is depth. Inclination 0 gives (0, 0, 1).
  return {std::sin(inclination) * std::sin(azimuth), std::sin(inclination) * std::cos(azimuth), std::cos(inclination)};
}

double compute_dogleg(const Vec3& t1, const Vec3& t2) { return std::acos(clamp1(dot(t1, t2))); }

Vec3 compute_normal(const Vec3& t1, const Vec3& t2) {
  // t1 x (t2 x t1) is the part of t2 perpendicular to t1. Parallel tangents have none, so the zero
  // vector is returned.
  const Vec3 n = cross(t1, cross(t2, t1));
  const double len = norm(n);
  if (len < 1e-15) return Vec3{};
  return (1.0 / len) * n;
}

Vec3 propagate_curved(const Vec3& p, const Vec3& t, const Vec3& n, double angle, double radius) {
  // An arc of radius R through angle phi advances R sin(phi) along the start tangent and R(1 -
  // cos(phi)) along the normal.
  return p + (radius * std::sin(angle)) * t + (radius * (1.0 - std::cos(angle))) * n;
}

Vec3 propagate_straight(const Vec3& p, const Vec3& t, double length) { return p + length * t; }

void compute_trajectory(std::vector<SurveyPoint>& survey) {
  for (SurveyPoint& p : survey) p.tangent = compute_tangent(p.inclination, p.azimuth);
  if (survey.empty()) return;
  SurveyPoint& first = survey[0];
  first.dogleg = 0.0;
  first.radius = kNoValue;
  first.normal = kNoVector;
  // The first station sits on its own tangent from the origin, so a survey that starts deep is
  // extended straight up to the surface. A negative md is clamped to the origin.
  first.position = std::max(first.md, 0.0) * first.tangent;
  for (size_t i = 1; i < survey.size(); ++i) {
    const SurveyPoint& prev = survey[i - 1];
    SurveyPoint& p = survey[i];
    p.dogleg = compute_dogleg(prev.tangent, p.tangent);
    const double dmd = p.md - prev.md;
    // An arc needs a real turn and increasing depth. Otherwise the station is reached straight
    // along the previous tangent, even when dmd is zero or negative.
    if (p.dogleg > kStraightAngle && dmd > 0.0) {
      // Radius is arc length over angle: 100 ft over 0.05 rad gives 2000 ft.
      p.radius = dmd / p.dogleg;
      p.normal = compute_normal(prev.tangent, p.tangent);
      p.position = propagate_curved(prev.position, prev.tangent, p.normal, p.dogleg, p.radius);
    } else {
      p.radius = kNoValue;
      p.normal = kNoVector;
      p.position = prev.position + dmd * prev.tangent;
    }
  }
}

PathPoint trajectory_at(const std::vector<SurveyPoint>& survey, double md) {
  PathPoint out{{0.0, 0.0, md}, {0.0, 0.0, 1.0}, kNoVector, kNoValue};
  if (survey.empty()) return out;
  const SurveyPoint& first = survey.front();
  const SurveyPoint& last = survey.back();
  // Outside the survey the path continues straight along the end station's tangent. md equal to
  // the first station's depth takes this branch too.
  if (md <= first.md || md > last.md) {
    const SurveyPoint& end = md <= first.md ? first : last;
    out.position = propagate_straight(end.position, end.tangent, md - end.md);
    out.tangent = end.tangent;
    return out;
  }
  size_t i = 1;
  while (i + 1 < survey.size() && survey[i].md < md) ++i;
  const SurveyPoint& a = survey[i - 1];
  const SurveyPoint& b = survey[i];
  if (is_arc(b)) {
    // phi is the turn reached after (md - a.md) along the arc; the tangent rotates from a's toward
    // b's normal.
    const double phi = (md - a.md) / b.radius;
    out.tangent = std::cos(phi) * a.tangent + std::sin(phi) * b.normal;
    out.normal = b.normal;
    out.radius = b.radius;
    out.position = propagate_curved(a.position, a.tangent, b.normal, phi, b.radius);
  } else {
    out.tangent = a.tangent;
    out.position = propagate_straight(a.position, a.tangent, md - a.md);
  }
  return out;
}

SurveyMesh build_survey_mesh(const std::vector<SurveyPoint>& survey, const std::vector<RodTaper>& tapers,
                             int requestedElements, double pumpDepth) {
  SurveyMesh mesh;
  mesh.elementCount = requestedElements;
  if (tapers.empty()) return failed(mesh, kMeshNoTapers);
  if (requestedElements <= 0 || requestedElements > kMaxMeshElements || !std::isfinite(pumpDepth) || pumpDepth < 0.0)
    return failed(mesh, kMeshBadRequest);
  for (const RodTaper& t : tapers) {
    if (!(std::isfinite(t.length) && t.length > 0.0)) return failed(mesh, kMeshBadTaperLength);
  }

  // Trajectory over a private copy; without two stations the hole is vertical
  // down to the pump.
  std::vector<SurveyPoint> path = survey;
  // Fewer than two stations are replaced by a vertical line down to the pump, so a single
  // station's angles are dropped.
  if (path.size() < 2) {
    path.assign(2, SurveyPoint{});
    path[1].md = pumpDepth;
  }
  // The trajectory is computed on the copy because compute_trajectory writes into the stations.
  compute_trajectory(path);
  mesh.pumpPoint = trajectory_at(path, pumpDepth).position;

  // Wave speeds and the common travel time per element.
  const size_t W = tapers.size();
  mesh.sections.assign(W, MeshSection{});
  double maxRatio = 0.0;
  for (size_t i = 0; i < W; ++i) {
    mesh.sections[i].waveSpeed = wave_speed(tapers[i]);
    // travelTime is the one-way wave time down the whole string.
    mesh.travelTime += tapers[i].length / mesh.sections[i].waveSpeed;
    maxRatio = std::max(maxRatio, taper_modulus(tapers[i]) / taper_density(tapers[i]));
  }
  mesh.maxWaveSpeed = std::sqrt(maxRatio * 144.0 * kGravity);
  const int R = requestedElements;
  // Each element takes one time step for the wave to cross.
  mesh.timeStep = mesh.travelTime / R;

  // Element counts: one rounding offset for all tapers, searched so that the
  // counts add up to the request.
  std::vector<double> ideal(W);
  // The ideal counts add up to R exactly. Tapers crossed in 0.06 s and 0.04 s with R = 100 give 60
  // and 40.
  for (size_t i = 0; i < W; ++i) ideal[i] = tapers[i].length / (mesh.sections[i].waveSpeed * mesh.timeStep);
  const int maxCount = R + static_cast<int>(W) + 1;
  std::vector<int> counts(W, 1);
  double delta = 0.0, step = 0.1;
  int lastMove = 0;  // +1 up, -1 down
  const int w = static_cast<int>(W);
  for (int iter = 0; iter < 1500; ++iter) {
    counts_for_offset(ideal, delta, maxCount, counts);
    const int T = total(counts);
    // When step no longer moves delta and the total is at most R, one element is added to the
    // longest taper (the first of equals) and the search ends.
    if (delta + step == delta && delta - step == delta && T <= R) {
      size_t longest = 0;
      for (size_t i = 1; i < W; ++i) {
        if (tapers[i].length > tapers[longest].length) longest = i;
      }
      counts[longest] += 1;
      break;
    }
    // The search stops on an exact total, or when the total is more than W away from the request,
    // and keeps the current counts.
    if (T == R || T < R - w || T > R + w) break;
    if (T < R) {
      // Each reversal of direction divides the step by ten: 0.1, then 0.01, and so on.
      if (lastMove < 0) step /= 10.0;
      delta += step;
      lastMove = 1;
    } else {
      if (lastMove > 0) step /= 10.0;
      delta -= step;
      lastMove = -1;
      if (delta < -1.0) break;
    }
  }
  int N = 0;
  for (size_t i = 0; i < W; ++i) {
    mesh.sections[i].elementCount = counts[i];
    mesh.sections[i].elementLength = tapers[i].length / counts[i];
    N += counts[i];
  }
  mesh.elementCount = N;

  // Nodes along the trajectory; below the pump they all sit at the pump.
  mesh.nodes.assign(static_cast<size_t>(N) + 1, MeshNode{});
  size_t k = 1;
  double top = 0.0;
  for (size_t i = 0; i < W; ++i) {
    const MeshSection& s = mesh.sections[i];
    for (int e = 1; e <= s.elementCount; ++e, ++k) {
      MeshNode& node = mesh.nodes[k];
      node.elementLength = s.elementLength;
      // Each node sits at the bottom of its element.
      node.md = top + e * s.elementLength;
      node.gradeCode = tapers[i].gradeCode;
      node.area = tapers[i].area;
      // Node depths are clamped to the pump depth, so every node below the pump takes the pump's
      // position and direction.
      const PathPoint at = trajectory_at(path, std::min(pumpDepth, node.md));
      node.position = at.position;
      node.tangent = at.tangent;
      node.normal = at.normal;
      node.radius = at.radius;
      node.inclination = std::acos(clamp1(node.tangent.z)) * 180.0 / kPi;
    }
    top += tapers[i].length;
  }

  // Curvature from node to node; node 1 turns from the direction at the
  // surface.
  const Vec3 surfaceTangent = trajectory_at(path, 0.0).tangent;
  for (int n = 1; n <= N; ++n) {
    MeshNode& node = mesh.nodes[n];
    // Node 1 is compared with the trajectory tangent one element above it, since there is no node
    // above.
    const Vec3 above = n == 1 ? trajectory_at(path, node.md - node.elementLength).tangent : mesh.nodes[n - 1].tangent;
    node.dogleg = std::acos(clamp1(dot(above, node.tangent)));
    if (node.dogleg > kStraightAngle) {
      const double length = n == 1 ? node.elementLength : node.md - mesh.nodes[n - 1].md;
      // Only turning nodes get a new radius; straight ones keep the trajectory's value.
      node.radius = length / node.dogleg;
    }
    node.normal = compute_normal(above, node.tangent);
  }

  // End point integrated from the node tangents (balanced tangent with the
  // arc's ratio factor), to compare with the trajectory.
  Vec3 p{};
  Vec3 prevTangent = surfaceTangent;
  for (int n = 1; n <= N; ++n) {
    const MeshNode& node = mesh.nodes[n];
    const double h = node.elementLength / 2.0;
    // This is the arc's ratio factor, 2/d tan(d/2), which is at least 1. For d = 0.1 it is
    // 1.00083.
    const double rf = node.dogleg > kStraightAngle ? (2.0 / node.dogleg) * std::tan(node.dogleg / 2.0) : 1.0;
    p = p + (h * rf) * (prevTangent + node.tangent);
    prevTangent = node.tangent;
  }
  mesh.meshEndPoint = p;
  mesh.status = kMeshOk;
  return mesh;
}

bool validate_taper_lengths(const SurveyMesh& mesh, const std::vector<RodTaper>& tapers) {
  const size_t n = std::min(tapers.size(), mesh.sections.size());
  for (size_t i = 0; i < n; ++i) {
    // Lengths come from differences of bottom depths, not from the taper's length field.
    const double length = i == 0 ? tapers[0].bottomDepth : tapers[i].bottomDepth - tapers[i - 1].bottomDepth;
    if (length < mesh.sections[i].elementLength) return false;
  }
  return true;
}

bool validate_mesh_dogleg(const SurveyMesh& mesh, const std::vector<SurveyPoint>& survey, double tolerance) {
  const int N = mesh.elementCount;
  // A mesh with fewer than two elements or too few nodes is accepted unchecked.
  if (N < 2 || mesh.nodes.size() < static_cast<size_t>(N) + 1) return true;
  // A dot product below -tolerance means consecutive tangents turn by more than 90 degrees.
  const auto bad = [tolerance](double d) { return d > 1.0 + tolerance || d < -tolerance; };
  if (survey.size() >= 2) {
    // From the station's own angles: the caller's survey need not carry a
    // filled trajectory.
    const Vec3 t = compute_tangent(survey[1].inclination, survey[1].azimuth);
    if (bad(dot(t, mesh.nodes[1].tangent))) return false;
  }
  for (int k = 2; k <= N; ++k) {
    if (bad(dot(mesh.nodes[k - 1].tangent, mesh.nodes[k].tangent))) return false;
  }
  return true;
}

bool validate_mesh_pump_position(const SurveyMesh& mesh, const std::vector<SurveyPoint>& survey, double) {
  if (mesh.elementCount <= 0 || survey.size() <= 1) return true;
  const Vec3& P = mesh.pumpPoint;
  const Vec3& E = mesh.meshEndPoint;
  // Tolerances are 3 % in x, 1 % in y, and 0.05 % and 2 ft in z. Components near zero are skipped.
  // Example: a pump z of 5000 and a mesh end of 4997.6 is within 0.05 % but 2.4 ft off, so it
  // fails.
  if (std::fabs(P.x) > 1e-6 && std::fabs(1.0 - E.x / P.x) > 0.03) return false;
  if (std::fabs(P.y) > 1e-6 && std::fabs(1.0 - E.y / P.y) > 0.01) return false;
  if (std::fabs(P.z) > 1e-6) {
    if (std::fabs(1.0 - E.z / P.z) > 5e-4 || std::fabs(E.z - P.z) > 2.0) return false;
  }
  return true;
}

Vec3 interpolate_survey_position(const std::vector<SurveyPoint>& survey, double md) {
  // With fewer than two stations the hole is taken as vertical.
  if (survey.size() <= 1) return {0.0, 0.0, md};
  return trajectory_at(survey, md).position;
}

}  // namespace mxc
