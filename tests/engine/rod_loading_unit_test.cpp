// Rod loading and side loads against envelopes and profiles filled by hand:
// loads as percentages of the modified Goodman allowable stress of the rod at
// each depth, Sa = T/K + M Smin, worked out below for a two-taper string; the
// cases without an answer (no tensile strength, no rod string, a string
// replaced after the run); the implicit solver's profile by depth; and the
// side-load profile.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/engine.h"
#include "tests/log_capture.h"

namespace {

constexpr double kUnwritten = -12345.0;

// Rod areas, in2: pi/4 d^2.
const double kA100 = M_PI / 4.0;             // 1 in:   0.785398
const double kA088 = M_PI / 4.0 * 0.765625;  // 7/8 in: 0.601320

// Two tapers: 3000 ft of 1-in rod, T = 115000 psi with the default K = 2.8
// and M = 0.375, over 2000 ft of 7/8-in rod, T = 90000 psi, K = 2.0,
// M = 0.5625.
std::vector<TaperBase_t> twoTapers() {
  TaperBase_t top{}, bottom{};
  top.length = 3000.0;
  top.diameter = 1.0;
  top.tensileStrength = 115000.0;
  bottom.length = 2000.0;
  bottom.diameter = 0.875;
  bottom.tensileStrength = 90000.0;
  bottom.kFactor = 2.0;
  bottom.mFactor = 0.5625;
  return {top, bottom};
}

// MEAS on a grid of 25-ft elements (120 over the top taper, 80 below) from a
// card of 100 points at 10 strokes/min.
void measOnAGrid(vorn& v, std::vector<TaperBase_t> tapers) {
  ASSERT_EQ(v.SetDiagTapers(tapers.data(), static_cast<int>(tapers.size()), 1.0), 1);
  std::vector<double> pos(100), load(100, 10000.0);
  for (int i = 0; i < 100; ++i) pos[i] = 24.0 - 24.0 * std::cos(2.0 * M_PI * i / 100.0);
  ASSERT_TRUE(v.LoadDyn(10.0, pos.data(), load.data(), 100));
  ASSERT_EQ(v.measConfig.UpdateCalcdConfig(), 1);
}

// Hand values of the two tapers.
// Top: Smin = 10000 psi gives Sa = 115000/2.8 + 0.375 x 10000
//      = 41071.43 + 3750 = 44821.43 psi; Smax = 22410.71 psi is 50 %, Smin
//      10000/44821.43 = 22.31 %.
// Bottom: Smin = 8000 psi gives Sa = 90000/2.0 + 0.5625 x 8000
//      = 45000 + 4500 = 49500 psi; Smax = 39600 psi is 80 %, Smin 16.16 %.
struct Stress {
  double sMin, sMax, pctMax, pctMin;
};
const Stress kTop{10000.0, 0.5 * (115000.0 / 2.8 + 3750.0), 50.0, 10000.0 / (115000.0 / 2.8 + 3750.0) * 100.0};
const Stress kBottom{8000.0, 39600.0, 80.0, 8000.0 / 49500.0 * 100.0};

// Loads at every point from the stresses of the taper that the depth lies in
// (the point at 3000 ft is the lower end of the top taper's last element),
// as a run of the configuration leaves them.
void fillEnvelope(WaveConfig& c) {
  c.resultsHeld = true;
  for (int i = 0; i <= c.feaNodeCount; ++i) {
    const double depth = i == 0 ? 0.0 : c.feaNodes[i - 1].depth;
    const bool top = depth <= 3000.0;
    const Stress& s = top ? kTop : kBottom;
    const double area = top ? kA100 : kA088;
    c.rodLoadMax[i] = s.sMax * area;
    c.rodLoadMin[i] = s.sMin * area;
  }
}

struct Envelope {
  std::vector<double> depth, maxLoad, minLoad, maxPct, minPct;
  explicit Envelope(int n)
      : depth(n + 1, kUnwritten),
        maxLoad(n + 1, kUnwritten),
        minLoad(n + 1, kUnwritten),
        maxPct(n + 1, kUnwritten),
        minPct(n + 1, kUnwritten) {}
  bool read(bool (vorn::*getter)(double*, double*, double*, double*, double*) const, const vorn& v) {
    return (v.*getter)(depth.data(), maxLoad.data(), minLoad.data(), maxPct.data(), minPct.data());
  }
};

}  // namespace

