// The engine's card results as the host reads them: per side (measured,
// upscaled, predicted, pump friction) the point count, surface and pump card,
// pump-state colours, pump velocity and chamber pressure, the last two also
// mapped onto 0..100; the predicted drag arrays and profile; the intermediate
// cards at depth and time slices through them; and the two card resizers.
// Every getter copies into the caller's buffers and never reads an array the
// configuration does not hold. The predicted and pump-friction sides thin
// their output to at most about waveSettings.maxOutputPoints points. The
// solvers fill the arrays; the card extremes of the run summary and the rod
// loading along the string are kept elsewhere.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>

#include "engine/engine.h"
#include "engine/logging.h"
#include "engine/run_plausibility.h"

namespace {

// Output step for n points and a host maximum m: every point unless
// 1000 < m < n, else ceil(n / m).
int outputStep(int n, int32_t m) {
  if (!(m > 1000 && m < n)) return 1;
  return static_cast<int>((static_cast<int64_t>(m) + n - 1) / m);
}

// Points 0, step, 2 step, ... below n: ceil(n / step).
int thinnedCount(int n, int step) {
  if (n < 1) return 0;
  if (step < 1) step = 1;
  return static_cast<int>((static_cast<int64_t>(n) + step - 1) / step);
}

template <class T>
void copyThinned(const T* src, int n, int step, T* out) {
  for (int i = 0, k = 0; i < n; i += step, ++k) out[k] = src[i];
}

// One side of the card getters: its configuration, output step and whether
// its arrays must be checked as a whole (the upscaled card and colours, all of
// the pump-friction side) before anything is read.
//
// A side that holds no results of a run (before its first run, after a
// failed one, once its card was loaded, resized or redrawn:
// WaveConfig::resultsHeld) hands out none of what a run computes: the zeros
// its arrays hold would read as a card. The surface card of the measured and
// upscaled analyses is the host's input and stays readable; the
// pump-friction pass's is the predicted card averaged by the pass.
struct Side {
  using Array = double* WaveConfig::*;
  const WaveConfig& c;
  int step;
  bool checkCard;     // surface and pump card, colours
  bool checkOther;    // velocity and chamber pressure
  bool surfaceInput;  // the surface card is the host's

  bool held() const { return c.resultsHeld; }

  bool isResult(Array a) const {
    return !surfaceInput || (a != &WaveConfig::surfacePosition && a != &WaveConfig::surfaceLoad);
  }

  bool pair(Array a, Array b, double* outA, double* outB) const {
    if (!held() && (isResult(a) || isResult(b))) return false;
    if (checkCard && !c.HasValidArrays()) return false;
    const int n = c.pointCount;
    if (n < 1) return true;
    if (!(c.*a) || !(c.*b)) return false;
    copyThinned(c.*a, n, step, outA);
    copyThinned(c.*b, n, step, outB);
    return true;
  }

  bool colors(int32_t* out) const {
    if (!held()) return false;
    if (checkCard && !c.HasValidArrays()) return false;
    const int n = c.pointCount;
    if (n < 1) return true;
    if (!c.pumpColors) return false;
    copyThinned(c.pumpColors, n, step, out);
    return true;
  }

  bool single(Array a, double* out) const {
    if (!held()) return false;
    if (checkOther && !c.HasValidArrays()) return false;
    const int n = c.pointCount;
    if (n < 1) return true;
    if (!(c.*a)) return false;
    copyThinned(c.*a, n, step, out);
    return true;
  }

  // Points as above; no points is a failure of the mapping itself.
  bool normalized(Array a, double* out) const {
    if (!held()) return false;
    if (checkOther && !c.HasValidArrays()) return false;
    return vorn::NormalizePumpArray(c.*a, c.pointCount, out, step);
  }

  // Only a solver that models the chamber fills its pressure; zeros from
  // any other would read as a chamber at the wellhead's pressure.
  bool chamberPressure(double* out) const {
    return c.chamberPressureComputed && single(&WaveConfig::pumpChamberPressure, out);
  }
  bool chamberPressureNormalized(double* out) const {
    return c.chamberPressureComputed && normalized(&WaveConfig::pumpChamberPressure, out);
  }
};

}  // namespace

