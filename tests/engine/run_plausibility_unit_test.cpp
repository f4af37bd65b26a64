// The check of a run's results on a configuration filled by hand: a plain
// card passes; each series beyond its limit, and a stroke beyond its own,
// fails with the code given, the offending value and the limit crossed; the
// limits themselves still pass.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/engine.h"
#include "engine/run_plausibility.h"
#include "tests/log_capture.h"

namespace {

constexpr int kPoints = 100;

// A 100-in stroke between 5,000 and 15,000 lb, the pump 20 in shorter, its
// chamber at 2,000 psi.
void fillPlainCard(WaveConfig& c) {
  ASSERT_EQ(c.SetPointCount(kPoints), 1);
  ASSERT_EQ(c.ClearAndReallocArrays(), 1);
  for (int i = 0; i < kPoints; ++i) {
    const double phase = 2.0 * M_PI * i / kPoints;
    c.surfacePosition[i] = 50.0 * (1.0 - std::cos(phase));
    c.surfaceLoad[i] = 10000.0 + 5000.0 * std::sin(phase);
    c.pumpPosition[i] = 40.0 * (1.0 - std::cos(phase));
    c.pumpLoad[i] = 3000.0 * std::sin(phase);
    c.pumpChamberPressure[i] = 2000.0;
  }
}

TEST(ResultsPlausible, PlainCardPasses) {
  WaveConfig c("PRED", false);
  fillPlainCard(c);
  ValidationIssue_t why{};
  LogCapture log;
  EXPECT_TRUE(plausibility::ResultsPlausible(c, 8008, why));
  EXPECT_EQ(why.code, 0);
  EXPECT_TRUE(log.take().empty());
}

TEST(ResultsPlausible, EachSeriesBeyondItsLimitFailsTheRun) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* name;
    double* (*series)(WaveConfig&);
    int point;
    double value;
    bool passes;
    double limit;
    const char* line;
  } cases[] = {
      {"surface load at the limit", [](WaveConfig& c) { return c.surfaceLoad; }, 7, 100000.0, true, 0, ""},
      {"surface load beyond", [](WaveConfig& c) { return c.surfaceLoad; }, 7, 100001.0, false, 100000.0,
       "PRED: surface load 100001 lb at point 7 is beyond 100000 lb; run failed (code 8008)"},
      {"pump load below", [](WaveConfig& c) { return c.pumpLoad; }, 3, -2e5, false, -100000.0,
       "PRED: pump load -200000 lb at point 3 is beyond -100000 lb; run failed (code 8008)"},
      {"pump load not a number", [](WaveConfig& c) { return c.pumpLoad; }, 9, nan, false, 100000.0,
       "PRED: pump load nan lb at point 9"},
      {"surface position beyond", [](WaveConfig& c) { return c.surfacePosition; }, 0, -1300.0, false,
       -1200.0, "PRED: surface position -1300 in at point 0 is beyond -1200 in"},
      {"pump position beyond", [](WaveConfig& c) { return c.pumpPosition; }, 50, 1250.0, false, 1200.0,
       "PRED: pump position 1250 in at point 50"},
      {"chamber pressure below a vacuum", [](WaveConfig& c) { return c.pumpChamberPressure; }, 4, -20.0,
       false, -14.7, "PRED: pump chamber pressure -20 psi at point 4 is beyond -14.7 psi"},
      {"chamber pressure beyond", [](WaveConfig& c) { return c.pumpChamberPressure; }, 4, 42000.0, false,
       30000.0, "PRED: pump chamber pressure 42000 psi at point 4 is beyond 30000 psi"},
      // Positions within +-1200 in, but 20 in + 720 in apart: a stroke of
      // exactly 720 in passes, one a little longer does not.
      {"surface stroke at the limit", [](WaveConfig& c) { return c.surfacePosition; }, 30, 720.0, true, 0,
       ""},
      {"pump stroke beyond", [](WaveConfig& c) { return c.pumpPosition; }, 30, 730.0, false, 720.0,
       "PRED: pump stroke 730 in is beyond 720 in; run failed (code 8008)"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    WaveConfig c("PRED", false);
    fillPlainCard(c);
    if (::testing::Test::HasFatalFailure()) return;
    // The other points lie at 0..100 in, the first at 0: the stroke cases'
    // strokes are their values.
    k.series(c)[k.point] = k.value;
    ValidationIssue_t why{};
    LogCapture log;
    const bool ok = plausibility::ResultsPlausible(c, 8008, why);
    EXPECT_EQ(ok, k.passes);
    if (k.passes) {
      EXPECT_EQ(why.code, 0);
      continue;
    }
    EXPECT_EQ(why.code, 8008);
    EXPECT_EQ(why.severity, RunFailed);
    if (std::isnan(k.value))
      EXPECT_TRUE(std::isnan(why.valueA));
    else
      EXPECT_DOUBLE_EQ(why.valueA, k.value);
    EXPECT_DOUBLE_EQ(why.valueB, k.limit);
    EXPECT_TRUE(log.contains(k.line)) << log.last();
  }
}

// A configuration without result arrays has handed nothing out.
TEST(ResultsPlausible, NoArraysNothingToCheck) {
  WaveConfig c("MEAS", true);
  ValidationIssue_t why{};
  EXPECT_TRUE(plausibility::ResultsPlausible(c, 8006, why));
  EXPECT_EQ(why.code, 0);
}

}  // namespace
