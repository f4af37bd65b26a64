// The implicit solver's numerical routines against systems and curves whose
// answers are known by hand: a tridiagonal system with a chosen solution,
// and cubic splines through y = x^3, which a spline with the true end slopes
// reproduces exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "implicit/cubic_spline.h"
#include "implicit/tridiagonal.h"

namespace {

using Vec = std::vector<double>;

TEST(ThomasSolve, SolvesHandSystem) {
  // | 2 1 0 |   |1|   |3|
  // | 1 3 1 | x = |1| = |5|
  // | 0 1 2 |   |1|   |3|
  const Vec a{0, 0, 1, 1}, b{0, 2, 3, 2}, c{0, 1, 1, 0}, r{0, 3, 5, 3};
  Vec x(4), bet(4), gam(4);
  mxc::thomas_solve(a, b, c, r, x, bet, gam, 3);
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(x[i], 1.0, 1e-14) << i;
}

TEST(ThomasSolve, RecoversChosenSolutionOfUnsymmetricSystem) {
  // Rows shaped like the time step's (velocity rows -1/+1 off the diagonal,
  // force rows with a compliance on it); the right-hand side is built from a
  // chosen solution, which the solve must give back.
  const int n = 9;
  Vec a(n + 1), b(n + 1), c(n + 1), r(n + 1), want(n + 1), x(n + 1), bet(n + 1), gam(n + 1);
  for (int i = 1; i <= n; ++i) {
    a[i] = -1.0;
    c[i] = 1.0;
    b[i] = i % 2 == 0 ? 3.5 + i : 0.25 * i + 2.0;
    want[i] = std::sin(1.3 * i) * 100.0;
  }
  for (int i = 1; i <= n; ++i) {
    r[i] = b[i] * want[i] + (i > 1 ? a[i] * want[i - 1] : 0.0) + (i < n ? c[i] * want[i + 1] : 0.0);
  }
  mxc::thomas_solve(a, b, c, r, x, bet, gam, n);
  for (int i = 1; i <= n; ++i) EXPECT_NEAR(x[i], want[i], 1e-10) << i;
}

TEST(ThomasSolve, SingleUnknownIsDividedOut) {
  const Vec a{0, 7}, b{0, 4}, c{0, 9}, r{0, 10};
  Vec x(2), bet(2), gam(2);
  mxc::thomas_solve(a, b, c, r, x, bet, gam, 1);
  EXPECT_DOUBLE_EQ(x[1], 2.5);
}

// Knots 1..n of y = x^3 at x = -2 + 0.5 (i - 1), uneven in value.
struct Cubic {
  int n = 9;
  Vec x, y, y2, u;
  Cubic() : x(10), y(10), y2(10), u(10) {
    for (int i = 1; i <= n; ++i) {
      x[i] = -2.0 + 0.5 * (i - 1);
      y[i] = x[i] * x[i] * x[i];
    }
  }
};

TEST(CubicSpline, WithTrueEndSlopesReproducesTheCubic) {
  Cubic s;
  // y' = 3 x^2 at both ends: 12 at x = -2 and 12 at x = 2.
  ASSERT_EQ(mxc::spline_setup(s.x, s.y, s.n, 12.0, 12.0, s.y2, s.u), 0);
  for (int i = 1; i <= s.n; ++i) EXPECT_NEAR(s.y2[i], 6.0 * s.x[i], 1e-12) << i;  // y'' = 6x
  for (double x : {-1.9, -1.234, -0.1, 0.0, 0.77, 1.5, 1.99}) {
    int err = 7;
    EXPECT_NEAR(mxc::spline_eval(s.x, s.y, s.y2, x, s.n, err), x * x * x, 1e-12) << x;
    EXPECT_EQ(err, 0);
  }
}

TEST(CubicSpline, NaturalEndsHaveZeroCurvatureAndStillPassTheKnots) {
  Cubic s;
  ASSERT_EQ(mxc::spline_setup(s.x, s.y, s.n, 1e30, 1e30, s.y2, s.u), 0);
  EXPECT_EQ(s.y2[1], 0.0);
  EXPECT_EQ(s.y2[s.n], 0.0);
  for (int i = 1; i <= s.n; ++i) {
    int err = 0;
    EXPECT_NEAR(mxc::spline_eval(s.x, s.y, s.y2, s.x[i], s.n, err), s.y[i], 1e-12);
  }
  // A slope of exactly 1e20 is a slope, not the natural end: a huge curvature.
  Cubic t;
  ASSERT_EQ(mxc::spline_setup(t.x, t.y, t.n, 1e20, 1e30, t.y2, t.u), 0);
  EXPECT_GT(std::fabs(t.y2[1]), 1e15);
}

TEST(CubicSpline, TwoKnotsGiveTheStraightLine) {
  const Vec x{0, 1.0, 3.0}, y{0, 2.0, 6.0};
  Vec y2(3), u(3);
  ASSERT_EQ(mxc::spline_setup(x, y, 2, 1e30, 1e30, y2, u), 0);
  int err = 0;
  EXPECT_NEAR(mxc::spline_eval(x, y, y2, 2.0, 2, err), 4.0, 1e-14);
  EXPECT_NEAR(mxc::spline_eval(x, y, y2, 5.0, 2, err), 10.0, 1e-14);  // extrapolated along the line
}

TEST(CubicSpline, RepeatedKnotIsReportedAndZeroWidthIntervalFlagged) {
  const Vec x{0, 0.0, 1.0, 1.0, 2.0}, y{0, 0.0, 1.0, 1.0, 8.0};
  Vec y2(5), u(5);
  EXPECT_EQ(mxc::spline_setup(x, y, 4, 1e30, 1e30, y2, u), 3);

  const Vec xa{0, 1.0, 1.0}, ya{0, 5.0, 6.0}, y2a{0, 0.0, 0.0};
  int err = 0;
  EXPECT_EQ(mxc::spline_eval(xa, ya, y2a, 1.0, 2, err), -9999.0);
  EXPECT_EQ(err, 1);
}

}  // namespace
