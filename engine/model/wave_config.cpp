// Construction, simple setters and queries, rod-string and tubing replacement
// and the per-point array management of an analysis configuration. The grid
// and time step are derived elsewhere, lazily, from the two dirty flags that
// every input setter here raises.
#include "engine/model/wave_config.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <exception>

#include "engine/logging.h"
#include "engine/model/physical_constants.h"

WaveConfig::WaveConfig(const char* configName, bool diagnostic)
    : feaNodes(nullptr),
      rodLoadMax(nullptr),
      rodLoadMin(nullptr),
      depthLoadCount(0),
      implicitElementCount(0),
      frictionCoef(0.3),
      frictionCoefStatic(0.4),
      fluidCompressibility(3.0),
      implicitDt(0.0),
      implicitSpm(0.0),
      cardCount(0),
      cardPointCount(0),
      surfacePosition(nullptr),
      surfaceLoad(nullptr),
      pumpPosition(nullptr),
      pumpLoad(nullptr),
      pumpColors(nullptr),
      pumpVelocity(nullptr),
      pumpChamberPressure(nullptr),
      sgFluid(1.0),
      viscFluid(1.0),
      plungerDia(1.5),
      plungerLen(48.0),
      plungerFit(0.005),
      pressureTubing(0.0),
      pressureCasing(0.0),
      fluidLevel(0.0),
      maxElementLength(66.0),
      nodesPerSection(4),
      fixedNodeCount(0),
      targetElementLength(66.0),
      pumpState(0),
      name{},
      isDiagnostic(diagnostic),
      chamberPressureComputed(false),
      resultsHeld(false),
      spm(0.0),
      dampUp(0.0),
      dampDn(0.0),
      pointCount(0),
      period(0.0),
      dt(0.0),
      dampCoefUp(0.0),
      dampCoefDn(0.0),
      dampCoefUpDt(0.0),
      dampCoefDnDt(0.0),
      feaNodeCount(0),
      minElementLength(DBL_MAX),
      configDirty(false),
      gridDirty(false),
      fixedGrid(false) {
  copyText(name, sizeof name, configName);
}

// The rod-load envelope comes from new[] and is deleted here, while the seven per-point arrays
// come from calloc and must go through FreeArrays, which uses free.
WaveConfig::~WaveConfig() {
  taperObj.reset();
  tubingObj.reset();
  delete[] feaNodes;
  feaNodes = nullptr;
  feaNodeCount = 0;
  delete[] rodLoadMin;
  delete[] rodLoadMax;
  FreeArrays();
  cards.FreeIntermediateCards();
}

// The period is checked as well as the speed: a tiny positive spm such as 1e-320 gives an infinite
// 60/spm and is refused. Example: 8 strokes/min gives a period of 7.5 s; NaN fails the first test.
int WaveConfig::SetSpm(double value) {
  // A speed that gives no finite period would poison every time value
  // derived from it; keep the last good one.
  const double newPeriod = 60.0 / value;
  if (!(value > 0.0) || !std::isfinite(value) || !std::isfinite(newPeriod)) {
    Logme("Warning: %s pumping speed %g refused", name, value);
    return 0;
  }
  spm = value;
  period = newPeriod;
  markModelChanged();
  return 1;
}

// The factors are stored unchecked; only the stale flags record the change.
int WaveConfig::SetDampingFactors(double up, double dn) {
  dampUp = up;
  dampDn = dn;
  markModelChanged();
  return 1;
}

int WaveConfig::SetPointCount(int n) {
  pointCount = n;
  markModelChanged();
  return 1;
}

// Depth is taken as given, so a caller wanting the true head passes a vertical depth.
double WaveConfig::GetPressureAtDepth(double depth) const { return phys::kWaterGradientPsiPerFt * sgFluid * depth; }

double WaveConfig::GetBuoyancyForceAtDepth(double depth, double area) const {
  return GetPressureAtDepth(depth) * area;
}

// A running sum of area x gradient x element length down the string would
// carry the larger sections' areas into a smaller one below them; the true
// axial force differs from the effective one by the pressure at the point
// times the area there alone. The head is the vertical one: in a deviated
// hole the measured depth would overstate it.
double WaveConfig::GetHydrostaticLoadAtPoint(int point, const FiniteElementNode& strained) const {
  // Point 0, the surface, and any point past the grid give 0. The area is multiplied by kIn2PerFt2
  // so that the pressure in psi times it comes out in lb.
  if (point < 1 || point > feaNodeCount || !feaNodes) return 0.0;
  return GetBuoyancyForceAtDepth(feaNodes[point - 1].verticalDepth, strained.area * phys::kIn2PerFt2);
}

