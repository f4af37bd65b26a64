// The card getters against configurations filled by hand: output thinning of
// the predicted and pump-friction sides, the 0..100 mapping of velocity and
// pressure, the checks that keep every getter off arrays that do not exist,
// the predicted drag arrays, and the intermediate cards (grid rows and the
// implicit solver's point-major cards).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "engine/engine.h"
#include "tests/log_capture.h"
#include "tests/engine/rod_sections.h"

namespace {

constexpr double kUnwritten = -12345.0;  // sentinel: the getter left the slot alone

// Gives a configuration n points whose arrays hold their own index (position
// i, load 10 i, colour i, velocity 100 i, pressure 1000 i), as a run would
// leave them: they count as results worked out for the current inputs.
void fillCard(WaveConfig& c, int n) {
  c.SetPointCount(n);
  ASSERT_EQ(c.ClearAndReallocArrays(), 1);
  for (int i = 0; i < n; ++i) {
    c.surfacePosition[i] = -i;
    c.surfaceLoad[i] = -10.0 * i;
    c.pumpPosition[i] = i;
    c.pumpLoad[i] = 10.0 * i;
    c.pumpColors[i] = i;
    c.pumpVelocity[i] = 100.0 * i;
    c.pumpChamberPressure[i] = 1000.0 * i;
  }
  c.resultsHeld = true;
}

std::unique_ptr<vorn> engine() { return std::make_unique<vorn>(); }

}  // namespace

TEST(CardThinning, StepAndCountFollowTheHostsMaximum) {
  // step = ceil(n/m) when 1000 < m < n, else 1; count = ceil(n/step).
  struct Case {
    int n, m, step, count;
  } cases[] = {
      {2500, 1200, 3, 834},   // points 0, 3, ..., 2498: 834 of them
      {2500, -1, 1, 2500},    // the default: no thinning
      {2500, 1000, 1, 2500},  // 1000 or less: no thinning
      {2500, 2500, 1, 2500},  // not below n: no thinning
      {2500, 2499, 2, 1250},  // ceil(2500/2499) = 2
      {2500, 1001, 3, 834},   // ceil(2500/1001) = 3
      {0, 1200, 1, 0},
  };
  for (const Case& k : cases) {
    auto v = engine();
    v->waveSettings.maxOutputPoints = k.m;
    v->predConfig.SetPointCount(k.n);
    v->pfricConfig.SetPointCount(k.n);
    EXPECT_EQ(v->GetPredArrayStep(), k.step) << k.n << " " << k.m;
    EXPECT_EQ(v->GetEffectivePredCount(), k.count) << k.n << " " << k.m;
    EXPECT_EQ(v->GetPfricArrayStep(), k.step) << k.n << " " << k.m;
    EXPECT_EQ(v->GetEffectivePfricCount(), k.count) << k.n << " " << k.m;
  }
}

TEST(CardThinning, PredictedAndPumpFrictionCardsKeepEveryStepthPoint) {
  auto v = engine();
  v->waveSettings.maxOutputPoints = 1200;
  fillCard(v->predConfig, 2500);
  fillCard(v->pfricConfig, 2500);
  ASSERT_EQ(v->GetPredDynoPointCount(), 834);
  ASSERT_EQ(v->GetPfricDynoPointCount(), 834);
  // One slot past the count stays untouched.
  std::vector<double> pos(835, kUnwritten), load(835, kUnwritten), vel(835, kUnwritten);
  std::vector<int32_t> col(835, -1);
  ASSERT_TRUE(v->GetPredPump(pos.data(), load.data()));
  ASSERT_TRUE(v->GetPredPumpColors(col.data()));
  ASSERT_TRUE(v->GetPredPumpVelocity(vel.data()));
  for (int k = 0; k < 834; ++k) {
    EXPECT_EQ(pos[k], 3.0 * k);
    EXPECT_EQ(load[k], 30.0 * k);
    EXPECT_EQ(col[k], 3 * k);
    EXPECT_EQ(vel[k], 300.0 * k);
  }
  EXPECT_EQ(pos[833], 2499.0);
  EXPECT_EQ(pos[834], kUnwritten);
  EXPECT_EQ(col[834], -1);

  std::fill(pos.begin(), pos.end(), kUnwritten);
  ASSERT_TRUE(v->GetPfricDyno(pos.data(), load.data()));
  EXPECT_EQ(pos[833], -2499.0);
  EXPECT_EQ(load[833], -24990.0);
  EXPECT_EQ(pos[834], kUnwritten);

  // The measured and upscaled sides are never thinned.
  fillCard(v->measConfig, 2500);
  std::vector<double> all(2500), allLoad(2500);
  ASSERT_TRUE(v->GetMeasuredPump(all.data(), allLoad.data()));
  EXPECT_EQ(all[2499], 2499.0);
}

