// The pump-friction pass: the predicted surface card diagnosed again on its
// own configuration, PFRIC, to show what the predictive pump boundary did.
// This file holds the release of that configuration, which switching the
// pass off calls; filling and running it belong to the run driver's pass.
#include "engine.h"

void vorn::ReleasePfric() {
  WaveConfig& c = pfricConfig;
  c.SetPointCount(0);
  c.ClearAndReallocArrays();  // with no points: no arrays
  delete[] c.rodLoadMax;
  delete[] c.rodLoadMin;
  c.rodLoadMax = c.rodLoadMin = nullptr;
  c.cards.FreeIntermediateCards();
  c.sideLoad.clear();
  c.dragProfile.clear();
  c.profileDepth.clear();
  c.depthLoadMax.clear();
  c.depthLoadMin.clear();
  c.depthLoadCount = 0;
  c.cardPositions.clear();
  c.cardLoads.clear();
  c.cardCount = 0;
  c.cardPointCount = 0;
  pfricDirty = false;
}