bool WaveConfig::HasValidArrays() const {
  return pointCount > 0 && surfacePosition && surfaceLoad && pumpPosition && pumpLoad && pumpColors &&
         pumpVelocity && pumpChamberPressure;
}

bool WaveConfig::HasValidFeaNodes() const { return feaNodes && feaNodeCount > 0; }
bool WaveConfig::HasValidTaper() const { return taperObj && taperObj->count > 0; }
bool WaveConfig::HasValidTubing() const { return tubingObj && tubingObj->count > 0; }
bool WaveConfig::HasAllFieldsSet() const { return HasValidArrays() && HasValidFeaNodes() && HasValidTaper(); }

// The envelope has feaNodeCount + 1 entries, one per grid point including the surface.
bool WaveConfig::HasValidRodLoadingArrays() const { return feaNodeCount != 0 && rodLoadMax && rodLoadMin; }

FiniteElementNode* WaveConfig::GetFeaNodePump() const {
  return HasValidFeaNodes() ? &feaNodes[feaNodeCount - 1] : nullptr;
}

TaperObj* WaveConfig::GetTaperObj() const {
  if (!taperObj) Logme("Warning: %s Trying to get a taper before it was set", name);
  return taperObj.get();
}

TubingObj* WaveConfig::GetTubingObj() const {
  if (!HasValidTubing()) Logme("Warning: %s Trying to get a Tubing before it was set", name);
  return tubingObj.get();
}

TaperItem* WaveConfig::GetTaperArray() const { return taperObj ? taperObj->items : nullptr; }
TubingItem* WaveConfig::GetTubingArray() const { return HasValidTubing() ? tubingObj->items : nullptr; }
double WaveConfig::GetRwf() const { return HasValidTaper() ? taperObj->rwf : 0.0; }

// Without tubing, the pump is taken to sit at the bottom of the last valid rod section.
double WaveConfig::GetPumpDepth() const {
  if (HasValidTubing()) return tubingObj->pumpDepth;
  if (HasValidTaper()) {
    if (const TaperItem* last = taperObj->GetLastValidTaper()) return last->startDepth + last->length;
  }
  return 0.0;
}

double WaveConfig::GetAnchorDepth() const { return HasValidTubing() ? tubingObj->anchorDepth : -1.0; }

void WaveConfig::SetPumpDepth(double depth) {
  if (!HasValidTubing()) {
    Logme("Could not set Pump Depth because the tubing is not set");
    return;
  }
  if (!std::isfinite(depth) || depth < 0.0) {
    Logme("Warning: %s pump depth %f refused", name, depth);
    return;
  }
  tubingObj->SetPumpDepth(depth);
}

// Unlike the pump depth, a negative value is stored, because it means no anchor.
void WaveConfig::SetAnchorDepth(double depth) {
  if (!HasValidTubing()) {
    Logme("WARNING: %s trying to set anchor depth before the tubing was defined", name);
    return;
  }
  // A negative anchor depth stands for "no anchor" and is kept.
  if (!std::isfinite(depth)) {
    Logme("Warning: %s anchor depth %f refused", name, depth);
    return;
  }
  tubingObj->SetAnchorDepth(depth);
}

// A null array or a count below 1 drops the rod string already held, not just the new one.
// Anything thrown by NewTaper happens before AdoptTaper, so the old string survives a failed
// build.
void WaveConfig::SetTaper(const TaperBase_t* bases, int count, double sg) {
  if (!bases) {
    taperObj.reset();
    Logme("Warning: %s New taper cant be NULL", name);
    return;
  }
  if (count < 1) {
    taperObj.reset();
    Logme("Warning: %s New tapercount must be valid", name);
    return;
  }
  AdoptTaper(NewTaper(bases, count, sg));
}

std::unique_ptr<TaperObj> WaveConfig::NewTaper(const TaperBase_t* bases, int count, double sg) const {
  auto taper = std::make_unique<TaperObj>(bases, count);
  taper->finalizeTapers(sg);
  return taper;
}

// Adopting a rod string raises both dirty flags; AdoptTubing raises none.
void WaveConfig::AdoptTaper(std::unique_ptr<TaperObj> taper) noexcept {
  taperObj = std::move(taper);
  markModelChanged();
}

void WaveConfig::SetTubing(const TubingBase_t* bases, int count) {
  if (!bases) {
    tubingObj.reset();
    Logme("Warning: %s New tubing cant be NULL", name);
    return;
  }
  if (count < 1) {
    tubingObj.reset();
    Logme("Warning: %s New tubingcount must be valid", name);
    return;
  }
  AdoptTubing(NewTubing(bases, count));
}

