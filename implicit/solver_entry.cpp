// The solver entry: the flat input record becomes the solver's well data
// (grade codes, running taper depths, angles in radians, unit type codes),
// the set-up and the time stepping run, and the recorded cycle is copied out.
// The pumping unit drives the surface unless the measured card's series
// does; a unit whose kinematics are undefined can only run with the series.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "implicit/rod_elements.h"
#include "implicit/rod_grades.h"
#include "implicit/simulation_setup.h"
#include "implicit/solver_io.h"
#include "implicit/time_stepping.h"

namespace {

constexpr double kDegreesToRadians = 0.017453292519943295;

// Any letter not listed here, including the input's default 'C', maps to kUnitBeam.
int32_t unit_type(char letter) {
  switch (letter) {
    case 'R':
      return mxc::kUnitBeamR;
    case 'X':
      return mxc::kUnitLongStroke;
    case 'H':
      return mxc::kUnitTrackH;
    case 'M':
      return mxc::kUnitBeamM;
    default:
      return mxc::kUnitBeam;
  }
}

// Any non-positive value becomes 0. The input friction coefficients default to -1, so by default
// every taper gets 0.
double non_negative(double v) { return v > 0.0 ? v : 0.0; }

// Why the time stepping stopped, for the caller's log.
std::string failure_text(const mxc::SimulationResult& r) {
  if (r.iostat == mxc::kStatusGasAtFirstStep)
    return "the partly filled pump took in gas at the first step of the run (the plunger fell against the barrel at "
           "once), before any stroke could size the gas";
  // Only the two gas statuses produce text. Any other iostat, including a completed run, gives an
  // empty string.
  if (r.iostat != mxc::kStatusGasNotConverged) return std::string();
  char text[400];
  // snprintf truncates to the 400-byte buffer if the numbers print long. The pressure is shown as
  // gauge, like the chamber series copied out below.
  std::snprintf(text, sizeof text,
                "the pump chamber's pressure iteration did not converge at step %d of cycle %d: after %d solves the "
                "force the chamber pressure implies and the force of the rods still differ by %.6g lb at %.6g psi",
                r.failedStep, r.failedCycle, r.failedSolves, r.failedResidual, r.failedPressure - mxc::kAtmosphere);
  return text;
}

}  // namespace

