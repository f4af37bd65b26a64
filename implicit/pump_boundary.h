// The pump end of the implicit time step: which valve is open decides the
// last row of the step's system (a force held by the discharge or intake
// pressure, a spring of rods and tubing with both valves closed, or gas in
// the chamber whose pressure is iterated until the rods and the gas agree).
// A state change within the step solves the row again. Derives the plunger
// motion, the chamber pressure and the tubing force of the step. The time
// stepping assembles the other rows and owns the records.
#pragma once

#include <cstdint>
#include <vector>

#include "implicit/step_records.h"

namespace mxc {

struct PumpBoundary {
  // Fixed for the run.
  double plungerArea = 0.0;     // in2
  double rodArea = 0.0;         // in2, bottom rod
  double tubingIdArea = 0.0;    // in2
  double tubingOdArea = 0.0;    // in2
  double dischargePressure = 0.0;  // psia
  double intakePressure = 0.0;     // psia
  double gasExponent = 1.27;
  double fillage = 1.0;
  double deadVolume = 1.0;      // in3
  double rodEndSpring = 0.0;    // lb/ft, half element above the plunger
  double tubingSpring = 0.0;    // lb/ft
  double seriesSpring = 0.0;    // lb/ft
  double dt = 0.0;              // s
  double firstPressureStep = 1e-5;  // relative, first secant step of the gas iteration

  // Carried from step to step.
  int32_t state = 1;
  double previousPlungerPosition = 0.0;  // ft
  double previousTubingStretch = 0.0;    // ft
  bool gasEntry = false;
  // The plunger's rise against the barrel (ft) with the standing valve open
  // since the chamber last discharged: what it drew in on this stroke.
  double intakeSweep = 0.0;
  int32_t iostat = 0;
  int32_t solves = 0;  // solves of the last step
  // The chamber-pressure iteration that set iostat: its last trial
  // pressure (psia), the residual there (lb) and its solves.
  double failedPressure = 0.0;
  double failedResidual = 0.0;
  int32_t failedSolves = 0;

  // Runs the boundary for step k of M. records holds slots 0..M; rec is
  // the step's record, ref the previous step's (slot 0 for the run's first
  // step, record M at the start of later cycles). bottomDisplacement is the
  // pump node's displacement before the step (ft). The system's rows
  // 1..n-1 must be assembled; on return the accepted solution is in
  // system.x.
  void step(StepSystem& system, std::vector<StepRecord>& records, int k, int M, bool firstOfRun,
            const StepRecord& ref, StepRecord& rec, double bottomDisplacement, double pumpDrag);
};

}  // namespace mxc
