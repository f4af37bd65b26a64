// What the implicit time stepping keeps per step of a cycle, and the
// tridiagonal system of one step with its last row left open for the pump
// boundary. Records 1..M hold the cycle; record M is also the step before
// step 1 of the next cycle, and slot 0 the step before the run's first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "implicit/tridiagonal.h"

namespace mxc {

struct StepRecord {
  double surfacePosition = 0.0;  // in
  double surfaceLoad = 0.0;      // lb
  double angle = 0.0;            // spline abscissa
  double torqueFactor = 0.0;     // in
  double plungerPosition = 0.0;  // ft, up positive
  double plungerVelocity = 0.0;  // ft/s
  double pumpLoad = 0.0;         // lb, rod-end force
  double chamberPressure = 0.0;  // psia
  double dischargePressure = 0.0;  // psia
  double tubingForce = 0.0;      // lb
  double tubingStretch = 0.0;    // ft
  double pumpDrag = 0.0;         // lb
  double rodDrag = 0.0;          // lb
  double bottomDisplacement = 0.0;  // ft
  double gasVolume = 0.0;        // ft3
  double elapsedTime = 0.0;      // s
  double liftingLoad = 0.0;      // lb
  double dischargeLoad = 0.0;    // lb
  int32_t pumpState = 0;
};

// The system of one step: 2N + 1 unknowns, vectors indexed from 1. Rows
// 1..n-1 are swept once; each version of the last row is then eliminated on
// its own and only the accepted one is back-substituted.
struct StepSystem {
  int n = 0;
  std::vector<double> a, b, c, r, x, bet, gam;

  void resize(int unknowns) {
    n = unknowns;
    const std::size_t size = static_cast<std::size_t>(unknowns) + 1;
    a.assign(size, 0.0);
    b.assign(size, 0.0);
    c.assign(size, 0.0);
    r.assign(size, 0.0);
    x.assign(size, 0.0);
    bet.assign(size, 0.0);
    gam.assign(size, 0.0);
  }
  void sweep() { thomas_forward(a, b, c, r, bet, gam, n - 1); }
  // Sets and eliminates the last row; gives the last two unknowns of that
  // solution (the pump node's velocity and the rod-end force).
  void solveLast(double sub, double main, double rhs, double& beforeLast, double& last) {
    a[n] = sub;
    b[n] = main;
    r[n] = rhs;
    thomas_forward_row(a, b, c, r, bet, gam, n);
    last = gam[n];
    beforeLast = gam[n - 1] - c[n - 1] * last / bet[n - 1];
  }
  void backSubstitute() { thomas_back(c, x, bet, gam, n); }
};

}  // namespace mxc
