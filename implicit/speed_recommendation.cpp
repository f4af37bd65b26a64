// Speed choice by trial: a first estimate from the displacement formula, then
// set-up and time stepping at that speed, the simulated pump stroke turned
// into production and the speed corrected with a step that halves on every
// change of direction. A trial that drives the polished-rod load towards
// compression slows the unit down instead.
#include "implicit/speed_recommendation.h"

#include <algorithm>
#include <cmath>

#include "implicit/simulation_setup.h"
#include "implicit/time_stepping.h"

namespace mxc {

// Example: 100 in stroke, 8 spm, 1.5 in plunger and 0.8 efficiency give 100 x 0.1166 x 8 x 2.25 x
// 0.8 = 167.9 bbl/day.
double surface_bpd_capacity(double strokeIn, double spm, double plungerDiaIn, double efficiency) {
  return strokeIn * 0.1166 * spm * plungerDiaIn * plungerDiaIn * efficiency;
}

double max_recommended_spm(int unitType, double strokeIn) {
  // For track units the limit is 60 over the stroke in feet, at least 2. A 288 in stroke gives 2.5
  // spm.
  if (is_track_unit(unitType)) return std::max(2.0, 60.0 / (strokeIn / 12.0));
  const double S = strokeIn;
  // This is a cubic fit in the stroke. S = 100 gives 39.04 - 34.7 + 17.1 - 3.15 = 18.29 spm, which
  // lies inside the clamp [2, 25].
  const double p = 39.04 - 0.347 * S + 0.00171 * S * S - 3.15e-6 * S * S * S;
  return std::min(25.0, std::max(2.0, p));
}

double recommend_spm(WellData& well) {
  const double hours = well.hoursPerDay > 0.0 ? well.hoursPerDay : 24.0;
  double eff = (well.fillageMode == 1 ? well.pumpEfficiency : well.fillagePercent) / 100.0;
  // A zero, negative or NaN efficiency counts as 1.
  if (!(eff > 0.0)) eff = 1.0;
  const double Q = well.targetRate;

  PumpingUnitData& unit = well.pumpingUnit;
  double S = unit.strokeLength;
  // When the unit has no stroke, one is computed from its kinematics at 10 spm and stored on the
  // unit. If that is still not positive, only the sizing uses 100 in.
  if (!(S > 0.0)) {
    const KinematicState ks = compute_kinematic_constants(unit, 10.0);
    unit.strokeLength = compute_kinematic_stroke(unit, ks);
    S = unit.strokeLength;
    if (!(S > 0.0)) S = 100.0;
  }
  const double nMax = max_recommended_spm(unit.type, S);

  const auto store = [&well](double n) {
    well.spm = n;
    well.recommendedSpm = n;
    return n;
  };
  if (!(Q > 0.0)) return store(std::min(10.0, 0.85 * nMax));

  const double D = well.plungerDia;
  // The first estimate inverts the displacement formula and scales it by 24/hours, so a shorter
  // pumping day needs a faster speed.
  double N = std::min(nMax, std::max(2.0, Q / (0.1166 * S * D * D * eff) * 24.0 / hours));
  if (!std::isfinite(N)) N = std::min(10.0, 0.85 * nMax);
  double step = 0.1;
  bool wantedMore = false;
  for (int trial = 1; trial <= 10; ++trial) {
    store(N);
    const SimulationConfig cfg = build_simulation(well);
    // The loop stops and keeps the current N when there is no mesh or a refusal other than missing
    // unit geometry.
    if (cfg.mesh.elementCount < 1 || (cfg.setupStatus != kSetupOk && cfg.setupStatus != kSetupNoUnitGeometry)) break;
    const SimulationResult r = simulate(cfg);
    if (!r.ok) break;
    // Production uses the simulated plunger travel (max minus min). It falls back to the surface
    // stroke when the series is empty or flat.
    double strokeSim = S;
    if (!r.pumpPosition.empty()) {
      const auto mm = std::minmax_element(r.pumpPosition.begin(), r.pumpPosition.end());
      if (*mm.second - *mm.first > 0.0) strokeSim = *mm.second - *mm.first;
    }
    const double P = surface_bpd_capacity(strokeSim, N, D, eff) * hours / 24.0;
    // The loop accepts production within -1.5 % to +2.5 % of the target, or a speed already at the
    // limit that still falls short.
    if ((P / Q >= 0.985 && P / Q <= 1.025) || (N >= nMax && Q > P)) break;
    if (r.minSurfaceLoad < 100.0) {
      // A low minimum load slows the unit by 5, 10 or 20 % as it drops past -1500 and -2500 lb,
      // whatever the rate. This branch does not record a direction.
      const double f = r.minSurfaceLoad < -2500.0 ? 0.8 : r.minSurfaceLoad < -1500.0 ? 0.9 : 0.95;
      N = std::max(2.0, N * f);
    } else {
      const bool more = Q > P;
      if (trial == 1) {
        N = Q / (0.1166 * strokeSim * D * D * eff) * 24.0 / hours;
      } else {
        // The step halves on each reversal of the wanted direction: 0.1, then 0.05, then 0.025.
        if (more != wantedMore) step /= 2.0;
        N = P < Q ? N + step : N - step;
      }
      wantedMore = more;
      N = std::min(nMax, std::max(2.0, N));
    }
  }
  // After ten trials or a break, the last N is stored whether or not it met the target.
  return store(N);
}

double weight_of_rods_in_fluid(const WellData& well) {
  // Only the first taperCount tapers count, bounded by the vector size; a negative count gives 0.
  const size_t n = std::min(well.tapers.size(), static_cast<size_t>(std::max(0, well.taperCount)));
  double W = 0.0, length = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const RodTaper& t = well.tapers[i];
    const int c = t.gradeCode;
    const bool heavyFluid = (c >= 24577 && c <= 24583) || (c >= 12545 && c <= 13059) || c == 4161 ||
                            (c >= 33000 && c <= 33011);
    // Tapers with grade codes in the listed ranges use 66.768 lb/ft3 for the fluid density instead
    // of 62.4.
    const double rho = heavyFluid ? 66.768 : 62.4;
    // Area / 144 turns in^2 into ft^2. Example: a 2.9 lb/ft rod of 0.785 in^2 in water loses 62.4
    // x 0.785 / 144 = 0.34 lb/ft, leaving 2.56 lb/ft.
    W += (t.weight - rho * well.sgFluid * t.area / 144.0) * t.length;
    length += t.length;
  }
  const double below = well.pumpDepth - length;
  if (below > 0.0) W += 3.6 * below;
  return W;
}