// ---- Output thinning

int vorn::GetPredArrayStep() const { return outputStep(predConfig.pointCount, waveSettings.maxOutputPoints); }
int vorn::GetPfricArrayStep() const { return outputStep(pfricConfig.pointCount, waveSettings.maxOutputPoints); }
int vorn::GetEffectivePredCount() const { return thinnedCount(predConfig.pointCount, GetPredArrayStep()); }
int vorn::GetEffectivePfricCount() const { return thinnedCount(pfricConfig.pointCount, GetPfricArrayStep()); }

bool vorn::NormalizePumpArray(const double* values, int n, double* out, int step) {
  if (n < 1 || !values || !out) return false;
  if (step < 1) step = 1;
  // Extremes over every point, thinned or not; NaNs take no part.
  double lo = std::numeric_limits<double>::infinity();
  double hi = -lo;
  for (int i = 0; i < n; ++i) {
    const double v = values[i];
    if (v < lo) lo = v;
    if (v > hi) hi = v;
  }
  for (int i = 0, k = 0; i < n; i += step, ++k) {
    const double v = values[i];
    double r = 50.0;
    if (v > 0.0)
      r = std::min(100.0, (v / hi * 0.5 + 0.5) * 100.0);
    else if (v < 0.0 && lo < 0.0)
      r = std::max(0.0, (0.5 - 0.5 * v / lo) * 100.0);
    out[k] = std::isnan(r) ? 50.0 : r;
  }
  return true;
}

// ---- The four sides

namespace {
Side measSide(const vorn& v) { return Side{v.measConfig, 1, false, false, true}; }
Side upscSide(const vorn& v) { return Side{v.upscConfig, 1, true, false, true}; }
Side predSide(const vorn& v) { return Side{v.predConfig, v.GetPredArrayStep(), false, false, false}; }
Side pfricSide(const vorn& v) { return Side{v.pfricConfig, v.GetPfricArrayStep(), true, true, false}; }
}  // namespace

bool vorn::GetMeasuredDyno(double* position, double* load) const {
  return measSide(*this).pair(&WaveConfig::surfacePosition, &WaveConfig::surfaceLoad, position, load);
}
bool vorn::GetMeasuredPump(double* position, double* load) const {
  return measSide(*this).pair(&WaveConfig::pumpPosition, &WaveConfig::pumpLoad, position, load);
}
bool vorn::GetMeasuredPumpColors(int32_t* colors) const { return measSide(*this).colors(colors); }
bool vorn::GetMeasuredPumpVelocity(double* out) const { return measSide(*this).single(&WaveConfig::pumpVelocity, out); }
bool vorn::GetMeasuredPumpVelocityNormalized(double* out) const {
  return measSide(*this).normalized(&WaveConfig::pumpVelocity, out);
}
bool vorn::GetMeasuredPumpChamberPressure(double* out) const {
  return measSide(*this).chamberPressure(out);
}
bool vorn::GetMeasuredPumpChamberPressureNormalized(double* out) const {
  return measSide(*this).chamberPressureNormalized(out);
}

bool vorn::GetUpscaledDyno(double* position, double* load) const {
  return upscSide(*this).pair(&WaveConfig::surfacePosition, &WaveConfig::surfaceLoad, position, load);
}
bool vorn::GetUpscaledPump(double* position, double* load) const {
  return upscSide(*this).pair(&WaveConfig::pumpPosition, &WaveConfig::pumpLoad, position, load);
}
bool vorn::GetUpscaledPumpColors(int32_t* colors) const { return upscSide(*this).colors(colors); }
bool vorn::GetUpscaledPumpVelocity(double* out) const { return upscSide(*this).single(&WaveConfig::pumpVelocity, out); }
bool vorn::GetUpscaledPumpVelocityNormalized(double* out) const {
  return upscSide(*this).normalized(&WaveConfig::pumpVelocity, out);
}
bool vorn::GetUpscaledPumpChamberPressure(double* out) const {
  return upscSide(*this).chamberPressure(out);
}
bool vorn::GetUpscaledPumpChamberPressureNormalized(double* out) const {
  return upscSide(*this).chamberPressureNormalized(out);
}

