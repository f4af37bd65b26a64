// Side loads of a diagnosed well through the exported getters, against the
// soft-string model by hand. The well: 6000 ft of 7/8-in rod (2.224 lb/ft in
// air, steel of 492 lb/ft3, so 2.224 x (1 - 62.4/492) = 1.9419 lb/ft in
// water), vertical to 2000 ft, a build of 3 degrees per 100 ft to 30 degrees
// at 3000 ft, then straight at 30 degrees. The measured card holds a steady
// 15,000 lb over a short, slow stroke, so the load at a depth is 15,000 lb
// less the buoyant weight of the rods above it along the hole. Per foot of
// rod the tubing then carries |T k - w_b sin(inc)| in the build (the tension
// T turned through the curvature k pulls the rods to the high side, the
// weight to the low side) and w_b sin 30 = 0.971 lb in the slant.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/engine/rod_sections.h"
#include "tests/log_capture.h"
#include "vorn.h"

namespace {

constexpr double kKickoff = 2000.0, kEndOfBuild = 3000.0, kBottom = 6000.0;
constexpr double kCurvature = 3.0 * M_PI / 180.0 / 100.0;  // rad/ft
constexpr double kSurfaceLoad = 15000.0;
constexpr double kBuoyant = 2.224 * (1.0 - 62.4 / 492.0);  // lb/ft

double inclination(double md) { return std::clamp((md - kKickoff) * kCurvature, 0.0, M_PI / 6.0); }

// Normal force on the rods between two depths, foot by foot.
double softString(double from, double to) {
  double tension = kSurfaceLoad, s = 0.0, sum = 0.0;
  for (; s + 0.5 < from; s += 1.0) tension -= kBuoyant * std::cos(inclination(s + 0.5));
  for (; s + 0.5 < to; s += 1.0) {
    const double mid = s + 0.5;
    tension -= kBuoyant * std::cos(inclination(mid)) * 0.5;
    const double lean = kBuoyant * std::sin(inclination(mid));
    sum += mid > kKickoff && mid < kEndOfBuild ? std::fabs(tension * kCurvature - lean) : lean;
    tension -= kBuoyant * std::cos(inclination(mid)) * 0.5;
  }
  return sum;
}

struct Profile {
  std::vector<double> depth, side, drag;
};

Profile diagnose(vorn_opaque* h, double friction) {
  const TaperBase_t t = rod(kBottom, 0.875, 2.224);
  EXPECT_EQ(SetDiagTapers(h, &t, 1, 1.0), 1);
  double md[] = {0.0, kKickoff, kEndOfBuild, 7000.0};
  double inc[] = {0.0, 0.0, 30.0, 30.0};
  double azi[] = {120.0, 120.0, 120.0, 120.0};
  EXPECT_EQ(SetDeviationSurvey(h, 4, md, inc, azi), 1);
  WaveParams_t p = GetWaveParams(h);
  p.frictionCoef = friction;
  EXPECT_EQ(SetWaveParams(h, p), 1);
  WaveSettings_t s = GetWaveSettings(h);
  s.skipPred = s.skipUpsc = true;
  EXPECT_EQ(SetWaveSettings(h, s), 1);
  const int n = 200;
  std::vector<double> pos(n), load(n, kSurfaceLoad);
  for (int i = 0; i < n; ++i) pos[i] = 10.0 * (1.0 - std::cos(2.0 * M_PI * i / n));
  EXPECT_EQ(LoadDyn(h, pos.data(), load.data(), n, 2.0), 1);
  EXPECT_EQ(RunDesign(h), 1);
  Profile r;
  const int m = GetMeasuredSideLoadCount(h);
  EXPECT_GT(m, 100);
  r.depth.resize(m);
  r.side.resize(m);
  r.drag.resize(m);
  EXPECT_EQ(GetMeasuredSideLoad(h, r.depth.data(), r.side.data(), r.drag.data()), 1);
  return r;
}

TEST(SideLoadProfile, BuildAndSlantFollowTheSoftStringModel) {
  Engine h;
  const Profile p = diagnose(h, 0.2);
  ASSERT_EQ(p.depth.front(), 0.0);
  ASSERT_NEAR(p.depth.back(), kBottom, 1e-6);
  double build = 0.0, slant = 0.0;
  for (size_t i = 1; i < p.depth.size(); ++i) {
    const double top = p.depth[i - 1], bottom = p.depth[i];
    if (bottom <= kKickoff) {
      EXPECT_EQ(p.side[i], 0.0) << bottom;  // vertical, no bend
    } else if (bottom <= kEndOfBuild + 1e-6) {
      build += p.side[i];
    } else {
      slant += p.side[i];
      // Straight at 30 degrees: the buoyant weight of the element across the
      // hole, nothing more.
      EXPECT_NEAR(p.side[i], kBuoyant * (bottom - top) * 0.5, 1e-6) << bottom;
    }
    EXPECT_NEAR(p.drag[i], 0.2 * p.side[i], 1e-9) << bottom;
  }
  // About 4,840 lb in the build by hand, 2,913 lb in the slant.
  const double buildByHand = softString(kKickoff, kEndOfBuild);
  EXPECT_NEAR(build, buildByHand, 0.15 * buildByHand);
  EXPECT_NEAR(slant, kBuoyant * (kBottom - kEndOfBuild) * 0.5, 1e-6 * slant);
}

}  // namespace
