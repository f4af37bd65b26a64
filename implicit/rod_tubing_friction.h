// Rod-tubing friction with stick and slip, node by node after each time
// step: the normal force from the hole's curvature and the weight across
// it, a friction slope for the next step (friction enters the implicit
// scheme as damping that is linear in the new velocity), and the rules by
// which a node comes to rest against the tubing and breaks free again. The
// time stepping owns the nodes and the solution; this file only updates
// each node's friction state and records its extremes.
#pragma once

#include <cstdint>
#include <vector>

#include "implicit/survey_mesh.h"

namespace mxc {

// Run-wide friction settings and the optional statistics.
struct FrictionRun {
  // 2 (the default): the element's effective tension through its bend and
  // its buoyant weight across the hole, as vectors; 0: the older estimate
  // from the static weight below the node, kept for comparison runs.
  int32_t normalForceMode = 2;
  int32_t cooldownSteps = 3;    // steps after a release during which a node cannot stick
  int32_t traceNode = -1;       // node whose state is printed every step
  bool debug = false;           // statistics on standard error
  double vStick = 0.001;        // ft/s, speed below which the friction slope saturates
  double dt = 0.0;              // s
  // Statistics of the current cycle and of each node (debug only).
  double slidingWork = 0.0;
  double capturedEnergy = 0.0;
  double stepBalance = 0.0;
  double stepBalanceMax = -1e300;
  long captures = 0;
  long releases = 0;
  long stuckSteps = 0;
  double forceRatioMax = 0.0;
  std::vector<long> nodeCaptures;  // sized N + 1 when debug
  std::vector<long> nodeReleases;
};

// What the update needs of node k from the step just solved.
struct FrictionStep {
  int cycle;
  int step;
  int node;
  double effectiveWeightBelow;  // lb, effective weight of nodes k..N
  double forceAbove;            // lb, solution entry 2k - 1
  double forceBelow;            // lb, solution entry 2k + 1
  double freeRhs;               // the node row's right-hand side before stuck rows were set
  double previousVelocity;      // ft/s
};

// Normal force of node k's element against the tubing (lb): the effective
// tension `tension` (axial force plus the fluid pressure on the rod's
// section) turned through the element's dogleg, combined as a vector with
// the element's buoyant weight across the hole. In a build under tension the
// two pull opposite ways; in a drop or a turn they add.
double soft_string_normal_force(const MeshNode& node, double tension);

// Reads VORN_NF_MODE, VORN_STICK_COOLDOWN, VORN_STICK_DEBUG and
// VORN_STICK_TRACE into the run's settings.
void read_friction_environment(FrictionRun& run);

// Updates the friction state of one node after a step.
void update_node_friction(FrictionRun& run, MeshNode& node, const FrictionStep& s);

}  // namespace mxc
