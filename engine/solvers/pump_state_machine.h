// The pump chamber as the lower boundary of a predictive run: the record that
// one time step's decision works from, the chamber's own state over a run
// (PumpChamber) with the boundaries that move it, and the ARGB colours in
// which the predicted pump card shows each state. The solvers that call the
// boundaries (explicit_predictive_solver.cpp, fixed_grid_predictive_solver.cpp)
// own one chamber per run and start it afresh; the engine object only hands
// over the inputs a run reads (fluid load, fillage, compression, the loading
// model) and keeps the entry steps for the run summary.
#pragma once

#include <cstdint>

#include "engine/solvers/pump_states.h"

class WaveConfig;
struct TaperItem;

// Built afresh for every time step. Displacements are in feet, positive
// downwards; point M (pumpNode) is the pump, which has no grid node of its
// own, so its element is that of node M-1.
struct PumpStateContext {
  WaveConfig* config;  // the configuration whose pumpState transitions write
  int32_t step;        // time-step index within the stroke
  double* uNew;        // rows of points 0..M: the step being computed,
  double* uCur;        // the current step
  double* uPrev;       // and the one before
  int32_t pumpNode;    // M
  double uNewAbove;    // uNew[M-1]
  double uNewAbove2;   // uNew[M-2]
  double uCurPump;     // uCur[M]
  bool transitionAllowed;  // more than two steps since the last transition
  bool redispatched;       // false on the first handler of a step
  double pumpNodeArea;       // ft2
  double pumpNodeModulus;    // lb/ft2
  double pumpElementLength;  // ft
  // Pump travel (ft) over which the fluid load is picked up or dropped: the
  // bottom element's own stretch under it, or the free tubing's, at least
  // 1e-4 ft.
  double stretchThreshold;
};

// Points a context at the rows of step `step`: everything that changes from
// one step to the next. The pump's element and the stretch threshold stay as
// they were built for the run.
inline void RefreshPumpStateContext(PumpStateContext& c, int32_t step, double* uNew, double* uCur, double* uPrev,
                                    int32_t lastTransitionStep) {
  const int32_t m = c.pumpNode;
  c.step = step;
  c.uNew = uNew;
  c.uCur = uCur;
  c.uPrev = uPrev;
  c.uNewAbove = uNew[m - 1];
  c.uNewAbove2 = uNew[m - 2];
  c.uCurPump = uCur[m];
  c.transitionAllowed = step - lastTransitionStep > 2;
  c.redispatched = false;
}

// What the pump boundaries remember from one time step to the next within a
// predictive run, and the run's inputs they read. Displacements in ft,
// positive downwards; indices 0..3 of the entry records stand for Loading,
// Lifting, Unloading and Falling.
class PumpChamber {
 public:
  // Inputs of the run, fixed while it marches.
  double fo = 0.0;           // lb, fluid load on the plunger
  double fillage = 1.0;      // liquid share of the chamber, 0..1
  double compression = 0.0;  // per in, steepness of the gas shapes
  bool loadingModel = false;  // the standard loading model's pick-up shape

  // State, all zero at the start of a run.
  int32_t oldPumpState = 0;            // the older boundary's own state
  double pumpStateEntryPosition[4] = {};  // pump displacement at the last entry
  int32_t pumpStateEntryStep[4] = {};     // time step of the last entry
  double oldStateValues[4] = {};          // the older boundary's recorded displacements
  double pumpStateRefValue[4] = {};       // uCur[M] held in Initial/Falling, Loading, Lifting, Unloading
  int32_t lastTransitionStep = 0;         // -10 at the start of every stroke
  double firstFallingPosition = 0.0;      // first Unloading-to-Falling of the stroke
  double prevFallingValue = 0.0;          // deepest zero-force position while Falling
  bool firstFallingSeen = false;

  // Records where (ft) and at which time step the pump entered the state of
  // an entry slot.
  void RecordEntry(int slot, double position, int32_t step) {
    pumpStateEntryPosition[slot] = position;
    pumpStateEntryStep[slot] = step;
  }

  // A chamber for a new run: the inputs given, the state as the explicit run
  // starts it (no transition yet, no fall seen).
  static PumpChamber ForRun(double fo, double fillage, double compression, bool loadingModel);
  // What the explicit run forgets at the top of every stroke.
  void StartStroke();

  // The five-state machine: one step's pump displacement (ft, downwards) for
  // the caller to store as uNew[M]. The handlers run for the state held in
  // config->pumpState and may move it; a step runs at most four of them. NaN
  // for a configuration without a grid of two nodes or a missing row.
  double DeterminePumpStateChangeNew(WaveConfig* config, int step, double* uNew, double* uCur, double* uPrev);
  // The two halves of that call, for a solver that keeps one context over a
  // run and refreshes it each step (RefreshPumpStateContext): the context of
  // a step (config must have a grid of at least two nodes), and the handlers
  // run on it.
  PumpStateContext MakePumpStateContext(WaveConfig* config, int step, double* uNew, double* uCur,
                                        double* uPrev) const;
  double DispatchPumpState(PumpStateContext& ctx);
  double DeterminePumpStateFromInitial(const PumpStateContext& ctx);
  double DeterminePumpStateFromLoading(const PumpStateContext& ctx);
  double DeterminePumpStateFromLifting(const PumpStateContext& ctx);
  double DeterminePumpStateFromUnloading(const PumpStateContext& ctx);
  double DeterminePumpStateFromFalling(const PumpStateContext& ctx);
  void TransitionPumpState(const PumpStateContext& ctx, PumpStates s);

  // The experimental pump boundary, an alternative to the state machine with
  // the same contract that also lets slippage past the plunger soften the
  // pick-up and the lifted load.
  double DeterminePumpStateExperimental(WaveConfig* config, int step, double* uNew, double* uCur, double* uPrev);

  // The older solver's four-state boundary (state oldPumpState): sets
  // uNew[nodeCount - 1] for the configuration being run. dx is the element
  // length above the pump, lastTaper the section whose EA carries the pump.
  // NaN, logged, when the fluid load would have to be spread over a tubing
  // stretch of zero or there is no bottom element.
  void DeterminePumpStateChangeOld(const WaveConfig& config, int step, double dx, double* uPrev, double* uCur,
                                   double* uNew, int nodeCount, const TaperItem* lastTaper);
};

// The colour of a state on the predicted pump card; any value that is not a
// state gets a pale grey.
constexpr int32_t kPumpColorInitial = static_cast<int32_t>(0xFFFF0000u);
constexpr int32_t kPumpColorLoading = static_cast<int32_t>(0xFF00FF00u);
constexpr int32_t kPumpColorLifting = static_cast<int32_t>(0xFF0000FFu);
constexpr int32_t kPumpColorUnloading = static_cast<int32_t>(0xFFFF00FFu);
constexpr int32_t kPumpColorFalling = static_cast<int32_t>(0xFFFFFF00u);
constexpr int32_t kPumpColorOther = static_cast<int32_t>(0xFFF0F0F0u);
// A pump that stands still between two points, whatever its state.
constexpr int32_t kPumpColorStill = static_cast<int32_t>(0xFF808080u);

int32_t PumpStateColor(int32_t state);
// The colour shaded by the direction of pump travel: deltaIn is the pump
// position (in, upward) less the previous point's. Below 0.01 in either way
// the pump counts as standing still.
int32_t PumpStateTravelColor(int32_t state, double deltaIn);
