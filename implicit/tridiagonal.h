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

}  // namespace mxc
