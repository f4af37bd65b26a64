// Side loads along the well path from the rod-load envelope of a diagnostic
// run: a vertical hole gives none, a straight slanted hole only the buoyant
// weight of each element on the low side, a bend the tension through the
// dogleg against that weight. The expected values are worked from the rod
// data and the survey geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/engine.h"
#include "tests/engine/rod_sections.h"

namespace {

constexpr double kRad = M_PI / 180.0;

// 3000 ft of 1-in rod (2.904 lb/ft in air) over 4000 ft of 7/8-in rod
// (2.224 lb/ft).
std::unique_ptr<vorn> diagnosedWell(const std::vector<std::array<double, 3>>& survey, double friction = 0.3,
                                    bool hydrostaticLoads = false) {
  auto v = std::make_unique<vorn>();
  TaperBase_t t[2] = {rod(3000.0, 1.0, 2.904), rod(4000.0, 0.875, 2.224)};
  EXPECT_EQ(v->SetDiagTapers(t, 2, 1.0), 1);
  if (!survey.empty()) {
    EXPECT_EQ(v->SetDeviationSurveyWithVec(survey), 1);
  }
  WaveParams_t p = v->GetWaveParams();
  p.frictionCoef = friction;
  if (!std::isnan(friction)) {
    EXPECT_EQ(v->SetWaveParams(p), 1);
  } else {
    // The setter refuses a coefficient that is no number; the kernel's own
    // reading of one is checked on the member itself.
    v->predConfig.frictionCoef = friction;
  }
  WaveSettings_t s = v->GetWaveSettings();
  s.skipPred = s.skipUpsc = true;
  s.hydrostaticLoads = hydrostaticLoads;
  v->SetWaveSettings(s);
  const int n = 120;
  std::vector<double> pos(n), load(n);
  for (int i = 0; i < n; ++i) {
    pos[i] = 40.0 * (1.0 - std::cos(2.0 * M_PI * i / n));
    load[i] = 17000.0 + 3000.0 * std::sin(2.0 * M_PI * i / n);
  }
  EXPECT_TRUE(v->LoadDyn(8.0, pos.data(), load.data(), n));
  EXPECT_EQ(v->RunDesign(), 1);
  EXPECT_FALSE(v->measFailed);
  return v;
}

TEST(SideLoad, VerticalWellHasNone) {
  auto v = diagnosedWell({{0.0, 0.0, 0.0}, {8000.0, 0.0, 0.0}});
  const WaveConfig& c = v->measConfig;
  ASSERT_EQ(c.sideLoad.size(), static_cast<size_t>(c.feaNodeCount) + 1);
  ASSERT_EQ(c.profileDepth.size(), c.sideLoad.size());
  ASSERT_EQ(c.dragProfile.size(), c.sideLoad.size());
  for (size_t i = 0; i < c.sideLoad.size(); ++i) {
    EXPECT_EQ(c.sideLoad[i], 0.0) << i;
    EXPECT_EQ(c.dragProfile[i], 0.0) << i;
  }
  EXPECT_EQ(c.profileDepth[0], 0.0);
  EXPECT_DOUBLE_EQ(c.profileDepth.back(), 7000.0);
}

// Weight in water per foot: steel of 492 lb/ft3 in water of 62.4 lb/ft3.
double buoyant(double inAir) { return inAir * (1.0 - 62.4 / 492.0); }

// A hole drilled straight at 30 degrees has no dogleg anywhere: each point
// carries the weight in water of the element above it times sin 30 = 0.5.
TEST(SideLoad, StraightSlantedWellCarriesTheElementWeightOnTheLowSide) {
  auto v = diagnosedWell({{0.0, 30.0, 45.0}, {9000.0, 30.0, 45.0}}, 0.25);
  const WaveConfig& c = v->measConfig;
  // 3000 ft in 25-ft elements, then 4000 ft in 25-ft elements.
  ASSERT_EQ(c.feaNodeCount, 280);
  EXPECT_EQ(c.sideLoad[0], 0.0);
  for (int i = 1; i <= c.feaNodeCount; ++i) {
    const double w = buoyant(i <= 120 ? 2.904 : 2.224);
    EXPECT_NEAR(c.sideLoad[i], w * 25.0 * 0.5, 1e-9) << i;  // 31.7 lb, then 24.3 lb
    EXPECT_NEAR(c.dragProfile[i], 0.25 * c.sideLoad[i], 1e-12) << i;
    EXPECT_DOUBLE_EQ(c.profileDepth[i], 25.0 * i) << i;
  }
}

// A build from vertical at 1000 ft to 20 degrees at 3000 ft at constant
// azimuth: between two points 25 ft apart in the build the hole turns by
// 20 x 25 / 2000 = 0.25 degrees. The tension T of the element (the mean of
// its two ends' loads) pulls it to the high side with T x 2 sin(0.125 deg),
// its weight in water to the low side with w x 25 x sin of the mean
// inclination; the larger of that at the largest and the smallest load is
// the stroke's peak.
TEST(SideLoad, BendTurnsTheTensionAgainstTheWeight) {
  auto v = diagnosedWell({{0.0, 0.0, 90.0}, {1000.0, 0.0, 90.0}, {3000.0, 20.0, 90.0}, {9000.0, 20.0, 90.0}});
  const WaveConfig& c = v->measConfig;
  for (int i = 1; i <= c.feaNodeCount; ++i) {
    const double d = 25.0 * i;
    const double incAbove = std::clamp((d - 25.0 - 1000.0) / 2000.0, 0.0, 1.0) * 20.0;
    const double inc = std::clamp((d - 1000.0) / 2000.0, 0.0, 1.0) * 20.0;
    const double lean = buoyant(i <= 120 ? 2.904 : 2.224) * 25.0 * std::sin(0.5 * (inc + incAbove) * kRad);
    const double bend = 2.0 * std::sin(0.5 * (inc - incAbove) * kRad);
    const double high = 0.5 * (c.rodLoadMax[i - 1] + c.rodLoadMax[i]);
    const double low = 0.5 * (c.rodLoadMin[i - 1] + c.rodLoadMin[i]);
    const double expected = std::max(std::fabs(high * bend - lean), std::fabs(low * bend - lean));
    EXPECT_NEAR(c.sideLoad[i], expected, 1e-6 * (1.0 + expected)) << i;
  }
  // Point 43 (1075 ft, 0.75 degrees): the largest load is near the largest
  // surface load less the fluid weight above, 20000 - 2.536 x 1075 = 17274
  // lb; 17274 x 2 sin(0.125 deg) = 75.4 lb, less 2.536 x 25 x sin(0.625 deg)
  // = 0.7 lb of weight on the low side.
  EXPECT_NEAR(c.sideLoad[43], 74.7, 5.0);
}

// With hydrostatic loads the envelope holds the true axial force, less by
// the fluid pressure on the rod's section; the side load stays the one of
// the effective tension.
TEST(SideLoad, HydrostaticLoadsLeaveTheSideLoadsAsTheyAre) {
  const std::vector<std::array<double, 3>> survey = {{0.0, 0.0, 90.0}, {1000.0, 0.0, 90.0}, {3000.0, 20.0, 90.0}};
  auto effective = diagnosedWell(survey);
  auto withPressure = diagnosedWell(survey, 0.3, true);
  const WaveConfig& a = effective->measConfig;
  const WaveConfig& b = withPressure->measConfig;
  ASSERT_EQ(a.sideLoad.size(), b.sideLoad.size());
  // At 2000 ft the pressure on the 1-in rod is 0.433 x 2000 x 0.785 = 680
  // lb, which through the bend would move the side load by 3 lb.
  EXPECT_LT(b.rodLoadMax[80], a.rodLoadMax[80] - 600.0);
  for (size_t i = 0; i < a.sideLoad.size(); ++i) EXPECT_NEAR(b.sideLoad[i], a.sideLoad[i], 0.2) << i;
}

TEST(SideLoad, NegativeOrNaNFrictionGivesNoDragButTheSameSideLoad) {
  const std::vector<std::array<double, 3>> survey = {{0.0, 10.0, 0.0}, {2000.0, 25.0, 30.0}, {9000.0, 40.0, 60.0}};
  auto reference = diagnosedWell(survey, 0.3);
  for (double f : {-0.2, std::nan("")}) {
    auto v = diagnosedWell(survey, f);
    const WaveConfig& c = v->measConfig;
    ASSERT_EQ(c.sideLoad.size(), reference->measConfig.sideLoad.size());
    for (size_t i = 0; i < c.sideLoad.size(); ++i) {
      EXPECT_EQ(c.dragProfile[i], 0.0) << i;
      EXPECT_DOUBLE_EQ(c.sideLoad[i], reference->measConfig.sideLoad[i]) << i;
    }
  }
}

TEST(SideLoad, SurveyOfOneStationLeavesTheProfilesEmpty) {
  for (const auto& survey : {std::vector<std::array<double, 3>>{},
                             std::vector<std::array<double, 3>>{{0.0, 30.0, 0.0}}}) {
    auto v = diagnosedWell(survey);
    EXPECT_TRUE(v->measConfig.sideLoad.empty());
    EXPECT_TRUE(v->measConfig.dragProfile.empty());
    EXPECT_TRUE(v->measConfig.profileDepth.empty());
  }
}

TEST(SideLoad, NullOrUnrunConfigurationIsLeftEmpty) {
  vorn v;
  v.SetDeviationSurveyWithVec({{0.0, 30.0, 0.0}, {5000.0, 30.0, 0.0}});
  v.ComputeDiagSideLoad(nullptr);
  v.measConfig.sideLoad.assign(3, 1.0);
  v.ComputeDiagSideLoad(&v.measConfig);  // no grid, no envelope
  EXPECT_TRUE(v.measConfig.sideLoad.empty());
}

}  // namespace
