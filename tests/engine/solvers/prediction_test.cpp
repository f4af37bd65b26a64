// The prediction as a host runs it: a rod string, the pumping unit and the
// fluid load set through the exported interface, RunDesign, and the
// predicted cards, run summary, rod loading and cards at depth read back.
// The well: 4000 ft of 7/8-in steel rod in water under the default beam unit
// at 2 strokes/min, Fo = 3000 lb, so that the motion is nearly static:
//   spring constant kr = E A / (12 L) = 3.05e7 x 0.6013 / 48000 = 382.1 lb/in,
//   rod stretch under Fo = Fo / kr = 7.85 in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/log_capture.h"
#include "vorn.h"
#include "tests/engine/rod_sections.h"

namespace {

constexpr unsigned kLifting = 0xFF0000FFu;
constexpr double kFo = 3000.0;

void describeWell(vorn_opaque* h, double length) {
  const TaperBase_t t = rod(length, 0.875, 2.224);
  ASSERT_EQ(SetPredTapers(h, &t, 1, 1.0), 1);
  WaveParams_t p = GetWaveParams(h);
  p.predSpm = 2.0;
  p.predDampUp = 0.1;
  p.predDampDn = 0.1;
  p.fo = kFo;
  p.strokesSimulated = 5;
  p.strokesRecorded = 1;
  p.usePumpingUnitForPosition = true;
  ASSERT_EQ(SetWaveParams(h, p), 1);
}

TEST(PredictionApi, APumpingUnitPredictionReadsBackThroughTheGetters) {
  Engine h;
  describeWell(h, 4000.0);
  ASSERT_EQ(SetSaveIntermediateCards(h, false, true), 1);
  ASSERT_EQ(RunDesign(h), 1);

  const int n = GetPredDynoPointCount(h);
  ASSERT_GT(n, 100);
  std::vector<double> sPos(n), sLoad(n), pPos(n), pLoad(n);
  std::vector<int32_t> colours(n);
  ASSERT_EQ(GetPredDyno(h, sPos.data(), sLoad.data()), 1);
  ASSERT_EQ(GetPredPump(h, pPos.data(), pLoad.data()), 1);
  ASSERT_EQ(GetPredPumpColors(h, colours.data()), 1);

  const WaveResults_t r = GetWaveResults(h);
  const double kr = 3.05e7 * M_PI / 4.0 * 0.875 * 0.875 / 48000.0;
  EXPECT_NEAR(r.pred.kr, kr, 1e-6);
  // The pump's stroke is the surface's less the rod stretch under Fo.
  const auto surface = std::minmax_element(sPos.begin(), sPos.end());
  EXPECT_NEAR(r.pred.stroke, *surface.second - *surface.first, 0.5);
  EXPECT_NEAR(r.pred.pumpStroke, r.pred.stroke - kFo / kr, 0.5);
  const auto pump = std::minmax_element(pPos.begin(), pPos.end());
  EXPECT_EQ(r.pred.pumpPositionMin, *pump.first);
  EXPECT_EQ(r.pred.pumpPositionMax, *pump.second);
  // Every state was entered during the recorded stroke.
  for (int i = 0; i < 4; ++i) {
    EXPECT_GE(r.pumpStateSteps[i], 0) << i;
    EXPECT_LT(r.pumpStateSteps[i], n) << i;
  }

  int lifting = 0;
  for (int k = 0; k < n; ++k)
    if (static_cast<unsigned>(colours[k]) == kLifting) {
      ASSERT_NEAR(pLoad[k], kFo, 1e-6 * kFo) << k;
      ++lifting;
    }
  EXPECT_GT(lifting, n / 3);

  // The envelope's ends are the extremes of the two cards; the pump's row of
  // the cards at depth is the pump card.
  const int points = GetPredRodLoadingCount(h);
  const WaveParamsReadOnly_t ro = GetWaveParamsReadOnly(h);
  ASSERT_EQ(points, ro.predFeaNodeCount + 1);
  std::vector<double> depth(points), maxLoad(points), minLoad(points), maxPct(points), minPct(points);
  ASSERT_EQ(GetPredRodLoading(h, depth.data(), maxLoad.data(), minLoad.data(), maxPct.data(), minPct.data()), 1);
  EXPECT_EQ(maxLoad[0], *std::max_element(sLoad.begin(), sLoad.end()));
  EXPECT_EQ(minLoad[0], *std::min_element(sLoad.begin(), sLoad.end()));
  EXPECT_EQ(maxLoad[points - 1], *std::max_element(pLoad.begin(), pLoad.end()));
  EXPECT_NEAR(depth[points - 1], 4000.0, 1e-9);
  std::vector<double> rowPos(n), rowLoad(n);
  ASSERT_EQ(GetIntermediateCard(h, points - 1, 3, rowPos.data(), rowLoad.data()), 1);
  EXPECT_EQ(rowPos, pPos);
  EXPECT_EQ(rowLoad, pLoad);
}

TEST(PredictionApi, AFailedPredictionLeavesNoPumpValues) {
  Engine h;
  // 150 ft of rod give a grid of two elements, too few for the prediction.
  describeWell(h, 150.0);
  LogCapture log;
  ASSERT_EQ(RunDesign(h), 1);
  EXPECT_TRUE(log.contains("PRED: the grid has 2 nodes"));
  const WaveResults_t r = GetWaveResults(h);
  EXPECT_EQ(r.pred.pumpPositionMin, 0.0);
  EXPECT_EQ(r.pred.pumpPositionMax, 0.0);
  EXPECT_EQ(r.pred.pumpStroke, 0.0);
}

}  // namespace