TEST(NormalizePumpArray, MapsZeroTo50AndTheExtremesTo100And0) {
  // hi = 10, lo = -4: 10 -> 100, 5 -> (0.5 + 0.25) 100 = 75, 0 -> 50,
  // -4 -> (0.5 - 0.5) 100 = 0, -2 -> (0.5 - 0.25) 100 = 25; NaN -> 50.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double v[] = {10.0, 5.0, 0.0, -4.0, -2.0, nan};
  double out[6];
  ASSERT_TRUE(vorn::NormalizePumpArray(v, 6, out, 1));
  const double want[] = {100.0, 75.0, 50.0, 0.0, 25.0, 50.0};
  for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(out[i], want[i]) << i;

  // Thinned: points 0, 2, 4 on the extremes of all six.
  double thin[3];
  ASSERT_TRUE(vorn::NormalizePumpArray(v, 6, thin, 2));
  EXPECT_DOUBLE_EQ(thin[0], 100.0);
  EXPECT_DOUBLE_EQ(thin[1], 50.0);
  EXPECT_DOUBLE_EQ(thin[2], 25.0);

  // Only positive values: nothing falls below 50; only negative: nothing above.
  const double pos[] = {2.0, 8.0};
  const double neg[] = {-1.0, -2.0};
  ASSERT_TRUE(vorn::NormalizePumpArray(pos, 2, out, 1));
  EXPECT_DOUBLE_EQ(out[0], 62.5);  // (2/8 x 0.5 + 0.5) x 100
  EXPECT_DOUBLE_EQ(out[1], 100.0);
  ASSERT_TRUE(vorn::NormalizePumpArray(neg, 2, out, 1));
  EXPECT_DOUBLE_EQ(out[0], 25.0);  // (0.5 - 0.5 x 1/2) x 100
  EXPECT_DOUBLE_EQ(out[1], 0.0);

  out[0] = kUnwritten;
  EXPECT_FALSE(vorn::NormalizePumpArray(v, 0, out, 1));
  EXPECT_EQ(out[0], kUnwritten);
}

TEST(NormalizePumpArray, NormalisedGettersUseTheSidesStep) {
  auto v = engine();
  v->waveSettings.maxOutputPoints = 1200;
  fillCard(v->predConfig, 2500);  // velocity 100 i: largest 249900 at i = 2499
  std::vector<double> out(834);
  ASSERT_TRUE(v->GetPredPumpVelocityNormalized(out.data()));
  EXPECT_DOUBLE_EQ(out[0], 50.0);
  EXPECT_DOUBLE_EQ(out[833], 100.0);
  EXPECT_DOUBLE_EQ(out[1], (300.0 / 249900.0 * 0.5 + 0.5) * 100.0);
  // A side without points has nothing to map.
  EXPECT_FALSE(v->GetMeasuredPumpVelocityNormalized(out.data()));
}

