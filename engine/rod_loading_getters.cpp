// Rod loading and side loads as the host reads them, per side (measured,
// upscaled, predicted, pump friction). The solvers keep a load envelope per
// grid point (rodLoadMax/rodLoadMin); here it becomes depths, loads and both
// loads as a percentage of the modified Goodman allowable stress of the rod
// section at that depth, Sa = T/K + M Smin. The implicit solver keeps its
// envelope by depth instead (depthLoadMax/Min), and the side-load pass its
// profile along the well path; both are copied out as they stand. Filling the
// envelopes and profiles is the solvers' work.
#include <cmath>
#include <cstdint>

#include "engine/engine.h"
#include "engine/logging.h"
#include "engine/model/physical_constants.h"

namespace {


struct RodLoadingOut {
  double* depth;
  double* maxLoad;
  double* minLoad;
  double* maxPct;
  double* minPct;
};

// Loads (lb) over a cross-section A (in2) as percentages of the section's
// allowable stress; both 0 when the section gives none.
void allowablePercents(double maxLoad, double minLoad, double areaIn2, const TaperItem* s, double& maxPct,
                       double& minPct) {
  maxPct = minPct = 0.0;
  if (!s || !(areaIn2 > 0.0) || !(s->tensileStrength > 0.0)) return;
  const double sMax = maxLoad / areaIn2;  // psi
  const double sMin = minLoad / areaIn2;
  const double sa = s->mFactor * sMin + s->tensileStrength / s->kFactor;
  if (!(sa > 0.0) || !std::isfinite(sa)) return;
  const double pMax = sMax / sa * 100.0;
  const double pMin = sMin / sa * 100.0;
  maxPct = std::isfinite(pMax) ? pMax : 0.0;
  minPct = std::isfinite(pMin) ? pMin : 0.0;
}

// The grid's section numbers belong to the rod string it was divided from.
// A string set since then has not been divided yet (its sections carry no
// elements), and its section numbers may mean other sections or none at all.
bool gridBelongsToRodString(const WaveConfig& c) {
  const TaperObj* t = c.taperObj.get();
  if (!t || !t->items || !c.feaNodes) return false;
  for (int32_t j = 0; j < c.feaNodeCount; ++j) {
    const FiniteElementNode& n = c.feaNodes[j];
    if (n.sectionIndex < 0 || n.sectionIndex >= t->count) return false;
    const TaperItem& s = t->items[n.sectionIndex];
    if (s.elementCount < 1 || s.elementLength != n.elementLength) return false;
  }
  return true;
}

// Points of the envelope along a grid: the surface and the lower end of
// every element. The older predictive solver's fixed grid has one node more
// than it has points, the last lying an element below the pump: its profile
// ends at the pump, point feaNodeCount - 1. The grid tells which it is
// (fixedNodeCount is set with it), whatever algorithm has been chosen since.
int32_t gridPointCount(const WaveConfig& c) {
  const bool fixedGrid = !c.isDiagnostic && c.fixedNodeCount > 0 && c.fixedNodeCount == c.feaNodeCount;
  return fixedGrid ? c.feaNodeCount : c.feaNodeCount + 1;
}

// Points of the envelope the grid getter hands out; 0 without one.
int32_t envelopeCount(const WaveConfig& c) {
  return c.HasValidRodLoadingArrays() && c.HasValidFeaNodes() ? gridPointCount(c) : 0;
}

// From the envelope per grid point: point 0 is the surface, point i the
// lower end of node i-1's element.
bool gridRodLoading(const WaveConfig& c, const RodLoadingOut& o) {
  if (!c.HasValidRodLoadingArrays() || !c.HasValidFeaNodes()) return false;
  const int32_t m = gridPointCount(c) - 1;
  const bool sections = gridBelongsToRodString(c);
  if (c.taperObj && !sections)
    Logme("%s: the rod string was replaced after the last run; stress percentages are left at 0", c.name);
  const TaperObj* t = sections ? c.taperObj.get() : nullptr;
  for (int32_t i = 0; i <= m; ++i) {
    const double maxLoad = c.rodLoadMax[i];
    const double minLoad = c.rodLoadMin[i];
    o.depth[i] = i == 0 ? 0.0 : c.feaNodes[i - 1].depth;
    o.maxLoad[i] = maxLoad;
    o.minLoad[i] = minLoad;
    const TaperItem* s = nullptr;
    double area = 0.0;
    if (t && i == 0) {
      s = t->GetFirstValidTaper();
      area = s ? s->area : 0.0;
    } else if (t) {
      const FiniteElementNode& n = c.feaNodes[i - 1];
      s = &t->items[n.sectionIndex];
      area = n.area * phys::kIn2PerFt2;
    }
    allowablePercents(maxLoad, minLoad, area, s, o.maxPct[i], o.minPct[i]);
  }
  return true;
}

// The implicit solver's envelope by depth, when it left one whose vectors
// hold every entry it counts; 0 otherwise.
int depthProfileCount(const WaveConfig& c) {
  const int n = c.depthLoadCount;
  if (n < 1) return 0;
  const size_t need = static_cast<size_t>(n);
  if (c.profileDepth.size() < need || c.depthLoadMax.size() < need || c.depthLoadMin.size() < need) return 0;
  return n;
}

// The deepest section of positive length that starts at or above a depth
// (ft), else the first one; null without one.
const TaperItem* sectionAtDepth(const TaperObj* t, double depth) {
  if (!t || !t->items) return nullptr;
  const TaperItem* found = nullptr;
  for (int i = 0; i < t->count; ++i) {
    const TaperItem& s = t->items[i];
    if (!(s.length > 0.0)) continue;
    if (!found || s.startDepth <= depth + 1e-6) found = &s;
  }
  return found;
}

bool depthRodLoading(const WaveConfig& c, const RodLoadingOut& o) {
  const int n = depthProfileCount(c);
  if (n < 1) return false;
  const TaperObj* t = c.taperObj.get();
  for (int i = 0; i < n; ++i) {
    const double depth = c.profileDepth[i];
    const double maxLoad = c.depthLoadMax[i];
    const double minLoad = c.depthLoadMin[i];
    o.depth[i] = depth;
    o.maxLoad[i] = maxLoad;
    o.minLoad[i] = minLoad;
    const TaperItem* s = sectionAtDepth(t, depth);
    allowablePercents(maxLoad, minLoad, s ? s->area : 0.0, s, o.maxPct[i], o.minPct[i]);
  }
  return true;
}

int sideLoadCount(const WaveConfig& c) {
  const size_t n = c.sideLoad.size();
  return n <= static_cast<size_t>(INT32_MAX) ? static_cast<int>(n) : 0;
}

bool sideLoads(const WaveConfig& c, double* depth, double* side, double* drag) {
  const size_t n = c.sideLoad.size();
  if (n == 0 || c.profileDepth.size() != n || n > static_cast<size_t>(INT32_MAX)) return false;
  const size_t withDrag = c.dragProfile.size();
  for (size_t i = 0; i < n; ++i) {
    depth[i] = c.profileDepth[i];
    side[i] = c.sideLoad[i];
    drag[i] = i < withDrag ? c.dragProfile[i] : 0.0;
  }
  return true;
}

}  // namespace

