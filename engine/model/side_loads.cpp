// Side loads along the well path after a diagnostic run, by the soft-string
// model: over each grid element the rods press against the tubing with the
// effective tension turned through the element's dogleg (towards the inside
// of the bend) and with their buoyant weight across the hole (towards the
// low side), the two combined as vectors. In a build under tension they pull
// opposite ways, in a drop or a turn they add. The tension comes from the
// load envelope the solver has just filled: the profile holds the larger of
// the side loads at the smallest and at the largest load, the stroke's peak
// (the side load is convex in the tension, so no load in between gives
// more). Drag follows from the rod-tubing friction coefficient of the
// prediction. The survey geometry comes from well_path.cpp; the getters hand
// the three profiles to the host.
#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/logging.h"

namespace {
constexpr double kDegToRad = 0.017453292519943295;

struct Dir {
  double x, y, z;  // east, north, down
};

Dir tangent(double incDeg, double aziDeg) {
  const double i = incDeg * kDegToRad, a = aziDeg * kDegToRad;
  return {std::sin(i) * std::sin(a), std::sin(i) * std::cos(a), std::cos(i)};
}

double length(double x, double y, double z) { return std::sqrt(x * x + y * y + z * z); }

// |tension x (t1 - t0) + lean|: the bend's pull and the weight across the
// hole on one element.
double sideForce(double tension, const Dir& bend, const Dir& lean) {
  return length(tension * bend.x + lean.x, tension * bend.y + lean.y, tension * bend.z + lean.z);
}
}  // namespace

void vorn::ComputeDiagSideLoad(WaveConfig* config) {
  if (!config) return;
  WaveConfig& c = *config;
  c.profileDepth.clear();
  c.sideLoad.clear();
  c.dragProfile.clear();
  const TaperObj* taper = c.taperObj.get();
  if (deviationSurvey.size() < 2 || !c.HasValidRodLoadingArrays() || !c.HasValidFeaNodes() || !taper ||
      taper->count < 1)
    return;

  // A negative or NaN coefficient means no friction.
  const double friction = predConfig.frictionCoef > 0.0 ? predConfig.frictionCoef : 0.0;
  const int M = c.feaNodeCount;
  // Memory running out here fails the analysis (the run driver catches it):
  // an analysis that silently lacked its side loads would read as a well
  // without bends.
  c.profileDepth.assign(static_cast<size_t>(M) + 1, 0.0);
  c.sideLoad.assign(static_cast<size_t>(M) + 1, 0.0);
  c.dragProfile.assign(static_cast<size_t>(M) + 1, 0.0);

  // With hydrostatic loads the envelope holds the true axial force; the
  // fluid pressure on the rod's section added back gives the effective
  // tension, the one that pairs with the buoyant weight.
  const bool trueLoads = waveSettings.hydrostaticLoads;
  double incAbove = 0.0, aziAbove = 0.0;
  InterpSurveyIncAzi(0.0, incAbove, aziAbove);
  Dir above = tangent(incAbove, aziAbove);
  double pressureAbove = 0.0;  // lb, pressure x area at the point above
  for (int i = 1; i <= M; ++i) {
    const FiniteElementNode& n = c.feaNodes[i - 1];  // its element ends at point i
    double inc = 0.0, azi = 0.0;
    InterpSurveyIncAzi(n.depth, inc, azi);
    const Dir t = tangent(inc, azi);
    int s = n.sectionIndex < 0 ? 0 : n.sectionIndex;
    if (s >= taper->count) s = taper->count - 1;

    // Gravity's part square to the element's mean direction, on its weight
    // in the fluid.
    Dir mean{above.x + t.x, above.y + t.y, above.z + t.z};
    const double m = length(mean.x, mean.y, mean.z);
    if (m > 1e-12) {
      mean = {mean.x / m, mean.y / m, mean.z / m};
    } else {
      mean = t;
    }
    const double weight = taper->items[s].buoyantWeight * n.elementLength;
    const Dir lean{-weight * mean.z * mean.x, -weight * mean.z * mean.y, weight * (1.0 - mean.z * mean.z)};
    const Dir bend{t.x - above.x, t.y - above.y, t.z - above.z};

    const double pressure = trueLoads ? n.buoyancyForce : 0.0;
    const double high = 0.5 * (c.rodLoadMax[i - 1] + pressureAbove + c.rodLoadMax[i] + pressure);
    const double low = 0.5 * (c.rodLoadMin[i - 1] + pressureAbove + c.rodLoadMin[i] + pressure);
    double side = std::max(sideForce(high, bend, lean), sideForce(low, bend, lean));
    // An envelope that is not a number leaves the point without side load
    // rather than handing NaN to the host.
    if (!std::isfinite(side)) side = 0.0;
    c.profileDepth[i] = n.depth;
    c.sideLoad[i] = side;
    c.dragProfile[i] = side * friction;
    above = t;
    pressureAbove = pressure;
  }
}
