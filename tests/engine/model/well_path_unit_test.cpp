// Direction along the well path and the dogleg between directions, checked
// on wells whose geometry is known in closed form: a vertical hole, a
// straight slant, a constant-rate build and a turn through north. The true
// vertical depth is integrated from the interpolated directions by minimum
// curvature, which is exact for circular arcs.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "engine/engine.h"
#include "tests/log_capture.h"

namespace {

constexpr double kDeg = M_PI / 180.0;

void setSurvey(vorn& v, const std::vector<std::array<double, 3>>& mia) {
  ASSERT_EQ(v.SetDeviationSurveyWithVec(mia), 1);
}

// True vertical depth at md, stepping `steps` times through the survey's
// interpolated directions.
double tvd(const vorn& v, double md, int steps) {
  double z = 0.0, inc0, azi0;
  v.InterpSurveyIncAzi(0.0, inc0, azi0);
  const double h = md / steps;
  for (int k = 1; k <= steps; ++k) {
    double inc1, azi1;
    v.InterpSurveyIncAzi(k * h, inc1, azi1);
    const double dl = vorn::DoglegBetween(inc0, azi0, inc1, azi1);
    const double rf = dl > 1e-12 ? 2.0 / dl * std::tan(dl / 2.0) : 1.0;
    z += h / 2.0 * (std::cos(inc0 * kDeg) + std::cos(inc1 * kDeg)) * rf;
    inc0 = inc1;
    azi0 = azi1;
  }
  return z;
}

}  // namespace

TEST(WellPath, VerticalHole) {
  vorn v;
  setSurvey(v, {{0, 0, 0}, {3000, 0, 0}, {8000, 0, 0}});
  double inc, azi;
  v.InterpSurveyIncAzi(4000.0, inc, azi);
  EXPECT_EQ(inc, 0.0);
  EXPECT_NEAR(tvd(v, 8000.0, 80), 8000.0, 1e-9);
  // Azimuth means nothing in a vertical hole: no dogleg whatever it says.
  EXPECT_NEAR(vorn::DoglegBetween(0, 0, 0, 90), 0.0, 1e-12);
}

TEST(WellPath, StraightSlant) {
  vorn v;
  // Vertical to 1000 ft, then a sharp kick to a straight 30-degree slant.
  setSurvey(v, {{0, 0, 0}, {1000, 0, 0}, {1000.0001, 30, 120}, {6000, 30, 120}});
  double inc, azi;
  v.InterpSurveyIncAzi(3500.0, inc, azi);
  EXPECT_DOUBLE_EQ(inc, 30.0);
  EXPECT_DOUBLE_EQ(azi, 120.0);
  // Below the kick the hole drops cos(30) ft per ft: 1000 + 5000 x 0.866025.
  EXPECT_NEAR(tvd(v, 6000.0, 60000), 1000.0 + 5000.0 * std::cos(30 * kDeg), 0.01);
  EXPECT_NEAR(vorn::DoglegBetween(30, 120, 30, 120), 0.0, 1e-7);
}

TEST(WellPath, ConstantBuild) {
  vorn v;
  // Build from vertical to horizontal at a constant rate over a quarter
  // circle of radius R: 90 degrees over pi R / 2 ft of hole.
  const double r = 1909.86;  // 3 degrees per 100 ft
  const double arc = M_PI * r / 2.0;
  setSurvey(v, {{0, 0, 45}, {arc, 90, 45}});
  double inc, azi;
  v.InterpSurveyIncAzi(arc / 3.0, inc, azi);
  EXPECT_NEAR(inc, 30.0, 1e-12);
  EXPECT_EQ(azi, 45.0);
  // The vertical depth at the end of the arc is its radius, at a third of the
  // way R sin 30 = R / 2.
  EXPECT_NEAR(tvd(v, arc, 300), r, 1e-6);
  EXPECT_NEAR(tvd(v, arc / 3.0, 100), r / 2.0, 1e-6);
  // Dogleg over the whole arc: 90 degrees; per 100 ft: 3 degrees.
  EXPECT_NEAR(vorn::DoglegBetween(0, 45, 90, 45), M_PI / 2, 1e-12);
  double i1, a1, i2, a2;
  v.InterpSurveyIncAzi(1000.0, i1, a1);
  v.InterpSurveyIncAzi(1100.0, i2, a2);
  EXPECT_NEAR(vorn::DoglegBetween(i1, a1, i2, a2) / kDeg, 3.0, 1e-4);
}

