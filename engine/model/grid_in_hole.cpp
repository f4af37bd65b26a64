// The grid on the hole. A configuration builds its grid along the rod string
// from its own inputs and knows nothing of the deviation survey, which the
// engine holds; the fluid's head at a node, though, is its vertical depth.
// Before every run the engine gives each node the vertical depth of its lower
// end and the fluid pressure there, so that the hydrostatic terms of the
// solvers and the buoyancy the grid reports stand on the head, not on the
// length of hole above.
#include <algorithm>
#include <new>
#include <vector>

#include "engine/engine.h"
#include "engine/logging.h"

namespace {

// A survey of fewer than two stations, or one that never leaves the
// vertical, keeps every depth exactly as measured.
bool verticalHole(const std::vector<DeviationSurveyPoint_t>& survey) {
  return survey.size() < 2 || std::all_of(survey.begin(), survey.end(),
                                          [](const DeviationSurveyPoint_t& p) { return p.inclination == 0.0; });
}

}  // namespace

int vorn::PrepareGrid(WaveConfig& c) const {
  const int ready = c.UpdateCalcdConfig();
  if (!c.HasValidFeaNodes()) return ready;
  const int m = c.feaNodeCount;
  try {
    std::vector<double> md(m);
    for (int j = 0; j < m; ++j) md[j] = c.feaNodes[j].depth;
    c.SetNodeVerticalDepths(verticalHole(deviationSurvey) ? md : TrueVerticalDepths(md));
  } catch (const std::bad_alloc&) {
    // A grid left on an earlier survey would give heads of another hole; the
    // run fails instead, and the next one builds the grid again.
    Logme("%s: no memory for the grid's vertical depths (%d nodes); no grid", c.name, m);
    c.FreeFeaNodes();
    c.markModelChanged();
    return 0;
  }
  return ready;
}
