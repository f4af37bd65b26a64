// An analysis configuration on its own: defaults, setters and dirty flags,
// array management, the intermediate cards, and its reads of the rod string
// and tubing before and after they are set.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>

#include "engine/engine.h"
#include "tests/log_capture.h"
#include "engine/model/wave_config.h"
#include "tests/engine/rod_sections.h"

// The constructor sets every default before any rod string, tubing or point count exists, so each
// reader that depends on them returns its empty value (null, false or 0.0) rather than failing.
TEST(WaveConfig, ConstructorDefaults) {
  WaveConfig c("PRED", false);
  EXPECT_STREQ(c.name, "PRED");
  EXPECT_FALSE(c.isDiagnostic);
  EXPECT_EQ(c.frictionCoef, 0.3);
  EXPECT_EQ(c.frictionCoefStatic, 0.4);
  EXPECT_EQ(c.fluidCompressibility, 3.0);
  EXPECT_EQ(c.sgFluid, 1.0);
  EXPECT_EQ(c.viscFluid, 1.0);
  EXPECT_EQ(c.plungerDia, 1.5);
  EXPECT_EQ(c.plungerLen, 48.0);
  EXPECT_EQ(c.plungerFit, 0.005);
  EXPECT_EQ(c.maxElementLength, 66.0);
  EXPECT_EQ(c.nodesPerSection, 4);
  EXPECT_EQ(c.targetElementLength, 66.0);
  // The minimum element length starts at DBL_MAX, the largest double, not at 0.
  EXPECT_EQ(c.minElementLength, DBL_MAX);
  EXPECT_FALSE(c.cards.enabled);
  EXPECT_FALSE(c.configDirty || c.gridDirty);
  EXPECT_EQ(c.feaNodes, nullptr);
  EXPECT_FALSE(c.HasValidArrays());
  EXPECT_FALSE(c.HasAllFieldsSet());
  EXPECT_EQ(c.GetFeaNodePump(), nullptr);
  EXPECT_EQ(c.GetRwf(), 0.0);

  // A name longer than 15 characters comes back cut to exactly 15, whatever the literal's own
  // wording says.
  WaveConfig longName("A-NAME-OF-TWENTY-CHARS", true);
  EXPECT_EQ(std::strlen(longName.name), 15u);
}

// Only PRED is predictive. It alone uses 10 nodes per section and 1000 / 100 ft element lengths.
// MEAS and UPSC target 25 ft, and PFRIC keeps the constructor's 66 ft.
TEST(WaveConfig, EngineHoldsFourConfigurationsWithItsGridOverrides) {
  vorn v;
  struct Want {
    // This is a reference, so the loop reads the engine's own four configurations.
    const WaveConfig& c;
    const char* name;
    bool diagnostic;
    int nodesPerSection;
    double maxElementLength, targetElementLength;
  } want[] = {
      {v.measConfig, "MEAS", true, 4, 66.0, 25.0},
      {v.upscConfig, "UPSC", true, 4, 66.0, 25.0},
      {v.predConfig, "PRED", false, 10, 1000.0, 100.0},
      {v.pfricConfig, "PFRIC", true, 4, 66.0, 66.0},
  };
  for (const auto& w : want) {
    EXPECT_STREQ(w.c.name, w.name);
    EXPECT_EQ(w.c.isDiagnostic, w.diagnostic) << w.name;
    EXPECT_EQ(w.c.nodesPerSection, w.nodesPerSection) << w.name;
    EXPECT_EQ(w.c.maxElementLength, w.maxElementLength) << w.name;
    EXPECT_EQ(w.c.targetElementLength, w.targetElementLength) << w.name;
    EXPECT_FALSE(w.c.cards.enabled) << w.name;
  }
}

