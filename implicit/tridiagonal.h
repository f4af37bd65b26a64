// The tridiagonal (Thomas) elimination the implicit solver runs at every time
// step. Plain vectors indexed from 1 (element 0 present and ignored), sized by
// the caller: nothing here allocates, checks sizes or pivots. Assembling the
// system is the time stepping's business.
#pragma once

#include <vector>

namespace mxc {

// Solves a[i] x[i-1] + b[i] x[i] + c[i] x[i+1] = r[i] for i = 1..n (a[1] and
// c[n] are not read); bet and gam are work vectors. A zero pivot is not
// trapped: it shows up as infinities or NaN in x.
void thomas_solve(const std::vector<double>& a, const std::vector<double>& b, const std::vector<double>& c,
                  const std::vector<double>& r, std::vector<double>& x, std::vector<double>& bet,
                  std::vector<double>& gam, int n);

// The same elimination in pieces, for a system whose last row changes while
// the others stay (the pump boundary of a time step): sweep rows 1..m once,
// eliminate row m + 1 for each version of it, back-substitute the accepted
// one. Together they do exactly the arithmetic of thomas_solve.
void thomas_forward(const std::vector<double>& a, const std::vector<double>& b, const std::vector<double>& c,
                    const std::vector<double>& r, std::vector<double>& bet, std::vector<double>& gam, int m);
// Eliminates row i (i >= 2) against the swept row i - 1.
inline void thomas_forward_row(const std::vector<double>& a, const std::vector<double>& b,
                               const std::vector<double>& c, const std::vector<double>& r, std::vector<double>& bet,
                               std::vector<double>& gam, int i) {
  bet[i] = b[i] - a[i] * c[i - 1] / bet[i - 1];
  gam[i] = (r[i] - a[i] * gam[i - 1]) / bet[i];
}
void thomas_back(const std::vector<double>& c, std::vector<double>& x, const std::vector<double>& bet,
                 const std::vector<double>& gam, int n);

}  // namespace mxc
