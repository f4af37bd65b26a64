// The run parameters and solver settings of the engine object: the two
// by-value blocks the host reads and writes, and the derived grid values it
// may read. Each setter compares the incoming values with those held and
// marks only the runs that read a changed value out of date, so that the run
// driver repeats no more than it must. Building grids and running solvers is
// left to the run driver; this file only stores and marks.
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

#include "engine/engine.h"
#include "engine/finite_inputs.h"
#include "engine/logging.h"

namespace {

// A NaN on either side always counts as a change.
bool differs(double next, double held) { return !(next == held); }

template <class T>
T zeroed() {
  T t;
  std::memset(&t, 0, sizeof t);
  return t;
}

// The buoyancy on the pump node of a built grid; a node type that carries no
// buoyancy reports none.
template <class Node, class = void>
struct HasBuoyancyForce : std::false_type {};
template <class Node>
struct HasBuoyancyForce<Node, std::void_t<decltype(std::declval<const Node&>().buoyancyForce)>> : std::true_type {};

template <class Node>
double nodeBuoyancy(const Node* node) {
  if constexpr (HasBuoyancyForce<Node>::value) {
    return node ? static_cast<double>(node->buoyancyForce) : 0.0;
  } else {
    (void)node;
    return 0.0;
  }
}

double pumpBuoyancy(const WaveConfig& c) { return nodeBuoyancy(c.GetFeaNodePump()); }

// Moves the pump and anchor of a configuration that has tubing; without one
// the depths stay where the rod string puts them (GetTubingObj warns).
// Returns whether the configuration changed.
bool applyDepths(WaveConfig& c, double pumpDepth, double anchorDepth) {
  TubingObj* tubing = c.GetTubingObj();
  if (!tubing) return false;
  c.SetPumpDepth(pumpDepth);
  c.SetAnchorDepth(anchorDepth);
  tubing->finalizeTubings();
  return true;
}

// A new fluid gravity changes the rod weight in fluid and every buoyancy term
// of the grid, so the grid is rebuilt too.
void applySg(WaveConfig& c, double sg) {
  c.sgFluid = sg;
  if (TaperObj* t = c.GetTaperObj()) {
    t->finalizeTapers(sg);
    c.markModelChanged();
  }
}

// Every number of the parameter record, by name.
struct ParamField {
  const char* name;
  double WaveParams_t::*field;
};
constexpr ParamField kParamFields[] = {
    {"wellDepth", &WaveParams_t::wellDepth},
    {"diagSpm", &WaveParams_t::diagSpm},
    {"predSpm", &WaveParams_t::predSpm},
    {"diagDampUp", &WaveParams_t::diagDampUp},
    {"diagDampDn", &WaveParams_t::diagDampDn},
    {"predDampUp", &WaveParams_t::predDampUp},
    {"predDampDn", &WaveParams_t::predDampDn},
    {"diagSgFluid", &WaveParams_t::diagSgFluid},
    {"predSgFluid", &WaveParams_t::predSgFluid},
    {"diagViscFluid", &WaveParams_t::diagViscFluid},
    {"predViscFluid", &WaveParams_t::predViscFluid},
    {"diagPlungerDia", &WaveParams_t::diagPlungerDia},
    {"diagPlungerLen", &WaveParams_t::diagPlungerLen},
    {"diagPlungerFit", &WaveParams_t::diagPlungerFit},
    {"predPlungerDia", &WaveParams_t::predPlungerDia},
    {"predPlungerLen", &WaveParams_t::predPlungerLen},
    {"predPlungerFit", &WaveParams_t::predPlungerFit},
    {"diagPressureTubing", &WaveParams_t::diagPressureTubing},
    {"diagPressureCasing", &WaveParams_t::diagPressureCasing},
    {"predPressureTubing", &WaveParams_t::predPressureTubing},
    {"predPressureCasing", &WaveParams_t::predPressureCasing},
    {"diagFluidLevel", &WaveParams_t::diagFluidLevel},
    {"predFluidLevel", &WaveParams_t::predFluidLevel},
    {"diagPumpDepth", &WaveParams_t::diagPumpDepth},
    {"predPumpDepth", &WaveParams_t::predPumpDepth},
    {"diagAnchorDepth", &WaveParams_t::diagAnchorDepth},
    {"predAnchorDepth", &WaveParams_t::predAnchorDepth},
    {"fo", &WaveParams_t::fo},
    {"fillage", &WaveParams_t::fillage},
    {"compression", &WaveParams_t::compression},
    {"frictionCoef", &WaveParams_t::frictionCoef},
    {"frictionCoefStatic", &WaveParams_t::frictionCoefStatic},
    {"fluidCompressibility", &WaveParams_t::fluidCompressibility},
};
static_assert(sizeof kParamFields / sizeof kParamFields[0] == 33, "every double of WaveParams_t");

// A record whose numbers are all finite, or hold what is held already: the
// record just read is always taken back, even where a value the object
// derives (the pump depth at the foot of an absurdly long rod string) has
// overflowed.
bool paramsFinite(const WaveParams_t& p, const WaveParams_t& held) {
  FiniteInputs finite("SetWaveParams");
  for (const ParamField& f : kParamFields)
    if (differs(p.*(f.field), held.*(f.field))) finite.check(f.name, p.*(f.field));
  return finite.ok();
}

// Stores a value; returns whether it changed.
bool store(double& held, double next) {
  if (!differs(next, held)) return false;
  held = next;
  return true;
}

}  // namespace