bool vorn::GetPredDyno(double* position, double* load) const {
  return predSide(*this).pair(&WaveConfig::surfacePosition, &WaveConfig::surfaceLoad, position, load);
}
bool vorn::GetPredPump(double* position, double* load) const {
  return predSide(*this).pair(&WaveConfig::pumpPosition, &WaveConfig::pumpLoad, position, load);
}
bool vorn::GetPredPumpColors(int32_t* colors) const { return predSide(*this).colors(colors); }
bool vorn::GetPredPumpVelocity(double* out) const { return predSide(*this).single(&WaveConfig::pumpVelocity, out); }
bool vorn::GetPredPumpVelocityNormalized(double* out) const {
  return predSide(*this).normalized(&WaveConfig::pumpVelocity, out);
}
bool vorn::GetPredPumpChamberPressure(double* out) const {
  return predSide(*this).chamberPressure(out);
}
bool vorn::GetPredPumpChamberPressureNormalized(double* out) const {
  return predSide(*this).chamberPressureNormalized(out);
}

bool vorn::GetPfricDyno(double* position, double* load) const {
  return pfricSide(*this).pair(&WaveConfig::surfacePosition, &WaveConfig::surfaceLoad, position, load);
}
bool vorn::GetPfricPump(double* position, double* load) const {
  return pfricSide(*this).pair(&WaveConfig::pumpPosition, &WaveConfig::pumpLoad, position, load);
}
bool vorn::GetPfricPumpColors(int32_t* colors) const { return pfricSide(*this).colors(colors); }
bool vorn::GetPfricPumpVelocity(double* out) const { return pfricSide(*this).single(&WaveConfig::pumpVelocity, out); }
bool vorn::GetPfricPumpVelocityNormalized(double* out) const {
  return pfricSide(*this).normalized(&WaveConfig::pumpVelocity, out);
}
bool vorn::GetPfricPumpChamberPressure(double* out) const {
  return pfricSide(*this).chamberPressure(out);
}
bool vorn::GetPfricPumpChamberPressureNormalized(double* out) const {
  return pfricSide(*this).chamberPressureNormalized(out);
}

// A count never announces points that no getter writes: the measured and
// upscaled cards are the runs' inputs and read back whatever the runs did,
// the predicted and pump-friction cards are results, none while the side
// holds none.
int vorn::GetMeasuredDynoPointCount() const { return measConfig.pointCount; }
int vorn::GetUpscaledDynoPointCount() const { return upscConfig.pointCount; }
int vorn::GetPredDynoPointCount() const { return predConfig.resultsHeld ? GetEffectivePredCount() : 0; }
int vorn::GetPfricDynoPointCount() const {
  return pfricConfig.resultsHeld && pfricConfig.HasValidArrays() ? GetEffectivePfricCount() : 0;
}

// ---- Predicted drag

int vorn::GetPredDragForceCount() const {
  if (!predConfig.resultsHeld) return 0;
  const size_t len = predConfig.pumpDragForce.size();
  if (len == 0 || len != predConfig.rodDragForce.size() || len > static_cast<size_t>(INT32_MAX)) return 0;
  return thinnedCount(static_cast<int>(len), GetPredArrayStep());
}

namespace {
bool copyDrag(const std::vector<double>& v, int n, int step, double* out) {
  if (n < 1 || v.size() != static_cast<size_t>(n)) return false;
  copyThinned(v.data(), n, step, out);
  return true;
}
}  // namespace

bool vorn::GetPredPumpDragForce(double* out) const {
  return predConfig.resultsHeld && copyDrag(predConfig.pumpDragForce, predConfig.pointCount, GetPredArrayStep(), out);
}

bool vorn::GetPredRodDragForce(double* out) const {
  return predConfig.resultsHeld && copyDrag(predConfig.rodDragForce, predConfig.pointCount, GetPredArrayStep(), out);
}

