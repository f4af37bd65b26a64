// RunDesign's diagnostic analyses (the measured card and the upscaled card of
// the same point count) on a three-taper 8,000-ft deviated well, driven the
// way a host drives them: through the exported interface only. Each
// iteration marks the diagnostic runs out of date (a settings toggle that
// keeps the grid) and reruns them, side loads included. Reported per iteration: the time per node update
// (grid nodes x card points, summed over the analyses that ran) and the
// allocations one RunDesign makes, which must not grow with the card or the
// grid: the solver allocates its rows once, before it marches.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "vorn.h"

namespace {
std::atomic<long long> allocations{0};
}  // namespace

// Counts every allocation the process makes, the library's included. The
// replacements pair malloc with free; the compiler cannot see that pairing
// across the replaced operators and would warn about it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

void quiet(const char*) {}

TaperBase_t rod(double length, double diameter, double weight) {
  TaperBase_t t{};
  t.length = length;
  t.diameter = diameter;
  t.weight = weight;
  return t;
}

// 2000 ft of 1 in, 2500 ft of 7/8 in, 3500 ft of 3/4 in in 2 7/8-in tubing,
// 8 strokes/min, a 120-in card drawn from a few harmonics; the hole builds
// from vertical at 2000 ft to 30 degrees at 4000 ft and holds (a survey
// station every 100 ft).
vorn_opaque* sampleWell(int points) {
  vorn_opaque* h = CreateVornObj();
  const TaperBase_t tapers[3] = {rod(2000.0, 1.0, 2.904), rod(2500.0, 0.875, 2.224), rod(3500.0, 0.75, 1.63)};
  SetDiagTapers(h, tapers, 3, 1.0);
  TubingBase_t tubing{};
  tubing.length = 8000.0;
  tubing.innerDiameter = 2.441;
  tubing.outerDiameter = 2.875;
  tubing.weight = 6.5;
  SetDiagTubings(h, &tubing, 1);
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
  p.diagPumpDepth = 8000.0;
  p.diagFluidLevel = 5000.0;
  SetWaveParams(h, p);
  WaveSettings_t s = GetWaveSettings(h);
  s.skipPred = true;
  SetWaveSettings(h, s);
  RunDesign(h);
  return h;
}

void BM_RunDesignDiagnostic(benchmark::State& state) {
  SetLoggingCallback(quiet);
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
    const long long before = allocations.load(std::memory_order_relaxed);
    benchmark::DoNotOptimize(RunDesign(h));
    allocs += allocations.load(std::memory_order_relaxed) - before;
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