WaveParams_t vorn::GetWaveParams() const {
  WaveParams_t p = zeroed<WaveParams_t>();
  p.wellDepth = wellDepth;
  p.diagSpm = measConfig.spm;
  p.predSpm = predConfig.spm;
  p.diagDampUp = measConfig.dampUp;
  p.diagDampDn = measConfig.dampDn;
  p.predDampUp = predConfig.dampUp;
  p.predDampDn = predConfig.dampDn;
  p.diagSgFluid = measConfig.sgFluid;
  p.predSgFluid = predConfig.sgFluid;
  p.diagViscFluid = measConfig.viscFluid;
  p.predViscFluid = predConfig.viscFluid;
  p.diagPlungerDia = measConfig.plungerDia;
  p.diagPlungerLen = measConfig.plungerLen;
  p.diagPlungerFit = measConfig.plungerFit;
  p.predPlungerDia = predConfig.plungerDia;
  p.predPlungerLen = predConfig.plungerLen;
  p.predPlungerFit = predConfig.plungerFit;
  p.diagPressureTubing = measConfig.pressureTubing;
  p.diagPressureCasing = measConfig.pressureCasing;
  p.predPressureTubing = predConfig.pressureTubing;
  p.predPressureCasing = predConfig.pressureCasing;
  p.diagFluidLevel = measConfig.fluidLevel;
  p.predFluidLevel = predConfig.fluidLevel;
  p.diagPumpDepth = measConfig.GetPumpDepth();
  p.predPumpDepth = predConfig.GetPumpDepth();
  p.diagAnchorDepth = measConfig.GetAnchorDepth();
  p.predAnchorDepth = predConfig.GetAnchorDepth();
  p.fo = fo;
  p.fillage = fillage;
  p.compression = compression;
  p.frictionCoef = predConfig.frictionCoef;
  p.frictionCoefStatic = predConfig.frictionCoefStatic;
  p.fluidCompressibility = predConfig.fluidCompressibility;
  p.strokesSimulated = strokesSimulated;
  p.strokesRecorded = strokesRecorded;
  p.usePumpingUnitForPosition = usePumpingUnitForPosition;
  return p;
}

