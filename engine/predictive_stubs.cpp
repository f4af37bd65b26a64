// Stand-ins for the older and implicit predictive solvers, the experimental
// pump boundary of the explicit one and the pump-friction pass until they
// are built: each reports that it cannot run, so that a run asking for a
// prediction fails cleanly with its failed flag set instead of reporting
// results that nothing computed. The run driver calls them by name.
#include <limits>

#include "engine.h"
#include "logging.h"

bool vorn::CalcWavePredOld(WaveConfig* config, Fourier*) {
  Logme("%s: older predictive solver not available", config ? config->name : "PRED");
  return false;
}

bool vorn::CalcWavePredExperimental(WaveConfig* config, Fourier*) {
  Logme("%s: implicit predictive solver not available", config ? config->name : "PRED");
  return false;
}

// The experimental pump boundary of the explicit solver: no displacement, so
// a run that asks for it fails with its failed flag instead of predicting
// with another boundary.
double vorn::DeterminePumpStateExperimental(WaveConfig* config, int step, double*, double*, double*) {
  if (step == 0) Logme("%s: experimental pump boundary not available", config ? config->name : "PRED");
  return std::numeric_limits<double>::quiet_NaN();
}

bool vorn::FeedPredSurfaceToPfric() {
  Logme("PFRIC: pump-friction pass not available");
  return false;
}
