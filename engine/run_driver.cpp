// The run driver and the run summary. RunDesign brings the four analyses up
// to date under the run lock, each only when an input changed since its last
// run (the dirty flags the setters raise) and the settings do not skip it, in
// the fixed order measured card, upscaled card, prediction, pump-friction
// pass. A failure never stops the driver: it is kept in the analysis's failed
// flag until that analysis runs again, and the analysis keeps nothing of that
// run or an earlier one (grid, points, envelope), whether it failed before or
// after building its grid. An analysis that the design gives nothing to run
// on is released too, without failing, so that no result of an earlier
// design outlives it. GetWaveResults condenses rod strings,
// tubing, card extremes and hydraulics into the host's summary record. The
// solvers themselves live in their own files.
#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <exception>

#include "engine/engine.h"
#include "engine/logging.h"
#include "engine/run_plausibility.h"

namespace {

// An analysis that throws (memory) counts as failed; the driver goes on.
template <class F>
bool guardedAnalysis(const char* name, F&& run) {
  try {
    return run();
  } catch (const std::exception& e) {
    Logme("%s: run failed - %s", name, e.what());
  } catch (...) {
    Logme("%s: run failed", name);
  }
  return false;
}

// A (maximum, minimum) pair that some run has filled: both finite and in
// order. The reset pair (-DBL_MAX, DBL_MAX) and the engine's initial pair are
// not.
bool filled(const double* pair) {
  return std::isfinite(pair[0]) && std::isfinite(pair[1]) && pair[0] >= pair[1] && pair[0] > -DBL_MAX &&
         pair[1] < DBL_MAX;
}
double rangeOf(const double* pair) { return filled(pair) ? pair[0] - pair[1] : 0.0; }
double maxOf(const double* pair) { return filled(pair) ? pair[0] : 0.0; }
double minOf(const double* pair) { return filled(pair) ? pair[1] : 0.0; }

// Values that cannot be computed read 0 rather than NaN or an infinity.
void zeroNonFinite(WaveResult_t& r) {
  double* v = &r.weightInAir;
  for (size_t i = 0; i < sizeof r / sizeof(double); ++i)
    if (!std::isfinite(v[i])) v[i] = 0.0;
}
double finiteOrZero(double x) { return std::isfinite(x) ? x : 0.0; }

// The results of an analysis that its solver completed pass the one check
// of loads, strokes and pressures that every solver shares, or the analysis
// fails; the slot keeps why until the analysis runs again.
bool plausibleResults(vorn& v, const WaveConfig& c, plausibility::Slot slot, int code) {
  return plausibility::ResultsPlausible(c, code, v.implausibleRun[slot]);
}

// The side's hydraulic values: Fo with the fluid at the pump (full column),
// slippage over the pressure the pump lifts through (both from the engine's
// vertical depths), displacement of the pump stroke.
void fillHydraulics(WaveResult_t& r, const WaveConfig& c, double spm, double foFullColumn, double liftPressure) {
  r.foCalculated = foFullColumn;
  r.slippage = vorn::CalcSlippage(spm, c.plungerDia, c.plungerFit, c.plungerLen, c.viscFluid, liftPressure);
  r.dailyProduction = vorn::CalcDailyProduction(spm, c.plungerDia, r.pumpStroke);
  r.gallonsPerStroke = vorn::CalcGallonsPerStroke(spm, c.plungerDia, r.pumpStroke);
}

void fillTubing(WaveResult_t& r, const WaveConfig& c) {
  if (!c.HasValidTubing()) return;
  r.ktFree = c.tubingObj->ktFree;
  r.ktPump = c.tubingObj->ktPump;
}

}  // namespace

void vorn::ReleaseAnalysis(int slot) {
  switch (slot) {
    case plausibility::kMeasuredSlot:
      measConfig.ReleaseResults(true);
      std::fill(measDynoMaxMin, measDynoMaxMin + 8, 0.0);
      break;
    case plausibility::kUpscaledSlot:
      upscConfig.ReleaseResults(true);
      break;
    case plausibility::kPredictionSlot:
      predConfig.ReleaseResults(false);
      std::fill(predDynoMaxMin, predDynoMaxMin + 4, 0.0);
      break;
    default:
      pfricConfig.ReleaseResults(false);
      break;
  }
}

