// The classical tridiagonal spline recurrence (one forward sweep, one back
// substitution) and bisection evaluation. The set-up's knots are equally
// spaced, but nothing here relies on that.
#include "implicit/cubic_spline.h"

namespace mxc {

// Writes only y2[1..n] and u[1..n], so both vectors need at least n + 1 entries. The forward sweep
// leaves y2 holding elimination factors and u the reduced right-hand side. The back substitution
// then turns y2 into the second derivatives.
int spline_setup(const std::vector<double>& x, const std::vector<double>& y, int n, double yp1, double ypn,
                 std::vector<double>& y2, std::vector<double>& u) {
  if (n < 1) return 0;
  if (n > 1) {
    for (int i = 2; i <= n; ++i) {
      // The knot check runs before anything is written, so a refused set leaves y2 and u as they
      // were.
      if (x[i] - x[i - 1] < 1e-20) return i;
    }
  }
  if (yp1 > kNaturalSplineEnd) {
    y2[1] = 0.0;
    u[1] = 0.0;
  } else {
    // One knot with a fixed start slope has no interval to fit. Its second derivative is 0.
    if (n < 2) {
      y2[1] = 0.0;
      return 0;
    }
    y2[1] = -0.5;
    u[1] = (3.0 / (x[2] - x[1])) * ((y[2] - y[1]) / (x[2] - x[1]) - yp1);
  }
  if (n < 2) return 0;
  for (int i = 2; i <= n - 1; ++i) {
    const double sig = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
    const double p = sig * y2[i - 1] + 2.0;
    y2[i] = (sig - 1.0) / p;
    u[i] = (y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
    u[i] = (6.0 * u[i] / (x[i + 1] - x[i - 1]) - sig * u[i - 1]) / p;
  }
  double qn = 0.0, un = 0.0;
  // A fixed end slope sets qn and un. Otherwise both stay 0, so y2[n] becomes 0 (the natural end).
  if (!(ypn > kNaturalSplineEnd)) {
    qn = 0.5;
    un = (3.0 / (x[n] - x[n - 1])) * (ypn - (y[n] - y[n - 1]) / (x[n] - x[n - 1]));
  }
  y2[n] = (un - qn * u[n - 1]) / (qn * y2[n - 1] + 1.0);
  for (int k = n - 1; k >= 1; --k) y2[k] = y2[k] * y2[k + 1] + u[k];
  return 0;
}

double spline_eval(const std::vector<double>& xa, const std::vector<double>& ya, const std::vector<double>& y2a,
                   double x, int n, int& err) {
  err = 0;
  // Bisection ends with lo and hi one apart. For knots 1..5 and x = 3.5: k = 3 sets lo = 3, then k
  // = 4 sets hi = 4. An x outside the knots keeps the end interval.
  int lo = 1, hi = n;
  while (hi - lo > 1) {
    const int k = (hi + lo) / 2;
    if (x < xa[k]) {
      hi = k;
    } else {
      lo = k;
    }
  }
  const double h = xa[hi] - xa[lo];
  if (h > -1e-20 && h < 1e-20) {
    err = 1;
    return -9999.0;
  }
  // a and b are the linear weights and sum to 1. The cubic term vanishes at both knots.
  const double a = (xa[hi] - x) / h;
  const double b = (x - xa[lo]) / h;
  return a * ya[lo] + b * ya[hi] + ((a * a * a - a) * y2a[lo] + (b * b * b - b) * y2a[hi]) * (h * h) / 6.0;
}

}  // namespace mxc
