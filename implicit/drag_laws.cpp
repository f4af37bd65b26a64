// Drag and fluid-inertia laws. The 1e-10 in the denominators keeps a law whose
// coefficients are all zero at zero force instead of 0/0.
#include "implicit/drag_laws.h"

#include <algorithm>
#include <cmath>

namespace mxc {

namespace {
constexpr double kGravity = 32.17405;     // ft/s2
constexpr double kWaterDensity = 62.4;    // lb/ft3
}  // namespace

double compute_pr_drag(const DragConfig& d, double v, double vRef) {
  // Without a force scale or a reference speed there is no polished-rod drag.
  if (d.prForce <= 0.0 || vRef <= 0.0) return 0.0;
  const double r = std::fabs(v / vRef);
  // The law is divided by its own value at r = 1, so it reaches prForce there. For C0 = C1 = 0, C2
  // = 1, prForce = 100 and r = 0.5, f ≈ 25.
  const double f = (d.prC2 * r * r + d.prC1 * r + d.prC0) * d.prForce / (d.prC0 + d.prC1 + d.prC2 + 1e-10);
  return v > 0.0 ? -f : f;
}

double compute_pump_drag(const DragConfig& d, double v, double vRef) {
  if (vRef <= 0.0) return 0.0;
  const double r = std::fabs(v / vRef);
  const bool up = v > 0.0;
  // The up scale is negated, so upward plunger motion gets a negative force and downward motion a
  // positive one.
  const double scale = up ? -d.upForce : d.downForce;
  const double sq = up ? d.upSqrt : d.downSqrt;
  const double lin = up ? d.upLinear : d.downLinear;
  const double quad = up ? d.upQuadratic : d.downQuadratic;
  return (std::sqrt(r) * sq + lin * r + quad * r * r) * scale / (sq + lin + quad + 1e-10);
}

void init_fluid_inertia(FluidInertiaConfig& f, double columnLength, double, double sg, double, double compressibility,
                        double, int) {
  f.density = kWaterDensity * sg;
  f.columnLength = std::max(columnLength, 0.0);
  f.compressibility = std::max(compressibility, 0.0);
}

double advance_fluid_inertia(FluidInertiaConfig& f, double a) {
  if (!(f.columnLength > 0.0)) return 0.0;
  // Density over g gives slugs/ft3. Times the length and a this gives lb/ft2, and dividing by 144
  // turns it into psi.
  const double p = a * 4.0 * (f.density / kGravity) * f.columnLength / (1.0 + 1e5 * f.compressibility) / 144.0;
  // A non-finite pressure, from an infinite or NaN acceleration, adds nothing.
  return std::isfinite(p) ? p : 0.0;
}

}  // namespace mxc
