// RunDesign's diagnostic analyses (the measured card and the upscaled card of
// the same point count) on a three-taper 8,000-ft deviated well, driven the
// way a host drives them: through the exported interface only. Each
// iteration marks the diagnostic runs out of date (a settings toggle that
// keeps the grid) and reruns them, side loads included. Reported per iteration: the time per node update
// (grid nodes x card points, summed over the analyses that ran) and the
// allocations one RunDesign makes, which must not grow with the card or the
// grid: the solver allocates its rows once, before it marches.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/allocation_count.h"
#include "bench/bench_well.h"
#include "vorn.h"

namespace {

// The three-taper well at 8 strokes/min, a 120-in card drawn from a few
// harmonics; the hole builds from vertical at 2000 ft to 30 degrees at
// 4000 ft and holds (a survey station every 100 ft).
vorn_opaque* sampleWell(int points) {
  vorn_opaque* h = CreateVornObj();
  benchwell::setThreeTaperWell(h, false);
  std::vector<double> survey;
  for (int i = 0; i <= 80; ++i) {
    const double md = 100.0 * i;
    const double inc = md <= 2000.0 ? 0.0 : md >= 4000.0 ? 30.0 : 30.0 * (md - 2000.0) / 2000.0;
    survey.insert(survey.end(), {md, inc, 120.0});
  }
  SetDeviationSurveyWithMIA(h, 81, survey.data());
  SetFourierCoeffCountPos(h, 20);
  SetFourierCoeffCountLoad(h, 20);

  std::vector<double> pos(points), load(points);
  for (int i = 0; i < points; ++i) {
    const double t = 2.0 * M_PI * i / points;
    pos[i] = 60.0 * (1.0 - std::cos(t));
    load[i] = 17000.0 + 4500.0 * std::sin(t) + 1500.0 * std::cos(2.0 * t) - 900.0 * std::sin(3.0 * t);
  }
  LoadDyn(h, pos.data(), load.data(), points, 8.0);
  SetUpscaledDynoPointCount(h, points);

  WaveParams_t p = GetWaveParams(h);
  p.diagSpm = 8.0;
  p.diagDampUp = 0.1;
  p.diagDampDn = 0.1;
  p.diagPumpDepth = benchwell::kDepthFt;
  p.diagFluidLevel = 5000.0;
  SetWaveParams(h, p);
  WaveSettings_t s = GetWaveSettings(h);
  s.skipPred = true;
  SetWaveSettings(h, s);
  RunDesign(h);
  return h;
}

void BM_RunDesignDiagnostic(benchmark::State& state) {
  SetLoggingCallback(benchwell::quiet);
  const int points = static_cast<int>(state.range(0));
  vorn_opaque* h = sampleWell(points);

  // Both diagnostic analyses run, on cards of the same point count.
  const WaveParamsReadOnly_t grid = GetWaveParamsReadOnly(h);
  WaveSettings_t s = GetWaveSettings(h);
  const double updates = static_cast<double>(grid.measFeaNodeCount) * grid.measPointCount +
                         static_cast<double>(grid.upscFeaNodeCount) * grid.upscPointCount;

  long long allocs = 0;
  for (auto _ : state) {
    s.hydrostaticLoads = !s.hydrostaticLoads;  // marks the runs, keeps the grid
    SetWaveSettings(h, s);
    const long long before = allocationCount();
    benchmark::DoNotOptimize(RunDesign(h));
    allocs += allocationCount() - before;
  }

  state.counters["grid_nodes"] = grid.measFeaNodeCount;
  state.counters["card_points"] = grid.measPointCount;
  state.counters["upsc_points"] = grid.upscPointCount;
  state.counters["time_per_node_update"] =
      benchmark::Counter(updates, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_run"] = static_cast<double>(allocs) / static_cast<double>(state.iterations());
  DeleteVornObj(h);
  SetLoggingCallback(nullptr);
}

BENCHMARK(BM_RunDesignDiagnostic)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
