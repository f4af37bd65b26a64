// The pumping speed the implicit solver chooses when the well comes without
// one, and the sizing helpers around it: pump displacement, the speed limit
// of a unit by its stroke, the rod string's weight in the fluid and an
// empirical damping-factor rule. The set-up asks for the speed; the last two
// helpers are offered to callers and not used by the solver.
#pragma once

#include <utility>

#include "implicit/well_data.h"

namespace mxc {

// A speed aimed at the well's production target, corrected by trial runs of
// the set-up and the time stepping (at most ten); without a target the
// lesser of 10 strokes/min and 85 % of the unit's limit. Stores it in
// well.spm and well.recommendedSpm; may set the unit's stroke.
double recommend_spm(WellData& well);

// Pump displacement, bbl/day: stroke (in) x 0.1166 x spm x plunger (in)^2 x
// efficiency.
double surface_bpd_capacity(double strokeIn, double spm, double plungerDiaIn, double efficiency);
// Highest advisable speed for a unit type and stroke (in), strokes/min.
double max_recommended_spm(int unitType, double strokeIn);
// Buoyant weight of the first taperCount tapers (lb), plus 3.6 lb/ft of
// sinker weight for any depth of pump below the rods.
double weight_of_rods_in_fluid(const WellData& well);
// Empirical damping factors (up, down) from a speed-like, a rate-like and a
// scale value and the depth; each cut down to two decimals.
std::pair<double, double> calc_damping(double speedValue, double rateValue, double depth, double scaleValue,
                                       bool deepFastRule, bool wideLimit, bool splitUpDown);

}  // namespace mxc