TEST(CardGetters, NoGetterReadsAnArrayThatDoesNotExist) {
  auto v = engine();
  double a[4] = {kUnwritten, kUnwritten, kUnwritten, kUnwritten};
  double b[4] = {kUnwritten, kUnwritten, kUnwritten, kUnwritten};
  int32_t c[4] = {-1, -1, -1, -1};

  // No points: the measured surface card (an input) succeeds without
  // writing; no side holds results, so no getter of one succeeds; the
  // upscaled card and the pump-friction side need complete arrays.
  EXPECT_TRUE(v->GetMeasuredDyno(a, b));
  EXPECT_FALSE(v->GetPredPump(a, b));
  EXPECT_FALSE(v->GetUpscaledPumpVelocity(a));
  EXPECT_FALSE(v->GetUpscaledDyno(a, b));
  EXPECT_FALSE(v->GetUpscaledPumpColors(c));
  EXPECT_FALSE(v->GetPfricPumpVelocity(a));
  EXPECT_EQ(v->GetPfricDynoPointCount(), 0);

  // Points counted but no arrays (the card loader sets the count first),
  // even on sides that claim results: nothing is read.
  v->SetMeasuredDynoPointCount(4);
  v->predConfig.SetPointCount(4);
  v->upscConfig.SetPointCount(4);
  v->measConfig.resultsHeld = v->predConfig.resultsHeld = v->upscConfig.resultsHeld = true;
  EXPECT_FALSE(v->GetMeasuredDyno(a, b));
  EXPECT_FALSE(v->GetMeasuredPumpColors(c));
  EXPECT_FALSE(v->GetMeasuredPumpChamberPressure(a));
  EXPECT_FALSE(v->GetMeasuredPumpChamberPressureNormalized(a));
  EXPECT_FALSE(v->GetPredPump(a, b));
  EXPECT_FALSE(v->GetPredPumpVelocityNormalized(a));
  EXPECT_FALSE(v->GetUpscaledPumpVelocity(a));
  EXPECT_FALSE(v->GetUpscaledPumpChamberPressureNormalized(a));
  EXPECT_TRUE(v->GetDynoVec().empty());
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(a[i], kUnwritten);
    EXPECT_EQ(b[i], kUnwritten);
    EXPECT_EQ(c[i], -1);
  }
}

TEST(CardGetters, PumpFrictionSideIsEmptyOnceReleased) {
  auto v = engine();
  fillCard(v->pfricConfig, 10);
  EXPECT_EQ(v->GetPfricDynoPointCount(), 10);
  v->ReleasePfric();
  double a[10], b[10];
  int32_t c[10];
  EXPECT_EQ(v->GetPfricDynoPointCount(), 0);
  EXPECT_FALSE(v->GetPfricDyno(a, b));
  EXPECT_FALSE(v->GetPfricPump(a, b));
  EXPECT_FALSE(v->GetPfricPumpColors(c));
  EXPECT_FALSE(v->GetPfricPumpChamberPressure(a));
  EXPECT_FALSE(v->GetPfricPumpChamberPressureNormalized(a));
}

TEST(CardGetters, PredictedDragForcesAndProfile) {
  auto v = engine();
  v->waveSettings.maxOutputPoints = 1200;
  fillCard(v->predConfig, 2500);
  auto& p = v->predConfig;
  EXPECT_EQ(v->GetPredDragForceCount(), 0);  // none computed
  for (int i = 0; i < 2500; ++i) {
    p.pumpDragForce.push_back(i);
    p.rodDragForce.push_back(-i);
  }
  ASSERT_EQ(v->GetPredDragForceCount(), 834);
  std::vector<double> pump(835, kUnwritten), rod(835, kUnwritten);
  ASSERT_TRUE(v->GetPredPumpDragForce(pump.data()));
  ASSERT_TRUE(v->GetPredRodDragForce(rod.data()));
  EXPECT_EQ(pump[833], 2499.0);
  EXPECT_EQ(rod[1], -3.0);
  EXPECT_EQ(pump[834], kUnwritten);

  // One value short of the card: nothing written; differing lengths count 0.
  p.rodDragForce.pop_back();
  std::fill(rod.begin(), rod.end(), kUnwritten);
  EXPECT_EQ(v->GetPredDragForceCount(), 0);
  EXPECT_FALSE(v->GetPredRodDragForce(rod.data()));
  EXPECT_EQ(rod[0], kUnwritten);
  EXPECT_TRUE(v->GetPredPumpDragForce(pump.data()));

  double depth[3], drag[3];
  EXPECT_EQ(v->GetPredDragProfileCount(), 0);
  EXPECT_FALSE(v->GetPredDragProfile(depth, drag));
  p.profileDepth = {0.0, 2500.0, 5000.0};
  p.dragProfile = {0.0, 120.0, 340.0};
  ASSERT_EQ(v->GetPredDragProfileCount(), 3);
  ASSERT_TRUE(v->GetPredDragProfile(depth, drag));  // whole, never thinned
  EXPECT_EQ(depth[2], 5000.0);
  EXPECT_EQ(drag[1], 120.0);
  p.dragProfile.pop_back();
  EXPECT_EQ(v->GetPredDragProfileCount(), 0);
}

