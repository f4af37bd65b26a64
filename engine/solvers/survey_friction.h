// Rod-tubing friction in a deviated well is modelled by the implicit
// predictive solver only; the explicit and fixed-grid marches have no normal
// force to rub with. A host that describes a deviated well with friction and
// runs one of them is told once per run that the friction was left out,
// rather than getting loads that silently lack it. A vertical well (no
// station inclined) has no rod-tubing contact and so nothing to leave out.
#pragma once

#include <vector>

#include "engine/logging.h"
#include "engine/model/wave_config.h"
#include "vorn.h"

inline void NoteFrictionLeftOut(const WaveConfig& c, const std::vector<DeviationSurveyPoint_t>& survey,
                                int algorithm) {
  if (!(c.frictionCoef > 0.0) && !(c.frictionCoefStatic > 0.0)) return;
  bool inclined = false;
  for (const DeviationSurveyPoint_t& p : survey) inclined = inclined || p.inclination > 0.0;
  if (!inclined) return;
  Logme("%s: rod-tubing friction (dynamic %g, static %g) in the deviated well is modelled by predictive algorithm 2 "
        "only; algorithm %d leaves it out",
        c.name, c.frictionCoef, c.frictionCoefStatic, algorithm);
}
