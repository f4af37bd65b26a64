// Element properties from the tapers, the pressures along the hole and the
// pump-end quantities. Weights are split along and across the hole by the
// node's tangent; damping factors become rates with the string's quarter
// period; the pump sees the tubing pressure of its vertical depth and, when a
// fluid load is given, the discharge pressure that load implies.
#include "implicit/rod_elements.h"

#include <algorithm>
#include <cmath>

namespace mxc {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kWaterGradient = 0.43333;     // psi/ft
constexpr double kWaterDensity = 62.4;         // lb/ft3
constexpr double kRigidTubing = 1e20;       // lb/ft
constexpr double kWaveFactor = 144.0 * 32.17405;  // psi/(lb/ft3) to (ft/s)2

double circle_area(double d) { return kPi / 4.0 * d * d; }
}  // namespace

void calc_rod_elements(SurveyMesh& mesh, const std::vector<RodTaper>& tapers, RodElementParams& params) {
  const int N = mesh.elementCount;
  if (N <= 0 || tapers.empty() || mesh.nodes.size() < static_cast<size_t>(N) + 1 || mesh.sections.empty()) return;
  const double L = tapers.back().bottomDepth;
  const double gradient = kWaterGradient * params.sgFluid;  // psi/ft
  params.plungerArea = circle_area(params.plungerDia);

  size_t t = 0;
  for (int k = 1; k <= N; ++k) {
    MeshNode& node = mesh.nodes[k];
    while (t + 1 < tapers.size() && node.md > tapers[t].bottomDepth + 0.01) ++t;
    const RodTaper& taper = tapers[t];
    const double modulus = taper_modulus(taper);
    const double density = taper_density(taper);
    node.axialStiffness = node.area * modulus;
    node.weight = node.elementLength * taper.weight;
    node.airWeight = node.weight;
    const double buoyant = params.buoyancy ? params.sgFluid * kWaterDensity * node.area / 144.0 : 0.0;
    node.effectiveWeight = (taper.weight - buoyant) * node.elementLength;

    const double inc = node.inclination * kPi / 180.0;
    node.axialWeight = std::cos(inc) * node.weight;
    const Vec3& tg = node.tangent;
    const double across = 1.0 - tg.z * tg.z;
    if (std::fabs(std::sin(inc)) > 1e-10 && across > 1e-20) {
      // Across the hole the rod presses on the tubing with its weight in the
      // fluid: the fluid's pressure on its sides carries the buoyancy, which
      // the pressure on the rod ends (axial) does not.
      const double inFluid =
          (taper.weight - params.sgFluid * kWaterDensity * node.area / 144.0) * node.elementLength;
      node.lateralWeight = inFluid * Vec3{-tg.z * tg.x, -tg.z * tg.y, across};
    } else {
      node.lateralWeight = Vec3{};
    }

    const double c = std::sqrt(modulus / density * kWaveFactor);
    const double rate = L > 0.0 ? kPi * c / (2.0 * L) : 0.0;
    node.dampUp = taper.dampUp * rate;
    node.dampDown = taper.dampDown * rate;
    node.frictionCoef = taper.frictionCoef;
    node.frictionCoefStatic = taper.frictionCoefStatic;

    const double z = node.position.z;
    node.tubingPressure = z * gradient + kAtmosphere + params.pressureTubing;
    node.casingPressure = z <= params.fluidLevelTvd
                              ? kAtmosphere + params.pressureCasing
                              : (z - params.fluidLevelTvd) * gradient + kAtmosphere + params.pressureCasing;
    node.segmentForce = node.velocity = node.maxForce = node.minForce = node.frictionForce = 0.0;
  }

  // The string hangs from each node: the weight along the hole below it.
  double below = 0.0;
  for (int k = N; k >= 1; --k) {
    mesh.nodes[k].segmentForce = below;
    below += mesh.nodes[k].axialWeight;
  }

  // Tubing pressure pushes on every change of cross-section: up under the
  // polished rod at the stuffing box, on each taper shoulder, and on the rod
  // end. The polished rod leaves the well at the wellhead: the shoulder under
  // it sees the wellhead's pressure, and the atmosphere presses on its top.
  // Taking node 1's pressure instead would buoy the polished rod with a
  // column down to the first node, whose depth follows the mesh.
  for (int k = 1; k <= N; ++k) mesh.nodes[k].pressureAreaForce = 0.0;
  if (N >= 2) {
    const double polishedRod = circle_area(params.polishedRodDia);
    const double wellhead = kAtmosphere + params.pressureTubing;
    const double topRodToNode2 = mesh.nodes[2].area - mesh.nodes[1].area;
    mesh.nodes[1].pressureAreaForce = (mesh.nodes[1].area - polishedRod) * wellhead + polishedRod * kAtmosphere +
                                      (std::fabs(topRodToNode2) > 1e-10 ? topRodToNode2 * mesh.nodes[1].tubingPressure
                                                                        : 0.0);
    for (int k = 2; k <= N - 1; ++k) {
      const double dA = mesh.nodes[k + 1].area - mesh.nodes[k].area;
      if (std::fabs(dA) > 1e-10) mesh.nodes[k].pressureAreaForce = dA * mesh.nodes[k].tubingPressure;
    }
  }
  mesh.nodes[N].pressureAreaForce = -mesh.nodes[N].area * mesh.nodes[N].tubingPressure;

  params.rodWeight = 0.0;
  for (int k = 1; k <= N; ++k) params.rodWeight += mesh.nodes[k].effectiveWeight;

  // Half-element springs at both ends of the string.
  const RodTaper& first = tapers.front();
  const RodTaper& last = tapers.back();
  const double Ar = last.area;
  params.rodEndStiffness = params.pumpSpringStiffness =
      2.0 * taper_modulus(last) * Ar / mesh.sections.back().elementLength;
  params.rodTopStiffness = 2.0 * taper_modulus(first) * first.area / mesh.sections.front().elementLength;

  // Tubing between the anchor and the pump. Tubing anchored at the pump, or
  // none given (no wall to stretch), is rigid: a spring of zero rate would
  // swallow the whole fluid load.
  const double aId = circle_area(params.tubingInnerDiameter);
  const double aOd = circle_area(params.tubingOuterDiameter);
  const double free = params.pumpDepth - std::max(params.anchorDepth, 0.0);
  const double wallRate = (aOd - aId) * params.tubingModulus;
  params.tubingStiffness = !(free > 0.0) || !(wallRate > 0.0) ? kRigidTubing : wallRate / free;
  const double kr = params.rodEndStiffness;
  params.seriesStiffness = kr / (kr / params.tubingStiffness + 1.0);

  // Pressures at the pump's vertical depth.
  const double zN = mesh.nodes[N].position.z;
  double pd = zN * gradient + kAtmosphere + params.pressureTubing;
  const double pi = std::max(zN - params.fluidLevelTvd, 0.0) * gradient + kAtmosphere + params.pressureCasing;
  if (params.fo > 0.0 && params.plungerArea > 1e-9) {
    const double hydrostatic = pd;
    pd = params.fo / params.plungerArea + pi;
    params.foCorrection = (pd - hydrostatic) * Ar;
  }
  params.dischargePressure = pd;
  params.intakePressure = pi;
  const double Ap = params.plungerArea;
  params.downstrokeLoad = -Ar * pd;
  params.upstrokeLoad = (Ap - Ar) * pd - Ap * pi;

  // Steps of one cycle at the mesh's time step, counted in double so that an
  // absurd speed cannot overflow the count.
  const double tau = mesh.timeStep;
  const double period = 60.0 / params.spm;
  const double steps = std::floor(period / tau) + 1.0;
  params.timeStep = tau;
  if (std::isfinite(steps) && steps >= 1.0 && steps <= kMaxStepsPerCycle && params.spm > 0.0) {
    params.stepsPerCycle = static_cast<int32_t>(steps);
    params.cycleTimeStep = period / steps;
  } else {
    params.stepsPerCycle = 0;
    params.cycleTimeStep = 0.0;
  }

  params.tubingEndForce = aId * pd - aOd * pi;
  params.tubingEndForceLifting = (aId - Ap) * pd - (aOd - aId) * pi;
  params.tubingStretch = (params.tubingEndForce - params.tubingEndForceLifting) / params.tubingStiffness;
}

}  // namespace mxc