// A 1-ft section forces a time step of half its travel time, 2.95e-5 s: the
// 10,000-ft string then has 20,000 nodes of 0.5 ft and a stroke at 8 spm
// 254,000 points, 5.1e9 node updates per stroke. Fifty strokes are 2.5e11,
// over the budget: the prediction is refused before it marches, and says so.
TEST(PredictionApi, APredictionOverTheRunBudgetIsRefused) {
  Engine h;
  TaperBase_t t[2] = {};
  t[0].length = 1.0;
  t[0].diameter = 0.875;
  t[1].length = 9999.0;
  t[1].diameter = 0.875;
  ASSERT_EQ(SetPredTapers(h, t, 2, 1.0), 1);
  WaveParams_t p = GetWaveParams(h);
  p.predSpm = 8.0;
  p.fo = kFo;
  p.strokesSimulated = 50;
  p.usePumpingUnitForPosition = true;
  ASSERT_EQ(SetWaveParams(h, p), 1);
  ASSERT_EQ(SetSaveIntermediateCards(h, false, true), 1);
  LogCapture log;
  ASSERT_EQ(RunDesign(h), 1);
  EXPECT_TRUE(log.contains("more than the run budget of 1e+11; analysis refused")) << log.last();
  ValidationIssue_t issues[32];
  const int n = ValidateDesign(h, issues, 32);
  EXPECT_TRUE(std::any_of(issues, issues + n, [](const ValidationIssue_t& i) { return i.code == 8003; }));
  std::vector<double> a(1), b(1);
  EXPECT_EQ(GetPredPump(h, a.data(), b.data()), 0);
}

// A deep well of ordinary make-up is far inside the budget: 20,000 ft with a
// 100-ft sinker section at 4 strokes/min over 50 strokes, 400 nodes x 5,085
// points x 50 = 1e8 node updates.
TEST(PredictionApi, ADeepWellIsFarInsideTheRunBudget) {
  Engine h;
  TaperBase_t t[3] = {};
  t[0].length = 9000.0;
  t[0].diameter = 1.0;
  t[1].length = 10900.0;
  t[1].diameter = 0.875;
  t[2].length = 100.0;
  t[2].diameter = 1.5;
  ASSERT_EQ(SetPredTapers(h, t, 3, 1.0), 1);
  WaveParams_t p = GetWaveParams(h);
  p.predSpm = 4.0;
  p.fo = kFo;
  p.strokesSimulated = 50;
  p.usePumpingUnitForPosition = true;
  ASSERT_EQ(SetWaveParams(h, p), 1);
  LogCapture log;
  ASSERT_EQ(RunDesign(h), 1);
  EXPECT_FALSE(log.contains("run budget"));
  ValidationIssue_t issues[32];
  const int n = ValidateDesign(h, issues, 32);
  EXPECT_FALSE(std::any_of(issues, issues + n, [](const ValidationIssue_t& i) { return i.code == 8003; }));
  EXPECT_GT(GetPredDynoPointCount(h), 1000);
}
