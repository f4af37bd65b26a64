// Stand-ins for the predictive solvers and the pump-friction pass until they
// are built: each reports that it cannot run, so that a run asking for a
// prediction fails cleanly with its failed flag set instead of reporting
// results that nothing computed. The run driver calls them by name.
#include "engine.h"
#include "logging.h"

bool vorn::CalcWavePredNew(WaveConfig* config, Fourier*) {
  Logme("%s: predictive solver not available", config ? config->name : "PRED");
  return false;
}

bool vorn::CalcWavePredOld(WaveConfig* config, Fourier*) {
  Logme("%s: older predictive solver not available", config ? config->name : "PRED");
  return false;
}

bool vorn::CalcWavePredExperimental(WaveConfig* config, Fourier*) {
  Logme("%s: implicit predictive solver not available", config ? config->name : "PRED");
  return false;
}

bool vorn::FeedPredSurfaceToPfric() {
  Logme("PFRIC: pump-friction pass not available");
  return false;
}
