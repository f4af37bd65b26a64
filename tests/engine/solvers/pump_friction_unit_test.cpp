// The pump-friction pass inside the engine: how it averages the last predicted
// stroke into at most 300 points, what it copies of the upscaled card's well,
// and when it leaves its dirty flag set. The predicted card is written by hand
// here (a 100-in stroke, 12000 +- 3000 lb), so every average can be worked
// out point by point.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "tests/log_capture.h"
#include "engine/model/wave_config.h"

namespace {

TaperBase_t rod(const char* name, double length, double diameter) {
  TaperBase_t t{};
  std::strncpy(t.name, name, sizeof t.name - 1);
  t.length = length;
  t.diameter = diameter;
  return t;
}

// Card values of point j of a stroke of n points, made distinct per stroke s
// so that a mean over the wrong stroke shows.
double positionAt(int s, int j, int n) { return 50.0 * (1.0 - std::cos(2.0 * M_PI * j / n)) + 1000.0 * s; }
double loadAt(int s, int j, int n) { return 12000.0 + 3000.0 * std::sin(2.0 * M_PI * j / n) + 100000.0 * s; }

class PumpFriction : public ::testing::Test {
 protected:
  void SetUp() override {
    const TaperBase_t t[2] = {rod("D 7/8", 2000.0, 0.875), rod("D 3/4", 2000.0, 0.75)};
    ASSERT_EQ(v.SetDiagTapers(t, 2, 1.0), 1);
    ASSERT_EQ(v.SetPredTapers(t, 2, 1.0), 1);
    ASSERT_EQ(v.predConfig.SetSpm(6.0), 1);
    v.upscConfig.SetDampingFactors(0.2, 0.3);
  }
  // A predicted card of `recorded` strokes of n points each.
  void predict(int n, int recorded) {
    v.strokesSimulated = 5;
    v.strokesRecorded = recorded;
    WaveConfig& p = v.predConfig;
    p.SetPointCount(n * recorded);
    ASSERT_EQ(p.ClearAndReallocArrays(), 1);
    for (int s = 0; s < recorded; ++s)
      for (int j = 0; j < n; ++j) {
        p.surfacePosition[s * n + j] = positionAt(s, j, n);
        p.surfaceLoad[s * n + j] = loadAt(s, j, n);
      }
  }