TEST(CardGetters, DynoVecIsTheMeasuredSurfaceCard) {
  auto v = engine();
  const double pos[] = {0.0, 24.0, 48.0, 24.0};
  const double load[] = {8000.0, 12000.0, 11000.0, 7000.0};
  ASSERT_TRUE(v->LoadDyn(8.0, pos, load, 4));
  const auto card = v->GetDynoVec();
  ASSERT_EQ(card.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(card[i].first, pos[i]);
    EXPECT_EQ(card[i].second, load[i]);
  }
}

TEST(CardResizers, CountsOutside1To30000AreRefused) {
  LogCapture log;
  auto v = engine();
  for (int bad : {0, -1, 30001}) {
    EXPECT_EQ(v->SetUpscaledDynoPointCount(bad), 0) << bad;
    EXPECT_EQ(v->SetPredDynoPointCount(bad), 0) << bad;
  }
  EXPECT_EQ(v->upscConfig.pointCount, 0);
  EXPECT_EQ(v->predConfig.pointCount, 0);
  EXPECT_TRUE(log.contains("SetUpscaledDynoPointCount: point count 30001 outside 1..30000"));
  EXPECT_EQ(v->SetPredDynoPointCount(30000), 1);
  EXPECT_TRUE(v->predConfig.HasValidArrays());
  EXPECT_TRUE(v->predDirty);
  EXPECT_EQ(v->SetUpscaledDynoPointCount(1), 1);
  EXPECT_TRUE(v->upscConfig.HasValidArrays());
  EXPECT_TRUE(v->upscDirty);
}

// ---- Intermediate cards

namespace {

// MEAS on a grid: 2000 ft of 7/8-in steel at 25-ft elements gives 80 nodes
// (81 points); 10 strokes/min over 100 card points.
void measOnAGrid(vorn& v) {
  const TaperBase_t t = rod(2000.0, 0.875);
  ASSERT_EQ(v.SetDiagTapers(&t, 1, 1.0), 1);
  std::vector<double> pos(100), load(100);
  for (int i = 0; i < 100; ++i) {
    pos[i] = 24.0 - 24.0 * std::cos(2.0 * M_PI * i / 100.0);
    load[i] = 10000.0;
  }
  ASSERT_TRUE(v.LoadDyn(10.0, pos.data(), load.data(), 100));
  ASSERT_EQ(v.measConfig.UpdateCalcdConfig(), 1);
  ASSERT_EQ(v.measConfig.feaNodeCount, 80);
  v.measConfig.resultsHeld = true;  // as a run of it leaves it
}

// Records cards for `nodes` grid nodes of `columns` points: row r, column k
// holds position r + k/1000 and load -(r + k/1000).
void recordCards(WaveConfig& c, int nodes, int columns) {
  c.cards.enabled = true;
  ASSERT_EQ(c.cards.ReallocIntermediateCards(nodes, columns), 1);
  for (int r = 0; r <= nodes; ++r)
    for (int k = 0; k < columns; ++k) {
      c.cards.positions[r][k] = r + k / 1000.0;
      c.cards.loads[r][k] = -(r + k / 1000.0);
    }
}

}  // namespace

TEST(IntermediateCards, RowsAndTimeSlicesOfTheGridCards) {
  auto v = engine();
  measOnAGrid(*v);
  std::vector<double> pos(100, kUnwritten), load(100, kUnwritten);

  // Nothing recorded: 1 and nothing written; a time slice has nothing to give.
  EXPECT_TRUE(v->GetIntermediateCard(3, 1, pos.data(), load.data()));
  EXPECT_EQ(pos[0], kUnwritten);
  EXPECT_FALSE(v->GetIntermediateTimeSlice(0, 1, pos.data(), load.data()));

  recordCards(v->measConfig, 80, 100);
  ASSERT_TRUE(v->GetIntermediateCard(80, 1, pos.data(), load.data()));  // the pump
  EXPECT_DOUBLE_EQ(pos[0], 80.0);
  EXPECT_DOUBLE_EQ(pos[99], 80.099);
  EXPECT_DOUBLE_EQ(load[99], -80.099);

  // Row M + 1 and row -1 lie outside: zero-filled over the card, 0.
  EXPECT_FALSE(v->GetIntermediateCard(81, 1, pos.data(), load.data()));
  EXPECT_EQ(pos[0], 0.0);
  EXPECT_EQ(load[99], 0.0);
  std::fill(pos.begin(), pos.end(), kUnwritten);
  EXPECT_FALSE(v->GetIntermediateCard(-1, 1, pos.data(), load.data()));
  EXPECT_EQ(pos[50], 0.0);

  // Column 7 at every depth: M + 1 = 81 entries.
  std::vector<double> sp(82, kUnwritten), sl(82, kUnwritten);
  ASSERT_TRUE(v->GetIntermediateTimeSlice(7, 1, sp.data(), sl.data()));
  for (int r = 0; r <= 80; ++r) EXPECT_DOUBLE_EQ(sp[r], r + 0.007) << r;
  EXPECT_DOUBLE_EQ(sl[40], -40.007);
  EXPECT_EQ(sp[81], kUnwritten);
  EXPECT_FALSE(v->GetIntermediateTimeSlice(100, 1, sp.data(), sl.data()));
  EXPECT_FALSE(v->GetIntermediateTimeSlice(-1, 1, sp.data(), sl.data()));
}