TEST(WaveConfig, SpeedSetsThePeriodOnlyWhenPositive) {
  WaveConfig c("MEAS", true);
  // An accepted speed returns 1, sets the period to 60 / spm and sets both dirty flags.
  EXPECT_EQ(c.SetSpm(8.0), 1);
  EXPECT_DOUBLE_EQ(c.period, 7.5);  // 60 s / 8 strokes
  EXPECT_TRUE(c.configDirty && c.gridDirty);

  // A refused speed leaves speed, period and both flags as they were.
  c.configDirty = c.gridDirty = false;
  // The refused values are zero, a negative, NaN, infinity and the subnormal 1e-320. The subnormal
  // is positive but is still refused, and 60 / 1e-320 would exceed the largest double.
  for (double bad : {0.0, -3.0, (double)NAN, (double)INFINITY, 1e-320}) {
    EXPECT_EQ(c.SetSpm(bad), 0) << bad;
    EXPECT_EQ(c.spm, 8.0) << bad;
    EXPECT_DOUBLE_EQ(c.period, 7.5) << bad;
    EXPECT_FALSE(c.configDirty || c.gridDirty) << bad;
  }

  // Damping factors and the point count set both dirty flags, just as the speed does.
  EXPECT_EQ(c.SetDampingFactors(0.1, 0.2), 1);
  EXPECT_TRUE(c.configDirty && c.gridDirty);
  c.configDirty = c.gridDirty = false;
  EXPECT_EQ(c.SetPointCount(200), 1);
  EXPECT_TRUE(c.configDirty && c.gridDirty);
  EXPECT_FALSE(c.HasValidArrays());  // the count alone allocates nothing
}

TEST(WaveConfig, HydrostaticPressureAndBuoyancy) {
  WaveConfig c("MEAS", true);
  c.sgFluid = 1.0;
  // Fresh water: 0.433 psi/ft; 5000 ft -> 2165 psi; on a 1-in2 plunger 2165 lb.
  EXPECT_DOUBLE_EQ(c.GetPressureAtDepth(5000.0), 2165.0);
  // The second argument scales the force linearly: 2165 psi times 2.0 gives 4330.
  EXPECT_DOUBLE_EQ(c.GetBuoyancyForceAtDepth(5000.0, 2.0), 4330.0);
}

TEST(WaveConfig, ArraysAreReallocatedZeroFilled) {
  WaveConfig c("MEAS", true);
  // With a point count of 0 the call still reports success but allocates nothing.
  EXPECT_EQ(c.ClearAndReallocArrays(), 1);  // no points: nothing to allocate
  EXPECT_FALSE(c.HasValidArrays());
  c.SetPointCount(5);
  // Every array is zero after reallocation, including the integer colour array.
  ASSERT_EQ(c.ClearAndReallocArrays(), 1);
  ASSERT_TRUE(c.HasValidArrays());
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(c.surfacePosition[i], 0.0);
    EXPECT_EQ(c.pumpChamberPressure[i], 0.0);
    EXPECT_EQ(c.pumpColors[i], 0);
  }
  // The write at index 4 lands in the 5-point arrays. After shrinking to 3 points the last index
  // is 2, and it reads zero.
  c.surfaceLoad[4] = 7.0;
  c.SetPointCount(3);
  ASSERT_EQ(c.ClearAndReallocArrays(), 1);
  EXPECT_EQ(c.surfaceLoad[2], 0.0);
  // FreeArrays nulls the pointers, so HasValidArrays reports false again.
  c.FreeArrays();
  EXPECT_FALSE(c.HasValidArrays());
  EXPECT_EQ(c.surfaceLoad, nullptr);
}

TEST(WaveConfig, ClearRodLoadingWritesOneMoreThanTheNodes) {
  WaveConfig c("MEAS", true);
  c.ClearRodLoading();  // no arrays: nothing happens
  // With 3 nodes the envelope has 4 entries, 0 through 3. The arrays get 5 entries, so the fifth
  // shows where the writing stops.
  c.feaNodeCount = 3;
  c.rodLoadMin = new double[5];
  c.rodLoadMax = new double[5];
  c.rodLoadMin[4] = c.rodLoadMax[4] = 42.0;  // past the envelope: untouched
  c.ClearRodLoading();
  for (int i = 0; i <= 3; ++i) {
    EXPECT_EQ(c.rodLoadMin[i], DBL_MAX);
    EXPECT_EQ(c.rodLoadMax[i], -DBL_MAX);
  }
  EXPECT_EQ(c.rodLoadMin[4], 42.0);
  EXPECT_EQ(c.rodLoadMax[4], 42.0);
}

