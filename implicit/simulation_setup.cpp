// Sizing and preparation of an implicit run. The element refinement picks
// the coarsest split of the string whose element travel time still gives the
// target steps per cycle; the survey and 25-ft joints may ask for more
// elements. Sinker bars between steel tapers are meshed as bars of the
// diameter above them with the same weight, for the mesh and the element
// properties only. The surface motion is sampled once per time step from the
// bottom of the stroke and fitted with natural splines.
#include "implicit/simulation_setup.h"

#include <algorithm>
#include <cmath>

#include "implicit/cubic_spline.h"
#include "implicit/rod_grades.h"
#include "implicit/speed_recommendation.h"

namespace mxc {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;
constexpr double kWaveFactor = 4633.0632;  // 144 in2/ft2 x 32.17405 ft/s2
// Damping factor taken for one that is not positive: without damping the
// string would not settle into its periodic stroke in the cycles run. The
// bridge says so in the log.
constexpr double kDampingWhenNone = 0.1;
// Splits of the string the element refinement tries before it gives up on a
// speed: 400 of them is 4000 elements, the mesh's own limit.
constexpr int kMaxRefinementSplits = 400;

double clamp1(double v) { return std::min(1.0, std::max(-1.0, v)); }

double wrap(double a, double period) {
  double r = std::fmod(a, period);
  if (r < 0.0) r += period;
  return r;
}

bool tapers_usable(const std::vector<RodTaper>& tapers) {
  if (tapers.empty()) return false;
  for (const RodTaper& t : tapers) {
    if (!(std::isfinite(t.length) && t.length > 0.0)) return false;
    if (!(std::isfinite(t.area) && t.area > 0.0)) return false;
  }
  return true;
}

// Steps-per-cycle target of the element refinement.
int steps_target(const WellData& well) {
  if (well.fillageMode != 1) return 300;
  if (is_track_unit(well.pumpingUnit.type)) return 250;
  if (well.fluidInertiaFlag == 0) {
    for (const RodTaper& t : well.tapers) {
      if (!is_steel(t.gradeCode) && !is_sinker_bar(t.gradeCode)) return 200;
    }
    return 160;
  }
  return well.pumpDepth < 1500.0 ? 250 : 200;
}

// Element target E from the refinement, and the steps per cycle it gives;
// false when no split up to the limit reaches the target (a speed far too
// high for the string's travel time).
bool refine_elements(double period, double length, double waveSpeed, int target, int& elements, int& steps) {
  int G = target;
  while (G > 0) {
    bool restart = false;
    for (int i = 1; i <= kMaxRefinementSplits; ++i) {
      const double s = std::round(period / ((length / i) / waveSpeed)) + 1.0;
      if (!(s >= G)) continue;
      steps = static_cast<int>(std::min(s, 1e9));
      if (i == 1) {
        elements = 10;
        return true;
      }
      if (s > 325.0) {
        G -= 15;
        restart = true;
        break;
      }
      elements = 10 * i;
      return true;
    }
    if (!restart) return false;
  }
  return false;
}

// Elements asked for by the survey's station spacing above the pump.
int survey_elements(const std::vector<SurveyPoint>& survey, double D, int E) {
  std::vector<double> depths;
  for (const SurveyPoint& p : survey) {
    if (p.md <= D + 1.0) depths.push_back(p.md);
  }
  std::sort(depths.begin(), depths.end());
  const size_t ns = depths.size();
  double g1 = -1.0, g2 = -1.0;
  for (size_t i = 1; i < ns; ++i) {
    const double d = depths[i] - depths[i - 1];
    if (d > 0.0 && (g1 < 0.0 || d < g1)) g1 = d;
  }
  if (g1 < 0.0) g1 = D;
  for (size_t i = 2; i < ns; ++i) {
    const double d = depths[i] - depths[i - 2];
    if (d > 0.0 && (g2 < 0.0 || d < g2)) g2 = d;
  }
  if (g2 < 0.0) g2 = g1;
  // Counts in double, held below the mesh limit before they become ints.
  double B = E;
  if (D > 0.0 && ns > 0) {
    const double q = D / g2;
    if (q > E) {
      const double V = std::round(D / g1);
      B = q >= V ? V : std::round(q);
    }
  }
  double N = (B < static_cast<double>(ns) && ns < 300) ? static_cast<double>(ns) : B;
  N = std::min(N, 230.0);
  if (!(N >= 0.0)) N = 0.0;
  return static_cast<int>(N);
}

}  // namespace