std::pair<double, double> calc_damping(double speedValue, double rateValue, double depth, double scaleValue,
                                       bool deepFastRule, bool wideLimit, bool splitUpDown) {
  const double x = rateValue / 360.0;
  double g;
  if (deepFastRule && speedValue >= 10.0 && depth >= 6000.0) {
    g = x >= 1.274 ? std::min(0.85, 0.12187 * x + 0.3447) : 0.5;
  } else {
    // Shallower bands divide g down further. The result is then clamped to [0.5, 1.35], or [0.5,
    // 2.0] with wideLimit.
    const double k = x <= 2.5 ? 0.17789 * std::pow(x, -0.89166) : 0.15;
    g = scaleValue * 3.14159265358979323846 * k / (2.0 * depth);
    if (depth < 1500.0) {
      g *= 0.5;
    } else if (depth < 2500.0) {
      g /= 1.75;
    } else if (depth < 3500.0) {
      g /= 1.25;
    } else if (depth < 4500.0) {
      g /= 1.125;
    }
    g = std::max(g, 0.5);
    g = std::min(g, wideLimit ? 2.0 : 1.35);
  }
  // The value is floored to two decimals: 0.876 becomes 0.87.
  const auto cut = [](double v) { return std::floor(100.0 * v) / 100.0; };
  // Split factors: g = 1.0 gives up 0.5 and down 1.5.
  if (splitUpDown) return {cut(g * 0.5), cut(g * 1.5)};
  return {cut(g), cut(g)};
}

}  // namespace mxc