int vorn::GetPredDragProfileCount() const {
  if (!predConfig.resultsHeld) return 0;
  const size_t len = predConfig.dragProfile.size();
  return len == predConfig.profileDepth.size() && len <= static_cast<size_t>(INT32_MAX) ? static_cast<int>(len) : 0;
}

bool vorn::GetPredDragProfile(double* depth, double* drag) const {
  const int n = GetPredDragProfileCount();
  if (n == 0) return false;
  std::copy(predConfig.profileDepth.begin(), predConfig.profileDepth.end(), depth);
  std::copy(predConfig.dragProfile.begin(), predConfig.dragProfile.end(), drag);
  return true;
}

// ---- Intermediate cards

namespace {

// The implicit solver keeps its cards point-major (card c, point i at
// c + i x cardCount); true when both vectors hold every value the counts
// promise.
bool pointMajorCardsComplete(const WaveConfig& c) {
  if (c.cardCount < 1 || c.cardPointCount < 0) return false;
  const size_t need = static_cast<size_t>(c.cardCount) * static_cast<size_t>(c.cardPointCount);
  return c.cardPositions.size() >= need && c.cardLoads.size() >= need;
}

// The configuration of a card type: 1 MEAS, 2 UPSC, 3 PRED, 4 PFRIC.
const WaveConfig* configOfType(const vorn& v, int type) {
  switch (type) {
    case 1:
      return &v.measConfig;
    case 2:
      return &v.upscConfig;
    case 3:
      return &v.predConfig;
    case 4:
      return &v.pfricConfig;
    default:
      Logme("Invalid dyno type");
      return nullptr;
  }
}


}  // namespace

// Recorded grid cards that are complete and were recorded from the side's
// current card (one column per point).
static bool cardsMatchSide(const WaveConfig& c) {
  const IntermediateCards& k = c.cards;
  return k.positions && k.loads && k.rowCount > 0 && k.columnCount > 0 && k.columnCount == c.pointCount;
}

bool vorn::GetIntermediateCard(int row, int type, double* position, double* load) const {
  const WaveConfig* cfg = configOfType(*this, type);
  if (!cfg) return false;
  if (!cfg->resultsHeld) return false;
  const WaveConfig& c = *cfg;

  if (type == 3 && predAlgorithm() == EXPERIMENTAL && c.cardCount > 0) {
    if (!pointMajorCardsComplete(c)) return false;
    // A row has the predicted card's thinned count of points, the count the
    // host sized its arrays from. Cards recorded from a card whose point
    // count has changed since are someone else's, like the grid cards below.
    const int step = GetPredArrayStep();
    if (row < 0 || row >= c.cardCount) {
      const int written = GetEffectivePredCount();
      std::fill(position, position + written, 0.0);
      std::fill(load, load + written, 0.0);
      return false;
    }
    if (c.cardPointCount != c.pointCount) return true;
    const size_t stride = static_cast<size_t>(c.cardCount);
    for (int i = 0, o = 0; i < c.cardPointCount; i += step, ++o) {
      const size_t at = static_cast<size_t>(row) + static_cast<size_t>(i) * stride;
      position[o] = c.cardPositions[at];
      load[o] = c.cardLoads[at];
    }
    return true;
  }

  const IntermediateCards& k = c.cards;
  // Cards belong to the card they were recorded from: once the side's point
  // count has changed they are someone else's, and a host that sized its
  // arrays from the point count would be overrun by them.
  // The pump-friction side counts no points while its arrays are not
  // complete, so its cards have no room then either.
  const bool stored = cardsMatchSide(c) && (type != 4 || c.HasValidArrays());
  // The predicted and pump-friction sides thin their rows like their other
  // getters, so the host's arrays sized from the point count always fit.
  const int step = type == 3 ? GetPredArrayStep() : type == 4 ? GetPfricArrayStep() : 1;
  const int columns = stored ? k.columnCount : 0;
  const int written = columns > 0 ? (columns + step - 1) / step : 0;
  // Rows beyond those the last run stored (the grid has changed since) are
  // outside too.
  if (row < 0 || row > c.feaNodeCount || (stored && row >= k.rowCount)) {
    std::fill(position, position + written, 0.0);
    std::fill(load, load + written, 0.0);
    return false;
  }
  if (!stored) return true;
  const double* p = k.positions[row];
  const double* l = k.loads[row];
  if (!p || !l) return false;
  for (int i = 0, o = 0; i < columns; i += step, ++o) {
    position[o] = p[i];
    load[o] = l[i];
  }
  return true;
}