int vorn::SetWaveParams(const WaveParams_t& p) {
  if (!paramsFinite(p, GetWaveParams())) return 0;
  wellDepth = p.wellDepth;

  // Speeds: a refused speed leaves the configuration, and its run, as it was.
  if (differs(p.diagSpm, measConfig.spm)) {
    if (measConfig.SetSpm(p.diagSpm)) markMeasuredOutOfDate();
    if (upscConfig.SetSpm(p.diagSpm)) markUpscaledOutOfDate();
  }
  if (differs(p.predSpm, predConfig.spm) && predConfig.SetSpm(p.predSpm)) markPredictionOutOfDate();

  if (differs(p.diagDampUp, measConfig.dampUp) || differs(p.diagDampDn, measConfig.dampDn)) {
    markDiagnosticOutOfDate();
    measConfig.SetDampingFactors(p.diagDampUp, p.diagDampDn);
    upscConfig.SetDampingFactors(p.diagDampUp, p.diagDampDn);
  }
  if (differs(p.predDampUp, predConfig.dampUp) || differs(p.predDampDn, predConfig.dampDn)) {
    markPredictionOutOfDate();
    predConfig.SetDampingFactors(p.predDampUp, p.predDampDn);
  }

  if (differs(p.diagSgFluid, measConfig.sgFluid)) {
    markDiagnosticOutOfDate();
    applySg(measConfig, p.diagSgFluid);
    applySg(upscConfig, p.diagSgFluid);
  }
  if (differs(p.predSgFluid, predConfig.sgFluid)) {
    markPredictionOutOfDate();
    applySg(predConfig, p.predSgFluid);
  }

  // The diagnostic solver reads none of these; they serve the summary and
  // the calculators, so they mark nothing.
  for (WaveConfig* c : {&measConfig, &upscConfig}) {
    c->viscFluid = p.diagViscFluid;
    c->plungerDia = p.diagPlungerDia;
    c->plungerLen = p.diagPlungerLen;
    c->plungerFit = p.diagPlungerFit;
    c->pressureTubing = p.diagPressureTubing;
    c->pressureCasing = p.diagPressureCasing;
    c->fluidLevel = p.diagFluidLevel;
  }
  // The prediction's pump model reads them all (slippage, chamber pressures).
  bool predChanged = false;
  predChanged |= store(predConfig.viscFluid, p.predViscFluid);
  predChanged |= store(predConfig.plungerDia, p.predPlungerDia);
  predChanged |= store(predConfig.plungerLen, p.predPlungerLen);
  predChanged |= store(predConfig.plungerFit, p.predPlungerFit);
  predChanged |= store(predConfig.pressureTubing, p.predPressureTubing);
  predChanged |= store(predConfig.pressureCasing, p.predPressureCasing);
  predChanged |= store(predConfig.fluidLevel, p.predFluidLevel);

  if (differs(p.diagPumpDepth, measConfig.GetPumpDepth()) ||
      differs(p.diagAnchorDepth, measConfig.GetAnchorDepth())) {
    if (applyDepths(measConfig, p.diagPumpDepth, p.diagAnchorDepth)) markMeasuredOutOfDate();
    if (applyDepths(upscConfig, p.diagPumpDepth, p.diagAnchorDepth)) markUpscaledOutOfDate();
  }
  if (differs(p.predPumpDepth, predConfig.GetPumpDepth()) ||
      differs(p.predAnchorDepth, predConfig.GetAnchorDepth()))
    predChanged |= applyDepths(predConfig, p.predPumpDepth, p.predAnchorDepth);

  // No load and no fillage are the sound readings of a negative value.
  const double newFo = p.fo > 0.0 ? p.fo : 0.0;
  predChanged |= store(fo, newFo);
  double newFillage = p.fillage >= 0.0 ? p.fillage : 0.0;
  if (newFillage > 1.0) newFillage = 1.0;
  predChanged |= store(fillage, newFillage);
  predChanged |= store(compression, p.compression);

  if (differs(p.frictionCoef, predConfig.frictionCoef)) {
    markAllOutOfDate();
    predConfig.frictionCoef = p.frictionCoef;
  }
  predChanged |= store(predConfig.frictionCoefStatic, p.frictionCoefStatic);
  predChanged |= store(predConfig.fluidCompressibility, p.fluidCompressibility);

  if (p.strokesSimulated != strokesSimulated) {
    predChanged = true;
    strokesSimulated = p.strokesSimulated < 1 ? 5 : p.strokesSimulated > 50 ? 50 : p.strokesSimulated;
  }
  if (p.strokesRecorded != strokesRecorded) {
    predChanged = true;
    strokesRecorded = p.strokesRecorded < 1 ? 1 : p.strokesRecorded;
  }
  if (p.strokesRecorded > strokesSimulated) {
    strokesRecorded = strokesSimulated;
    predChanged = true;
  }

  if (p.usePumpingUnitForPosition != usePumpingUnitForPosition) {
    predChanged = true;
    usePumpingUnitForPosition = p.usePumpingUnitForPosition;
  }
  if (predChanged) markPredictionOutOfDate();

  UpdateStoredHydraulics();
  return 1;
}