void vorn::ReleaseAllAnalyses() {
  for (int slot : {plausibility::kMeasuredSlot, plausibility::kUpscaledSlot, plausibility::kPredictionSlot,
                   plausibility::kPumpFrictionSlot})
    ReleaseAnalysis(slot);
}

void vorn::DropAnalysis(int slot) {
  ReleaseAnalysis(slot);
  bool* const failed[4] = {&measFailed, &upscFailed, &predFailed, &pfricFailed};
  *failed[slot] = false;
  implausibleRun[slot] = {};
  if (slot == plausibility::kPredictionSlot) unsettledRun = {};
}

double vorn::NodeUpdates(int nodes, int points, int strokes) {
  return static_cast<double>(std::max(nodes, 0)) * std::max(points, 0) * std::max(strokes, 1);
}

// Its grid is built by then, within the grid's own limits, but nothing that
// the march itself needs.
bool vorn::WithinRunBudget(const WaveConfig& c, int strokes) {
  const double updates = NodeUpdates(c.feaNodeCount, c.pointCount, strokes);
  if (updates <= VORN_MAX_NODE_UPDATES) return true;
  Logme("%s: %d grid nodes x %d points x %d strokes = %.3g node updates, more than the run budget of %.3g; "
        "analysis refused",
        c.name, c.feaNodeCount, c.pointCount, strokes, updates, VORN_MAX_NODE_UPDATES);
  return false;
}