TEST(RodLoading, PercentOfTheGoodmanAllowableForATwoTaperString) {
  auto v = std::make_unique<vorn>();
  measOnAGrid(*v, twoTapers());
  ASSERT_EQ(v->measConfig.feaNodeCount, 200);
  fillEnvelope(v->measConfig);
  const int n = v->GetMeasuredRodLoadingCount();
  ASSERT_EQ(n, 201);
  Envelope r(n);
  ASSERT_TRUE(r.read(&vorn::GetMeasuredRodLoading, *v));
  EXPECT_EQ(r.depth[n], kUnwritten);  // exactly the count written
  EXPECT_EQ(r.depth[0], 0.0);
  EXPECT_DOUBLE_EQ(r.depth[120], 3000.0);
  EXPECT_DOUBLE_EQ(r.depth[200], 5000.0);
  for (int i = 0; i < n; ++i) {
    const Stress& s = r.depth[i] <= 3000.0 ? kTop : kBottom;
    EXPECT_NEAR(r.maxPct[i], s.pctMax, 1e-9) << i;
    EXPECT_NEAR(r.minPct[i], s.pctMin, 1e-9) << i;
  }
  EXPECT_NEAR(r.maxPct[0], 50.0, 1e-9);
  EXPECT_NEAR(r.minPct[0], 22.3107, 1e-4);
  EXPECT_NEAR(r.maxPct[121], 80.0, 1e-9);
  EXPECT_NEAR(r.minPct[200], 16.1616, 1e-4);
  EXPECT_NEAR(r.maxLoad[200], 39600.0 * kA088, 1e-6);
}

TEST(RodLoading, NoPercentagesWithoutTensileStrengthOrRodString) {
  auto tapers = twoTapers();
  tapers[0].tensileStrength = 0.0;
  auto v = std::make_unique<vorn>();
  measOnAGrid(*v, tapers);
  fillEnvelope(v->measConfig);
  const int n = v->GetMeasuredRodLoadingCount();
  Envelope r(n);
  ASSERT_TRUE(r.read(&vorn::GetMeasuredRodLoading, *v));
  EXPECT_EQ(r.maxPct[0], 0.0);
  EXPECT_EQ(r.minPct[120], 0.0);
  EXPECT_NEAR(r.maxPct[121], 80.0, 1e-9);  // the lower taper has its strength

  // Without a rod string the loads are still the run's, the percentages 0.
  v->measConfig.taperObj.reset();
  Envelope bare(n);
  ASSERT_TRUE(bare.read(&vorn::GetMeasuredRodLoading, *v));
  EXPECT_DOUBLE_EQ(bare.maxLoad[121], 39600.0 * kA088);
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(bare.maxPct[i], 0.0);
    EXPECT_EQ(bare.minPct[i], 0.0);
  }
}

TEST(RodLoading, ARodStringReplacedAfterTheRunLendsNoSections) {
  // The grid's points below 3000 ft belong to section 1; the string set since
  // has one section only, whose number 1 means nothing.
  LogCapture log;
  auto v = std::make_unique<vorn>();
  measOnAGrid(*v, twoTapers());
  fillEnvelope(v->measConfig);
  const int n = v->GetMeasuredRodLoadingCount();
  TaperBase_t one = twoTapers()[0];
  ASSERT_EQ(v->SetDiagTapers(&one, 1, 1.0), 1);
  ASSERT_EQ(v->GetMeasuredRodLoadingCount(), n);  // the last run's grid
  Envelope r(n);
  ASSERT_TRUE(r.read(&vorn::GetMeasuredRodLoading, *v));
  EXPECT_DOUBLE_EQ(r.depth[200], 5000.0);
  EXPECT_DOUBLE_EQ(r.maxLoad[200], 39600.0 * kA088);
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(r.maxPct[i], 0.0) << i;
    EXPECT_EQ(r.minPct[i], 0.0) << i;
  }
  EXPECT_TRUE(log.contains("MEAS: the rod string was replaced after the last run"));

  // Once the grid is rebuilt on the new string its sections count again.
  ASSERT_EQ(v->measConfig.UpdateCalcdConfig(), 1);
  ASSERT_EQ(v->measConfig.feaNodeCount, 120);
  fillEnvelope(v->measConfig);
  Envelope again(121);
  ASSERT_TRUE(again.read(&vorn::GetMeasuredRodLoading, *v));
  EXPECT_NEAR(again.maxPct[120], 50.0, 1e-9);
}

