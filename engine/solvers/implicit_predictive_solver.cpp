// The bridge from the engine to the implicit solver (predictive algorithm 2):
// the predictive configuration, rod string, tubing, survey, pumping unit,
// settings and surface motion become the solver's input record; the solver's
// recorded cycle is checked and copied back into the configuration's cards,
// colours, profiles, drag series and intermediate cards, so that every
// predicted-card getter reads it as it reads the explicit solver's. The
// solver itself lives under implicit/; the run driver calls this by name.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <exception>
#include <new>
#include <vector>

#include "engine/engine.h"
#include "engine/logging.h"
#include "engine/model/physical_constants.h"
#include "implicit/simulation_config.h"
#include "implicit/solver_io.h"
#include "implicit/time_stepping.h"

namespace {

constexpr int32_t kStateLifting = mxc::kStandingValveOpen;
// A run that stopped at its cycle cap with its stroke still changing.
constexpr int kUnsettledCode = 8010;
constexpr int32_t kStateFalling = mxc::kTravellingValveOpen;

// The engine's fillage: a share, or a percentage above 1.5. A share below 1
// makes a partly filled pump, 0 (or less) an empty one, as the other solvers
// read it; a full share, or one that is not a number, a full pump.
void setFillage(MxcInputs& in, double fillage) {
  double f = fillage;
  if (f > 1.5) f /= 100.0;
  if (f < 1.0) {
    in.fillageMode = 3;
    in.fillagePercent = 100.0 * std::max(f, 0.0);
  } else {
    in.fillageMode = 1;
    in.fillagePercent = 100.0;
  }
}

const char* setupFailure(int32_t status) {
  switch (status) {
    case mxc::kSetupNoRods:
      return "the rod string has no section of positive length and diameter";
    case mxc::kSetupBadSpeed:
      return "the pumping speed gives no cycle the solver can step through";
    case mxc::kSetupNoUnitGeometry:
      return "the pumping unit's geometry gives no surface motion";
    case mxc::kSetupMeshFailed:
      return "no mesh could be laid along the well path";
    case mxc::kSetupNoPlunger:
      return "the pump has no plunger";
    default:
      return "the run could not be set up";
  }
}

// The first series of the solver's output holding a value that is not a
// finite number, or null.
const char* firstNonFinite(const MxcOutputs& out, int& at) {
  const struct {
    const char* name;
    const std::vector<double>& values;
  } series[] = {
      {"surface position", out.surfacePosition}, {"surface load", out.surfaceLoad},
      {"pump position", out.pumpPosition},       {"pump load", out.pumpLoad},
      {"pump velocity", out.pumpVelocity},       {"pump chamber pressure", out.pumpChamberPressure},
      {"rod load profile", out.depthLoadMax},    {"rod load profile", out.depthLoadMin},
      {"profile depth", out.profileDepth},       {"profile depth", out.profileVerticalDepth},
      {"drag profile", out.dragProfile},
      {"side load", out.sideLoad},               {"pump drag", out.pumpDragForce},
      {"rod drag", out.rodDragForce},            {"intermediate card", out.cardPositions},
      {"intermediate card", out.cardLoads},
  };
  for (const auto& s : series) {
    for (size_t i = 0; i < s.values.size(); ++i) {
      if (!std::isfinite(s.values[i])) {
        at = static_cast<int>(i);
        return s.name;
      }
    }
  }
  return nullptr;
}

// Section holding a depth: the deepest one starting at or above it, the
// first when none does. A section of no length holds no depth (nor has it a
// start depth of its own).
const TaperItem* sectionAt(const TaperObj* rods, double depth) {
  if (!rods) return nullptr;
  const TaperItem* found = nullptr;
  for (int i = 0; i < rods->count; ++i) {
    const TaperItem& s = rods->items[i];
    if (!(s.length > 0.0)) continue;
    if (!found || s.startDepth - 1e-6 <= depth) found = &s;
  }
  return found;
}

}  // namespace