TEST(IntermediateCards, RowsBeyondTheRecordedOnesCountAsOutside) {
  // Cards recorded on a grid of 60 nodes, the grid since grown to 80: rows
  // 61..80 were never recorded.
  auto v = engine();
  measOnAGrid(*v);
  recordCards(v->measConfig, 60, 100);
  std::vector<double> pos(100, kUnwritten), load(100, kUnwritten);
  EXPECT_FALSE(v->GetIntermediateCard(70, 1, pos.data(), load.data()));
  EXPECT_EQ(pos[99], 0.0);
  EXPECT_TRUE(v->GetIntermediateCard(60, 1, pos.data(), load.data()));
  EXPECT_DOUBLE_EQ(pos[9], 60.009);

  std::vector<double> sp(81, kUnwritten), sl(81, kUnwritten);
  ASSERT_TRUE(v->GetIntermediateTimeSlice(2, 1, sp.data(), sl.data()));
  EXPECT_DOUBLE_EQ(sp[60], 60.002);
  for (int r = 61; r <= 80; ++r) EXPECT_EQ(sp[r], 0.0) << r;
}

TEST(IntermediateCards, CardsOfAnEarlierCardAreNotHandedOut) {
  // Cards recorded from a 100-point card; then a 50-point card is loaded. A
  // host sizes its arrays from the point count (50): the 100 old points must
  // not be written into them.
  auto v = engine();
  measOnAGrid(*v);
  recordCards(v->measConfig, 80, 100);
  std::vector<double> pos(50), load(50, 1.0);
  for (int i = 0; i < 50; ++i) pos[i] = i;
  ASSERT_TRUE(v->LoadDyn(10.0, pos.data(), load.data(), 50));
  std::vector<double> out(51, kUnwritten), outLoad(51, kUnwritten);
  // The new card has not been diagnosed: no card at depth at all.
  EXPECT_FALSE(v->GetIntermediateCard(3, 1, out.data(), outLoad.data()));
  EXPECT_EQ(out[0], kUnwritten);
  EXPECT_EQ(outLoad[50], kUnwritten);
  // Nor do its time slices belong to the new card.
  std::vector<double> sp(82, kUnwritten), sl(82, kUnwritten);
  EXPECT_FALSE(v->GetIntermediateTimeSlice(7, 1, sp.data(), sl.data()));
  EXPECT_EQ(sp[0], kUnwritten);
}

TEST(IntermediateCards, PredictedRowsAreThinnedLikeThePredictedCard) {
  // 2500 points with at most 1200 output points: step 3, 834 points per row
  // (0, 3, ..., 2499), the count GetPredDynoPointCount gives the host.
  auto v = engine();
  WaveConfig& p = v->predConfig;
  p.SetPointCount(2500);
  ASSERT_EQ(p.ClearAndReallocArrays(), 1);
  v->waveSettings.maxOutputPoints = 1200;
  p.feaNodeCount = 2;  // the rows the cards cover, 0..2
  recordCards(p, 2, 2500);
  p.resultsHeld = true;
  ASSERT_EQ(v->GetEffectivePredCount(), 834);
  std::vector<double> pos(835, kUnwritten), load(835, kUnwritten);
  ASSERT_TRUE(v->GetIntermediateCard(2, 3, pos.data(), load.data()));
  EXPECT_DOUBLE_EQ(pos[0], 2.0);
  EXPECT_DOUBLE_EQ(pos[1], 2.003);
  EXPECT_DOUBLE_EQ(pos[833], 2.0 + 2499 / 1000.0);
  EXPECT_DOUBLE_EQ(load[833], -(2.0 + 2499 / 1000.0));
  EXPECT_EQ(pos[834], kUnwritten);
  p.feaNodeCount = 0;
}

