// Side loads along the well path from the rod-load envelope of a diagnostic
// run: a vertical hole gives none, a straight slanted hole only the weight of
// each element on the low side, a bend the mean load through the dogleg. The
// expected values are worked from the rod data and the survey geometry.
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
std::unique_ptr<vorn> diagnosedWell(const std::vector<std::array<double, 3>>& survey, double friction = 0.3) {
  auto v = std::make_unique<vorn>();
  TaperBase_t t[2] = {rod(3000.0, 1.0, 2.904), rod(4000.0, 0.875, 2.224)};
  EXPECT_EQ(v->SetDiagTapers(t, 2, 1.0), 1);
  if (!survey.empty()) {
    EXPECT_EQ(v->SetDeviationSurveyWithVec(survey), 1);
  }
  WaveParams_t p = v->GetWaveParams();
  p.frictionCoef = friction;
  v->SetWaveParams(p);
  WaveSettings_t s = v->GetWaveSettings();
  s.skipPred = s.skipUpsc = true;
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

// A hole drilled straight at 30 degrees has no dogleg anywhere: each point
// carries the weight in air of the element above it times sin 30 = 0.5.
TEST(SideLoad, StraightSlantedWellCarriesTheElementWeightOnTheLowSide) {
  auto v = diagnosedWell({{0.0, 30.0, 45.0}, {9000.0, 30.0, 45.0}}, 0.25);
  const WaveConfig& c = v->measConfig;
  // 3000 ft in 25-ft elements, then 4000 ft in 25-ft elements.
  ASSERT_EQ(c.feaNodeCount, 280);
  EXPECT_EQ(c.sideLoad[0], 0.0);
  for (int i = 1; i <= c.feaNodeCount; ++i) {
    const double w = i <= 120 ? 2.904 : 2.224;
    EXPECT_NEAR(c.sideLoad[i], w * 25.0 * 0.5, 1e-9) << i;  // 36.3 lb, then 27.8 lb
    EXPECT_NEAR(c.dragProfile[i], 0.25 * c.sideLoad[i], 1e-12) << i;
    EXPECT_DOUBLE_EQ(c.profileDepth[i], 25.0 * i) << i;
  }
}

// A build from vertical at 1000 ft to 20 degrees at 3000 ft at constant
// azimuth: between two points 25 ft apart in the build the hole turns by
// 20 x 25 / 2000 = 0.25 degrees; the side load there is |mean load| x 0.6 x
// sin(0.125 degrees) plus the element weight times the sine of the
// inclination.
TEST(SideLoad, BendTurnsTheMeanLoadIntoSideLoad) {
  auto v = diagnosedWell({{0.0, 0.0, 90.0}, {1000.0, 0.0, 90.0}, {3000.0, 20.0, 90.0}, {9000.0, 20.0, 90.0}});
  const WaveConfig& c = v->measConfig;
  for (int i = 1; i <= c.feaNodeCount; ++i) {
    const double d = 25.0 * i;
    const double incAbove = std::clamp((d - 25.0 - 1000.0) / 2000.0, 0.0, 1.0) * 20.0;
    const double inc = std::clamp((d - 1000.0) / 2000.0, 0.0, 1.0) * 20.0;
    const double mean = 0.5 * (c.rodLoadMax[i] + c.rodLoadMin[i]);
    const double w = i <= 120 ? 2.904 : 2.224;
    const double expected = std::fabs(mean * 0.6 * std::sin(0.5 * (inc - incAbove) * kRad)) +
                            w * 25.0 * std::sin(inc * kRad);
    EXPECT_NEAR(c.sideLoad[i], expected, 1e-6 * (1.0 + expected)) << i;
  }
  // Point 43 (1075 ft, 0.75 degrees): the mean load is near the mean surface
  // load less the fluid weight above, 17000 - 2.904 x 0.8732 x 1075 = 14274
  // lb; 14274 x 0.6 x sin(0.125 deg) = 18.7 lb, plus 2.904 x 25 x sin(0.75
  // deg) = 0.95 lb for the lean.
  EXPECT_NEAR(c.sideLoad[43], 19.6, 1.0);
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