bool vorn::CalcWavePredExperimental(WaveConfig* config, Fourier*) {
  Logme("CalcWavePredExperimental() called - mxc (pelmo port) implicit solver");
  WaveConfig& c = *config;
  c.implicitElementCount = 0;
  c.implicitDt = 0.0;
  c.implicitSpm = 0.0;
  // Without a speed the solver chooses one, and the configuration could not
  // size its own arrays: then only the rod string is required.
  const bool speedGiven = c.spm > 0.0;
  if (speedGiven ? !c.HasAllFieldsSet() : !c.HasValidTaper()) {
    Logme("CalcWavePredExperimental(): %s has no rod string, grid or result arrays; prediction not run", c.name);
    return false;
  }

  MxcInputs in;
  in.pumpDepth = c.GetPumpDepth();
  in.plungerDia = c.plungerDia;
  in.plungerLen = c.plungerLen;
  in.sgFluid = c.sgFluid;
  in.fluidLevel = c.fluidLevel;
  in.pressureTubing = c.pressureTubing;
  in.pressureCasing = c.pressureCasing;
  in.anchorDepth = c.GetAnchorDepth();
  in.spm = c.spm;
  in.dampUp = c.dampUp;
  in.dampDn = c.dampDn;
  // The implicit scheme needs some damping to settle into the periodic
  // stroke: a factor that is not positive runs as 0.1.
  if (!(c.dampUp > 0.0) || !(c.dampDn > 0.0)) {
    Logme("CalcWavePredExperimental(): damping factors %g up and %g down; the implicit solver takes 0.1 for a factor "
          "that is not positive",
          c.dampUp, c.dampDn);
  }
  setFillage(in, fillage);
  if (c.HasValidTubing()) {
    in.tubingInnerDiameter = c.tubingObj->items[0].innerDiameter;
    in.tubingOuterDiameter = c.tubingObj->items[0].outerDiameter;
  }
  in.rotate = pu.rotate;
  in.A = pu.A;
  in.C = pu.C;
  in.I = pu.I;
  in.K = pu.K;
  in.P = pu.P;
  in.R = pu.R;
  in.S = pu.S;
  in.structure = pu.structure;
  in.torque = pu.torque;
  in.type = pu.type;
  in.crankHoleIndex = 1;
  if (pu.type == TypeX) {
    // The belt unit runs its carriage round two sprockets with no link:
    // the engine holds the radius and the distance between their centres.
    in.sprocketRadius = pu.sprocketRadius;
    in.trackLength = pu.sprocketDistance;
    in.P = 0.0;
  }
  const TaperObj* rods = c.taperObj.get();
  for (int i = 0; i < rods->count; ++i) {
    const TaperItem& t = rods->items[i];
    // A section of no length is no rod: the other solvers' grids leave it
    // out, and so does the mesh here, so that one string means one thing to
    // every solver.
    if (!(t.length > 0.0)) continue;
    MxcTaperInput ti;
    ti.grade.assign(t.name, strnlen(t.name, sizeof t.name));
    ti.length = t.length;
    ti.diameter = t.diameter;
    ti.weight = t.weight;
    ti.modulus = t.modulus;
    ti.density = t.density;
    ti.tensileStrength = t.tensileStrength;
    in.tapers.push_back(ti);
  }
  for (const DeviationSurveyPoint_t& p : deviationSurvey) {
    in.survey.push_back({p.measuredDepth, p.inclination, p.azimuth});
  }
  in.saveIntermediateCards = c.cards.enabled;
  in.fluidCompressibility = c.fluidCompressibility * 1e-6;
  in.fluidInertiaFlag = waveSettings.fluidInertia ? -1 : 0;
  in.frictionCoef = c.frictionCoef;
  in.frictionCoefStatic = c.frictionCoefStatic;
  in.hydrostaticLoadsFlag = waveSettings.hydrostaticLoads;
  in.fo = fo;
  if (compression > 0.0) in.gasExponent = std::min(1.8, compression * 4.0 * 0.27 + 1.0);

  if (!usePumpingUnitForPosition) {
    if (!PredictionFollowsUnit()) {
      const FourierCoeffs_t& series = fourier->posCoeffs;
      in.fourierA.assign(series.a, series.a + series.count);
      in.fourierB.assign(series.b, series.b + series.count);
      in.useMeasuredSurfaceMotion = true;
    } else {
      Logme(
          "CalcWavePredExperimental(): usePumpingUnitForPosition is false but no measured card / Fourier fit "
          "available; using PU kinematics for surface motion");
    }
  }

  MxcOutputs out;
  bool solved = false;
  try {
    solved = mxc_run_experimental(in, out);
  } catch (const std::bad_alloc&) {
    Logme("CalcWavePredExperimental(): out of memory in the solver");
    return false;
  } catch (const std::exception& e) {
    Logme("CalcWavePredExperimental(): solver failed - %s", e.what());
    return false;
  }
  if (out.setupStatus != mxc::kSetupOk) {
    Logme("CalcWavePredExperimental(): %s (pump type %c, speed %g)", setupFailure(out.setupStatus), in.type,
          in.spm);
  }
  if (!solved || out.pointCount <= 0) {
    Logme("CalcWavePredExperimental(): mxc solve failed (iostat=%d)", out.iostat);
    if (!out.failure.empty()) Logme("CalcWavePredExperimental(): %s", out.failure.c_str());
    return false;
  }
  if (!speedGiven) Logme("CalcWavePredExperimental(): no pumping speed given; the solver chose %g strokes/min", out.spm);
  const int n = out.pointCount;
  const size_t un = static_cast<size_t>(n);
  int at = 0;
  if (const char* bad = firstNonFinite(out, at)) {
    Logme("CalcWavePredExperimental(): the solver's %s is not a finite number at %d; prediction failed", bad, at);
    return false;
  }
  if (n > WaveConfig::kMaxPredPointCount || out.surfacePosition.size() != un || out.surfaceLoad.size() != un ||
      out.pumpPosition.size() != un || out.pumpLoad.size() != un || out.pumpVelocity.size() != un) {
    Logme("CalcWavePredExperimental(): the solver returned %d points in series of other lengths; prediction failed",
          n);
    return false;
  }

  c.SetPointCount(n);
  if (!c.ClearAndReallocArrays()) {
    Logme("CalcWavePredExperimental(): array alloc failed");
    return false;
  }
  c.ClearForeignResults();
  c.implicitElementCount = out.elementCount;
  c.implicitDt = out.timeStep;
  c.implicitSpm = out.spm;
  for (int k = 0; k < n; ++k) {
    c.surfacePosition[k] = out.surfacePosition[k];
    c.surfaceLoad[k] = out.surfaceLoad[k];
    c.pumpPosition[k] = out.pumpPosition[k];
    c.pumpLoad[k] = out.pumpLoad[k];
    c.pumpVelocity[k] = 12.0 * out.pumpVelocity[k];
  }
  if (!out.settled) {
    // The card is the last of cycles still changing: its ends need not
    // meet. The advisory gives the solver's own test, which every load of
    // the cycle takes part in, so that its first value always exceeds its
    // second; the log line adds the gap between the card's ends.
    const double gap = std::fabs(out.surfaceLoad.back() - out.surfaceLoad.front());
    unsettledRun = ValidationIssue_t{kUnsettledCode, Advisory, out.cycleChange, out.cycleChangeAllowed};
    Logme("CalcWavePredExperimental(): the stroke did not repeat itself within %d cycles; a polished-rod load of "
          "the recorded cycle differs from the cycle before by up to %.1f lb (%.1f lb allowed) and the surface "
          "card's ends are %.1f lb apart, so the cards are those of a motion still changing",
          out.cyclesRun, out.cycleChange, out.cycleChangeAllowed, gap);
  }
  const size_t chamber = std::min(un, out.pumpChamberPressure.size());
  for (size_t k = 0; k < chamber; ++k) c.pumpChamberPressure[k] = out.pumpChamberPressure[k];
  c.chamberPressureComputed = chamber == un;

  if (waveSettings.normalizePumpPosition) {
    double lowest = DBL_MAX;
    for (int k = 0; k < n; ++k) lowest = std::min(lowest, c.pumpPosition[k]);
    for (int k = 0; k < n; ++k) c.pumpPosition[k] -= lowest;
  }

  // The run's pump chamber starts afresh; its entry records are point
  // indices of this card.
  pumpChamber = PumpChamber::ForRun(fo, fillage, compression, false);
  if (out.pumpStates.size() == un) {
    const std::vector<int32_t>& s = out.pumpStates;
    if (n > 1) {
      const auto enter = [&](int e, int i) {
        pumpChamber.pumpStateEntryStep[e] = i;
        pumpChamber.pumpStateEntryPosition[e] = c.pumpPosition[i];
      };
      for (int i = 0; i < n; ++i) {
        const int32_t now = s[i], before = s[(i + n - 1) % n];
        // Entry records 0..3: Loading, Lifting, Unloading, Falling.
        if (before != kStateLifting && now == kStateLifting) enter(1, i);
        if (before == kStateLifting && now != kStateLifting) enter(2, i);
        if (before != kStateFalling && now == kStateFalling) enter(3, i);
        if (before == kStateFalling && now != kStateFalling) enter(0, i);
      }
    }
    int32_t lastValve = 0;
    for (int i = n - 1; i >= 0; --i) {
      if (s[i] == kStateLifting || s[i] == kStateFalling) {
        lastValve = s[i];
        break;
      }
    }
    for (int k = 0; k < n; ++k) {
      PumpStates shown;
      if (s[k] == kStateLifting || s[k] == kStateFalling) {
        lastValve = s[k];
        shown = s[k] == kStateLifting ? Lifting : Falling;
      } else {
        shown = lastValve == kStateFalling ? Loading : Unloading;
      }
      if (waveSettings.extraParams == 1) {
        const double d = c.pumpPosition[k] - c.pumpPosition[(k + n - 1) % n];
        c.pumpColors[k] = PumpStateTravelColor(shown, d);
      } else {
        c.pumpColors[k] = PumpStateColor(shown);
      }
    }
  }

  // Profiles along the string.
  std::vector<double> hydrostatic;
  const size_t depths = out.profileDepth.size();
  if (depths >= 2 && out.depthLoadMax.size() == depths && out.depthLoadMin.size() == depths) {
    c.profileDepth = out.profileDepth;
    c.depthLoadMax = out.depthLoadMax;
    c.depthLoadMin = out.depthLoadMin;
    c.depthLoadCount = static_cast<int32_t>(depths);
    if (waveSettings.hydrostaticLoads) {
      // The solver's loads are the effective ones; the true axial load at a
      // depth is less by the fluid column's pressure there times the rod's
      // cross-section there (the pressure on the shoulders above acts on
      // the shoulders, not on this section). The column stands over the
      // vertical depth.
      const bool vertical = out.profileVerticalDepth.size() == depths;
      hydrostatic.assign(depths, 0.0);
      double above = 0.0;
      for (size_t j = 0; j < depths; ++j) {
        const double z = c.profileDepth[j];
        // The section holding the interval down to the point, not the one
        // starting at its lower end: at a taper's bottom the two differ.
        const TaperItem* t = sectionAt(rods, 0.5 * (z + above));
        above = z;
        const double head = vertical ? out.profileVerticalDepth[j] : z;
        hydrostatic[j] = phys::kWaterGradientPsiPerFt * c.sgFluid * std::max(0.0, head) * (t ? t->area : 0.0);
        c.depthLoadMax[j] -= hydrostatic[j];
        c.depthLoadMin[j] -= hydrostatic[j];
      }
      for (int k = 0; k < n; ++k) c.pumpLoad[k] -= hydrostatic.back();
    }
    if (out.dragProfile.size() == depths) c.dragProfile = out.dragProfile;
    if (out.sideLoad.size() == depths) c.sideLoad = out.sideLoad;
  }

  if (out.pumpDragForce.size() == un && out.rodDragForce.size() == un) {
    c.pumpDragForce = out.pumpDragForce;
    c.rodDragForce = out.rodDragForce;
  }

  const int cardCount = out.cardCount;
  if (c.cards.enabled && cardCount > 1 && out.cardPointCount == n &&
      out.cardPositions.size() == static_cast<size_t>(cardCount) * un &&
      out.cardLoads.size() == static_cast<size_t>(cardCount) * un) {
    c.cardPositions = std::move(out.cardPositions);
    c.cardLoads = std::move(out.cardLoads);
    c.cardCount = cardCount;
    c.cardPointCount = n;
    if (!hydrostatic.empty() && static_cast<size_t>(cardCount) == hydrostatic.size()) {
      for (int p = 0; p < n; ++p)
        for (int d = 0; d < cardCount; ++d) c.cardLoads[static_cast<size_t>(p) * cardCount + d] -= hydrostatic[d];
    }
    if (waveSettings.normalizePumpPosition) {
      for (int d = 0; d < cardCount; ++d) {
        double lowest = DBL_MAX;
        for (int p = 0; p < n; ++p) lowest = std::min(lowest, c.cardPositions[static_cast<size_t>(p) * cardCount + d]);
        for (int p = 0; p < n; ++p) c.cardPositions[static_cast<size_t>(p) * cardCount + d] -= lowest;
      }
    }
  }
  return true;
}
