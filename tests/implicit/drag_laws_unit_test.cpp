// Drag laws and the fluid-inertia pressure by hand: the square-root plunger
// law reaches its force scale at the reference speed and half of it at a
// quarter of that speed; the polished-rod law opposes upward motion; the
// inertia pressure is the column's mass per square inch times acceleration.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "implicit/drag_laws.h"

namespace {

mxc::DragConfig sqrtPlunger(double up, double down) {
  mxc::DragConfig d{};
  d.upForce = up;
  d.downForce = down;
  d.upSqrt = d.downSqrt = 1.0;
  return d;
}

TEST(DragLaws, PlungerDragGrowsWithSquareRootOfRelativeSpeed) {
  const mxc::DragConfig d = sqrtPlunger(200.0, 150.0);
  const double eps = 200.0 * 1e-10;  // the law's 1e-10 guard in the denominator
  // Up at the reference speed: -upForce; at a quarter of it: sqrt(0.25) = half.
  EXPECT_NEAR(mxc::compute_pump_drag(d, 3.0, 3.0), -200.0, eps);
  EXPECT_NEAR(mxc::compute_pump_drag(d, 0.75, 3.0), -100.0, eps);
  // Down: +downForce, the speed's magnitude counts.
  EXPECT_NEAR(mxc::compute_pump_drag(d, -3.0, 3.0), 150.0, eps);
  EXPECT_NEAR(mxc::compute_pump_drag(d, -0.75, 3.0), 75.0, eps);
  EXPECT_EQ(mxc::compute_pump_drag(d, 0.0, 3.0), 0.0);
  EXPECT_EQ(mxc::compute_pump_drag(d, 1.0, 0.0), 0.0);
  // A negative scale is used as given.
  EXPECT_NEAR(mxc::compute_pump_drag(sqrtPlunger(-50.0, 0.0), 3.0, 3.0), 50.0, 1e-6);
}

TEST(DragLaws, PolishedRodDragOpposesUpwardMotion) {
  mxc::DragConfig d{};
  d.prForce = 100.0;
  d.prC0 = 1.0;
  d.prC2 = 1.0;
  // Sum of coefficients 2: at r = 1 the magnitude is the force scale.
  EXPECT_NEAR(mxc::compute_pr_drag(d, 2.0, 2.0), -100.0, 1e-6);
  EXPECT_NEAR(mxc::compute_pr_drag(d, -2.0, 2.0), 100.0, 1e-6);
  // At rest only the constant term: 100 x 1/2.
  EXPECT_NEAR(mxc::compute_pr_drag(d, 0.0, 2.0), 50.0, 1e-6);
  d.prForce = -100.0;
  EXPECT_EQ(mxc::compute_pr_drag(d, 1.0, 2.0), 0.0);
}

TEST(DragLaws, FluidInertiaPressure) {
  mxc::FluidInertiaConfig f{};
  mxc::init_fluid_inertia(f, 1000.0, 300.0, 1.0, 50.0, 0.0, 0.01, 40);
  EXPECT_DOUBLE_EQ(f.density, 62.4);
  // 4 x (62.4 / 32.17405) x 1000 ft / 144 per ft/s2 of acceleration.
  const double perAccel = 4.0 * 62.4 / 32.17405 * 1000.0 / 144.0;
  EXPECT_NEAR(mxc::advance_fluid_inertia(f, 2.0), 2.0 * perAccel, 1e-9);
  // A compressible column (1e-5 per psi) passes half of it on.
  mxc::init_fluid_inertia(f, 1000.0, 0.0, 1.0, 0.0, 1e-5, 0.0, 0);
  EXPECT_NEAR(mxc::advance_fluid_inertia(f, 2.0), perAccel, 1e-9);
  EXPECT_EQ(mxc::advance_fluid_inertia(f, std::numeric_limits<double>::infinity()), 0.0);
  mxc::init_fluid_inertia(f, -5.0, 0.0, 1.0, 0.0, -1.0, 0.0, 0);
  EXPECT_EQ(f.columnLength, 0.0);
  EXPECT_EQ(f.compressibility, 0.0);
  EXPECT_EQ(mxc::advance_fluid_inertia(f, 2.0), 0.0);
}

}  // namespace
