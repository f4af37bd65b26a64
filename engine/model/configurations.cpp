// The engine object's operations over its four analysis configurations as a
// group: intermediate-card recording and the measured card's point count.
#include "engine/engine.h"

int vorn::SetSaveIntermediateCards(bool diag, bool pred) {
  measConfig.cards.enabled = diag;
  pfricConfig.cards.enabled = diag;
  predConfig.cards.enabled = pred;
  return 1;
}

int vorn::SetMeasuredDynoPointCount(int n) {
  markMeasuredOutOfDate();
  return measConfig.SetPointCount(n);
}