TEST(RodLoading, WithoutAnEnvelopeThereIsNothingToRead) {
  auto v = std::make_unique<vorn>();
  Envelope r(1);
  EXPECT_EQ(v->GetMeasuredRodLoadingCount(), 0);  // no grid, no envelope
  EXPECT_EQ(v->GetPfricRodLoadingCount(), 0);
  EXPECT_FALSE(r.read(&vorn::GetMeasuredRodLoading, *v));
  EXPECT_FALSE(r.read(&vorn::GetUpscaledRodLoading, *v));
  EXPECT_FALSE(r.read(&vorn::GetPredRodLoading, *v));
  EXPECT_FALSE(r.read(&vorn::GetPfricRodLoading, *v));
  EXPECT_EQ(r.depth[0], kUnwritten);
}

TEST(RodLoading, ImplicitSolverProfileTakesTheSectionByDepth) {
  // Profile points at 0, 3000 and 4000 ft: 3000 ft is where the lower taper
  // starts, so it takes the lower taper's K, M and area.
  auto v = std::make_unique<vorn>();
  auto tapers = twoTapers();
  ASSERT_EQ(v->SetPredTapers(tapers.data(), 2, 1.0), 1);
  v->waveSettings.predAlgorithmType = EXPERIMENTAL;
  WaveConfig& p = v->predConfig;
  p.depthLoadCount = 3;
  p.profileDepth = {0.0, 3000.0, 4000.0};
  p.depthLoadMax = {kTop.sMax * kA100, kBottom.sMax * kA088, kBottom.sMax * kA088};
  p.depthLoadMin = {kTop.sMin * kA100, kBottom.sMin * kA088, kBottom.sMin * kA088};
  p.resultsHeld = true;  // as the implicit solver's run leaves it
  ASSERT_EQ(v->GetPredRodLoadingCount(), 3);
  Envelope r(3);
  ASSERT_TRUE(r.read(&vorn::GetPredRodLoading, *v));
  EXPECT_EQ(r.depth[1], 3000.0);
  EXPECT_NEAR(r.maxPct[0], 50.0, 1e-9);
  EXPECT_NEAR(r.maxPct[1], 80.0, 1e-9);
  EXPECT_NEAR(r.minPct[2], kBottom.pctMin, 1e-9);
  EXPECT_EQ(r.depth[3], kUnwritten);

  // A profile shorter than its count is not read.
  p.depthLoadMin.pop_back();
  EXPECT_EQ(v->GetPredRodLoadingCount(), 0);
  EXPECT_FALSE(r.read(&vorn::GetPredRodLoading, *v));
}

TEST(SideLoads, ProfileWithDragWhereThereIsSome) {
  auto v = std::make_unique<vorn>();
  double depth[3] = {kUnwritten, kUnwritten, kUnwritten}, side[3], drag[3];
  EXPECT_EQ(v->GetMeasuredSideLoadCount(), 0);
  EXPECT_FALSE(v->GetMeasuredSideLoad(depth, side, drag));
  EXPECT_FALSE(v->GetPfricSideLoad(depth, side, drag));
  EXPECT_EQ(depth[0], kUnwritten);

  WaveConfig& c = v->upscConfig;
  c.profileDepth = {1000.0, 2000.0, 3000.0};
  c.sideLoad = {10.0, 25.0, 40.0};
  c.dragProfile = {3.0, 7.5};
  c.resultsHeld = true;  // as a run leaves it
  ASSERT_EQ(v->GetUpscaledSideLoadCount(), 3);
  ASSERT_TRUE(v->GetUpscaledSideLoad(depth, side, drag));
  EXPECT_EQ(depth[2], 3000.0);
  EXPECT_EQ(side[1], 25.0);
  EXPECT_EQ(drag[1], 7.5);
  EXPECT_EQ(drag[2], 0.0);

  // Depths that do not match the side loads: nothing written.
  c.profileDepth.pop_back();
  depth[0] = kUnwritten;
  EXPECT_FALSE(v->GetUpscaledSideLoad(depth, side, drag));
  EXPECT_EQ(depth[0], kUnwritten);
}