bool vorn::GetIntermediateTimeSlice(int column, int type, double* position, double* load) const {
  const WaveConfig* cfg = configOfType(*this, type);
  if (!cfg) return false;
  if (!cfg->resultsHeld) return false;
  const WaveConfig& c = *cfg;

  if (type == 3 && predAlgorithm() == EXPERIMENTAL && c.cardCount > 0) {
    if (!pointMajorCardsComplete(c) || c.cardPointCount != c.pointCount) return false;
    if (column < 0 || column >= c.cardPointCount) return false;
    const size_t base = static_cast<size_t>(column) * static_cast<size_t>(c.cardCount);
    for (int r = 0; r < c.cardCount; ++r) {
      position[r] = c.cardPositions[base + static_cast<size_t>(r)];
      load[r] = c.cardLoads[base + static_cast<size_t>(r)];
    }
    return true;
  }

  const IntermediateCards& k = c.cards;
  if (!cardsMatchSide(c)) return false;
  if (column < 0 || column >= k.columnCount) return false;
  const int rows = (c.feaNodeCount > 0 ? c.feaNodeCount : 0) + 1;
  std::fill(position, position + rows, 0.0);
  std::fill(load, load + rows, 0.0);
  const int stored = std::min(rows, static_cast<int>(k.rowCount));
  for (int r = 0; r < stored; ++r) {
    if (!k.positions[r] || !k.loads[r]) continue;
    position[r] = k.positions[r][column];
    load[r] = k.loads[r][column];
  }
  return true;
}

// ---- The measured card for the design writer

std::vector<std::pair<double, double>> vorn::GetDynoVec() const {
  std::vector<std::pair<double, double>> out;
  const WaveConfig& c = measConfig;
  if (c.pointCount < 1 || !c.surfacePosition || !c.surfaceLoad) return out;
  out.reserve(static_cast<size_t>(c.pointCount));
  for (int i = 0; i < c.pointCount; ++i) out.emplace_back(c.surfacePosition[i], c.surfaceLoad[i]);
  return out;
}

// ---- Resizers

namespace {

bool cardPointCountValid(const char* who, int n) {
  if (n >= 1 && n <= VORN_MAX_CARD_POINTS) return true;
  Logme("%s: point count %d outside 1..%d", who, n, VORN_MAX_CARD_POINTS);
  return false;
}

// Sizes the configuration's arrays for n points. When they cannot be had the
// side is left without points, so that no count promises arrays that are not
// there.
bool resize(WaveConfig& c, int n) {
  c.SetPointCount(n);
  if (c.ClearAndReallocArrays()) return true;
  c.SetPointCount(0);
  return false;
}

}  // namespace

// A resized card holds no results until its analysis runs again: the side
// is released as after a failed run, and the pump-friction pass with the
// predicted card it diagnosed.
int vorn::SetUpscaledDynoPointCount(int n) {
  if (!cardPointCountValid("SetUpscaledDynoPointCount", n)) return 0;
  std::lock_guard lock(runLock);
  markUpscaledOutOfDate();
  ReleaseAnalysis(plausibility::kUpscaledSlot);
  if (!resize(upscConfig, n)) return 0;
  RecalculateUpscaledPoints();
  return 1;
}

int vorn::SetPredDynoPointCount(int n) {
  if (!cardPointCountValid("SetPredDynoPointCount", n)) return 0;
  std::lock_guard lock(runLock);
  markPredictionOutOfDate();
  ReleaseAnalysis(plausibility::kPredictionSlot);
  ReleaseAnalysis(plausibility::kPumpFrictionSlot);
  return resize(predConfig, n) ? 1 : 0;
}