TEST(WellPath, VerticalDepthAlongTheHole) {
  vorn v;
  // No survey, or a single station: a vertical hole.
  EXPECT_EQ(v.TrueVerticalDepth(7000.0), 7000.0);
  setSurvey(v, {{0, 30, 0}});
  EXPECT_EQ(v.TrueVerticalDepth(7000.0), 7000.0);

  // Vertical to 1500 ft, 3 degrees per 100 ft to 30 degrees at 2500 ft (an
  // arc of radius R = 6000/pi ft), straight to 7000 ft.
  const double r = 6000.0 / M_PI;
  setSurvey(v, {{0, 0, 200}, {1500, 0, 200}, {2500, 30, 200}, {7000, 30, 200}});
  EXPECT_NEAR(v.TrueVerticalDepth(1000.0), 1000.0, 1e-9);
  EXPECT_NEAR(v.TrueVerticalDepth(2000.0), 1500.0 + r * std::sin(15 * kDeg), 1e-9);
  EXPECT_NEAR(v.TrueVerticalDepth(2500.0), 1500.0 + r / 2.0, 1e-9);
  // 1500 + 954.930 + 4500 cos 30 = 6352.044 ft.
  EXPECT_NEAR(v.TrueVerticalDepth(7000.0), 6352.044, 1e-3);
  // Below the last station the hole goes on straight.
  EXPECT_NEAR(v.TrueVerticalDepth(8000.0), 6352.044 + 1000.0 * std::cos(30 * kDeg), 1e-3);
  // Many at once, in any order, as one at a time; the integrated directions
  // agree.
  const std::vector<double> md = {7000.0, 0.0, 2222.0, 4000.0};
  const std::vector<double> z = v.TrueVerticalDepths(md);
  ASSERT_EQ(z.size(), md.size());
  for (size_t i = 0; i < md.size(); ++i) {
    EXPECT_EQ(z[i], v.TrueVerticalDepth(md[i]));
    EXPECT_NEAR(z[i], tvd(v, md[i], 2000), 1e-3) << md[i];
  }

  // A horizontal hole turning through north stays at one depth; a survey
  // starting below the surface reaches its first station straight.
  setSurvey(v, {{3000, 90, 350}, {4000, 90, 10}});
  EXPECT_NEAR(v.TrueVerticalDepth(3500.0), 0.0, 1e-9);
  setSurvey(v, {{1000, 60, 0}, {2000, 60, 0}});
  EXPECT_NEAR(v.TrueVerticalDepth(500.0), 250.0, 1e-9);
  EXPECT_NEAR(v.TrueVerticalDepth(2000.0), 1000.0, 1e-9);
}

TEST(WellPath, VerticalDepthOfAnUnorderedSurveyStaysFinite) {
  vorn v;
  // Stations out of order add no hole where they step back; a reversal in
  // one interval and a NaN query give no undefined walk.
  setSurvey(v, {{0, 0, 0}, {3000, 40, 0}, {2000, 10, 0}, {4000, 180, 0}});
  for (double md : {-100.0, 0.0, 1500.0, 2500.0, 3000.0, 3500.0, 5000.0}) {
    EXPECT_TRUE(std::isfinite(v.TrueVerticalDepth(md))) << md;
  }
  EXPECT_TRUE(std::isnan(v.TrueVerticalDepth(NAN)));
}

