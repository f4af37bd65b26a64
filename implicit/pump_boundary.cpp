// Pump-chamber states and their rows. Travelling valve open: the rods carry
// the discharge pressure on their end. Standing valve open: they lift the
// fluid load. Both closed: the rod end works against the rod-end and tubing
// springs in series, and the chamber pressure follows from the force balance
// on the tubing bottom. Gas in the chamber: the rod-end force depends on the
// pressure through the gas law, so the pressure is iterated (secant, then
// inverse quadratic steps) until the force the rods give and the force the
// pressure implies agree.
#include "implicit/pump_boundary.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "implicit/gas_pressure_iteration.h"
#include "implicit/time_stepping.h"

namespace mxc {

namespace {

constexpr int kMaxStateChanges = 21;  // the 21st change of a step takes effect at the next step

// The plunger's travel against the barrel (ft) over the cycle that ends with
// the step before step k: the stroke the pump is making, which bounds what
// the chamber can hold. Record k is left out, as it holds this step's trial;
// in the run's first cycle the records after it still hold the rods at
// rest, where the plunger started.
double travel_over_last_cycle(const std::vector<StepRecord>& records, int k, int M) {
  double top = -std::numeric_limits<double>::infinity();
  double bottom = std::numeric_limits<double>::infinity();
  for (int j = 1; j <= M; ++j) {
    if (j == k) continue;
    const double x = records[j].plungerPosition - records[j].tubingStretch;
    top = std::max(top, x);
    bottom = std::min(bottom, x);
  }
  return top > bottom ? top - bottom : 0.0;
}

}  // namespace

void PumpBoundary::step(StepSystem& system, std::vector<StepRecord>& records, int k, int M, bool firstOfRun,
                        const StepRecord& ref, StepRecord& rec, double bottomDisplacement, double pumpDrag) {
  const double Ap = plungerArea, Ar = rodArea, Pd = dischargePressure, Pi = intakePressure;
  const double lifting = (Ap - Ar) * Pd - Ap * Pi - pumpDrag;
  const double discharge = -Ar * Pd - pumpDrag;
  rec.liftingLoad = lifting;
  rec.dischargeLoad = discharge;
  rec.dischargePressure = Pd;

  system.sweep();
  solves = 0;
  double v = 0.0, F = 0.0;  // pump node velocity and rod-end force of the last solve
  const auto solve = [&](double sub, double main, double rhs) {
    system.solveLast(sub, main, rhs, v, F);
    ++solves;
  };
  // Plunger below the pump node by the stretch of the half element; the
  // load leaving the rods goes to the tubing.
  const auto derive = [&](double previousPosition) {
    rec.plungerPosition = bottomDisplacement + v * dt - F / rodEndSpring;
    rec.plungerVelocity = (rec.plungerPosition - previousPosition) / dt;
    rec.tubingForce = ref.tubingForce - (F - ref.pumpLoad);
    rec.tubingStretch = -rec.tubingForce / tubingSpring;
  };

  bool stop = false;
  for (int attempts = 1; !stop;) {
    int next = 0;
    switch (state) {
      case kTravellingValveOpen: {
        solve(0.0, 1.0, discharge);
        derive(previousPlungerPosition);
        rec.chamberPressure = Pd;
        // The plunger turning upwards against the barrel closes the valve.
        if (rec.plungerPosition - rec.tubingStretch > previousPlungerPosition - previousTubingStretch) next = 1;
        break;
      }
      case kBothValvesClosed: {
        const double spring = rodEndSpring * tubingSpring / (rodEndSpring + tubingSpring);
        solve(-spring * dt, 1.0, ref.pumpLoad);
        rec.tubingForce = ref.tubingForce - (F - ref.pumpLoad);
        rec.tubingStretch = -rec.tubingForce / tubingSpring;
        const double P = (rec.tubingForce - pumpDrag + tubingOdArea * Pi - (tubingIdArea - Ap) * Pd) / Ap;
        rec.plungerVelocity = v - (F - ref.pumpLoad) / (dt * rodEndSpring);
        rec.plungerPosition = ref.plungerPosition + rec.plungerVelocity * dt;
        if (P <= Pi) {
          rec.chamberPressure = Pi;
          next = kStandingValveOpen;
        } else if (P > Pd) {
          rec.chamberPressure = Pd;
          next = kTravellingValveOpen;
        } else {
          rec.chamberPressure = P;
        }
        break;
      }
      case kStandingValveOpen: {
        solve(0.0, 1.0, lifting);
        derive(previousPlungerPosition);
        rec.chamberPressure = Pi;
        const double before = firstOfRun ? 0.0 : ref.plungerPosition - ref.tubingStretch;
        if (rec.plungerPosition - rec.tubingStretch < before) {
          if (fillage >= 1.0) {
            next = kBothValvesClosed;
          } else {
            gasEntry = true;
            next = kGasCompression;
          }
        }
        break;
      }
      default: {  // kGasCompression
        state = kGasCompression;
        if (firstOfRun) {
          // No earlier step to take the gas reference from.
          if (iostat == 0) iostat = kStatusGasAtFirstStep;
          stop = true;
          break;
        }
        StepRecord& last = records[M];
        // Gas that the chamber holds at the intake pressure (in3) is at most
        // the unfilled share of the stroke the plunger makes, plus the dead
        // volume: the liquid takes the rest. Asked for only where gas enters
        // or passes into a new cycle, as it reads the whole cycle.
        const auto capacity = [&] {
          return (1.0 - fillage) * 12.0 * travel_over_last_cycle(records, k, M) * Ap + deadVolume;
        };
        // The charge at the intake pressure (ft3) has two parts. The gas
        // drawn in: the unfilled share of what the plunger swept with the
        // standing valve open on this stroke, not of a whole stroke (a valve
        // that opens late takes in little). And a cushion in the dead
        // volume, the space between the valves that the plunger never
        // sweeps, which holds gas too: as much as the sweep, up to the whole
        // dead volume. The cushion is not drawn in (below 1 in3 of sweep the
        // charge is (2 - fillage) times the sweep): it stands for the gas
        // the clearance keeps once the pump takes in gas at all, and it
        // shrinks with the sweep, so that a valve open for a few hundredths
        // of an inch leaves a charge of that size, not the whole dead
        // volume, and the card passes smoothly to a stroke whose valve stays
        // shut. Such a small charge is a spring as stiff as the rods: its
        // pressure can fall from tens of psi to the intake within one step,
        // and the pressure iteration then opens the standing valve.
        const auto gasAtEntry = [&] {
          const double swept = 12.0 * intakeSweep * Ap;
          const double cushion = std::min(deadVolume, swept);
          return std::min((1.0 - fillage) * swept + cushion, capacity()) / 1728.0;
        };
        double Pref, Vref, P, P1 = 0.0, P2 = 0.0;
        if (gasEntry) {
          Pref = Pi;
          Vref = gasAtEntry();
          last.gasVolume = Vref;
          P = Pi;
        } else if (k == 1) {
          // The step before is the cycle's last, two back the one before it.
          // Gas kept over from the cycles before, which drew it in on
          // strokes longer than the one the pump makes now (the start from
          // rest overshoots), keeps no more than the chamber holds; the
          // cut is written back where the next step reads the volume.
          Pref = last.chamberPressure;
          const double atIntake = 1728.0 * last.gasVolume * std::pow(Pref / Pi, 1.0 / gasExponent);
          const double holds = capacity();
          if (atIntake > holds) last.gasVolume *= holds / atIntake;
          Vref = last.gasVolume;
          P = std::max(Pi, Pref);
          P1 = last.chamberPressure;
          P2 = records[M > 1 ? M - 1 : M].chamberPressure;
        } else {
          StepRecord& r1 = records[k - 1];
          const StepRecord& r2 = k == 2 ? records[M] : records[k - 2];
          P1 = r1.chamberPressure;
          P2 = r2.chamberPressure;
          Pref = P1;
          if (P2 > 0.0 && P1 > 0.0 && r2.gasVolume > 0.0) {
            Vref = r2.gasVolume * std::pow(P2 / P1, 1.0 / gasExponent);
            r1.gasVolume = Vref;
          } else {
            Vref = r1.gasVolume;
          }
          P = std::max(Pi, P1 + 0.99 * (P1 - P2));
        }
        if (!gasEntry && Pref < Pi) Pref = Pi + 0.1;
        if (!(Vref > 0.0)) Vref = gasAtEntry();

        const double ks = seriesSpring;
        const double fluidLoad = (Ap - Ar) * Pd - pumpDrag;
        GasIterationStart start{P, P1, P2, Pi, firstPressureStep, gasEntry};
        const GasIterationOutcome g = iterate_gas_pressure(
            start,
            [&](double trial) {
              double ratio = Pref / trial;
              if (!(ratio > 0.0)) ratio = 0.01;
              // A chamber that took in no gas has no gas spring.
              const double gas =
                  Vref > 0.0 ? ks * (144.0 * Vref / Ap) * (1.0 - std::pow(ratio, 1.0 / gasExponent)) : 0.0;
              solve(-ks * dt, 1.0, ref.pumpLoad + gas);
              return F;
            },
            [&](double trial) { return fluidLoad - Ap * trial; });
        if (g.opened) {
          P = g.pressure;
        } else {
          if (!g.converged && iostat == 0) {
            iostat = kStatusGasNotConverged;
            failedPressure = g.pressure;
            failedResidual = g.residual;
            failedSolves = g.solves;
          }
          P = (fluidLoad - g.force) / Ap;
          gasEntry = false;
        }
        rec.chamberPressure = P;
        rec.tubingForce = Ap * P + pumpDrag - tubingOdArea * Pi + (tubingIdArea - Ap) * Pd;
        if (P <= Pi) {
          rec.chamberPressure = Pi;
          next = kStandingValveOpen;
        } else if (P >= Pd) {
          rec.chamberPressure = Pd;
          next = kTravellingValveOpen;
        } else {
          derive(ref.plungerPosition);
          rec.gasVolume = Vref * std::pow(Pref / P, 1.0 / gasExponent);
        }
        break;
      }
    }
    if (stop || next == 0) break;
    state = next;
    if (++attempts >= kMaxStateChanges) break;
  }
  rec.pumpLoad = F;
  rec.pumpState = state;
  // The discharge empties the chamber of what the last intake drew in.
  if (state == kStandingValveOpen) {
    const double rise = (rec.plungerPosition - rec.tubingStretch) - (previousPlungerPosition - previousTubingStretch);
    if (rise > 0.0) intakeSweep += rise;
  } else if (state == kTravellingValveOpen) {
    intakeSweep = 0.0;
  }
  // A step that ends without gas in the chamber holds no gas volume: the
  // next compression starts from the gas its entry takes in, not from a
  // volume this record kept from an earlier stroke.
  if (state != kGasCompression) rec.gasVolume = 0.0;
  system.backSubstitute();
}

}  // namespace mxc
