// The small force laws of the implicit solver: drag on the polished rod and
// on the plunger as functions of their speed relative to a reference speed,
// and the extra pump pressure needed to accelerate the fluid column. The time
// stepping decides when to call them and where the forces go.
#pragma once

namespace mxc {

// Drag coefficients: a force scale and a polynomial in the relative speed
// r = |v / vRef| for the polished rod, and for the plunger moving up and down
// (square-root, linear and quadratic terms), each law normalised so that it
// reaches its force scale at r = 1.
struct DragConfig {
  double prForce;
  double prC0;
  double prC1;
  double prC2;
  double upForce;
  double upSqrt;
  double upLinear;
  double upQuadratic;
  double downForce;
  double downSqrt;
  double downLinear;
  double downQuadratic;
};

// The fluid column above the pump.
struct FluidInertiaConfig {
  double density;          // lb/ft3
  double columnLength;     // ft
  double compressibility;  // 1/psi
};

// Polished-rod drag (lb), opposing upward motion: -F for v > 0, +F
// otherwise; 0 when prForce <= 0 or vRef <= 0.
double compute_pr_drag(const DragConfig& d, double v, double vRef);
// Plunger drag (lb): -upForce x law for v > 0, +downForce x law otherwise;
// 0 when vRef <= 0. The force scales are used as given.
double compute_pump_drag(const DragConfig& d, double v, double vRef);

// Sets the column from a specific gravity (water 62.4 lb/ft3), its length
// and compressibility (negative values count as 0). The remaining arguments
// are accepted for the caller's convenience and not used.
void init_fluid_inertia(FluidInertiaConfig& f, double columnLength, double fluidLevel, double sg,
                        double tubingPressure, double compressibility, double timeStep, int elementCount);
// Pressure (psi) that accelerates the column at a ft/s2; 0 without a column
// or when the result is not finite. Keeps no state.
double advance_fluid_inertia(FluidInertiaConfig& f, double a);

}  // namespace mxc
