// The rod weight in fluid that hangs on the string, along it. In a deviated
// hole the rods lie partly on the tubing's low side and only the component
// of their weight along the hole, w dx cos(inclination), loads them; summed
// over an element that is w times its vertical drop. The diagnostic and the
// grid-based predictive solvers all take their static loads from here, so
// that diagnosing a predicted surface card gives back its pump card in a
// deviated well as in a vertical one. The weight across the hole, w sin
// (inclination), is the side loads' (side_loads.cpp).
#include <vector>

#include "engine/engine.h"

vorn::RodWeightAlongHole vorn::RodWeightsAlongHole(const WaveConfig& c) const {
  RodWeightAlongHole w;
  const int m = c.feaNodeCount;
  const FiniteElementNode* nodes = c.feaNodes;
  w.whole = c.GetRwf();
  if (m < 1 || !nodes) return w;
  const TaperItem* first = c.taperObj ? c.taperObj->GetFirstValidTaper() : nullptr;
  w.top = first ? nodes[0].elementLength * first->buoyantWeight : 0.0;
  w.below.resize(m);
  for (int j = 0; j < m; ++j) w.below[j] = nodes[j].rwfBelow;
  // A vertical hole keeps the grid's own weights exactly.
  if (deviationSurvey.size() < 2) return w;

  std::vector<double> top(m), bottom(m);
  for (int j = 0; j < m; ++j) {
    bottom[j] = nodes[j].depth;
    top[j] = nodes[j].depth - nodes[j].elementLength;
  }
  const std::vector<double> tvdTop = TrueVerticalDepths(top);
  const std::vector<double> tvdBottom = TrueVerticalDepths(bottom);
  // Share of its length by which each element drops.
  const auto drop = [&](int j) { return (tvdBottom[j] - tvdTop[j]) / nodes[j].elementLength; };
  // Whatever of the string the grid does not reach hangs below its last
  // element, in that element's direction.
  double sum = nodes[m - 1].rwfBelow * drop(m - 1);
  w.below[m - 1] = sum;
  for (int j = m - 1; j >= 1; --j) {
    sum += (nodes[j - 1].rwfBelow - nodes[j].rwfBelow) * drop(j);
    w.below[j - 1] = sum;
  }
  w.whole = sum + (w.whole - nodes[0].rwfBelow) * drop(0);
  w.top *= drop(0);
  return w;
}
