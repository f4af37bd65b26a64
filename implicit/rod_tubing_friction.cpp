// Coulomb friction made linear for the implicit scheme: sliding friction is
// mu N / max(|v|, vStick) times the velocity, so it saturates to a viscous
// law near rest instead of jumping with the sign of v. A node whose speed
// reverses, or is so low that friction alone would stop it within a step, is
// locked when its static capacity holds the net force on it; it is released
// when that force exceeds the capacity, and may not stick again for a few
// steps so that it cannot chatter.
#include "implicit/rod_tubing_friction.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace mxc {

namespace {

constexpr double kGravity = 32.17405;  // ft/s2

double magnitude(const Vec3& v) { return norm(v); }

void trace(const FrictionRun& run, const MeshNode& node, const FrictionStep& s, double normalForce) {
  if (s.node != run.traceNode) return;
  std::fprintf(stderr, "STICKTRC: c=%d s=%d e=%d v=%.6e vprev=%.6e F=%.4f Fc=%.4f st=%d cf=%.4f N=%.4f\n", s.cycle,
               s.step, s.node, node.velocity, s.previousVelocity, node.frictionForce, node.stickForce,
               node.stickState, node.frictionSlope, normalForce);
}

}  // namespace

void read_friction_environment(FrictionRun& run) {
  const char* mode = std::getenv("VORN_NF_MODE");
  run.normalForceMode = mode && mode[0] == '0' ? 0 : 2;
  run.cooldownSteps = 3;
  if (const char* cool = std::getenv("VORN_STICK_COOLDOWN")) {
    const long v = std::strtol(cool, nullptr, 10);
    // Held within int; a negative count means the default.
    if (v >= 0) run.cooldownSteps = static_cast<int32_t>(std::min<long>(v, 1000000000L));
  }
  const char* debug = std::getenv("VORN_STICK_DEBUG");
  run.debug = debug && debug[0] == '1';
  run.traceNode = -1;
  if (const char* node = std::getenv("VORN_STICK_TRACE")) {
    const long v = std::strtol(node, nullptr, 10);
    run.traceNode = static_cast<int32_t>(std::clamp<long>(v, -1L, 2000000000L));
  }
}

double soft_string_normal_force(const MeshNode& node, double tension) {
  const double theta = node.dogleg;
  if (!(theta > 1e-10)) return magnitude(node.lateralWeight);
  // Tension pulls the element towards the inside of its bend, along the
  // principal normal; gravity pulls it to the low side. In a build the
  // normal points to the high side and the two partly cancel.
  const double bend = 2.0 * std::sin(theta / 2.0) * tension;
  if (node.normal.x > kNoValue / 2.0) return magnitude(bend * node.normal + node.lateralWeight);
  return std::fabs(bend) + magnitude(node.lateralWeight);
}

void update_node_friction(FrictionRun& run, MeshNode& node, const FrictionStep& s) {
  double normalForce;
  if (run.normalForceMode == 0 && node.dogleg > 1e-10) {
    normalForce = std::fabs(std::sin(node.dogleg / 2.0) * s.effectiveWeightBelow) + magnitude(node.lateralWeight);
  } else {
    // The element's axial force is the true one; the pressure of the fluid
    // around it on its section makes it the effective tension that bends
    // the rod against the wall (the buoyancy across the hole is in the
    // lateral weight).
    normalForce = soft_string_normal_force(node, s.forceAbove + node.tubingPressure * node.area);
  }
  if (!(node.dogleg > 1e-10) && normalForce <= 1e-9) {
    node.frictionForce = node.frictionSlope = 0.0;
    return;
  }
  node.maxNormalForce = std::max(node.maxNormalForce, normalForce);

  bool canStick = normalForce > 1e-12;
  const double muD = node.frictionCoef;
  double muS = node.frictionCoefStatic;
  if (muD > 0.0) {
    if (muS > 0.0) {
      muS = std::max(muD, muS);
    } else {
      canStick = false;
    }
  }
  if (!(muD > 0.0) && !(muS > 0.0)) {
    node.frictionForce = node.frictionSlope = 0.0;
    return;
  }
  const double slide = muD * normalForce;
  const double hold = muS * normalForce;
  const double v = node.velocity;
  const double netForce = s.forceAbove + s.freeRhs - s.forceBelow;

  if (node.stickState == 1) {
    node.stickForce = netForce;
    if (run.debug) {
      ++run.stuckSteps;
      if (hold > 0.0) run.forceRatioMax = std::max(run.forceRatioMax, std::fabs(netForce) / hold);
    }
    if (canStick && std::fabs(netForce) <= hold) {
      node.frictionSlope = 0.0;
      node.frictionForce = netForce;
    } else {
      node.stickState = 0;
      node.stickCooldown = run.cooldownSteps;
      node.frictionSlope = slide / run.vStick;
      // The tubing holds the node with at most its static capacity; what the
      // net force has beyond that accelerates the node (stickForce keeps it).
      node.frictionForce = std::copysign(hold, netForce);
      if (run.debug) {
        ++run.releases;
        ++run.nodeReleases[s.node];
      }
    }
  } else {
    if (run.debug) {
      const double work = node.frictionSlope * v * v * run.dt;
      run.slidingWork += work;
      run.stepBalance -= work;
    }
    node.frictionSlope = slide / std::max(std::fabs(v), run.vStick);
    bool test = false, reversal = false;
    if (v > 0.0) {
      node.frictionForce = node.frictionSlope * std::fabs(v);
      if (node.stickCooldown > 0) {
        --node.stickCooldown;
      } else if (canStick) {
        test = true;
        reversal = s.previousVelocity < 0.0;
      }
    } else if (v < 0.0) {
      node.frictionForce = -node.frictionSlope * std::fabs(v);
      if (node.stickCooldown >= 1) {
        --node.stickCooldown;
      } else if (canStick) {
        test = true;
        reversal = s.previousVelocity > 0.0;
      }
    } else {
      node.frictionForce = 0.0;
      if (node.stickCooldown > 0) {
        --node.stickCooldown;
      } else if (canStick) {
        test = true;
      }
    }
    if (test && !reversal) {
      // Slow enough that friction alone would stop it within the step.
      const double f = muD > 0.0 ? slide : hold;
      test = std::fabs(v) < f * kGravity * run.dt / node.weight;
    }
    if (test && hold >= std::fabs(netForce)) {
      if (run.debug) {
        ++run.captures;
        ++run.nodeCaptures[s.node];
        const double energy = node.weight * 0.5 / kGravity * v * v;
        run.capturedEnergy += energy;
        run.stepBalance -= energy;
      }
      node.stickState = 1;
      node.velocity = 0.0;
      node.frictionSlope = 0.0;
      node.stickForce = 0.0;
    }
  }
  trace(run, node, s, normalForce);
  node.maxFrictionForce = std::max(node.maxFrictionForce, std::fabs(node.frictionForce));
}

}  // namespace mxc
