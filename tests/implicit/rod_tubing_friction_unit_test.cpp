// The normal force of one element against the tubing, worked by hand for an
// element 1 degree through its bend under 10,000 lb with 50 lb of buoyant
// weight across the hole: tension through the bend is 10000 x 2 sin(0.5
// deg) = 174.53 lb. In a build the bend pulls the rods to the high side and
// the weight to the low side; in a drop both pull low; in a turn they are
// square to each other.
#include <gtest/gtest.h>

#include <cmath>

#include "implicit/rod_tubing_friction.h"

namespace {

using mxc::MeshNode;
using mxc::Vec3;

constexpr double kBend = 10000.0 * 2.0 * 0.0087265354983739347;  // 174.53 lb
constexpr double kLean = 50.0;                                   // lb

// An element at 30 degrees leaning east, its lateral weight pointing to the
// low side (down and west, square to the tangent).
MeshNode element(double doglegDeg, const Vec3& normal) {
  MeshNode n;
  n.dogleg = doglegDeg * M_PI / 180.0;
  n.normal = normal;
  const double s = std::sin(M_PI / 6.0), c = std::cos(M_PI / 6.0);
  n.lateralWeight = kLean * Vec3{-c, 0.0, s};
  return n;
}

TEST(SoftStringNormalForce, CombinesTheBendAndTheWeightAsVectors) {
  const double s = std::sin(M_PI / 6.0), c = std::cos(M_PI / 6.0);
  const Vec3 highSide{c, 0.0, -s}, lowSide{-c, 0.0, s}, north{0.0, 1.0, 0.0};
  struct Case {
    const char* what;
    MeshNode node;
    double tension;
    double expected;
  } cases[] = {
      {"straight: the weight alone", element(0.0, Vec3{}), 10000.0, kLean},
      {"build: bend against weight", element(1.0, highSide), 10000.0, kBend - kLean},
      {"drop: bend with weight", element(1.0, lowSide), 10000.0, kBend + kLean},
      {"turn: square", element(1.0, north), 10000.0, std::hypot(kBend, kLean)},
      {"build in compression: both low", element(1.0, highSide), -10000.0, kBend + kLean},
      {"normal undefined: magnitudes add", element(1.0, Vec3{mxc::kNoValue, mxc::kNoValue, mxc::kNoValue}),
       10000.0, kBend + kLean},
  };
  for (const Case& k : cases) {
    EXPECT_NEAR(mxc::soft_string_normal_force(k.node, k.tension), k.expected, 1e-6) << k.what;
  }
}

}  // namespace