TEST(IntermediateCards, KeptForSameSizesReplacedForOthers) {
  IntermediateCards cards;
  // While recording is off the call returns 1 and allocates nothing.
  EXPECT_EQ(cards.ReallocIntermediateCards(10, 100), 1);  // off: nothing
  EXPECT_EQ(cards.loads, nullptr);

  cards.enabled = true;
  ASSERT_EQ(cards.ReallocIntermediateCards(10, 100), 1);
  // Rows are one more than the first argument: 10 gives 11. Columns equal the second argument.
  EXPECT_EQ(cards.rowCount, 11);
  EXPECT_EQ(cards.columnCount, 100);
  double** loads = cards.loads;
  double* row3 = cards.positions[3];
  row3[99] = 5.0;
  // With unchanged sizes, the row table, each row and their contents all stay as they were.
  ASSERT_EQ(cards.ReallocIntermediateCards(10, 100), 1);
  EXPECT_EQ(cards.loads, loads);
  EXPECT_EQ(cards.positions[3], row3);
  EXPECT_EQ(cards.positions[3][99], 5.0);  // contents kept too

  // A new column count gives 50-column rows, and the row count stays at 11.
  ASSERT_EQ(cards.ReallocIntermediateCards(10, 50), 1);
  EXPECT_EQ(cards.columnCount, 50);
  EXPECT_EQ(cards.rowCount, 11);
  cards.loads[10][49] = 1.0;  // last cell is writable

  // Freeing returns 1, nulls the tables and zeroes the row count.
  EXPECT_EQ(cards.FreeIntermediateCards(), 1);
  EXPECT_EQ(cards.loads, nullptr);
  EXPECT_EQ(cards.rowCount, 0);
}

TEST(IntermediateCards, ImpossibleSizeSwitchesRecordingOff) {
  LogCapture log;
  IntermediateCards cards;
  cards.enabled = true;
  // A negative row count fails with 0, turns recording off and logs a warning, leaving no tables.
  EXPECT_EQ(cards.ReallocIntermediateCards(-5, 10), 0);
  EXPECT_FALSE(cards.enabled);
  EXPECT_EQ(cards.loads, nullptr);
  EXPECT_TRUE(log.contains("Warning: IntermediateCards allocation failed"));
}

TEST(WaveConfig, EngineSwitchesCardRecordingPerSide) {
  vorn v;
  v.upscConfig.cards.enabled = true;
  // The first flag goes to MEAS and PFRIC and the second to PRED. Neither call here changes UPSC.
  EXPECT_EQ(v.SetSaveIntermediateCards(true, false), 1);
  EXPECT_TRUE(v.measConfig.cards.enabled);
  EXPECT_TRUE(v.pfricConfig.cards.enabled);
  EXPECT_FALSE(v.predConfig.cards.enabled);
  EXPECT_TRUE(v.upscConfig.cards.enabled);  // left as it was
  EXPECT_EQ(v.SetSaveIntermediateCards(false, true), 1);
  EXPECT_FALSE(v.measConfig.cards.enabled);
  EXPECT_TRUE(v.predConfig.cards.enabled);
  EXPECT_TRUE(v.upscConfig.cards.enabled);
}

TEST(WaveConfig, MeasuredPointCountMarksTheMeasuredRun) {
  vorn v;
  // The count lands only in the measured configuration and marks only the measured run dirty.
  EXPECT_EQ(v.SetMeasuredDynoPointCount(400), 1);
  EXPECT_TRUE(v.measDirty);
  EXPECT_FALSE(v.upscDirty || v.predDirty || v.pfricDirty);
  EXPECT_EQ(v.measConfig.pointCount, 400);
  EXPECT_FALSE(v.measConfig.HasValidArrays());
}