// The depths are read from the tubing held now, before it is replaced. Without one, the pump falls
// back to the rod string's bottom and the anchor to -1, which is then stored as the new tubing's
// depths.
std::unique_ptr<TubingObj> WaveConfig::NewTubing(const TubingBase_t* bases, int count) const {
  auto tubing = std::make_unique<TubingObj>(bases, count);
  tubing->SetPumpDepth(GetPumpDepth());
  tubing->SetAnchorDepth(GetAnchorDepth());
  tubing->finalizeTubings();
  return tubing;
}

void WaveConfig::AdoptTubing(std::unique_ptr<TubingObj> tubing) noexcept { tubingObj = std::move(tubing); }

// free ignores null, and every pointer is nulled afterwards, so calling this again, as the
// destructor does after ReleaseResults, frees nothing twice.
void WaveConfig::FreeArrays() {
  std::free(surfacePosition);
  std::free(surfaceLoad);
  std::free(pumpPosition);
  std::free(pumpLoad);
  std::free(pumpColors);
  std::free(pumpVelocity);
  std::free(pumpChamberPressure);
  surfacePosition = surfaceLoad = pumpPosition = pumpLoad = nullptr;
  pumpColors = nullptr;
  pumpVelocity = pumpChamberPressure = nullptr;
  chamberPressureComputed = false;
  resultsHeld = false;
}

// A pointCount of 0 or less is not an error: the result is 1 with no arrays. If any one calloc
// fails, HasValidArrays is false and the ones that did succeed are freed, so no partial set is
// left.
int WaveConfig::ClearAndReallocArrays() {
  FreeArrays();
  if (pointCount <= 0) return 1;
  const size_t n = static_cast<size_t>(pointCount);
  surfacePosition = static_cast<double*>(std::calloc(n, sizeof(double)));
  surfaceLoad = static_cast<double*>(std::calloc(n, sizeof(double)));
  pumpPosition = static_cast<double*>(std::calloc(n, sizeof(double)));
  pumpLoad = static_cast<double*>(std::calloc(n, sizeof(double)));
  pumpColors = static_cast<int32_t*>(std::calloc(n, sizeof(int32_t)));
  pumpVelocity = static_cast<double*>(std::calloc(n, sizeof(double)));
  pumpChamberPressure = static_cast<double*>(std::calloc(n, sizeof(double)));
  if (!HasValidArrays()) {
    Logme("MALLOC ERROR");
    FreeArrays();
    return 0;
  }
  return 1;
}

// The envelope is reset to its widest inverted values, so the first load a run records replaces
// both the minimum and the maximum at each point.
void WaveConfig::ClearRodLoading() {
  if (!HasValidRodLoadingArrays()) return;
  for (int32_t i = 0; i <= feaNodeCount; ++i) {
    rodLoadMin[i] = DBL_MAX;
    rodLoadMax[i] = -DBL_MAX;
  }
}

// The grid is freed and both flags raised, so the next run must rebuild the grid and time step.
void WaveConfig::ReleaseResults(bool keepCard) {
  resultsHeld = false;
  ClearForeignResults();
  cards.FreeIntermediateCards();
  FreeFeaNodes();
  dt = 0.0;
  markModelChanged();
  if (!keepCard) {
    pointCount = 0;
    FreeArrays();
    return;
  }
  // With keepCard the surface card stays as input, while each pump-side array that exists is
  // zeroed over its pointCount entries.
  if (pointCount <= 0) return;
  const size_t n = static_cast<size_t>(pointCount);
  for (double* a : {pumpPosition, pumpLoad, pumpVelocity, pumpChamberPressure})
    if (a) std::fill_n(a, n, 0.0);
  if (pumpColors) std::fill_n(pumpColors, n, 0);
}

void WaveConfig::ClearForeignResults() {
  profileDepth.clear();
  depthLoadMax.clear();
  depthLoadMin.clear();
  depthLoadCount = 0;
  implicitElementCount = 0;
  implicitDt = 0.0;
  implicitSpm = 0.0;
  dragProfile.clear();
  sideLoad.clear();
  pumpDragForce.clear();
  rodDragForce.clear();
  cardPositions.clear();
  cardLoads.clear();
  cardCount = 0;
  cardPointCount = 0;
  // The chamber pressure is zeroed only when the arrays exist; the flag is cleared either way.
  if (pumpChamberPressure && pointCount > 0) std::fill_n(pumpChamberPressure, pointCount, 0.0);
  chamberPressureComputed = false;
}
