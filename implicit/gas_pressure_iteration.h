// The chamber-pressure iteration of a pump with gas in it: each trial
// pressure sets the gas spring of the pump row, the step is solved, and the
// residual (the rod-end force the pressure implies less the force the rods
// give) drives a secant step, then inverse quadratic steps, until it is
// small. Kept apart from the pump boundary so that its rules (start values,
// floors at the intake pressure, the solve limit) stand on their own.
#pragma once

#include <algorithm>
#include <cmath>

namespace mxc {

constexpr int kMaxGasSolves = 25;
// Smallest step between two trials, relative to the pressure: far above the
// solve's rounding and far below any pressure difference that matters.
constexpr double kLeastRelativeStep = 1e-7;

struct GasIterationStart {
  double pressure;        // psia, first trial
  double previous;        // psia, the previous step's pressure (0 at a cycle's first step)
  double beforePrevious;  // psia, two steps back
  double lastOfCycle;     // psia, the pressure recorded at the cycle's last step
  double intake;          // psia
  double firstStep;       // relative first step when the gas has just entered
  bool justEntered;
};

struct GasIterationOutcome {
  double pressure;  // psia of the last trial (intake when the valve opened)
  double force;     // lb, rod-end force of the last solve (the balance at intake when the valve opened)
  int solves;
  bool converged;
  bool opened;      // the pressure fell to the intake: the standing valve opens
};

// solve(P) solves the step with the gas at P and returns the rod-end force
// of the solution; balance(P) is the rod-end force the pressure P implies.
// A solve that meets the tolerance converges, the last allowed one too.
template <class Solve, class Balance>
GasIterationOutcome iterate_gas_pressure(const GasIterationStart& s, Solve&& solve, Balance&& balance) {
  const auto same = [](double a, double b) {
    return std::fabs(a + b) > 0.0 && std::fabs(2.0 * (a - b) / (a + b)) <= 1e-15;
  };
  const auto secant = [](double p, double rho, double slope) { return std::fabs(slope) > 1e-20 ? p - rho / slope : p; };
  const double Pi = s.intake;
  GasIterationOutcome out{s.pressure, 0.0, 0, false, false};
  double hp[3] = {0.0, 0.0, 0.0}, hr[3] = {0.0, 0.0, 0.0};
  double P = s.pressure;
  for (int m = 1; m <= kMaxGasSolves; ++m) {
    const double F = solve(P);
    out.solves = m;
    out.pressure = P;
    out.force = F;
    const double B = balance(P);
    const double rho = B - F;
    hp[0] = hp[1];
    hr[0] = hr[1];
    hp[1] = hp[2];
    hr[1] = hr[2];
    hp[2] = P;
    hr[2] = rho;
    if (std::fabs(rho) < 1e-6 * std::max(std::fabs(B), 1.0)) {
      out.converged = true;
      return out;
    }
    if (m == kMaxGasSolves) return out;
    double next;
    if (m == 1) {
      next = s.justEntered ? (1.0 + s.firstStep) * s.lastOfCycle : s.previous + 1.01 * (s.previous - s.beforePrevious);
      if (next <= Pi) next = Pi + 1e-8;
    } else if (m == 2) {
      next = secant(hp[2], hr[2], (hr[2] - hr[1]) / (hp[2] - hp[1]));
      if (next <= Pi) next = s.justEntered ? 0.5 * (hp[1] + hp[2]) : Pi + 2e-8;
    } else {
      const double p1 = hp[0], p2 = hp[1], p3 = hp[2], r1 = hr[0], r2 = hr[1], r3 = hr[2];
      double slope = 0.0;
      bool useSecant = true;
      if (same(r1, r2) || same(p1, p2)) {
        slope = same(r3, r1) ? 0.0 : (r3 - r1) / (p3 - p1);
      } else if (same(r3, r1) || same(p1, p3)) {
        slope = same(r3, r2) ? 0.0 : (r3 - r2) / (p3 - p2);
      } else if (same(r3, r2) || same(p2, p3)) {
        slope = same(r2, r1) ? 0.0 : (r2 - r1) / (p2 - p1);
      } else {
        useSecant = false;
      }
      if (useSecant) {
        next = secant(p3, r3, slope);
        if (next <= Pi) next = Pi + 2e-8;
      } else {
        const double d1 = (p3 - p2) / (r3 - r2);
        const double d2 = (d1 - (p3 - p1) / (r3 - r1)) / (r2 - r1);
        next = p3 - d1 * r3 + d2 * r2 * r3;
        if (next <= Pi) {
          // The pressure falls to the intake: the standing valve opens
          // without another gas solve.
          out.pressure = Pi;
          out.force = balance(Pi);
          out.opened = true;
          return out;
        }
      }
    }
    // A trial that repeats the last one (a pressure that has stood still over
    // the steps before, or a secant through two equal points) would repeat
    // the same solve to the limit: step off it by a small fraction instead.
    const double least = kLeastRelativeStep * std::max(std::fabs(P), 1.0);
    if (!std::isfinite(next) || std::fabs(next - P) < least) next = P + least;
    P = next;
  }
  return out;
}

}  // namespace mxc
