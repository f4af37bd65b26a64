// Interpolating cubic splines over 1-based vectors: the second derivatives at
// the knots, and the value anywhere by bisection. The set-up fits one through
// the polished-rod position and one through the torque factor over a cycle;
// the time stepping reads them back step by step. Nothing here allocates.
#pragma once

#include <vector>

namespace mxc {

// An end slope above this selects the natural end (second derivative 0).
constexpr double kNaturalSplineEnd = 1e20;

// Fills y2[1..n] with the second derivatives at the knots x[1..n] for end
// slopes yp1 and ypn; u is a work vector. 0, or the first index i (2..n)
// where x[i] - x[i-1] < 1e-20 (knots not strictly increasing), in which case
// y2 is left partly written.
int spline_setup(const std::vector<double>& x, const std::vector<double>& y, int n, double yp1, double ypn,
                 std::vector<double>& y2, std::vector<double>& u);

// The spline's value at x (outside the knots, the cubic of the end interval).
// err becomes 0, or 1 with the result -9999 for a zero-width interval.
double spline_eval(const std::vector<double>& xa, const std::vector<double>& ya, const std::vector<double>& y2a,
                   double x, int n, int& err);

}  // namespace mxc
