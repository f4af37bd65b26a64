// The predictive run on a three-taper 8000-ft well: 2000 ft of 1-in, 2600 ft
// of 7/8-in and 3400 ft of 3/4-in steel rod in water, the default beam unit at
// 8 strokes/min, Fo 4000 lb, five strokes simulated and one recorded. The
// grid is built once; each iteration is one whole run. Reported as ns per
// node update (strokes x points per stroke x grid nodes), with the grid at
// the default 10 elements per section and at up to 100 (twice the nodes and
// twice the points per stroke), and with the cards at every depth recorded.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "engine.h"

namespace {

void setUpWell(vorn& v, int nodesPerSection, bool cards) {
  TaperBase_t t[3] = {};
  t[0].length = 2000.0;
  t[0].diameter = 1.0;
  t[1].length = 2600.0;
  t[1].diameter = 0.875;
  t[2].length = 3400.0;
  t[2].diameter = 0.75;
  v.SetPredTapers(t, 3, 1.0);
  v.predConfig.nodesPerSection = nodesPerSection;
  v.predConfig.SetSpm(8.0);
  v.predConfig.SetDampingFactors(0.1, 0.1);
  v.fo = 4000.0;
  v.usePumpingUnitForPosition = true;
  v.strokesSimulated = 5;
  v.strokesRecorded = 1;
  v.SetSaveIntermediateCards(false, cards);
  v.predConfig.UpdateCalcdConfig();
}

void predictiveRun(benchmark::State& state, bool cards) {
  vorn v;
  setUpWell(v, static_cast<int>(state.range(0)), cards);
  const WaveConfig& c = v.predConfig;
  const double updatesPerRun = static_cast<double>(v.strokesSimulated) * c.pointCount * c.feaNodeCount;
  for (auto _ : state) {
    bool ok = v.CalcWavePredNew(&v.predConfig, v.fourier.get());
    benchmark::DoNotOptimize(ok);
    if (!ok) {
      state.SkipWithError("the predictive run failed");
      break;
    }
  }
  state.counters["nodes"] = c.feaNodeCount;
  state.counters["points"] = c.pointCount;
  // Inverted rate of 1e-9 updates per run: nanoseconds per node update.
  state.counters["ns_per_node_update"] = benchmark::Counter(
      updatesPerRun * 1e-9 * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PredictiveRun(benchmark::State& state) { predictiveRun(state, false); }
void BM_PredictiveRunWithCards(benchmark::State& state) { predictiveRun(state, true); }

}  // namespace

BENCHMARK(BM_PredictiveRun)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PredictiveRunWithCards)->Arg(10)->Unit(benchmark::kMicrosecond);