TEST(IntermediateCards, ImplicitSolverCardsArePointMajor) {
  // Three cards of four points, value (card c, point i) at c + 3 i.
  auto v = engine();
  v->waveSettings.predAlgorithmType = EXPERIMENTAL;
  WaveConfig& p = v->predConfig;
  p.pointCount = 4;  // the predicted card they were recorded with
  p.cardCount = 3;
  p.cardPointCount = 4;
  for (int i = 0; i < 4; ++i)
    for (int c = 0; c < 3; ++c) {
      p.cardPositions.push_back(10.0 * c + i);
      p.cardLoads.push_back(-(10.0 * c + i));
    }
  p.resultsHeld = true;
  double pos[4], load[4];
  ASSERT_TRUE(v->GetIntermediateCard(2, 3, pos, load));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(pos[i], 20.0 + i);
  EXPECT_EQ(load[3], -23.0);
  EXPECT_FALSE(v->GetIntermediateCard(3, 3, pos, load));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(pos[i], 0.0);

  double sp[3], sl[3];
  ASSERT_TRUE(v->GetIntermediateTimeSlice(1, 3, sp, sl));
  EXPECT_EQ(sp[0], 1.0);
  EXPECT_EQ(sp[2], 21.0);
  EXPECT_EQ(sl[1], -11.0);
  EXPECT_FALSE(v->GetIntermediateTimeSlice(4, 3, sp, sl));

  // Thinned like the predicted card: with 2 output points of 4 (a host
  // maximum is never that small; the step is set here), points 0 and 2, and
  // a row outside zero-fills those 2.
  {
    double tp[3] = {kUnwritten, kUnwritten, kUnwritten}, tl[3];
    p.pointCount = 2500;
    p.cardPointCount = 2500;
    p.cardPositions.assign(3 * 2500, 1.0);
    p.cardLoads.assign(3 * 2500, 2.0);
    v->waveSettings.maxOutputPoints = 1250;  // step 2
    std::vector<double> row(1251, kUnwritten), rowLoad(1251, kUnwritten);
    ASSERT_TRUE(v->GetIntermediateCard(1, 3, row.data(), rowLoad.data()));
    EXPECT_EQ(row[1249], 1.0);
    EXPECT_EQ(row[1250], kUnwritten);
    EXPECT_FALSE(v->GetIntermediateCard(3, 3, row.data(), rowLoad.data()));
    EXPECT_EQ(row[1249], 0.0);
    EXPECT_EQ(row[1250], kUnwritten);
    // Recorded from a card of another point count: someone else's cards.
    p.pointCount = 2000;
    EXPECT_TRUE(v->GetIntermediateCard(1, 3, tp, tl));
    EXPECT_FALSE(v->GetIntermediateTimeSlice(0, 3, tp, tl));
    EXPECT_EQ(tp[0], kUnwritten);
    v->waveSettings.maxOutputPoints = -1;
    p.pointCount = 4;
    p.cardPointCount = 4;
    p.cardPositions.clear();
    p.cardLoads.clear();
    for (int i = 0; i < 4; ++i)
      for (int c = 0; c < 3; ++c) {
        p.cardPositions.push_back(10.0 * c + i);
        p.cardLoads.push_back(-(10.0 * c + i));
      }
  }

  // Fewer values than the counts promise: nothing is read.
  p.cardLoads.pop_back();
  pos[0] = kUnwritten;
  EXPECT_FALSE(v->GetIntermediateCard(0, 3, pos, load));
  EXPECT_FALSE(v->GetIntermediateTimeSlice(0, 3, pos, load));
  EXPECT_EQ(pos[0], kUnwritten);
}

TEST(IntermediateCards, UnknownTypeIsLogged) {
  LogCapture log;
  auto v = engine();
  double pos[1], load[1];
  for (int type : {0, 5, -1}) {
    EXPECT_FALSE(v->GetIntermediateCard(0, type, pos, load));
    EXPECT_FALSE(v->GetIntermediateTimeSlice(0, type, pos, load));
  }
  int lines = 0;
  for (const auto& l : log.take()) lines += l == "Invalid dyno type";
  EXPECT_EQ(lines, 6);
}
