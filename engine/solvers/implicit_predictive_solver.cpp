// Stand-in for the implicit predictive solver until it is built: it reports
// that it cannot run, so that a run asking for it fails cleanly with its
// failed flag set instead of reporting results that nothing computed. The run
// driver calls it by name.
#include "engine/engine.h"
#include "engine/logging.h"

bool vorn::CalcWavePredExperimental(WaveConfig* config, Fourier*) {
  Logme("%s: implicit predictive solver not available", config ? config->name : "PRED");
  return false;
}