  vorn v;
  std::lock_guard<RunLock> runLock{v.runLock};  // the pass runs under it, as in RunDesign
  WaveConfig& f = v.pfricConfig;
};

// The cases of the averaging rule: point i of the pass is the mean of the
// predicted points trunc(i b / n) .. trunc((i + 1) b / n) - 1 of the last
// recorded stroke of b points, n = min(b, 300).
struct Buckets {
  int perStroke, recorded, points;
};

class PumpFrictionBuckets : public PumpFriction, public ::testing::WithParamInterface<Buckets> {};

TEST_P(PumpFrictionBuckets, EachPointIsTheMeanOfThePredictedPointsItCovers) {
  const Buckets c = GetParam();
  predict(c.perStroke, c.recorded);
  v.pfricDirty = true;
  ASSERT_TRUE(v.FeedPredSurfaceToPfric());
  EXPECT_FALSE(v.pfricDirty);
  ASSERT_EQ(f.pointCount, c.points);
  const int b = c.perStroke, n = c.points, s = c.recorded - 1;
  for (int i = 0; i < n; ++i) {
    const int lo = static_cast<int>(static_cast<double>(i) * b / n);
    const int hi = static_cast<int>(static_cast<double>(i + 1) * b / n);
    ASSERT_GE(hi - lo, 1);
    double pos = 0.0, load = 0.0;
    for (int j = lo; j < hi; ++j) {
      pos += positionAt(s, j, b);
      load += loadAt(s, j, b);
    }
    ASSERT_NEAR(f.surfacePosition[i], pos / (hi - lo), 1e-9) << "point " << i;
    ASSERT_NEAR(f.surfaceLoad[i], load / (hi - lo), 1e-9) << "point " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PumpFrictionBuckets,
                         ::testing::Values(Buckets{1200, 1, 300},  // four points each
                                           Buckets{250, 1, 250},   // the predicted points themselves
                                           Buckets{301, 1, 300},   // one bucket of two
                                           Buckets{700, 3, 300}),  // the third stroke only
                         [](const ::testing::TestParamInfo<Buckets>& i) {
                           return "stroke" + std::to_string(i.param.perStroke) + "x" +
                                  std::to_string(i.param.recorded);
                         });

TEST_F(PumpFriction, TwelveHundredPointsGiveThreeHundredMeansOfFour) {
  predict(1200, 1);
  ASSERT_TRUE(v.FeedPredSurfaceToPfric());
  ASSERT_EQ(f.pointCount, 300);
  for (int i = 0; i < 300; ++i) {
    double sum = 0.0;
    for (int j = 4 * i; j < 4 * i + 4; ++j) sum += loadAt(0, j, 1200);
    ASSERT_NEAR(f.surfaceLoad[i], sum / 4.0, 1e-9) << i;
  }
}

TEST_F(PumpFriction, TheWellIsTheUpscaledCardsAtThePredictedSpeed) {
  const TubingBase_t tubing{4000.0, 2.441, 2.875, 6.5, 0.0, 0.0, 0.0, 0.0};
  ASSERT_EQ(v.SetDiagTubings(&tubing, 1), 1);
  WaveConfig& u = v.upscConfig;
  u.SetPumpDepth(3900.0);
  u.SetAnchorDepth(3500.0);
  u.tubingObj->finalizeTubings();
  u.sgFluid = 0.9;
  u.viscFluid = 2.0;
  u.plungerDia = 1.75;
  u.plungerLen = 60.0;
  u.plungerFit = 0.004;
  u.pressureTubing = 100.0;
  u.pressureCasing = 50.0;
  u.fluidLevel = 2500.0;
  u.nodesPerSection = 6;
  u.targetElementLength = 30.0;
  predict(400, 1);
  ASSERT_TRUE(v.FeedPredSurfaceToPfric());

  ASSERT_TRUE(f.taperObj && f.taperObj->count == 2);
  for (int i = 0; i < 2; ++i) {
    const TaperItem& a = u.taperObj->items[i];
    const TaperItem& b = f.taperObj->items[i];
    EXPECT_STREQ(b.name, a.name);
    EXPECT_EQ(b.length, a.length);
    EXPECT_EQ(b.diameter, a.diameter);
    EXPECT_EQ(b.weight, a.weight);
    EXPECT_EQ(b.modulus, a.modulus);
    EXPECT_EQ(b.kFactor, a.kFactor);
    EXPECT_EQ(b.mFactor, a.mFactor);
  }
  // The copied string in the copied fluid: (2.224 + 1.63) lb/ft x 2000 ft
  // x (1 - 0.9 x 62.4 / 492).
  EXPECT_NEAR(f.GetRwf(), (2.224 + 1.63) * 2000.0 * (1.0 - 0.9 * 62.4 / 492.0), 1e-9);
  ASSERT_TRUE(f.HasValidTubing());
  EXPECT_EQ(f.GetPumpDepth(), 3900.0);
  EXPECT_EQ(f.GetAnchorDepth(), 3500.0);
  EXPECT_EQ(f.tubingObj->ktFree, u.tubingObj->ktFree);
  EXPECT_EQ(f.spm, 6.0);
  EXPECT_EQ(f.period, 10.0);
  EXPECT_EQ(f.dt, 10.0 / 300.0);
  EXPECT_EQ(f.dampUp, 0.2);
  EXPECT_EQ(f.dampDn, 0.3);
  EXPECT_EQ(f.sgFluid, 0.9);
  EXPECT_EQ(f.viscFluid, 2.0);
  EXPECT_EQ(f.plungerDia, 1.75);
  EXPECT_EQ(f.plungerLen, 60.0);
  EXPECT_EQ(f.plungerFit, 0.004);
  EXPECT_EQ(f.pressureTubing, 100.0);
  EXPECT_EQ(f.pressureCasing, 50.0);
  EXPECT_EQ(f.fluidLevel, 2500.0);
  EXPECT_EQ(f.nodesPerSection, 6);
  EXPECT_EQ(f.targetElementLength, 30.0);
  EXPECT_EQ(f.maxElementLength, 66.0);
  // The diagnostic grid of the copied string: 2000 / 30 -> 66 elements each.
  EXPECT_EQ(f.feaNodeCount, 132);
}

TEST_F(PumpFriction, WithoutUpscaledTubingPfricKeepsItsOwn) {
  const TubingBase_t tubing{3000.0, 1.995, 2.375, 4.7, 0.0, 0.0, 0.0, 0.0};
  f.SetTubing(&tubing, 1);
  ASSERT_FALSE(v.upscConfig.HasValidTubing());
  predict(400, 1);
  ASSERT_TRUE(v.FeedPredSurfaceToPfric());
  ASSERT_TRUE(f.HasValidTubing());
  EXPECT_EQ(f.tubingObj->items[0].outerDiameter, 2.375);
  EXPECT_EQ(f.tubingObj->totalLength, 3000.0);
}

TEST_F(PumpFriction, EarlyFailuresLeaveThePassOutOfDate) {
  LogCapture log;
  v.pfricDirty = true;
  // No predicted card at all.
  EXPECT_FALSE(v.FeedPredSurfaceToPfric());
  EXPECT_TRUE(v.pfricDirty);
  EXPECT_TRUE(log.contains("PFRIC: the prediction holds no card"));
  // Two recorded strokes of one point each.
  predict(1, 2);
  EXPECT_FALSE(v.FeedPredSurfaceToPfric());
  EXPECT_TRUE(v.pfricDirty);
  EXPECT_TRUE(log.contains("PFRIC: a predicted stroke of 1 points cannot be diagnosed"));
  EXPECT_EQ(f.pointCount, 0);
}

TEST_F(PumpFriction, ASolverFailureStillClearsTheDirtyFlag) {
  predict(400, 1);
  // A rod section without area cannot carry a wave: the diagnostic run fails.
  const TaperBase_t broken[1] = {rod("none", 4000.0, 0.0)};
  ASSERT_EQ(v.SetDiagTapers(broken, 1, 1.0), 1);
  v.pfricDirty = true;
  LogCapture log;
  EXPECT_FALSE(v.FeedPredSurfaceToPfric());
  EXPECT_FALSE(v.pfricDirty);
  EXPECT_TRUE(log.contains("PFRIC: the diagnostic pass on the predicted card failed"));
}

TEST_F(PumpFriction, ReleaseEmptiesThePass) {
  predict(400, 1);
  ASSERT_TRUE(v.FeedPredSurfaceToPfric());
  f.resultsHeld = true;  // as the run driver holds a pass that succeeded
  ASSERT_GT(v.GetPfricRodLoadingCount(), 0);
  v.pfricDirty = true;
  v.ReleasePfric();
  EXPECT_FALSE(v.pfricDirty);
  EXPECT_EQ(f.pointCount, 0);
  EXPECT_FALSE(f.HasValidArrays());
  EXPECT_EQ(v.GetPfricRodLoadingCount(), 0);
  EXPECT_EQ(v.GetPfricSideLoadCount(), 0);
  // And a later pass builds it again.
  ASSERT_TRUE(v.FeedPredSurfaceToPfric());
  f.resultsHeld = true;
  EXPECT_EQ(f.pointCount, 300);
  EXPECT_GT(v.GetPfricRodLoadingCount(), 0);
}

}  // namespace