TEST(WellPath, TurnThroughNorthTakesTheShortWay) {
  vorn v;
  setSurvey(v, {{0, 90, 350}, {1000, 90, 10}});
  double inc, azi;
  v.InterpSurveyIncAzi(500.0, inc, azi);
  EXPECT_EQ(inc, 90.0);
  EXPECT_NEAR(azi, 0.0, 1e-12);  // due north, not due south
  v.InterpSurveyIncAzi(250.0, inc, azi);
  EXPECT_NEAR(azi, 355.0, 1e-12);
  v.InterpSurveyIncAzi(750.0, inc, azi);
  EXPECT_NEAR(azi, 5.0, 1e-12);
  // A horizontal hole turning 20 degrees: dogleg 20 degrees in all, 1 degree
  // per 50 ft at every step, never a half-turn.
  EXPECT_NEAR(vorn::DoglegBetween(90, 350, 90, 10), 20 * kDeg, 1e-12);
  for (double md = 0.0; md < 1000.0; md += 50.0) {
    double i1, a1, i2, a2;
    v.InterpSurveyIncAzi(md, i1, a1);
    v.InterpSurveyIncAzi(md + 50.0, i2, a2);
    EXPECT_NEAR(vorn::DoglegBetween(i1, a1, i2, a2), 1 * kDeg, 1e-9) << md;
  }
  // The other way round too.
  setSurvey(v, {{0, 60, 10}, {1000, 60, 350}});
  v.InterpSurveyIncAzi(500.0, inc, azi);
  EXPECT_NEAR(azi, 0.0, 1e-12);
  // Constant inclination: L cos 60. Minimum curvature replaces each 10-ft step
  // of the turn by a great-circle arc, off by (dogleg^2 / 12) per step, about
  // 4e-4 ft in all.
  EXPECT_NEAR(tvd(v, 1000.0, 100), 1000.0 * std::cos(60 * kDeg), 1e-3);
}

TEST(WellPath, InterpolationEdges) {
  vorn v;
  double inc = -1, azi = -1;
  v.InterpSurveyIncAzi(100.0, inc, azi);  // no survey
  EXPECT_EQ(inc, 0.0);
  EXPECT_EQ(azi, 0.0);
  setSurvey(v, {{1000, 10, 20}, {2000, 20, 40}, {2000, 30, 50}, {3000, 40, 60}});
  v.InterpSurveyIncAzi(500.0, inc, azi);  // above the first station
  EXPECT_EQ(inc, 10.0);
  v.InterpSurveyIncAzi(9000.0, inc, azi);  // below the last
  EXPECT_EQ(inc, 40.0);
  EXPECT_EQ(azi, 60.0);
  v.InterpSurveyIncAzi(1500.0, inc, azi);
  EXPECT_DOUBLE_EQ(inc, 15.0);
  EXPECT_DOUBLE_EQ(azi, 30.0);
  v.InterpSurveyIncAzi(2000.0, inc, azi);  // two stations at one depth: the earlier one
  EXPECT_DOUBLE_EQ(inc, 20.0);
  EXPECT_DOUBLE_EQ(azi, 40.0);
  EXPECT_NEAR(vorn::DoglegBetween(90, 0, 90, 90), M_PI / 2, 1e-12);
  EXPECT_NEAR(vorn::DoglegBetween(0, 0, 180, 0), M_PI, 1e-12);
}

TEST(WellPath, SettersMarkEveryRunAndReadBack) {
  LogCapture log;
  vorn v;
  std::vector<std::array<double, 3>> mia = {{0, 0, 0}, {4000, 15, 200}};
  setSurvey(v, mia);
  EXPECT_TRUE(v.measDirty && v.upscDirty && v.predDirty && v.pfricDirty);
  EXPECT_EQ(v.wellDepth, 4000.0);
  EXPECT_EQ(v.GetDeviationSurveyVec(), mia);
  v.measDirty = v.upscDirty = v.predDirty = v.pfricDirty = false;
  setSurvey(v, {});
  EXPECT_EQ(v.GetDeviationSurveyCount(), 0);
  EXPECT_EQ(v.wellDepth, 4000.0);
  EXPECT_TRUE(v.measDirty && v.upscDirty && v.predDirty && v.pfricDirty);
  EXPECT_EQ(v.SetDeviationSurvey(0, nullptr, nullptr, nullptr), 1);  // empties
  std::vector<std::array<double, 3>> tooMany(20001, {0, 0, 0});
  EXPECT_EQ(v.SetDeviationSurveyWithVec(tooMany), 0);
  EXPECT_EQ(v.SetDeviationSurvey(-1, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(v.SetDeviationSurveyWithMIA(1, nullptr), 0);
  // A refused station makes the whole call fail, and it says so.
  EXPECT_EQ(v.SetDeviationSurveyWithVec({{0, 0, 0}, {-5, 0, 0}}), 0);
  EXPECT_TRUE(log.contains("refused"));
  EXPECT_TRUE(log.contains("ERROR: Invalid deviation survey count: -1 (max 20000)"));
  EXPECT_TRUE(log.contains("ERROR: Null pointer passed to SetDeviationSurveyWithMIA"));
}
