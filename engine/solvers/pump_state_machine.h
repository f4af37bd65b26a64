// The pump chamber as the lower boundary of a predictive run: the record that
// one time step's decision works from, and the ARGB colours in which the
// predicted pump card shows each state. The five handlers and the dispatch
// that runs them are members of the engine object (pump_state_machine.cpp),
// since they read the fluid load, fillage and compression and keep the entry
// positions there; the solver that calls them is predictive_solver.cpp.
#pragma once

#include <cstdint>

#include "engine/solvers/pump_states.h"

class WaveConfig;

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
