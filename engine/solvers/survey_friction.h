// Rod-tubing friction in a deviated well is modelled by the implicit
// predictive solver only; the diagnostic and the explicit and fixed-grid
// marches have no normal force to rub with. A host that describes a deviated
// well with friction and runs one of them is told once per run that the
// friction was left out, and the design validation says so for the
// diagnostic, rather than getting loads that silently lack it. A vertical
// well (no station inclined, or a survey of fewer than two stations, which
// the engine takes as a vertical hole) has no rod-tubing contact and so
// nothing to leave out.
#pragma once

#include <cstdio>
#include <vector>

#include "engine/logging.h"
#include "engine/model/wave_config.h"
#include "vorn.h"

// Whether the survey leans the rods on the tubing and either friction
// coefficient (a negative or NaN one means none) would rub them there.
inline bool FrictionInDeviatedWell(double dynamic, double statik, const std::vector<DeviationSurveyPoint_t>& survey) {
  if (!(dynamic > 0.0) && !(statik > 0.0)) return false;
  if (survey.size() < 2) return false;
  for (const DeviationSurveyPoint_t& p : survey)
    if (p.inclination > 0.0) return true;
  return false;
}

// name: the analysis's configuration; friction: the configuration holding the
// host's coefficients (the prediction's, which every analysis reads);
// analysis: what leaves the friction out ("algorithm 0", "the diagnostic").
inline void NoteFrictionLeftOut(const char* name, const WaveConfig& friction,
                                const std::vector<DeviationSurveyPoint_t>& survey, const char* analysis) {
  if (!FrictionInDeviatedWell(friction.frictionCoef, friction.frictionCoefStatic, survey)) return;
  Logme("%s: rod-tubing friction (dynamic %g, static %g) in the deviated well is modelled by predictive algorithm 2 "
        "only; %s leaves it out",
        name, friction.frictionCoef, friction.frictionCoefStatic, analysis);
}

// A predictive algorithm's run, on the prediction's own configuration.
inline void NoteFrictionLeftOut(const WaveConfig& c, const std::vector<DeviationSurveyPoint_t>& survey,
                                int algorithm) {
  char analysis[32];
  std::snprintf(analysis, sizeof analysis, "algorithm %d", algorithm);
  NoteFrictionLeftOut(c.name, c, survey, analysis);
}
