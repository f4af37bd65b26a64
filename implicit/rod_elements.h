// Element properties of the implicit solver's mesh: each node's stiffness,
// weights (in air, in the fluid, along and across the hole), damping,
// friction coefficients and the tubing and casing pressures at its depth,
// and the run-wide values of the pump end, the tubing and the time step.
// Called once after the mesh is built; the time stepping reads the result.
#pragma once

#include <cstdint>
#include <vector>

#include "implicit/rod_taper.h"
#include "implicit/survey_mesh.h"

namespace mxc {

struct RodElementParams {
  // Inputs, filled by the set-up.
  double pumpDepth = 0.0;      // ft, measured
  double fluidLevelTvd = 0.0;  // ft, vertical
  double sgFluid = 0.0;
  bool buoyancy = false;
  double pressureCasing = 0.0;  // psi gauge at the surface
  double pressureTubing = 0.0;
  double plungerDia = 0.0;      // in
  double pumpEfficiency = 0.0;  // carried for the caller, not read here
  double reserved1 = 0.0;
  double plungerDragForce = 0.0;  // carried for the caller, not read here
  double tubingInnerDiameter = 0.0;  // in
  double tubingOuterDiameter = 0.0;  // in
  double tubingModulus = 30.5e6;     // psi
  double anchorDepth = 0.0;          // ft
  double spm = 0.0;
  double reserved2 = 0.0;
  double polishedRodDia = 1.5;  // in
  double fo = 0.0;              // lb; > 0 sets the discharge pressure
  // Outputs.
  double rodEndStiffness = 0.0;  // lb/ft
  double tubingStiffness = 0.0;
  double seriesStiffness = 0.0;
  double plungerArea = 0.0;        // in2
  double dischargePressure = 0.0;  // psia
  double intakePressure = 0.0;     // psia
  double downstrokeLoad = 0.0;     // lb
  double upstrokeLoad = 0.0;
  double foCorrection = 0.0;
  double tubingEndForce = 0.0;
  double tubingEndForceLifting = 0.0;
  double tubingStretch = 0.0;  // ft
  int32_t stepsPerCycle = 0;
  double timeStep = 0.0;       // s
  double cycleTimeStep = 0.0;  // s
  double rodTopStiffness = 0.0;      // lb/ft
  double pumpSpringStiffness = 0.0;  // lb/ft
  double rodWeight = 0.0;            // lb, in the fluid
};

// Most time steps one pumping cycle may take; a longer cycle comes from a
// speed no unit runs at.
constexpr int32_t kMaxStepsPerCycle = 100000;

// The solver works in absolute pressure (the gas in the chamber follows its
// law in absolute terms); the wellhead and casing pressures it is given are
// gauge, and so is every pressure it hands out.
constexpr double kAtmosphere = 14.7;  // psi

// Fills every node's properties and the outputs of params. Nothing for a
// mesh without elements or without tapers. stepsPerCycle is 0 (and the
// cycle time step 0) when the speed gives no cycle of 1..kMaxStepsPerCycle
// steps: a speed that is not positive, not a number or absurdly slow.
void calc_rod_elements(SurveyMesh& mesh, const std::vector<RodTaper>& tapers, RodElementParams& params);

}  // namespace mxc