int vorn::RunDesign() {
  std::lock_guard lock(runLock);
  const auto start = std::chrono::steady_clock::now();
  const WaveSettings_t& s = waveSettings;

  // The pass diagnoses the prediction on the upscaled card's well: a change
  // to either puts it out of date, also when there is no measured card for
  // the upscaled analysis itself to run on.
  if (s.runPfric && (predDirty || upscDirty)) markPumpFrictionOutOfDate();

  // An analysis this design cannot run has no results: whatever an earlier
  // design left, its failure included, goes, so that every getter answers as
  // for a design that never ran. A skipped analysis is left alone.
  if (measConfig.pointCount <= 0) {
    Logme("RunDesign: no measured card; the diagnostic analyses are not run");
    if (!s.skipMeas) {
      measDirty = false;
      DropAnalysis(plausibility::kMeasuredSlot);
    }
    if (!s.skipUpsc) {
      upscDirty = false;
      DropAnalysis(plausibility::kUpscaledSlot);
    }
    if (!usePumpingUnitForPosition && predAlgorithm() != EXPERIMENTAL && !s.skipPred) {
      Logme("RunDesign: no measured card and no pumping-unit motion; the prediction is not run");
      predDirty = false;
      DropAnalysis(plausibility::kPredictionSlot);
      // The pass diagnosed a prediction that this design does not make.
      DropAnalysis(plausibility::kPumpFrictionSlot);
    }
  }

  // The grid update logs its own failures and leaves the configuration
  // without a grid, which the solver then reports as its failure.
  if (measDirty && !s.skipMeas) {
    implausibleRun[plausibility::kMeasuredSlot] = {};
    const bool ok = guardedAnalysis(measConfig.name, [this] {
      if (!plausibility::InputsInRange(*this, plausibility::kMeasured, measConfig.name)) return false;
      PrepareGrid(measConfig);
      return WithinRunBudget(measConfig, 1) && CalcWaveDiag(&measConfig) &&
             plausibleResults(*this, measConfig, plausibility::kMeasuredSlot, 8006);
    });
    measFailed = !ok;
    if (ok) {
      measConfig.resultsHeld = true;
      UpdateMeasDynoMaxMin();
    } else {
      ReleaseAnalysis(plausibility::kMeasuredSlot);
    }
    measDirty = false;
  }

  if (upscDirty && !s.skipUpsc) {
    implausibleRun[plausibility::kUpscaledSlot] = {};
    const bool ok = guardedAnalysis(upscConfig.name, [this] {
      if (!plausibility::InputsInRange(*this, plausibility::kUpscaled, upscConfig.name)) return false;
      // Without a series the upscaled card is all zeros, and its diagnosis
      // would be a pump card of the rod weight alone: no analysis at all.
      if (fourier->posCoeffs.count < 1 || fourier->loadCoeffs.count < 1) {
        Logme("UPSC: the measured card has no Fourier series (term counts %d and %d); upscaled analysis not run",
              fourier->posTerms, fourier->loadTerms);
        return false;
      }
      PrepareGrid(upscConfig);
      return WithinRunBudget(upscConfig, 1) && CalcWaveDiag(&upscConfig) &&
             plausibleResults(*this, upscConfig, plausibility::kUpscaledSlot, 8007);
    });
    upscDirty = false;
    upscFailed = !ok;
    if (ok)
      upscConfig.resultsHeld = true;
    else
      ReleaseAnalysis(plausibility::kUpscaledSlot);
  }

  if (predDirty && !s.skipPred) {
    implausibleRun[plausibility::kPredictionSlot] = {};
    unsettledRun = {};
    const bool ok = guardedAnalysis(predConfig.name, [this] {
      if (!plausibility::InputsInRange(*this, plausibility::kPrediction, predConfig.name)) return false;
      PrepareGrid(predConfig);
      // The implicit solver builds its own mesh; the two marches run on this grid.
      if (predAlgorithm() != EXPERIMENTAL && !WithinRunBudget(predConfig, std::max(1, strokesSimulated)))
        return false;
      bool solved = false;
      switch (predAlgorithm()) {
        case OLD:
          solved = CalcWavePredOld(&predConfig, fourier.get());
          break;
        case EXPERIMENTAL:
          // It records its cards at depth in arrays of its own: cards on the
          // grid left by another solver's run would be read as its.
          predConfig.cards.FreeIntermediateCards();
          solved = CalcWavePredExperimental(&predConfig, fourier.get());
          break;
        default:  // STANDARD and STANDARD_LOADING_MODEL; the setter holds no other value
          solved = CalcWavePredNew(&predConfig, fourier.get());
          break;
      }
      return solved && plausibleResults(*this, predConfig, plausibility::kPredictionSlot, 8008);
    });
    predFailed = !ok;
    if (ok) {
      predConfig.resultsHeld = true;
      UpdatePredDynoMaxMin();
    } else {
      ReleaseAnalysis(plausibility::kPredictionSlot);
    }
    predDirty = false;
  }

  // A failed prediction leaves a card that nothing computed, or only part of
  // one: the pass does not diagnose it, and fails with it. It stays off until
  // the prediction is out of date again. Either way the pass starts from
  // nothing, so that none of an earlier pass's card, envelope or profiles
  // outlives the prediction it diagnosed.
  if (s.runPfric && !s.skipPred && pfricDirty) {
    if (predFailed) {
      Logme("PFRIC: the prediction failed; pump-friction pass not run");
      DropAnalysis(plausibility::kPumpFrictionSlot);
      pfricFailed = true;
      pfricDirty = false;
    } else if (predConfig.resultsHeld && predConfig.HasValidArrays()) {
      DropAnalysis(plausibility::kPumpFrictionSlot);
      pfricFailed = !guardedAnalysis(pfricConfig.name, [this] {
        if (!plausibility::InputsInRange(*this, plausibility::kPumpFriction, pfricConfig.name)) {
          pfricDirty = false;  // as the pass itself does once it has run
          return false;
        }
        return FeedPredSurfaceToPfric() &&
               plausibleResults(*this, pfricConfig, plausibility::kPumpFrictionSlot, 8009);
      });
      if (pfricFailed)
        ReleaseAnalysis(plausibility::kPumpFrictionSlot);
      else
        pfricConfig.resultsHeld = true;
    }
  }

  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  runTimeMs = static_cast<int32_t>(std::min<long long>(ms.count(), INT32_MAX));
  return 1;
}