double crank_start_angle(const PumpingUnitData& unit, const KinematicState& ks, double motionPeriod, double spm) {
  if (is_track_unit(unit.type)) return 0.0;
  if (unit.type == kUnitSliderCrank) {
    double best = 0.0, lowest = 0.0;
    for (int k = 0; k < 720; ++k) {
      const double a = k * motionPeriod / 720.0;
      const double p = compute_kinematics(a, unit, ks, spm).position;
      if (k == 0 || p < lowest) {
        lowest = p;
        best = a;
      }
    }
    return best;
  }
  const double C = unit.C, K = unit.K, R = unit.R, P = unit.P;
  const double chi = (unit.type == kUnitBeamM || unit.type == kUnitBeamR) ? ks.chi2 : ks.chi1;
  const double L2 = C * C + K * K - 2.0 * C * K * std::cos(chi);
  const double L = std::sqrt(L2);
  if (!(L > 0.0) || !(R > 0.0)) return 0.0;
  const double alpha = std::asin(clamp1(C * std::sin(chi) / L));
  const double beta = std::acos(clamp1((L2 + R * R - P * P) / (2.0 * R * L)));
  const double phi = alpha - unit.rotation * beta;
  const double psi = std::asin(clamp1(unit.I / K));
  double theta0;
  if (unit.type == kUnitBeamM) {
    theta0 = kPi - phi + psi;
  } else {
    theta0 = unit.type == kUnitBeamR ? phi - kPi - psi : kTwoPi - phi + psi;
    if (unit.rotation == -1) theta0 = kTwoPi - theta0;
  }
  return wrap(theta0, kTwoPi);
}

