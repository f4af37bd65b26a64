// The implicit solver's own description of a well: fluid, pressures, pump,
// tubing, pumping unit, rod tapers, survey, and the speed and sizing values
// the set-up and the speed choice write back. The solver entry fills it from
// its input record; the set-up reads it and keeps a pointer to it while the
// time stepping runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "implicit/pumping_unit_kinematics.h"
#include "implicit/rod_taper.h"
#include "implicit/survey_mesh.h"

namespace mxc {

struct WellData {
  int32_t buoyancyFlag = 0;        // -1 with buoyant (effective) weights
  int32_t fluidInertiaFlag = 0;    // 0 off, -1 on
  double pressureCasing = 0.0;     // psi at the surface
  double pressureTubing = 0.0;     // psi at the surface
  double fluidLevel = 0.0;         // ft, measured along the hole
  double sgFluid = 0.0;
  int32_t compressibilityMicro = 0;  // 1e-6/psi, used when fluidCompressibility <= 0
  double fluidCompressibility = 0.0;  // 1/psi
  double hoursPerDay = 24.0;
  double pumpDepth = 0.0;          // ft, measured
  int32_t fillageMode = 0;         // 1 full pump, 3 partial
  double pumpEfficiency = 100.0;   // percent, for a full pump
  double fillagePercent = 0.0;     // percent, with fillageMode 3
  double plungerDragForce = 0.0;   // lb
  double fo = 0.0;                 // lb; > 0 sets the discharge pressure
  double plungerDia = 0.0;         // in
  double plungerLength = 0.0;      // ft
  double spm = 0.0;                // <= 0: the set-up chooses
  double targetRate = 0.0;         // bbl/day, for the speed choice
  double tubingInnerDiameter = 0.0;  // in
  double tubingOuterDiameter = 0.0;  // in
  double anchorDepth = 0.0;        // ft, < 0 without an anchor
  PumpingUnitData pumpingUnit;
  std::string unitCode;            // key into the built-in unit table
  int32_t taperCount = 0;
  std::vector<RodTaper> tapers;    // surface first
  double dampUp = 0.0;
  double dampDown = 0.0;
  double stuffingBoxFriction = 0.0;  // lb
  double polishedRodDia = 1.5;     // in
  std::vector<SurveyPoint> survey;
  double recommendedSpm = 0.0;
  int32_t stepsPerCycleTarget = 0;
};

}  // namespace mxc
