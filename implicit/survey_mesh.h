// The well path as the implicit solver sees it: the survey stations joined by
// circular arcs (minimum curvature), and the mesh of rod elements laid along
// it. The mesh builder chooses each taper's element count so that every
// element's stress-wave travel time is close to one common time step, and
// places the nodes with their depth, direction, curvature and position. Three
// checks and a position lookup complete it. Element properties are filled
// elsewhere (rod_elements); the set-up decides how often to rebuild.
#pragma once

#include <cstdint>
#include <vector>

#include "implicit/rod_taper.h"
#include "implicit/vec3.h"

namespace mxc {

// Marker of a value that a straight interval does not have.
constexpr double kNoValue = -9999.0;

// One survey station. md, inclination and azimuth come from the survey; the
// rest is the trajectory that compute_trajectory fills.
struct SurveyPoint {
  double md = 0.0;           // ft
  double inclination = 0.0;  // rad from vertical
  double azimuth = 0.0;      // rad from north
  double dogleg = 0.0;       // rad, turn since the previous station
  double radius = 0.0;       // ft, of the arc from the previous station; kNoValue when straight
  Vec3 position;
  Vec3 tangent;              // unit
  Vec3 normal;               // unit principal normal of the arc ending here; kNoValue x3 when straight
};

// One mesh node: node 0 is the polished rod at the surface, node k the bottom
// of element k. The geometry comes from the mesh builder, the element values
// from calc_rod_elements, and the rest is the time stepping's state.
struct MeshNode {
  double md = 0.0;
  double axialStiffness = 0.0;   // lb (area x modulus)
  double weight = 0.0;           // lb, element in air
  double effectiveWeight = 0.0;  // lb, in the fluid when buoyancy is on
  double airWeight = 0.0;        // lb
  double dampUp = 0.0;           // 1/s
  double dampDown = 0.0;         // 1/s
  double frictionCoef = 0.0;
  double frictionCoefStatic = 0.0;
  double axialWeight = 0.0;      // lb, weight along the hole
  double frictionForce = 0.0;    // lb
  double frictionSlope = 0.0;    // lb s/ft
  int32_t stickState = 0;        // 1 stuck
  int32_t stickCooldown = 0;
  double stickForce = 0.0;
  double segmentForce = 0.0;     // lb, axial force in the segment below the node
  double velocity = 0.0;         // ft/s, up positive
  double maxForce = 0.0;
  double minForce = 0.0;
  double maxNormalForce = 0.0;
  double maxFrictionForce = 0.0;
  double area = 0.0;             // in2
  int32_t gradeCode = 0;
  double elementLength = 0.0;    // ft
  double dogleg = 0.0;           // rad, turn from the node above
  double radius = kNoValue;      // ft
  double inclination = 0.0;      // degrees
  Vec3 position;
  Vec3 tangent;
  Vec3 normal;
  Vec3 lateralWeight;            // lb, weight in the fluid across the hole
  double tubingPressure = 0.0;   // psia
  double casingPressure = 0.0;   // psia
  double pressureAreaForce = 0.0;  // lb
};

struct MeshSection {
  double waveSpeed = 0.0;      // ft/s
  double elementLength = 0.0;  // ft
  int32_t elementCount = 0;
};

// Outcome of a mesh build. A failed build has no elements and no nodes.
enum MeshStatus : int32_t {
  kMeshOk = 0,
  kMeshNoTapers = 1,         // empty rod string
  kMeshBadTaperLength = 2,   // a taper of zero, negative or undefined length
  kMeshBadRequest = 3,       // no element asked for, or an undefined pump depth
};

struct SurveyMesh {
  int32_t elementCount = 0;   // N
  double timeStep = 0.0;      // s, target travel time per element
  double maxWaveSpeed = 0.0;  // ft/s
  double travelTime = 0.0;    // s, one way through all tapers
  std::vector<MeshNode> nodes;  // N + 1
  Vec3 pumpPoint;             // trajectory at the pump depth
  Vec3 meshEndPoint;          // last node, integrated from the node tangents
  std::vector<MeshSection> sections;  // one per taper
  int32_t status = kMeshOk;
};

Vec3 compute_tangent(double inclination, double azimuth);
// Angle (rad) between two unit tangents.
double compute_dogleg(const Vec3& t1, const Vec3& t2);
// The part of t2 perpendicular to t1, normalised; the zero vector for
// parallel tangents.
Vec3 compute_normal(const Vec3& t1, const Vec3& t2);
Vec3 propagate_curved(const Vec3& p, const Vec3& t, const Vec3& n, double angle, double radius);
Vec3 propagate_straight(const Vec3& p, const Vec3& t, double length);

// Fills the trajectory members of every station. The hole runs straight from
// the surface to the first station along that station's direction, and
// between stations along the arc joining their directions.
void compute_trajectory(std::vector<SurveyPoint>& survey);

// The trajectory at a measured depth: position, unit tangent, principal
// normal and arc radius (kNoValue for the last two on a straight stretch).
// Above the first station and below the last one the hole is straight along
// that station's direction. Expects a filled trajectory.
struct PathPoint {
  Vec3 position;
  Vec3 tangent;
  Vec3 normal;
  double radius;
};
PathPoint trajectory_at(const std::vector<SurveyPoint>& survey, double md);

// Builds the mesh of the rod string along the survey for about
// requestedElements elements. A survey of fewer than two stations stands for
// a vertical hole. Fails (status set, no elements, no nodes) for an empty rod
// string, a taper without positive length, no element requested or a pump
// depth that is not a number.
SurveyMesh build_survey_mesh(const std::vector<SurveyPoint>& survey, const std::vector<RodTaper>& tapers,
                             int requestedElements, double pumpDepth);

// Every taper at least one element long.
bool validate_taper_lengths(const SurveyMesh& mesh, const std::vector<RodTaper>& tapers);
// No turn of more than a right angle between the first survey direction and
// node 1 or between neighbouring nodes.
bool validate_mesh_dogleg(const SurveyMesh& mesh, const std::vector<SurveyPoint>& survey, double tolerance);
// The mesh's integrated end point agrees with the trajectory's pump point
// (3 % east, 1 % north, 0.05 % and at most 2 ft vertically).
bool validate_mesh_pump_position(const SurveyMesh& mesh, const std::vector<SurveyPoint>& survey, double unused);
// Position at a measured depth of a survey whose trajectory is filled.
Vec3 interpolate_survey_position(const std::vector<SurveyPoint>& survey, double md);

}  // namespace mxc
