// The extremes of the measured and predicted cards that the run summary
// reports: (maximum, minimum) pairs of surface position, surface load, pump
// position and pump load (measured), pump position and pump load (predicted).
// The run driver refreshes them after each successful run and zeroes them
// after a failed one; the card getters only read the arrays they come from.
#include <cfloat>

#include "engine/engine.h"

namespace {

void resetPair(double* pair) {
  pair[0] = -DBL_MAX;
  pair[1] = DBL_MAX;
}

// Widens a pair over n values; a null array leaves it reset.
void widen(double* pair, const double* values, int n) {
  if (!values) return;
  for (int i = 0; i < n; ++i) {
    if (values[i] > pair[0]) pair[0] = values[i];
    if (values[i] < pair[1]) pair[1] = values[i];
  }
}

}  // namespace

void vorn::UpdateMeasDynoMaxMin() {
  for (int i = 0; i < 8; i += 2) resetPair(&measDynoMaxMin[i]);
  const WaveConfig& c = measConfig;
  const int n = c.pointCount;
  if (n <= 0) return;
  widen(&measDynoMaxMin[0], c.surfacePosition, n);
  widen(&measDynoMaxMin[2], c.surfaceLoad, n);
  widen(&measDynoMaxMin[4], c.pumpPosition, n);
  widen(&measDynoMaxMin[6], c.pumpLoad, n);
}

void vorn::UpdatePredDynoMaxMin() {
  for (int i = 0; i < 4; i += 2) resetPair(&predDynoMaxMin[i]);
  const WaveConfig& c = predConfig;
  const int n = c.pointCount;
  if (n <= 0) return;
  widen(&predDynoMaxMin[0], c.pumpPosition, n);
  widen(&predDynoMaxMin[2], c.pumpLoad, n);
}
