// The well the predictive solvers' unit tests run on, and the fixture that
// sets it up and runs either solver on it: 4000 ft of 7/8-in steel rod in
// water, the engine's default beam unit, fluid load Fo = 3000 lb, damping 0.1
// both ways, no tubing unless a test adds it. Each test file picks the solver
// and the speed; what a test checks stays in its own file.
//   rod weight in fluid  Wrf = 4000 ft x 2.224 lb/ft x (1 - 62.4/492) = 7768 lb
//   spring constant      kr = E A / (12 L) = 3.05e7 x 0.6013 / 48000 = 382.1 lb/in
//   rod stretch under Fo Fo / kr = 7.85 in.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <vector>

#include "engine/engine.h"
#include "engine/model/wave_config.h"
#include "engine/solvers/pump_state_machine.h"
#include "tests/engine/rod_sections.h"

// One of the two predictive solvers as a test parameter.
struct PredictiveSolverKind {
  const char* name;
  PredAlgorithmType type;
  // The older boundary's colour is the state its step started in, so a step
  // that drops the load can show Falling with a round-off of the load left.
  double fallingLoadTolLb;
  // The explicit grid counts the elements below the surface, the fixed one
  // its points with the surface: the pump's row of the cards at depth is the
  // node count plus this.
  int pumpRowFromNodeCount;
};
inline void PrintTo(const PredictiveSolverKind& s, std::ostream* os) { *os << s.name; }

constexpr PredictiveSolverKind kExplicitSolver{"Explicit", STANDARD, 1e-6, 0};
constexpr PredictiveSolverKind kFixedGridSolver{"FixedGrid", OLD, 3000.0 * 1e-6, -1};

// A tubing string of 4000 ft of 2 7/8 in on the prediction, anchored at
// anchorDepthFt (below zero: hanging free).
inline void hangTubing(vorn& v, double anchorDepthFt) {
  const TubingBase_t tubing{4000.0, 2.441, 2.875, 6.5, 0.0, 0.0, 0.0, 0.0};
  v.SetPredTubings(&tubing, 1);
  v.predConfig.SetAnchorDepth(anchorDepthFt);
  v.predConfig.tubingObj->finalizeTubings();
}

class PredictiveWell : public ::testing::Test {
 protected:
  void describe(PredAlgorithmType type, double spm) {
    setString({rod(4000.0, 0.875)});
    c.SetSpm(spm);
    c.SetDampingFactors(0.1, 0.1);
    v.fo = 3000.0;
    v.usePumpingUnitForPosition = true;
    useAlgorithm(type);
  }
  void setString(std::vector<TaperBase_t> sections) {
    ASSERT_EQ(v.SetPredTapers(sections.data(), static_cast<int>(sections.size()), 1.0), 1);
  }
  void useAlgorithm(int type) {
    WaveSettings_t s = v.GetWaveSettings();
    s.predAlgorithmType = type;
    ASSERT_EQ(v.SetWaveSettings(s), 1);
  }
  // The solver alone; a success is held as the run driver holds it.
  bool run() {
    c.UpdateCalcdConfig();
    const bool ok = v.waveSettings.predAlgorithmType == OLD ? v.CalcWavePredOld(&c, v.fourier.get())
                                                            : v.CalcWavePredNew(&c, v.fourier.get());
    c.resultsHeld = ok;
    return ok;
  }

  std::vector<double> copy(const double* a) const { return std::vector<double>(a, a + c.pointCount); }
  std::vector<int32_t> colours() const { return std::vector<int32_t>(c.pumpColors, c.pumpColors + c.pointCount); }
  double range(const double* a) const {
    const auto mm = std::minmax_element(a, a + c.pointCount);
    return *mm.second - *mm.first;
  }

  // After a run of a partly filled pump with a compression shape: the stroke
  // is periodic, so the entries left by the last stroke are those it ran on.
  // Loading began at x0, unloading at xu; the liquid stands at
  // x0 + fillage (xu - x0) and the load must be gone by then, while on the
  // way down through the gas above it the chamber still holds the load.
  void expectThePoundWhereTheLiquidStands() {
    const double x0 = -12.0 * v.pumpChamber.pumpStateEntryPosition[0];
    const double xu = -12.0 * v.pumpChamber.pumpStateEntryPosition[2];
    const double liquid = x0 + v.fillage * (xu - x0);
    ASSERT_GT(xu - x0, 80.0);
    // The load is gone where the plunger itself meets the liquid. The
    // entries read here are those the run ended on: a pump settling at the
    // bottom of the last stroke may have entered loading again up to an inch
    // from where the stroke's own loading began, which moves this liquid
    // level by half that.
    EXPECT_NEAR(-12.0 * v.pumpChamber.pumpStateEntryPosition[3], liquid, 1.5);
    int throughGas = 0;
    for (int k = 0; k < c.pointCount; ++k) {
      if (c.pumpColors[k] == kPumpColorUnloading && c.pumpPosition[k] > liquid + 10.0) {
        ASSERT_NEAR(c.pumpLoad[k], v.fo, 0.01 * v.fo) << "point " << k;
        ++throughGas;
      }
    }
    // Most of the downstroke above the liquid is spent unloading.
    EXPECT_GT(throughGas, c.pointCount / 8);
  }

  vorn v;
  WaveConfig& c = v.predConfig;
};