// ---- Rod loading
//
// A side that holds no results of a run (before its first run, after a
// failed one, once its card was loaded, resized or redrawn:
// WaveConfig::resultsHeld) has no envelope and no profile of its own: what
// its arrays hold is zeros or an earlier run's, and neither is handed out.

// The counts follow the getters: points only where there is an envelope to
// read.

int vorn::GetMeasuredRodLoadingCount() const { return measConfig.resultsHeld ? envelopeCount(measConfig) : 0; }
int vorn::GetUpscaledRodLoadingCount() const { return upscConfig.resultsHeld ? envelopeCount(upscConfig) : 0; }

int vorn::GetPredRodLoadingCount() const {
  if (!predConfig.resultsHeld) return 0;
  if (predAlgorithm() == EXPERIMENTAL && predConfig.depthLoadCount > 0)
    return depthProfileCount(predConfig);
  return envelopeCount(predConfig);
}

int vorn::GetPfricRodLoadingCount() const { return pfricConfig.resultsHeld ? envelopeCount(pfricConfig) : 0; }

bool vorn::GetMeasuredRodLoading(double* depth, double* maxLoad, double* minLoad, double* maxPct,
                                 double* minPct) const {
  return measConfig.resultsHeld && gridRodLoading(measConfig, {depth, maxLoad, minLoad, maxPct, minPct});
}

bool vorn::GetUpscaledRodLoading(double* depth, double* maxLoad, double* minLoad, double* maxPct,
                                 double* minPct) const {
  return upscConfig.resultsHeld && gridRodLoading(upscConfig, {depth, maxLoad, minLoad, maxPct, minPct});
}

bool vorn::GetPredRodLoading(double* depth, double* maxLoad, double* minLoad, double* maxPct, double* minPct) const {
  if (!predConfig.resultsHeld) return false;
  const RodLoadingOut o{depth, maxLoad, minLoad, maxPct, minPct};
  if (predAlgorithm() == EXPERIMENTAL && predConfig.depthLoadCount > 0)
    return depthRodLoading(predConfig, o);
  return gridRodLoading(predConfig, o);
}

bool vorn::GetPfricRodLoading(double* depth, double* maxLoad, double* minLoad, double* maxPct, double* minPct) const {
  return pfricConfig.resultsHeld && gridRodLoading(pfricConfig, {depth, maxLoad, minLoad, maxPct, minPct});
}

// ---- Side loads

int vorn::GetMeasuredSideLoadCount() const { return measConfig.resultsHeld ? sideLoadCount(measConfig) : 0; }
int vorn::GetUpscaledSideLoadCount() const { return upscConfig.resultsHeld ? sideLoadCount(upscConfig) : 0; }
int vorn::GetPredSideLoadCount() const { return predConfig.resultsHeld ? sideLoadCount(predConfig) : 0; }
int vorn::GetPfricSideLoadCount() const { return pfricConfig.resultsHeld ? sideLoadCount(pfricConfig) : 0; }

bool vorn::GetMeasuredSideLoad(double* depth, double* sideLoad, double* drag) const {
  return measConfig.resultsHeld && sideLoads(measConfig, depth, sideLoad, drag);
}
bool vorn::GetUpscaledSideLoad(double* depth, double* sideLoad, double* drag) const {
  return upscConfig.resultsHeld && sideLoads(upscConfig, depth, sideLoad, drag);
}
bool vorn::GetPredSideLoad(double* depth, double* sideLoad, double* drag) const {
  return predConfig.resultsHeld && sideLoads(predConfig, depth, sideLoad, drag);
}
bool vorn::GetPfricSideLoad(double* depth, double* sideLoad, double* drag) const {
  return pfricConfig.resultsHeld && sideLoads(pfricConfig, depth, sideLoad, drag);
}
