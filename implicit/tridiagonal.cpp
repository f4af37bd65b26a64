// Thomas elimination: forward sweep into bet/gam, then back substitution.
// Linear in n, allocation-free. No pivoting: the implicit scheme's rows
// (masses on the velocity rows, compliances on the force rows, +-1 between
// them) keep every pivot positive.
#include "implicit/tridiagonal.h"

namespace mxc {

void thomas_forward(const std::vector<double>& a, const std::vector<double>& b, const std::vector<double>& c,
                    const std::vector<double>& r, std::vector<double>& bet, std::vector<double>& gam, int m) {
  if (m < 1) return;
  bet[1] = b[1];
  gam[1] = r[1] / b[1];
  for (int i = 2; i <= m; ++i) thomas_forward_row(a, b, c, r, bet, gam, i);
}

void thomas_back(const std::vector<double>& c, std::vector<double>& x, const std::vector<double>& bet,
                 const std::vector<double>& gam, int n) {
  if (n < 1) return;
  x[n] = gam[n];
  for (int i = n - 1; i >= 1; --i) x[i] = gam[i] - c[i] * x[i + 1] / bet[i];
}

void thomas_solve(const std::vector<double>& a, const std::vector<double>& b, const std::vector<double>& c,
                  const std::vector<double>& r, std::vector<double>& x, std::vector<double>& bet,
                  std::vector<double>& gam, int n) {
  thomas_forward(a, b, c, r, bet, gam, n);
  thomas_back(c, x, bet, gam, n);
}

}  // namespace mxc
