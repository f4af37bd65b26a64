// RunDesign's prediction on the three-taper 8,000-ft well (2000 ft of 1 in,
// 2500 ft of 7/8 in, 3500 ft of 3/4 in, in 2 7/8-in tubing), driven the way a
// host drives it: the default beam unit at 8 strokes/min, Fo 4000 lb, five
// strokes simulated and the last recorded. Each iteration marks the
// prediction out of date (a fluid-load change that keeps the grid) and runs
// it. Reported: the time per node update (strokes x points per stroke x grid
// nodes), at the default 10 elements per section and at up to 100 (twice the
// nodes and twice the points), and with the cards at every depth recorded.
#include <benchmark/benchmark.h>

#include "bench/bench_well.h"
#include "vorn.h"

namespace {

vorn_opaque* sampleWell(int nodesPerSection, bool cards) {
  vorn_opaque* h = CreateVornObj();
  benchwell::setThreeTaperWell(h, true);

  WaveParams_t p = GetWaveParams(h);
  p.predSpm = 8.0;
  p.predDampUp = 0.1;
  p.predDampDn = 0.1;
  p.predPumpDepth = benchwell::kDepthFt;
  p.fo = 4000.0;
  p.strokesSimulated = 5;
  p.strokesRecorded = 1;
  p.usePumpingUnitForPosition = true;
  SetWaveParams(h, p);
  WaveSettings_t s = GetWaveSettings(h);
  s.predNodesPerSection = nodesPerSection;
  s.skipMeas = true;
  s.skipUpsc = true;
  SetWaveSettings(h, s);
  SetSaveIntermediateCards(h, false, cards);
  RunDesign(h);
  return h;
}

void predictiveRun(benchmark::State& state, bool cards) {
  SetLoggingCallback(benchwell::quiet);
  vorn_opaque* h = sampleWell(static_cast<int>(state.range(0)), cards);
  const WaveParamsReadOnly_t grid = GetWaveParamsReadOnly(h);
  WaveParams_t p = GetWaveParams(h);
  const double updates = static_cast<double>(p.strokesSimulated) * grid.predPointCount * grid.predFeaNodeCount;
  // A failed prediction leaves no pump stroke in the summary.
  if (!(GetWaveResults(h).pred.pumpStroke > 0.0)) state.SkipWithError("the prediction failed");

  for (auto _ : state) {
    p.fo = p.fo == 4000.0 ? 4000.5 : 4000.0;  // marks the prediction, keeps the grid
    SetWaveParams(h, p);
    benchmark::DoNotOptimize(RunDesign(h));
  }

  state.counters["grid_nodes"] = grid.predFeaNodeCount;
  state.counters["points_per_stroke"] = grid.predPointCount;
  state.counters["time_per_node_update"] =
      benchmark::Counter(updates, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  DeleteVornObj(h);
  SetLoggingCallback(nullptr);
}

void BM_RunDesignPredictive(benchmark::State& state) { predictiveRun(state, false); }
void BM_RunDesignPredictiveWithCards(benchmark::State& state) { predictiveRun(state, true); }

BENCHMARK(BM_RunDesignPredictive)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RunDesignPredictiveWithCards)->Arg(10)->Unit(benchmark::kMicrosecond);

}  // namespace
