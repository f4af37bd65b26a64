// Side loads along the well path after a diagnostic run: at every grid point
// the rods press against the tubing where the hole bends (mean axial load
// through the dogleg since the point above) and where it leans (the weight of
// the element above resting on the low side), and drag follows from the rod-
// tubing friction coefficient of the prediction. The survey geometry comes
// from well_path.cpp, the load envelope from the solver that just ran; the
// getters hand the three profiles to the host.
#include <cmath>

#include "engine/engine.h"
#include "engine/logging.h"

namespace {
constexpr double kDegToRad = 0.017453292519943295;
// Share of the mean axial load that a dogleg turns into side load, per
// sin(dogleg / 2).
constexpr double kDoglegLoadFactor = 0.6;
}  // namespace

void vorn::ComputeDiagSideLoad(WaveConfig* config) {
  if (!config) return;
  WaveConfig& c = *config;
  c.profileDepth.clear();
  c.sideLoad.clear();
  c.dragProfile.clear();
  const TaperObj* taper = c.taperObj.get();
  if (deviationSurvey.size() < 2 || !c.HasValidRodLoadingArrays() || !c.HasValidFeaNodes() || !taper ||
      taper->count < 1)
    return;

  // A negative or NaN coefficient means no friction.
  const double friction = predConfig.frictionCoef > 0.0 ? predConfig.frictionCoef : 0.0;
  const int M = c.feaNodeCount;
  // Memory running out here fails the analysis (the run driver catches it):
  // an analysis that silently lacked its side loads would read as a well
  // without bends.
  c.profileDepth.assign(static_cast<size_t>(M) + 1, 0.0);
  c.sideLoad.assign(static_cast<size_t>(M) + 1, 0.0);
  c.dragProfile.assign(static_cast<size_t>(M) + 1, 0.0);

  double incAbove = 0.0, aziAbove = 0.0;
  InterpSurveyIncAzi(0.0, incAbove, aziAbove);
  for (int i = 1; i <= M; ++i) {
    const FiniteElementNode& n = c.feaNodes[i - 1];  // its element ends at point i
    double inc = 0.0, azi = 0.0;
    InterpSurveyIncAzi(n.depth, inc, azi);
    const double dogleg = DoglegBetween(incAbove, aziAbove, inc, azi);
    int s = n.sectionIndex < 0 ? 0 : n.sectionIndex;
    if (s >= taper->count) s = taper->count - 1;
    const double meanLoad = 0.5 * (c.rodLoadMin[i] + c.rodLoadMax[i]);
    const double side = std::fabs(meanLoad * kDoglegLoadFactor * std::sin(0.5 * dogleg)) +
                        taper->items[s].weight * n.elementLength * std::sin(inc * kDegToRad);
    c.profileDepth[i] = n.depth;
    c.sideLoad[i] = side;
    c.dragProfile[i] = side * friction;
    incAbove = inc;
    aziAbove = azi;
  }
}
