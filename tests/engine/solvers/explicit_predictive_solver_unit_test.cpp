// The predictive solver on a plain vertical well: 4000 ft of 7/8-in steel rod
// in water, the engine's default beam unit (a 100-in stroke), fluid load
// Fo = 3000 lb. The checks come from the physics of a slowly pumped rod
// string and from the solver's own bookkeeping, never from printed runs:
//   rod weight in fluid  Wrf = 4000 ft x 2.224 lb/ft x (1 - 62.4/492) = 7768 lb
//   spring constant      kr = E A / (12 L) = 3.05e7 x 0.6013 / 48000 = 382.1 lb/in
//   rod stretch under Fo Fo / kr = 7.85 in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "tests/log_capture.h"
#include "engine/solvers/pump_state_machine.h"
#include "engine/model/wave_config.h"

namespace {

constexpr unsigned kLifting = 0xFF0000FFu;
constexpr unsigned kFalling = 0xFFFFFF00u;
constexpr unsigned kUnloading = 0xFFFF00FFu;

TaperBase_t rod(double length, double diameter) {
  TaperBase_t t{};
  t.length = length;
  t.diameter = diameter;
  return t;
}

class PredictiveSolver : public ::testing::Test {
 protected:
  void SetUp() override {
    setString({rod(4000.0, 0.875)});
    c.SetSpm(4.0);
    c.SetDampingFactors(0.1, 0.1);
    v.fo = 3000.0;
    v.usePumpingUnitForPosition = true;
  }
  void setString(std::vector<TaperBase_t> sections) {
    ASSERT_EQ(v.SetPredTapers(sections.data(), static_cast<int>(sections.size()), 1.0), 1);
  }
  bool run() {
    c.UpdateCalcdConfig();
    return v.CalcWavePredNew(&c, v.fourier.get());
  }
  std::vector<double> copy(const double* a) const { return std::vector<double>(a, a + c.pointCount); }
  std::vector<int32_t> colours() const { return std::vector<int32_t>(c.pumpColors, c.pumpColors + c.pointCount); }
  double range(const double* a) const {
    const auto mm = std::minmax_element(a, a + c.pointCount);
    return *mm.second - *mm.first;
  }