// Each reader logs a warning that names the configuration before returning its empty value.
TEST(WaveConfig, RodStringAndTubingBeforeTheyAreSet) {
  LogCapture log;
  WaveConfig c("MEAS", true);
  EXPECT_EQ(c.GetTaperObj(), nullptr);
  EXPECT_EQ(log.last(), "Warning: MEAS Trying to get a taper before it was set");
  EXPECT_EQ(c.GetTubingObj(), nullptr);
  EXPECT_EQ(log.last(), "Warning: MEAS Trying to get a Tubing before it was set");
  EXPECT_EQ(c.GetTaperArray(), nullptr);
  EXPECT_EQ(c.GetTubingArray(), nullptr);
  EXPECT_EQ(c.GetPumpDepth(), 0.0);
  // An anchor depth of -1.0 means no anchor.
  EXPECT_EQ(c.GetAnchorDepth(), -1.0);
  // Both depth setters need the tubing. Without it they only log.
  c.SetPumpDepth(4000.0);
  EXPECT_EQ(log.last(), "Could not set Pump Depth because the tubing is not set");
  c.SetAnchorDepth(3000.0);
  EXPECT_EQ(log.last(), "WARNING: MEAS trying to set anchor depth before the tubing was defined");

  c.SetTaper(nullptr, 1, 1.0);
  EXPECT_EQ(log.last(), "Warning: MEAS New taper cant be NULL");
  TaperBase_t one = rod(1000.0, 0.75);
  // A count of 0 is refused even with a valid array, so the taper stays unset.
  c.SetTaper(&one, 0, 1.0);
  EXPECT_EQ(log.last(), "Warning: MEAS New tapercount must be valid");
  EXPECT_FALSE(c.HasValidTaper());
  TubingBase_t pipe{1000.0, 1.995, 2.375, 4.7, 0, 0, 0, 0};
  c.SetTubing(nullptr, 1);
  EXPECT_EQ(log.last(), "Warning: MEAS New tubing cant be NULL");
  // A count of -1 is refused in the same way, and the tubing stays unset.
  c.SetTubing(&pipe, -1);
  EXPECT_EQ(log.last(), "Warning: MEAS New tubingcount must be valid");
  EXPECT_FALSE(c.HasValidTubing());
}

TEST(WaveConfig, PumpDepthFromTheRodStringSkipsEmptySections) {
  WaveConfig c("PRED", false);
  TaperBase_t s[] = {rod(2000.0, 0.875), rod(3000.0, 0.75), rod(0.0, 0.625)};
  // Accepting the rod string sets both dirty flags.
  c.SetTaper(s, 3, 1.0);
  ASSERT_TRUE(c.HasValidTaper());
  EXPECT_TRUE(c.configDirty && c.gridDirty);
  // The last section with a length ends at 2000 + 3000 ft.
  EXPECT_EQ(c.GetPumpDepth(), 5000.0);
  // GetTaperArray hands out the items held by the taper object.
  EXPECT_EQ(c.GetTaperArray(), c.taperObj->items);
}

TEST(WaveConfig, NewTubingKeepsThePumpAndAnchorDepths) {
  WaveConfig c("MEAS", true);
  TaperBase_t s = rod(5000.0, 0.75);
  c.SetTaper(&s, 1, 1.0);
  TubingBase_t pipe{5000.0, 1.995, 2.375, 4.7, 0, 0, 0, 0};
  // The tubing is set after the taper, so the pump depth carries over from the rod string's bottom
  // at 5000 ft.
  c.SetTubing(&pipe, 1);
  // Without tubing the pump sits at the rod-string bottom and there is no
  // anchor: the new tubing keeps both.
  EXPECT_EQ(c.GetPumpDepth(), 5000.0);
  EXPECT_EQ(c.GetAnchorDepth(), -1.0);
  c.SetPumpDepth(4900.0);
  c.SetAnchorDepth(3000.0);
  // The flags are cleared first to show that replacing the tubing does not set them.
  c.configDirty = c.gridDirty = false;
  c.SetTubing(&pipe, 1);
  EXPECT_EQ(c.GetPumpDepth(), 4900.0);
  EXPECT_EQ(c.GetAnchorDepth(), 3000.0);
  EXPECT_FALSE(c.configDirty || c.gridDirty);  // the engine marks its runs
  EXPECT_GT(c.tubingObj->ktFree, 0.0);          // finalised with the depths
}

TEST(WaveConfig, NonFiniteOrNegativePumpDepthIsRefused) {
  LogCapture log;
  WaveConfig c("MEAS", true);
  TubingBase_t pipe{5000.0, 1.995, 2.375, 4.7, 0, 0, 0, 0};
  c.SetTubing(&pipe, 1);
  c.SetPumpDepth(4000.0);
  // A negative or NaN pump depth is refused, and the earlier 4000 ft stays.
  c.SetPumpDepth(-1.0);
  c.SetPumpDepth(NAN);
  EXPECT_EQ(c.GetPumpDepth(), 4000.0);
  // An infinite anchor depth is refused in the same way.
  c.SetAnchorDepth(INFINITY);
  EXPECT_EQ(c.GetAnchorDepth(), -1.0);  // "no anchor", carried over from before the tubing
}
