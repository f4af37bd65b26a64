// The explicit predictive solver on the predictive tests' well at 4
// strokes/min. The checks come from the physics of a slowly pumped rod string
// and from the solver's own bookkeeping, never from printed runs; what holds
// for both predictive solvers is checked over both in
// predictive_solvers_unit_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/engine.h"
#include "engine/solvers/pump_state_machine.h"
#include "tests/engine/solvers/predictive_well.h"
#include "tests/log_capture.h"

namespace {

class PredictiveSolver : public PredictiveWell {
 protected:
  void SetUp() override { describe(STANDARD, 4.0); }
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
  // The hydrostatic term is the water's pressure at a point's depth, 0.433
  // psi/ft x sg x depth, on the rod's area there: at the pump A L.
  const double dx = c.feaNodes[0].elementLength;
  const double area = M_PI / 4.0 * 0.875 * 0.875;
  const double atPump = area * 0.433 * 1.0 * 4000.0;
  for (int k = 0; k < c.pointCount; ++k) {
    ASSERT_EQ(c.surfacePosition[k], sPos[k]);
    ASSERT_EQ(c.pumpPosition[k], pPos[k]);
    ASSERT_EQ(c.surfaceLoad[k], sLoad[k]);
    ASSERT_EQ(c.pumpColors[k], plain[k]);
    ASSERT_NEAR(pLoad[k] - c.pumpLoad[k], atPump, 1e-6) << "point " << k;
  }
  // Point n of the string lies n dx down: A n dx.
  EXPECT_NEAR(maxLoad[0] - c.rodLoadMax[0], 0.0, 1e-9);
  for (int n = 1; n < m; ++n) EXPECT_NEAR(maxLoad[n] - c.rodLoadMax[n], area * 0.433 * n * dx, 1e-6) << n;
  EXPECT_NEAR(maxLoad[m] - c.rodLoadMax[m], atPump, 1e-6);
}

TEST_F(PredictiveSolver, APartlyFilledPumpPoundsTheFluidWhereTheStateMachinePutsTheLiquid) {
  v.fillage = 0.5;
  v.compression = 0.5;  // per inch: the load goes within a few inches
  ASSERT_TRUE(run());
  expectThePoundWhereTheLiquidStands();
  for (int k = 0; k < c.pointCount; ++k) {
    if (c.pumpColors[k] == kPumpColorFalling) {
      ASSERT_NEAR(c.pumpLoad[k], 0.0, 1e-6) << "point " << k;
    }
  }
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
    if (c.pumpColors[k] == kPumpColorStill) ++grey;
  }
  // The pump stands still while the load is picked up and dropped.
  EXPECT_GT(grey, 0);
}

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