int vorn::SetWaveSettings(const WaveSettings_t& s) {
  WaveSettings_t& held = waveSettings;

  if (s.predAlgorithmType != held.predAlgorithmType) {
    PredAlgorithmType type = STANDARD;
    if (isPredAlgorithmType(s.predAlgorithmType))
      type = static_cast<PredAlgorithmType>(s.predAlgorithmType);
    else
      Logme("Invalid predAlgorithmType %d, using STANDARD", s.predAlgorithmType);
    SetPredAlgorithm(type);
  }

  if (s.predNodesPerSection != predConfig.nodesPerSection) {
    if (s.predNodesPerSection >= 1 && s.predNodesPerSection <= 1000) {
      held.predNodesPerSection = s.predNodesPerSection;
      predConfig.nodesPerSection = s.predNodesPerSection;
    } else {
      Logme("Invalid predNodesPerSection");
    }
    markPredictionOutOfDate();
    predConfig.markModelChanged();
  }

  if (s.hydrostaticLoads != held.hydrostaticLoads) {
    held.hydrostaticLoads = s.hydrostaticLoads;
    markDiagnosticOutOfDate();
    markPredictionOutOfDate();
  }
  if (s.normalizePumpPosition != held.normalizePumpPosition) {
    held.normalizePumpPosition = s.normalizePumpPosition;
    markDiagnosticOutOfDate();
    markPredictionOutOfDate();
  }
  if (s.extraParams != held.extraParams) {
    held.extraParams = s.extraParams;
    markPredictionOutOfDate();
    if (s.extraParams != 0) Logme("extraParams: %d", s.extraParams);
  }

  held.skipMeas = s.skipMeas;
  held.skipUpsc = s.skipUpsc;
  held.skipPred = s.skipPred;

  if (s.runPfric != held.runPfric) {
    held.runPfric = s.runPfric;
    if (s.runPfric) {
      markPredictionOutOfDate();
      markPumpFrictionOutOfDate();
    } else {
      ReleasePfric();
    }
  }

  held.suppressDataSync = s.suppressDataSync;
  dataSyncOff = s.suppressDataSync;
  if (s.fluidInertia != held.fluidInertia) {
    held.fluidInertia = s.fluidInertia;
    markPredictionOutOfDate();
  }
  held.maxOutputPoints = s.maxOutputPoints;
  return 1;
}

WaveParamsReadOnly_t vorn::GetWaveParamsReadOnly() const {
  WaveParamsReadOnly_t r = zeroed<WaveParamsReadOnly_t>();
  r.measFeaNodeCount = measConfig.feaNodeCount;
  r.upscFeaNodeCount = upscConfig.feaNodeCount;
  // The implicit solver runs on its own mesh and step (0 until it has run
  // and after a failed run), not on the explicit solvers' grid.
  const bool implicit = predAlgorithm() == EXPERIMENTAL;
  r.predFeaNodeCount = implicit ? predConfig.implicitElementCount : predConfig.feaNodeCount;
  r.measDt = measConfig.dt;
  r.upscDt = upscConfig.dt;
  r.predDt = implicit ? predConfig.implicitDt : predConfig.dt;
  r.measPointCount = measConfig.pointCount;
  r.upscPointCount = upscConfig.pointCount;
  r.predPointCount = predConfig.pointCount;
  r.measPeriod = measConfig.period;
  // With no speed given the implicit solver runs at one it chooses.
  r.predPeriod = implicit ? predConfig.RunPeriod() : predConfig.period;
  r.measPumpBuoyancy = pumpBuoyancy(measConfig);
  r.predPumpBuoyancy = pumpBuoyancy(predConfig);
  return r;
}

void vorn::SetPredFrictionCoefOverride(double frictionCoef) {
  if (!FiniteInputs("SetPredFrictionCoefOverride").check("frictionCoef", frictionCoef).ok()) return;
  if (!differs(frictionCoef, predConfig.frictionCoef)) return;
  // Friction along the string changes every card, diagnosed or predicted.
  markAllOutOfDate();
  predConfig.frictionCoef = frictionCoef;
}

void vorn::SetPredAlgorithm(PredAlgorithmType type) {
  waveSettings.predAlgorithmType = type;
  // Only the older solver marches over its own fixed grid.
  predConfig.fixedGrid = type == OLD;
  predConfig.markModelChanged();
  markPredictionOutOfDate();
}