  vorn v;
  WaveConfig& c = v.predConfig;
};

TEST_F(PredictiveSolver, TheSurfaceFollowsThePumpingUnitAtEveryPoint) {
  ASSERT_TRUE(run());
  const int n = c.pointCount;
  ASSERT_GT(n, 100);
  for (int j = 0; j < n; ++j)
    ASSERT_DOUBLE_EQ(c.surfacePosition[j], v.pu.CalculateSurfacePositionFromTimeStep(j, n, c.dt, c.period, c.spm))
        << "point " << j;
}

TEST_F(PredictiveSolver, WithoutThePumpingUnitTheSurfaceFollowsTheMeasuredCardsSeries) {
  // A measured card: a 60-in harmonic stroke.
  std::vector<double> pos(400), load(400);
  for (int i = 0; i < 400; ++i) {
    pos[i] = 30.0 * (1.0 - std::cos(2.0 * M_PI * i / 400.0));
    load[i] = 9000.0 + 2000.0 * std::sin(2.0 * M_PI * i / 400.0);
  }
  v.SetFourierCoeffCountPos(10);
  ASSERT_TRUE(v.LoadDyn(4.0, pos.data(), load.data(), 400));
  v.usePumpingUnitForPosition = false;
  ASSERT_TRUE(run());
  const int n = c.pointCount;
  for (int j = 0; j < n; ++j)
    ASSERT_DOUBLE_EQ(c.surfacePosition[j], v.fourier->CalculateValueFromStrokeTimePercentPos(static_cast<double>(j) / n))
        << "point " << j;
  EXPECT_NEAR(range(c.surfacePosition), 60.0, 0.01);
}

TEST_F(PredictiveSolver, TheLastTwoSimulatedStrokesAgree) {
  v.strokesSimulated = 5;
  v.strokesRecorded = 2;
  ASSERT_TRUE(run());
  ASSERT_EQ(c.pointCount % 2, 0);
  const int n = c.pointCount / 2;
  for (int j = 0; j < n; ++j) {
    ASSERT_NEAR(c.pumpPosition[j], c.pumpPosition[j + n], 1e-3) << "point " << j;
    ASSERT_NEAR(c.pumpLoad[j], c.pumpLoad[j + n], 1e-3 * v.fo) << "point " << j;
    ASSERT_NEAR(c.surfaceLoad[j], c.surfaceLoad[j + n], 1e-3 * v.fo) << "point " << j;
    ASSERT_EQ(c.pumpColors[j], c.pumpColors[j + n]) << "point " << j;
  }
}

TEST_F(PredictiveSolver, TheHydrostaticOptionShiftsOnlyThePumpAndRodLoads) {
  v.waveSettings.hydrostaticLoads = false;
  ASSERT_TRUE(run());
  const auto sPos = copy(c.surfacePosition), sLoad = copy(c.surfaceLoad), pPos = copy(c.pumpPosition),
             pLoad = copy(c.pumpLoad);
  const auto plain = colours();
  const int m = c.feaNodeCount;
  const std::vector<double> maxLoad(c.rodLoadMax, c.rodLoadMax + m + 1);

  v.waveSettings.hydrostaticLoads = true;
  ASSERT_TRUE(run());
  // The hydrostatic term sums 0.433 psi/ft x sg over the rod area, element by
  // element from the first element's bottom: at the pump A (L - dx).
  const double dx = c.feaNodes[0].elementLength;
  const double area = M_PI / 4.0 * 0.875 * 0.875;
  const double atPump = area * 0.433 * 1.0 * (4000.0 - dx);
  for (int k = 0; k < c.pointCount; ++k) {
    ASSERT_EQ(c.surfacePosition[k], sPos[k]);
    ASSERT_EQ(c.pumpPosition[k], pPos[k]);
    ASSERT_EQ(c.surfaceLoad[k], sLoad[k]);
    ASSERT_EQ(c.pumpColors[k], plain[k]);
    ASSERT_NEAR(pLoad[k] - c.pumpLoad[k], atPump, 1e-6) << "point " << k;
  }
  // Point n of the string takes the term down to its own depth, n dx, less
  // the first element: A (n - 1) dx.
  EXPECT_NEAR(maxLoad[0] - c.rodLoadMax[0], 0.0, 1e-9);
  EXPECT_NEAR(maxLoad[1] - c.rodLoadMax[1], 0.0, 1e-6);
  for (int n = 2; n < m; ++n) EXPECT_NEAR(maxLoad[n] - c.rodLoadMax[n], area * 0.433 * (n - 1) * dx, 1e-6) << n;
  EXPECT_NEAR(maxLoad[m] - c.rodLoadMax[m], atPump, 1e-6);
}

TEST_F(PredictiveSolver, APartlyFilledPumpPoundsTheFluidWhereTheStateMachinePutsTheLiquid) {
  v.fillage = 0.5;
  v.compression = 0.5;  // per inch: the load goes within a few inches
  ASSERT_TRUE(run());
  // The stroke is periodic, so the entries left by the last stroke are those
  // it ran on: loading began at x0, unloading at xu; the liquid stands at
  // x0 + fillage (xu - x0) and the load must be gone by then.
  const double x0 = -12.0 * v.pumpChamber.pumpStateEntryPosition[0];
  const double xu = -12.0 * v.pumpChamber.pumpStateEntryPosition[2];
  const double liquid = x0 + v.fillage * (xu - x0);
  ASSERT_GT(xu - x0, 80.0);
  const double pound = -12.0 * v.pumpChamber.pumpStateEntryPosition[3];
  // The machine reads the position at the point above the pump, which under
  // the full load stands one element's stretch (0.8 in) above the pump.
  EXPECT_NEAR(pound, liquid, 1.5);

  int unloadingHigh = 0;
  for (int k = 0; k < c.pointCount; ++k) {
    const unsigned colour = static_cast<unsigned>(c.pumpColors[k]);
    if (colour == kUnloading && c.pumpPosition[k] > liquid + 10.0) {
      // On the way down through the gas the chamber still holds the load.
      ASSERT_NEAR(c.pumpLoad[k], v.fo, 0.01 * v.fo) << "point " << k;
      ++unloadingHigh;
    }
    if (colour == kFalling) {
      ASSERT_NEAR(c.pumpLoad[k], 0.0, 1e-6) << "point " << k;
    }
  }
  // Most of the downstroke above the liquid is spent unloading.
  EXPECT_GT(unloadingHigh, c.pointCount / 8);
}

TEST_F(PredictiveSolver, RecordedStrokesFillTheArraysStrokeByStroke) {
  v.strokesSimulated = 5;
  v.strokesRecorded = 1;
  ASSERT_TRUE(run());
  const int n = c.pointCount;
  const auto lastPos = copy(c.pumpPosition), lastLoad = copy(c.surfaceLoad);
  const auto lastColours = colours();

  v.strokesRecorded = 5;
  ASSERT_TRUE(run());
  ASSERT_EQ(c.pointCount, 5 * n);
  ASSERT_TRUE(c.HasValidArrays());
  // The march does not depend on what is recorded: the fifth stroke is the
  // one recorded alone before.
  for (int j = 0; j < n; ++j) {
    ASSERT_EQ(c.pumpPosition[4 * n + j], lastPos[j]);
    ASSERT_EQ(c.surfaceLoad[4 * n + j], lastLoad[j]);
    ASSERT_EQ(c.pumpColors[4 * n + j], lastColours[j]);
  }
  // The next grid update takes the point count back to one stroke.
  EXPECT_TRUE(c.configDirty);
  v.strokesRecorded = 1;
  ASSERT_TRUE(run());
  EXPECT_EQ(c.pointCount, n);
}

TEST_F(PredictiveSolver, PumpVelocityWrapsWithinEachRecordedStroke) {
  v.strokesRecorded = 2;
  ASSERT_TRUE(run());
  const int n = c.pointCount / 2;
  for (int s = 0; s < 2; ++s) {
    const int k0 = s * n;
    EXPECT_DOUBLE_EQ(c.pumpVelocity[k0], (c.pumpPosition[k0] - c.pumpPosition[k0 + n - 1]) / c.dt);
    for (int j = 1; j < n; ++j)
      ASSERT_DOUBLE_EQ(c.pumpVelocity[k0 + j], (c.pumpPosition[k0 + j] - c.pumpPosition[k0 + j - 1]) / c.dt);
  }
}

TEST_F(PredictiveSolver, NormalisedPumpPositionsStartFromZero) {
  ASSERT_TRUE(run());
  const auto raw = copy(c.pumpPosition);
  const double lowest = *std::min_element(raw.begin(), raw.end());
  ASSERT_LT(lowest, -0.01);  // the pump's bottom lies a little below the rod's
  v.waveSettings.normalizePumpPosition = true;
  v.SetSaveIntermediateCards(false, true);
  ASSERT_TRUE(run());
  EXPECT_EQ(*std::min_element(c.pumpPosition, c.pumpPosition + c.pointCount), 0.0);
  for (int k = 0; k < c.pointCount; ++k) ASSERT_NEAR(c.pumpPosition[k], raw[k] - lowest, 1e-12);
  for (int r = 0; r < c.cards.rowCount; ++r)
    EXPECT_EQ(*std::min_element(c.cards.positions[r], c.cards.positions[r] + c.cards.columnCount), 0.0) << r;
}

TEST_F(PredictiveSolver, TravelColoursShadeEachStateByThePumpsDirection) {
  c.SetSpm(2.0);
  v.strokesRecorded = 2;
  ASSERT_TRUE(run());
  const auto plain = colours();
  v.waveSettings.extraParams = 1;
  ASSERT_TRUE(run());
  const int n = c.pointCount / 2;
  int grey = 0;
  // The plain colour tells the state; the shaded one adds the direction
  // against the previous point, or for a stroke's first point its last.
  auto stateOf = [](int32_t colour) {
    for (int s = Initial; s <= Falling; ++s)
      if (PumpStateColor(s) == colour) return s;
    return -1;
  };
  for (int k = 0; k < c.pointCount; ++k) {
    const int before = k % n == 0 ? k + n - 1 : k - 1;
    const int state = stateOf(plain[k]);
    ASSERT_GE(state, Loading) << k;
    ASSERT_EQ(c.pumpColors[k], PumpStateTravelColor(state, c.pumpPosition[k] - c.pumpPosition[before])) << k;
    if (static_cast<unsigned>(c.pumpColors[k]) == 0xFF808080u) ++grey;
  }
  // The pump stands still while the load is picked up and dropped.
  EXPECT_GT(grey, 0);
}

TEST_F(PredictiveSolver, CardsAtDepthMatchTheSurfaceAndPumpCardsAndTheEnvelope) {
  v.SetSaveIntermediateCards(false, true);
  v.strokesRecorded = 2;
  ASSERT_TRUE(run());
  const int m = c.feaNodeCount;
  const int columns = c.pointCount;
  ASSERT_EQ(c.cards.rowCount, m + 1);
  ASSERT_EQ(c.cards.columnCount, columns);
  for (int k = 0; k < columns; ++k) {
    ASSERT_EQ(c.cards.positions[0][k], c.surfacePosition[k]);
    ASSERT_EQ(c.cards.loads[0][k], c.surfaceLoad[k]);
    ASSERT_EQ(c.cards.positions[m][k], c.pumpPosition[k]);
    ASSERT_EQ(c.cards.loads[m][k], c.pumpLoad[k]);
  }
  // The envelope covers the last simulated stroke, the second half.
  for (int r = 0; r <= m; ++r) {
    const double* row = c.cards.loads[r] + columns / 2;
    EXPECT_DOUBLE_EQ(c.rodLoadMax[r], *std::max_element(row, row + columns / 2)) << r;
    EXPECT_DOUBLE_EQ(c.rodLoadMin[r], *std::min_element(row, row + columns / 2)) << r;
  }
}

// Rod strings as (length ft, diameter in, weight lb/ft in air).
struct Section {
  double length, diameter, weight;
};

class PredictiveStrings : public PredictiveSolver, public ::testing::WithParamInterface<std::vector<Section>> {};

TEST_P(PredictiveStrings, WhileLiftingEachDepthCarriesTheFluidAndTheRodsBelowIt) {
  std::vector<TaperBase_t> bases;
  double length = 0.0;
  for (const Section& s : GetParam()) {
    bases.push_back(rod(s.length, s.diameter));
    length += s.length;
  }
  setString(bases);
  c.SetSpm(2.0);
  v.SetSaveIntermediateCards(false, true);
  ASSERT_TRUE(run());
  // Buoyant rods hanging below a depth, lb: steel of 492 lb/ft3 in water.
  auto hangingBelow = [&](double depth) {
    double w = 0.0, top = 0.0;
    for (const Section& s : GetParam()) {
      const double bottom = top + s.length;
      w += s.weight * (1.0 - 62.4 / 492.0) * std::max(0.0, bottom - std::max(top, depth));
      top = bottom;
    }
    return w;
  };
  const int m = c.feaNodeCount;
  for (int r = 1; r < m; ++r) {
    double sum = 0.0;
    int count = 0;
    for (int k = 0; k < c.pointCount; ++k)
      if (static_cast<unsigned>(c.pumpColors[k]) == kLifting) {
        sum += c.cards.loads[r][k];
        ++count;
      }
    ASSERT_GT(count, 0);
    const double depth = c.feaNodes[r - 1].depth;
    const double hanging = v.fo + hangingBelow(depth);
    // The rods below accelerate upwards a little on average while lifting.
    EXPECT_NEAR(sum / count, hanging, 0.02 * hanging) << "depth " << depth;
  }
  EXPECT_NEAR(c.GetRwf(), hangingBelow(0.0), 1e-6 * c.GetRwf());
  EXPECT_NEAR(c.taperObj->totalLength, length, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Strings, PredictiveStrings,
                         ::testing::Values(std::vector<Section>{{4000.0, 0.875, 2.224}},
                                           std::vector<Section>{
                                               {2000.0, 1.0, 2.904}, {2600.0, 0.875, 2.224}, {3400.0, 0.75, 1.63}}));

TEST_F(PredictiveSolver, ARunStartsFromAFreshStateMachine) {
  ASSERT_TRUE(run());
  const auto first = copy(c.pumpLoad);
  const auto firstColours = colours();
  // Whatever an earlier run or another boundary left behind.
  c.pumpState = Lifting;
  v.pumpChamber.lastTransitionStep = 1000;
  for (int i = 0; i < 4; ++i) {
    v.pumpChamber.pumpStateEntryPosition[i] = 5.0;
    v.pumpChamber.pumpStateEntryStep[i] = 77;
    v.pumpChamber.pumpStateRefValue[i] = -3.0;
  }
  v.pumpChamber.firstFallingSeen = true;
  v.pumpChamber.firstFallingPosition = 9.0;
  v.pumpChamber.prevFallingValue = 9.0;
  ASSERT_TRUE(run());
  for (int k = 0; k < c.pointCount; ++k) {
    ASSERT_EQ(c.pumpLoad[k], first[k]);
    ASSERT_EQ(c.pumpColors[k], firstColours[k]);
  }
}

struct FailureCase {
  const char* what;
  void (*setup)(vorn&);
  const char* logged;
};

class PredictiveFailures : public PredictiveSolver, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PredictiveFailures, FailWithALogLine) {
  LogCapture log;
  GetParam().setup(v);
  EXPECT_FALSE(run());
  EXPECT_TRUE(log.contains(GetParam().logged)) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PredictiveFailures,
    ::testing::Values(
        // A 150-ft string gets two elements: the surface load's stencil needs three.
        FailureCase{"short string",
                    [](vorn& v) {
                      TaperBase_t t = rod(150.0, 0.875);
                      v.SetPredTapers(&t, 1, 1.0);
                    },
                    "the prediction needs at least 3"},
        // A 40x beam: a 333-ft stroke takes the rods beyond 100 ft at once.
        FailureCase{"displacement beyond 100 ft",
                    [](vorn& v) {
                      v.pu.A *= 40.0;
                      v.pu.RecalcParams();
                    },
                    "diverged"},
        // A 6x beam: a 600-in stroke is recorded beyond 500 in.
        FailureCase{"positions beyond 500 in",
                    [](vorn& v) {
                      v.pu.A *= 6.0;
                      v.pu.RecalcParams();
                    },
                    "positions beyond 500 in"},
        // A belt unit without its sprocket gives no position.
        FailureCase{"belt unit without data",
                    [](vorn& v) {
                      v.pu.type = TypeX;
                      v.pu.R = 0.0;
                      v.pu.RecalcParams();
                    },
                    "no finite surface position"},
        // Neither the unit nor a measured card.
        FailureCase{"no surface motion", [](vorn& v) { v.usePumpingUnitForPosition = false; }, "no surface motion"},
        // A fluid load that is not a number reaches the pump at once.
        FailureCase{"fluid load not a number", [](vorn& v) { v.fo = std::nan(""); }, "diverged"}));

TEST_F(PredictiveSolver, OutOfRangeValuesAreStoredAsZero) {
  v.pu.A *= 6.0;
  v.pu.RecalcParams();
  EXPECT_FALSE(run());
  int zeros = 0;
  for (int j = 0; j < c.pointCount; ++j) {
    const double p = v.pu.CalculateSurfacePositionFromTimeStep(j, c.pointCount, c.dt, c.period, c.spm);
    if (p > 500.0) {
      ASSERT_EQ(c.surfacePosition[j], 0.0) << j;
      ++zeros;
    }
  }
  EXPECT_GT(zeros, 0);
}

TEST(PredictiveSolverInputs, AConfigurationWithoutRodStringIsRefused) {
  LogCapture log;
  vorn v;
  v.usePumpingUnitForPosition = true;
  v.predConfig.UpdateCalcdConfig();
  EXPECT_FALSE(v.CalcWavePredNew(&v.predConfig, v.fourier.get()));
  EXPECT_TRUE(log.contains("Cannot run the PRED prediction"));
  EXPECT_FALSE(v.CalcWavePredNew(nullptr, nullptr));
}

TEST_F(PredictiveSolver, ResultsOfOtherSolversAreClearedAtTheStart) {
  ASSERT_TRUE(run());
  c.sideLoad.assign(5, 1.0);
  c.dragProfile.assign(5, 1.0);
  c.profileDepth.assign(5, 1.0);
  c.depthLoadMax.assign(5, 1.0);
  c.depthLoadMin.assign(5, 1.0);
  c.depthLoadCount = 5;
  c.pumpDragForce.assign(c.pointCount, 1.0);
  c.rodDragForce.assign(c.pointCount, 1.0);
  c.cardPositions.assign(10, 1.0);
  c.cardLoads.assign(10, 1.0);
  c.cardCount = 2;
  c.cardPointCount = 5;
  std::fill_n(c.pumpChamberPressure, c.pointCount, 250.0);
  ASSERT_TRUE(run());
  EXPECT_TRUE(c.sideLoad.empty() && c.dragProfile.empty() && c.profileDepth.empty());
  EXPECT_TRUE(c.depthLoadMax.empty() && c.depthLoadMin.empty());
  EXPECT_EQ(c.depthLoadCount, 0);
  EXPECT_TRUE(c.pumpDragForce.empty() && c.rodDragForce.empty());
  EXPECT_TRUE(c.cardPositions.empty() && c.cardLoads.empty());
  EXPECT_EQ(c.cardCount, 0);
  EXPECT_EQ(c.cardPointCount, 0);
  for (int k = 0; k < c.pointCount; ++k) ASSERT_EQ(c.pumpChamberPressure[k], 0.0);
}

}  // namespace