bool mxc_run_experimental(const MxcInputs& in, MxcOutputs& out) {
  mxc::WellData well;
  // Hydrostatic loads map to the solver's 0/-1 flag convention. fluidInertiaFlag already arrives
  // in that form.
  well.buoyancyFlag = in.hydrostaticLoadsFlag ? -1 : 0;
  well.fluidInertiaFlag = in.fluidInertiaFlag;
  well.pressureCasing = in.pressureCasing;
  well.pressureTubing = in.pressureTubing;
  well.fluidLevel = in.fluidLevel;
  well.sgFluid = in.sgFluid;
  well.fluidCompressibility = in.fluidCompressibility;
  well.pumpDepth = in.pumpDepth;
  well.fillageMode = in.fillageMode;
  // fillagePercent is copied only in mode 3. In other modes the well keeps its own default.
  if (in.fillageMode == 3) well.fillagePercent = in.fillagePercent;
  well.fo = in.fo;
  well.plungerDia = in.plungerDia;
  // The input gives inches and the well takes feet, so the default 48 in becomes 4 ft.
  well.plungerLength = in.plungerLen / 12.0;
  well.spm = in.spm;
  well.tubingInnerDiameter = in.tubingInnerDiameter;
  well.tubingOuterDiameter = in.tubingOuterDiameter;
  well.anchorDepth = in.anchorDepth;

  mxc::PumpingUnitData& unit = well.pumpingUnit;
  unit.type = unit_type(in.type);
  unit.A = in.A;
  unit.C = in.C;
  unit.I = in.I;
  unit.K = in.K;
  unit.P = in.P;
  unit.R = in.R;
  unit.S = in.S;
  unit.structure = in.structure;
  unit.torque = in.torque;
  // Any negative value means -1; zero and positive both mean 1.
  unit.rotation = in.rotate < 0 ? -1 : 1;
  unit.crankHoleIndex = in.crankHoleIndex;
  // Track geometry is copied only for track unit types. Other units keep the well's defaults.
  if (mxc::is_track_unit(unit.type)) {
    unit.trackLength = in.trackLength;
    unit.sprocketRadius = in.sprocketRadius;
  }

  // The running sum gives each taper its bottom depth. For example, tapers of 1000 ft and 1500 ft
  // get bottoms of 1000 ft and 2500 ft.
  double bottom = 0.0;
  for (const MxcTaperInput& t : in.tapers) {
    mxc::RodTaper r;
    r.gradeCode = mxc::grade_string_to_code(t.grade);
    r.gradeName = t.grade;
    bottom += t.length;
    r.bottomDepth = bottom;
    r.length = t.length;
    r.diameter = t.diameter;
    // This is the cross-section pi d^2/4 in square inches: a 1 in rod gives 0.785 in^2.
    r.area = 0.7853981633974483 * t.diameter * t.diameter;
    r.modulus = t.modulus;
    r.density = t.density;
    r.weight = t.weight;
    // Friction is string-wide: every taper gets the same two clamped coefficients.
    r.frictionCoef = non_negative(in.frictionCoef);
    r.frictionCoefStatic = non_negative(in.frictionCoefStatic);
    well.tapers.push_back(std::move(r));
  }
  well.taperCount = static_cast<int32_t>(well.tapers.size());
  for (const MxcSurveyInput& s : in.survey) {
    mxc::SurveyPoint p;
    p.md = s.measuredDepth;
    // Angles are converted from degrees to radians; measured depth stays in feet.
    p.inclination = s.inclination * kDegreesToRadians;
    p.azimuth = s.azimuth * kDegreesToRadians;
    well.survey.push_back(p);
  }
  // The polished rod diameter is fixed at 1.5 in rather than taken from the input.
  well.polishedRodDia = 1.5;
  well.dampUp = in.dampUp;
  well.dampDown = in.dampDn;

  // build_simulation may write the chosen speed, stroke and damping factors back into well. The
  // configuration refers to well, so well stays alive through simulate below.
  mxc::SimulationConfig cfg = mxc::build_simulation(well);
  cfg.saveIntermediateCards = in.saveIntermediateCards;
  cfg.gasExponent = in.gasExponent;
  // Measured motion is used only when it is requested and a position series is present. An empty
  // fourierA falls back to the unit's kinematics.
  cfg.useFourierMotion = in.useMeasuredSurfaceMotion && !in.fourierA.empty();
  cfg.fourierA = in.fourierA;
  cfg.fourierB = in.fourierB;
  // The speed is reported before the status check, so a chosen speed is visible even when the run
  // is refused.
  out.spm = cfg.spm;
  // A unit without defined kinematics can run only when the measured card
  // moves the polished rod.
  if (cfg.setupStatus == mxc::kSetupNoUnitGeometry && cfg.useFourierMotion) cfg.setupStatus = mxc::kSetupOk;
  out.setupStatus = cfg.setupStatus;
  // A refused set-up never reaches simulate. iostat 0 then only says that no stepping ran;
  // setupStatus gives the reason.
  if (cfg.setupStatus != mxc::kSetupOk) {
    out.ok = false;
    out.iostat = 0;
    return false;
  }

  mxc::SimulationResult r = mxc::simulate(cfg);
  out.ok = r.ok;
  out.iostat = r.iostat;
  out.failure = failure_text(r);
  out.pointCount = r.pointCount;
  out.settled = r.settled;
  out.cycleChange = r.cycleChange;
  out.cycleChangeAllowed = r.cycleChangeAllowed;
  out.cyclesRun = r.cyclesRun;
  out.resultMax = r.maxSurfaceLoad;
  out.resultMin = r.minSurfaceLoad;
  // Series, profiles and mesh size are copied only on success. A failed run reports only counters,
  // load extremes and failure text.
  if (r.ok) {
    out.elementCount = cfg.mesh.elementCount;
    out.timeStep = cfg.rodParams.timeStep;
    out.surfacePosition = std::move(r.surfacePosition);
    out.surfaceLoad = std::move(r.surfaceLoad);
    out.pumpPosition = std::move(r.pumpPosition);
    out.pumpLoad = std::move(r.pumpLoad);
    out.pumpVelocity = std::move(r.pumpVelocity);
    // auxSeries receives the motion's abscissa per recorded point.
    out.auxSeries = std::move(r.motionAngle);
    out.depthLoadMax = std::move(r.depthLoadMax);
    out.depthLoadMin = std::move(r.depthLoadMin);
    out.profileDepth = std::move(r.profileDepth);
    out.profileVerticalDepth = std::move(r.profileVerticalDepth);
    out.dragProfile = std::move(r.dragProfile);
    out.sideLoad = std::move(r.sideLoad);
    // Gauge, as the pump's intake and discharge pressures are given.
    out.pumpChamberPressure = std::move(r.pumpChamberPressure);
    // The record holds absolute pressure; subtracting kAtmosphere from every point makes the
    // series gauge.
    for (double& p : out.pumpChamberPressure) p -= mxc::kAtmosphere;
    out.pumpStates = std::move(r.pumpStates);
    out.pumpDragForce = std::move(r.pumpDragForce);
    out.rodDragForce = std::move(r.rodDragForce);
    out.cardCount = r.cardCount;
    out.cardPointCount = r.cardPointCount;
    out.cardPositions = std::move(r.cardPositions);
    out.cardLoads = std::move(r.cardLoads);
  }
  return out.ok;
}