void vorn::GetWaveResultFromTaper(WaveResult_t* out, const TaperObj* taper, double spm) {
  if (!out || !taper) return;
  out->weightInAir = taper->weightInAir;
  out->rwf = taper->rwf;
  out->roundTripTime = taper->roundTripTime;
  out->avgWaveVelocity = taper->avgWaveVelocity;
  out->kr = taper->kr;
  out->nOverNo = spm * taper->totalLength / 245000.0;
}

WaveResults_t vorn::GetWaveResults() {
  WaveResults_t r;
  std::memset(&r, 0, sizeof r);
  r.runTimeMs = runTimeMs;
  WaveResult_t& d = r.diag;
  WaveResult_t& p = r.pred;

  // A side without a rod string reads 0 here, quietly: a host that only
  // diagnoses has no predictive string, and the summary is no error.
  GetWaveResultFromTaper(&d, measConfig.taperObj.get(), measConfig.spm);
  // The predictive side at the speed its run was made at: the implicit
  // solver chooses one when none is given.
  const double predSpm = predAlgorithm() == EXPERIMENTAL ? predConfig.RunSpm() : predConfig.spm;
  GetWaveResultFromTaper(&p, predConfig.taperObj.get(), predSpm);
  fillTubing(d, measConfig);
  fillTubing(p, predConfig);

  UpdateMeasDynoMaxMin();
  // A measured card that no run has diagnosed (none yet, a failed or
  // skipped run, a card loaded since) has no pump card: its arrays hold
  // zeros, not a card.
  if (!measConfig.resultsHeld) std::fill(measDynoMaxMin + 4, measDynoMaxMin + 8, 0.0);
  const double* surfacePos = &measDynoMaxMin[0];
  const double* measPumpPos = &measDynoMaxMin[4];
  const double* predPumpPos = &predDynoMaxMin[0];
  const bool predComputed = filled(predPumpPos) && predConfig.resultsHeld;

  d.stroke = rangeOf(surfacePos);
  d.sKr = d.stroke * d.kr;
  d.foOverSKr = -1.0;
  // The prediction's surface stroke is that of the motion its solver moves
  // the rods by: the pumping unit's, or the measured card's.
  p.stroke = PredictionFollowsUnit() ? pu.CalcStrokeLength() : d.stroke;
  p.sKr = p.stroke * p.kr;
  p.foOverSKr = p.sKr != 0.0 ? fo / p.sKr : 0.0;

  d.pumpStroke = rangeOf(measPumpPos);
  d.pumpPositionMin = minOf(measPumpPos);
  d.pumpPositionMax = maxOf(measPumpPos);
  p.pumpStroke = predComputed ? rangeOf(predPumpPos) : 0.0;
  p.pumpPositionMin = predComputed ? minOf(predPumpPos) : 0.0;
  p.pumpPositionMax = predComputed ? maxOf(predPumpPos) : 0.0;
  fillHydraulics(d, measConfig, measConfig.spm, FullColumnFo(measConfig), PumpLiftPressure(measConfig));
  fillHydraulics(p, predConfig, predSpm, FullColumnFo(predConfig), PumpLiftPressure(predConfig));

  r.foCalculated = finiteOrZero(foCalculated);
  r.pip = finiteOrZero(pip);
  r.pdp = finiteOrZero(pdp);

  // Entry steps of the pump states, moved onto the recorded strokes.
  if (predComputed) {
    const int recorded = std::max(1, strokesRecorded);
    const long long perStroke = predConfig.pointCount / recorded;
    // The implicit solver records one cycle and its entries are already
    // points of that card.
    const long long shift = predAlgorithm() == EXPERIMENTAL ? 0
                            : predAlgorithm() == OLD       ? perStroke * (strokesRecorded - strokesSimulated)
                                                           : perStroke * (strokesRecorded - 1);
    for (int i = 0; i < 4; ++i) {
      const long long step = pumpChamber.pumpStateEntryStep[i] + shift;
      r.pumpStateSteps[i] = static_cast<int32_t>(std::clamp<long long>(step, INT32_MIN, INT32_MAX));
    }
  }

  zeroNonFinite(d);
  zeroNonFinite(p);
  return r;
}
