// The implicit solver on the three-taper 8,000-ft well of the other
// predictive benchmarks (2000 ft of 1 in, 2500 ft of 7/8 in, 3500 ft of
// 3/4 in, 2 7/8-in tubing anchored at the pump, Fo 4000 lb, the default beam
// unit's geometry at 8 strokes/min), set up once and stepped through its four
// cycles per iteration. Reported: the time per time step and per element
// step, beside a bare tridiagonal solve of the step's size (2N + 1 unknowns)
// in the same program; and the allocations of one run with one cycle and
// with four, which are equal when the step loop allocates nothing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/allocation_count.h"
#include "implicit/simulation_setup.h"
#include "implicit/time_stepping.h"
#include "implicit/tridiagonal.h"
#include "tests/implicit/steel_taper.h"

namespace {

mxc::WellData threeTaperWell() {
  mxc::WellData w;
  w.sgFluid = 1.0;
  w.pumpDepth = 8000.0;
  w.fluidLevel = 8000.0;
  w.fillageMode = 1;
  w.fo = 4000.0;
  w.plungerDia = 1.5;
  w.plungerLength = 4.0;
  w.spm = 8.0;
  w.anchorDepth = 8000.0;
  w.tubingInnerDiameter = 2.441;
  w.tubingOuterDiameter = 2.875;
  w.dampUp = w.dampDown = 0.1;
  w.tapers = {steelTaper(4098, 2000.0, 1.0, 2.904, 2000.0), steelTaper(4098, 2500.0, 0.875, 2.224, 4500.0),
              steelTaper(4098, 3500.0, 0.75, 1.63, 8000.0)};
  w.taperCount = 3;
  // The engine's default beam unit.
  mxc::PumpingUnitData& u = w.pumpingUnit;
  u.A = 129.0;
  u.C = 111.07205;
  u.I = 111.0;
  u.K = 175.55;
  u.P = 132.0;
  u.R = 42.0;
  return w;
}

void BM_ImplicitRun(benchmark::State& state) {
  mxc::WellData well = threeTaperWell();
  const mxc::SimulationConfig cfg = mxc::build_simulation(well);
  if (cfg.setupStatus != mxc::kSetupOk) state.SkipWithError("the set-up failed");
  const int N = cfg.mesh.elementCount;
  // The run goes on until the stroke repeats itself: count the cycles of one.
  const double steps = static_cast<double>(mxc::simulate(cfg).cyclesRun) * cfg.rodParams.stepsPerCycle;
  for (auto _ : state) {
    mxc::SimulationResult r = mxc::simulate(cfg);
    benchmark::DoNotOptimize(r.maxSurfaceLoad);
    if (!r.ok) state.SkipWithError("the run failed");
  }
  // Allocations of whole runs of at least one and of at least four cycles.
  mxc::SimulationConfig one = cfg;
  one.cycleCount = 1;
  long long before = allocationCount();
  { mxc::SimulationResult r = mxc::simulate(one); benchmark::DoNotOptimize(r.ok); }
  const long long perOneCycle = allocationCount() - before;
  before = allocationCount();
  { mxc::SimulationResult r = mxc::simulate(cfg); benchmark::DoNotOptimize(r.ok); }
  const long long perFourCycles = allocationCount() - before;

  state.counters["elements"] = N;
  state.counters["steps_per_cycle"] = cfg.rodParams.stepsPerCycle;
  state.counters["time_per_step"] =
      benchmark::Counter(steps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["time_per_element_step"] =
      benchmark::Counter(steps * N, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["allocations_1_cycle"] = perOneCycle;
  state.counters["allocations_4_cycles"] = perFourCycles;
}
BENCHMARK(BM_ImplicitRun)->Unit(benchmark::kMillisecond);

// The same well with the pump 60 % filled: every downstroke squeezes the
// gas through the chamber-pressure iteration, several solves a step.
void BM_ImplicitRunPartlyFilled(benchmark::State& state) {
  mxc::WellData well = threeTaperWell();
  well.fillageMode = 3;
  well.fillagePercent = 60.0;
  const mxc::SimulationConfig cfg = mxc::build_simulation(well);
  if (cfg.setupStatus != mxc::kSetupOk) state.SkipWithError("the set-up failed");
  const mxc::SimulationResult first = mxc::simulate(cfg);
  if (!first.ok) state.SkipWithError("the run failed");
  for (auto _ : state) {
    mxc::SimulationResult r = mxc::simulate(cfg);
    benchmark::DoNotOptimize(r.maxSurfaceLoad);
  }
  state.counters["cycles"] = first.cyclesRun;
  state.counters["steps_per_cycle"] = cfg.rodParams.stepsPerCycle;
}
BENCHMARK(BM_ImplicitRunPartlyFilled)->Unit(benchmark::kMillisecond);

// One tridiagonal solve of the step's size, with the step's row pattern
// (masses and compliances on the diagonal, -1 and +1 beside them).
void BM_BareTridiagonalSolve(benchmark::State& state) {
  mxc::WellData well = threeTaperWell();
  const mxc::SimulationConfig cfg = mxc::build_simulation(well);
  const int n = 2 * cfg.mesh.elementCount + 1;
  std::vector<double> a(n + 1, -1.0), b(n + 1), c(n + 1, 1.0), r(n + 1), x(n + 1), bet(n + 1), gam(n + 1);
  for (int i = 1; i <= n; ++i) {
    b[i] = i % 2 == 0 ? 12.0 : 1e-3;
    r[i] = std::sin(0.1 * i);
  }
  for (auto _ : state) {
    mxc::thomas_solve(a, b, c, r, x, bet, gam, n);
    benchmark::DoNotOptimize(x.data());
    benchmark::ClobberMemory();
  }
  state.counters["unknowns"] = n;
  state.counters["time_per_solve"] =
      benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BareTridiagonalSolve);

}  // namespace