SimulationConfig build_simulation(WellData& well) {
  SimulationConfig cfg;
  cfg.well = &well;
  PumpingUnitData& unit = well.pumpingUnit;

  if (unit.A == 0.0 && !well.unitCode.empty()) lookup_pu_geometry(well.unitCode, unit);
  if (!tapers_usable(well.tapers)) {
    cfg.setupStatus = kSetupNoRods;
    return cfg;
  }
  if (!(std::isfinite(well.plungerDia) && well.plungerDia > 0.0)) {
    cfg.setupStatus = kSetupNoPlunger;
    return cfg;
  }

  cfg.spm = well.spm;
  if (!(cfg.spm > 0.0)) cfg.spm = recommend_spm(well);

  // A partly filled pump holds its share of liquid, from all of it down to
  // none (an empty pump that draws in gas alone); a share that is not a
  // number is a full pump, as every other solver reads it.
  cfg.fillage = 1.0;
  if (well.fillageMode != 1) {
    const double share = well.fillagePercent / 100.0;
    if (!std::isnan(share)) cfg.fillage = std::clamp(share, 0.0, 1.0);
  }
  cfg.inertiaDisabled = well.fluidInertiaFlag == 0 ? -1 : 0;

  if (std::isnan(cfg.spm) || std::isinf(cfg.spm)) {
    cfg.setupStatus = kSetupBadSpeed;
    return cfg;
  }
  if (!(cfg.spm > 0.0)) cfg.spm = 10.0;
  const KinematicState ks = compute_kinematic_constants(unit, cfg.spm);
  if (!(unit.strokeLength > 0.0)) unit.strokeLength = compute_kinematic_stroke(unit, ks);
  cfg.motionPeriod = is_track_unit(unit.type) ? ks.cycleLength : kTwoPi;
  if (!unit_geometry_valid(unit)) cfg.setupStatus = kSetupNoUnitGeometry;

  // Fastest wave speed and the string's length.
  double maxRatio = 0.0, L = 0.0;
  for (const RodTaper& t : well.tapers) {
    maxRatio = std::max(maxRatio, taper_modulus(t) / taper_density(t));
    L += t.length;
  }
  const double c = std::sqrt(kWaveFactor * maxRatio);
  const double period = 60.0 / cfg.spm;

  for (RodTaper& t : well.tapers) {
    t.dampUp = well.dampUp > 0.0 ? well.dampUp : kDampingWhenNone;
    t.dampDown = well.dampDown > 0.0 ? well.dampDown : kDampingWhenNone;
  }

  int E = 10, steps = 0;
  if (!refine_elements(period, L, c, steps_target(well), E, steps)) {
    cfg.setupStatus = kSetupBadSpeed;
    return cfg;
  }
  well.stepsPerCycleTarget = steps;

  const double D = well.pumpDepth;
  int N = survey_elements(well.survey, D, E);

  bool jointsOfSteel = true;
  for (const RodTaper& t : well.tapers) {
    if (is_fiberglass(t.gradeCode) || t.gradeCode == 16393) jointsOfSteel = false;
  }
  if (jointsOfSteel && D > 0.0 && N > 0) {
    // Whole 25-ft rods per element where the count allows.
    const double l = D / N;
    const double L25 = std::max(25.0, 25.0 * std::floor(l / 25.0));
    if (L25 < l && D / L25 < 230.0) N = static_cast<int>(std::round(D / L25));
  }

  const std::vector<RodTaper> original = well.tapers;
  const size_t W = well.tapers.size();
  for (size_t j = 1; j + 1 < W; ++j) {
    RodTaper& bar = well.tapers[j];
    if (!is_sinker_bar(bar.gradeCode)) continue;
    size_t up = j;
    while (up > 0 && is_sinker_bar(well.tapers[up - 1].gradeCode)) --up;
    if (up == 0) continue;
    const double du = well.tapers[up - 1].diameter;
    if (!(du > 0.0)) continue;
    const double r = bar.diameter / du;
    bar.density = rod_density_from_grade(bar.gradeCode) * r * r * (bar.diameter <= 1.0 ? 0.95 : 1.0);
    bar.diameter = du;
    bar.area = kPi / 4.0 * du * du;
  }

  int M0 = std::min(4000, std::max(20, std::max(E, N)));
  cfg.mesh = build_survey_mesh(well.survey, well.tapers, M0, D);
  if (cfg.mesh.status == kMeshOk && !validate_taper_lengths(cfg.mesh, well.tapers)) {
    cfg.mesh = build_survey_mesh(well.survey, well.tapers, ++M0, D);
  }
  for (int tries = 0; tries < 200 && cfg.mesh.status == kMeshOk; ++tries) {
    if (validate_mesh_dogleg(cfg.mesh, well.survey, 1e-6) || cfg.mesh.elementCount > 229) break;
    cfg.mesh = build_survey_mesh(well.survey, well.tapers, ++M0, D);
  }
  if (cfg.mesh.status != kMeshOk) {
    well.tapers = original;
    cfg.setupStatus = kSetupMeshFailed;
    return cfg;
  }

  RodElementParams& rp = cfg.rodParams;
  rp.pumpDepth = D;
  rp.fluidLevelTvd = well.fluidLevel;
  const int n = cfg.mesh.elementCount;
  if (n > 1) {
    // The fluid level is measured along the hole; the pressures need its
    // vertical depth.
    const auto& nodes = cfg.mesh.nodes;
    const double fl = well.fluidLevel;
    if (fl <= nodes[1].md) {
      rp.fluidLevelTvd = nodes[1].md > 0.0 ? fl * nodes[1].position.z / nodes[1].md : fl;
    } else if (fl >= nodes[n].md) {
      rp.fluidLevelTvd = nodes[n].position.z;
    } else {
      int k = 1;
      while (k < n && nodes[k + 1].md < fl) ++k;
      const double f = (fl - nodes[k].md) / (nodes[k + 1].md - nodes[k].md);
      rp.fluidLevelTvd = nodes[k].position.z + f * (nodes[k + 1].position.z - nodes[k].position.z);
    }
  }
  rp.sgFluid = well.sgFluid;
  rp.buoyancy = well.buoyancyFlag != 0;
  rp.pressureCasing = well.pressureCasing;
  rp.pressureTubing = well.pressureTubing;
  rp.plungerDia = well.plungerDia;
  rp.pumpEfficiency = well.pumpEfficiency / 100.0;
  rp.reserved1 = 1.0;
  rp.plungerDragForce = well.plungerDragForce;
  rp.tubingInnerDiameter = well.tubingInnerDiameter;
  rp.tubingOuterDiameter = well.tubingOuterDiameter;
  rp.tubingModulus = 30.5e6;
  rp.anchorDepth = well.anchorDepth;
  rp.spm = cfg.spm;
  rp.reserved2 = 0.29;
  rp.polishedRodDia = well.polishedRodDia;
  rp.fo = well.fo;
  calc_rod_elements(cfg.mesh, well.tapers, rp);
  well.tapers = original;
  if (rp.stepsPerCycle < 1) {
    cfg.setupStatus = kSetupBadSpeed;
    return cfg;
  }

  cfg.pumpDragUp = cfg.pumpDragDown = well.plungerDragForce;

  // Surface motion from the bottom of the stroke, one knot per time step.
  const int M = rp.stepsPerCycle;
  const double theta0 = crank_start_angle(unit, ks, cfg.motionPeriod, cfg.spm);
  cfg.knotCount = M + 1;
  const size_t size = static_cast<size_t>(M) + 2;
  cfg.motionAngle.assign(size, 0.0);
  cfg.motionPosition.assign(size, 0.0);
  cfg.motionTorqueFactor.assign(size, 0.0);
  cfg.motionPositionD2.assign(size, 0.0);
  cfg.motionTorqueFactorD2.assign(size, 0.0);
  for (int k = 0; k <= M; ++k) {
    const double t = k * cfg.motionPeriod / M;
    const KinematicPoint p = compute_kinematics(wrap(theta0 + t, cfg.motionPeriod), unit, ks, cfg.spm);
    cfg.motionAngle[k + 1] = t;
    cfg.motionPosition[k + 1] = p.position;
    cfg.motionTorqueFactor[k + 1] = p.torqueFactor;
  }
  std::vector<double> work(size, 0.0);
  spline_setup(cfg.motionAngle, cfg.motionPosition, M + 1, 1e30, 1e30, cfg.motionPositionD2, work);
  spline_setup(cfg.motionAngle, cfg.motionTorqueFactor, M + 1, 1e30, 1e30, cfg.motionTorqueFactorD2, work);
  return cfg;
}

}  // namespace mxc
