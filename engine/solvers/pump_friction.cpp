// The pump-friction pass: the predicted surface card diagnosed again on its
// own configuration, PFRIC, to show what the predictive pump boundary did.
// PFRIC is rebuilt at every pass as a copy of the upscaled card's well (rod
// string, tubing, depths, fluid, pump, damping and grid sizing) turning at the
// prediction's speed; the last predicted stroke is averaged into at most 300
// points and handed to the diagnostic solver (diagnostic_solver.cpp). The run
// driver decides when the pass runs; switching it off releases PFRIC here.
#include <algorithm>
#include <vector>

#include "engine/engine.h"
#include "engine/logging.h"
#include "engine/run_plausibility.h"

namespace {

constexpr int kMaxPfricPoints = 300;

}  // namespace

void vorn::SyncPfricDiagConfig() {
  const WaveConfig& u = upscConfig;
  WaveConfig& c = pfricConfig;

  if (u.taperObj && u.taperObj->count > 0) {
    std::vector<TaperBase_t> bases(static_cast<size_t>(u.taperObj->count));
    for (int i = 0; i < u.taperObj->count; ++i) bases[i] = u.taperObj->items[i].ToBase();
    c.SetTaper(bases.data(), u.taperObj->count, u.sgFluid);
  }
  if (u.HasValidTubing()) {
    std::vector<TubingBase_t> bases(static_cast<size_t>(u.tubingObj->count));
    for (int i = 0; i < u.tubingObj->count; ++i) bases[i] = u.tubingObj->items[i].ToBase();
    c.SetTubing(bases.data(), u.tubingObj->count);
  }

  // The card turned at the speed the prediction ran: the implicit solver
  // chooses its own when the host gave none.
  c.SetSpm(predConfig.RunSpm());
  c.SetDampingFactors(u.dampUp, u.dampDn);
  c.sgFluid = u.sgFluid;
  c.viscFluid = u.viscFluid;
  c.plungerDia = u.plungerDia;
  c.plungerLen = u.plungerLen;
  c.plungerFit = u.plungerFit;
  c.pressureTubing = u.pressureTubing;
  c.pressureCasing = u.pressureCasing;
  c.fluidLevel = u.fluidLevel;

  if (c.HasValidTubing()) {
    c.SetPumpDepth(u.GetPumpDepth());
    c.SetAnchorDepth(u.GetAnchorDepth());
    c.tubingObj->finalizeTubings();
  }
  c.nodesPerSection = u.nodesPerSection;
  c.targetElementLength = u.targetElementLength;
  // A released pass has no load envelope: the grid is built afresh.
  c.markModelChanged();
}

bool vorn::FeedPredSurfaceToPfric() {
  const WaveConfig& pred = predConfig;
  WaveConfig& c = pfricConfig;
  if (!pred.HasValidArrays()) {
    Logme("PFRIC: the prediction holds no card; pump-friction pass not run");
    return false;
  }
  // The marching solvers record the last strokesRecorded strokes (the
  // setter holds it within 1..strokesSimulated); the implicit solver records
  // the one cycle its stroke settled into, whatever strokesRecorded says.
  const int recorded =
      predAlgorithm() == EXPERIMENTAL ? 1 : std::clamp(strokesRecorded, 1, std::max(1, strokesSimulated));
  const int b = pred.pointCount / recorded;  // points of one recorded stroke
  if (b <= 1) {
    Logme("PFRIC: a predicted stroke of %d points cannot be diagnosed; pump-friction pass not run", b);
    return false;
  }

  SyncPfricDiagConfig();

  const int n = std::min(b, kMaxPfricPoints);
  if (!c.HasValidArrays() || c.pointCount != n) {
    c.SetPointCount(n);
    if (!c.ClearAndReallocArrays()) {
      Logme("PFRIC: no memory for %d points; pump-friction pass not run", n);
      return false;
    }
  }

  // Bucket i covers the points lo..hi-1 of the last recorded stroke.
  const double* position = pred.surfacePosition + static_cast<size_t>(recorded - 1) * b;
  const double* load = pred.surfaceLoad + static_cast<size_t>(recorded - 1) * b;
  for (int i = 0; i < n; ++i) {
    const int lo = static_cast<int>(static_cast<double>(i) * b / n);
    int hi = static_cast<int>(static_cast<double>(i + 1) * b / n);
    if (hi <= lo) hi = lo + 1;
    double sumPosition = 0.0, sumLoad = 0.0;
    for (int m = lo; m < hi; ++m) {
      sumPosition += position[m % b];
      sumLoad += load[m % b];
    }
    c.surfacePosition[i] = sumPosition / (hi - lo);
    c.surfaceLoad[i] = sumLoad / (hi - lo);
  }
  std::fill_n(c.pumpPosition, n, 0.0);
  std::fill_n(c.pumpLoad, n, 0.0);
  std::fill_n(c.pumpColors, n, 0);

  PrepareGrid(c);
  const bool ok = CalcWaveDiag(&c);
  if (!ok) Logme("PFRIC: the diagnostic pass on the predicted card failed");
  pfricDirty = false;
  return ok;
}

void vorn::ReleasePfric() {
  ReleaseAnalysis(plausibility::kPumpFrictionSlot);
  pfricDirty = false;
}
