// The chamber-pressure iteration of a pump with gas in it: each trial
// pressure sets the gas spring of the pump row, the step is solved, and the
// residual (the rod-end force the pressure implies less the force the rods
// give) drives a secant step, then inverse quadratic steps, until it is
// small. Kept apart from the pump boundary so that its rules (start values,
// floors at the intake pressure, the bounds on the root, the solve limit)
// stand on their own.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace mxc {

constexpr int kMaxGasSolves = 25;
// Smallest step between two trials, relative to the pressure: far above the
// solve's rounding and far below any pressure difference that matters.
constexpr double kLeastRelativeStep = 1e-7;

struct GasIterationStart {
  double pressure;        // psia, first trial
  double previous;        // psia, the previous step's pressure
  double beforePrevious;  // psia, two steps back
  double intake;          // psia
  double firstStep;       // relative step of the second trial when the gas has just entered
  bool justEntered;
};

struct GasIterationOutcome {
  double pressure;  // psia of the last trial (intake when the valve opened)
  double force;     // lb, rod-end force of the last solve (the balance at intake when the valve opened)
  double residual;  // lb, the implied less the rods' force at the last trial
  int solves;
  bool converged;
  bool opened;      // the pressure fell to the intake: the standing valve opens
};

// solve(P) solves the step with the gas at P and returns the rod-end force
// of the solution; balance(P) is the rod-end force the pressure P implies.
// A solve that meets the tolerance converges, the last allowed one too.
//
// The residual falls as the trial pressure rises: a higher pressure
// squeezes the gas harder, so the rods give more force, while the pressure
// implies less. A trial with a positive residual therefore lies below the
// root and one with a negative residual above it, and the closest trials of
// either sign bound it. The gas law curves strongly near the intake
// pressure, where the gas is large and soft: a secant through two trials far
// apart there lands well past the root, and the quadratic step after it can
// fall below the intake though the root lies above it. A step that leaves
// the bounds is therefore replaced by one inside them (the secant through
// the bounds, halving when that too has just been used), a quadratic step
// opens the valve only while no trial has shown the root above, and bounds
// closed to the rounding of the pressure count as converged. A trial at the
// intake pressure with a negative residual shows the root below the intake
// at once: the valve opens.
template <class Solve, class Balance>
GasIterationOutcome iterate_gas_pressure(const GasIterationStart& s, Solve&& solve, Balance&& balance) {
  const auto same = [](double a, double b) {
    return std::fabs(a + b) > 0.0 && std::fabs(2.0 * (a - b) / (a + b)) <= 1e-15;
  };
  const auto secant = [](double p, double rho, double slope) { return std::fabs(slope) > 1e-20 ? p - rho / slope : p; };
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const double Pi = s.intake;
  GasIterationOutcome out{s.pressure, 0.0, 0.0, 0, false, false};
  double hp[3] = {0.0, 0.0, 0.0}, hr[3] = {0.0, 0.0, 0.0};
  // Bounds on the root: the highest trial with a positive residual and the
  // lowest with a negative one, with their residuals; and the span of the
  // trials so far.
  double below = -kInf, above = kInf, rBelow = 0.0, rAbove = 0.0;
  double lowest = kInf, highest = -kInf;
  bool boundedLast = false;
  double P = s.pressure;
  for (int m = 1; m <= kMaxGasSolves; ++m) {
    const double F = solve(P);
    out.solves = m;
    out.pressure = P;
    out.force = F;
    const double B = balance(P);
    const double rho = B - F;
    out.residual = rho;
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
    if (rho > 0.0 && P > below) {
      below = P;
      rBelow = rho;
    } else if (rho < 0.0 && P < above) {
      above = P;
      rAbove = rho;
    }
    lowest = std::min(lowest, P);
    highest = std::max(highest, P);
    // A trial at the intake pressure (or below it) whose residual is
    // negative puts the root below the intake: the gas would expand past the
    // intake pressure within the step, and the standing valve opens. A
    // small charge is a stiff spring whose pressure falls from well above
    // the intake to it within one step; its first trial then sits at the
    // intake (the steps before extrapolate below it), the trials after it
    // may go no lower, so their residuals are all negative, and a quadratic
    // step through trials a rounding apart is noise that need not fall
    // below the intake: the iteration would run to its limit.
    if (rho < 0.0 && P <= Pi) {
      out.pressure = Pi;
      out.force = balance(Pi);
      out.residual = 0.0;
      out.opened = true;
      return out;
    }
    // Bounds a few roundings apart leave no pressure between them to try:
    // the last trial is as close to the root as the numbers allow.
    if (below > -kInf && above < kInf && above - below <= 4.0 * std::numeric_limits<double>::epsilon() * above) {
      out.converged = true;
      return out;
    }
    if (m == kMaxGasSolves) return out;
    double next;
    if (m == 1) {
      next = s.justEntered ? (1.0 + s.firstStep) * P : s.previous + 1.01 * (s.previous - s.beforePrevious);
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
        if (next <= Pi && below == -kInf) {
          // The pressure falls to the intake, and no trial has shown the
          // root above it: the standing valve opens without another gas
          // solve.
          out.pressure = Pi;
          out.force = balance(Pi);
          out.residual = 0.0;
          out.opened = true;
          return out;
        }
      }
    }
    // A trial that repeats the last one (a pressure that has stood still over
    // the steps before, or a secant through two equal points) would repeat
    // the same solve to the limit: step off it by a small fraction instead,
    // towards the root.
    const double least = kLeastRelativeStep * std::max(std::fabs(P), 1.0);
    if (!std::isfinite(next) || std::fabs(next - P) < least) next = rho > 0.0 ? P + least : P - least;
    // Keep the next trial within what the trials so far have shown.
    const bool bounded = below > -kInf && above < kInf;
    if (bounded && !(next > below && next < above)) {
      next = boundedLast ? 0.5 * (below + above) : below - rBelow * (above - below) / (rAbove - rBelow);
      if (!(next > below && next < above)) next = 0.5 * (below + above);
      boundedLast = true;
    } else if (!bounded && below > -kInf && !(next > below)) {
      // Every residual so far is positive: the root lies above every trial.
      next = below + std::max(highest - lowest, least);
      boundedLast = false;
    } else {
      boundedLast = false;
    }
    P = next;
  }
  return out;
}

}  // namespace mxc
