// The set-up of one implicit run: from the well data to a configuration ready
// for the time stepping. Here live the solver's sizing decisions: the speed
// (chosen when none is given), the steps per cycle, the number of rod
// elements from the wave travel time and the survey, the mesh and its
// refinement, where the crank starts, and the surface motion over one cycle.
#pragma once

#include "implicit/simulation_config.h"
#include "implicit/well_data.h"

namespace mxc {

// Builds the configuration. Writes back into the well: the speed when it
// chose one, recommendedSpm, stepsPerCycleTarget, the unit's stroke when it
// had none, and each taper's damping factors. A run that cannot be made
// ready comes back with setupStatus set and no elements. The well must
// outlive the configuration.
SimulationConfig build_simulation(WellData& well);

// Crank angle (rad) of the bottom of the stroke, where the cycle starts;
// 0 for track units.
double crank_start_angle(const PumpingUnitData& unit, const KinematicState& ks, double motionPeriod, double spm);

}  // namespace mxc
