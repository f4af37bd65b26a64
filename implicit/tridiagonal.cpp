// Thomas elimination: forward sweep into bet/gam, then back substitution.
// Linear in n, allocation-free; the caller keeps the system diagonally
// dominant (the implicit scheme does), so no pivoting is done.
#include "implicit/tridiagonal.h"

namespace mxc {

void thomas_solve(const std::vector<double>& a, const std::vector<double>& b, const std::vector<double>& c,
                  const std::vector<double>& r, std::vector<double>& x, std::vector<double>& bet,
                  std::vector<double>& gam, int n) {
  if (n < 1) return;
  bet[1] = b[1];
  gam[1] = r[1] / b[1];
  for (int i = 2; i <= n; ++i) {
    bet[i] = b[i] - a[i] * c[i - 1] / bet[i - 1];
    gam[i] = (r[i] - a[i] * gam[i - 1]) / bet[i];
  }
  x[n] = gam[n];
  for (int i = n - 1; i >= 1; --i) x[i] = gam[i] - c[i] * x[i + 1] / bet[i];
}

}  // namespace mxc
