// The implicit time stepping of the rod string: the damped axial motion over
// several pumping cycles on a staggered grid (node velocities, segment
// forces), one tridiagonal system per time step, the surface driven by the
// unit's motion, rod-tubing friction and the pump boundary plugged in, and
// the last cycle recorded as surface and pump cards, load profiles along the
// string, pump-chamber series and, optionally, a card per node. Friction and
// the pump boundary have their own files; the set-up prepares the input.
#pragma once

#include <cstdint>
#include <vector>

#include "implicit/simulation_config.h"
#include "implicit/survey_mesh.h"

namespace mxc {

// Solver status codes.
constexpr int32_t kStatusGasAtFirstStep = -8529;    // gas compression at the run's first step
constexpr int32_t kStatusGasNotConverged = -8542;   // chamber pressure iteration did not converge

// Pump states recorded per point.
enum PumpBoundaryState : int32_t {
  kBothValvesClosed = 1,
  kStandingValveOpen = 2,
  kTravellingValveOpen = 3,
  kGasCompression = 6,
};

// The recorded cycle. Series have M points (M steps per cycle), profiles
// N + 1 entries from the polished rod (0) to the pump (N).
struct SimulationResult {
  bool ok = false;
  int32_t iostat = 0;
  int32_t pointCount = 0;
  int32_t topIndex = 0;                 // 1-based step of the highest surface position
  int32_t cyclesRun = 0;                // cycles stepped through until the stroke repeated itself
  // The recorded cycle repeated the one before it; false when the run
  // stopped at its cycle cap with the stroke still changing.
  bool settled = false;
  // The test of that: the largest change of a polished-rod load from the
  // cycle before to the recorded one, and the change it allows (lb).
  double cycleChange = 0.0;
  double cycleChangeAllowed = 0.0;
  // Where a pump failure stopped the run (iostat not 0): the cycle and its
  // step, and for -8542 the chamber-pressure iteration's last trial (psia),
  // its residual (lb, the force the pressure implies less the rods' force)
  // and its solves.
  int32_t failedCycle = 0;
  int32_t failedStep = 0;
  double failedPressure = 0.0;
  double failedResidual = 0.0;
  int32_t failedSolves = 0;
  std::vector<double> surfacePosition;  // in
  std::vector<double> surfaceLoad;      // lb
  std::vector<double> pumpPosition;     // in
  std::vector<double> pumpLoad;         // lb
  std::vector<double> torqueFactor;     // in
  std::vector<double> motionAngle;      // spline abscissa
  std::vector<double> auxSeriesA;
  std::vector<double> pumpVelocity;     // ft/s
  std::vector<double> auxSeriesB;
  std::vector<double> pumpAcceleration;  // ft/s2
  std::vector<double> auxSeriesC;
  std::vector<double> auxSeriesD;
  double maxSurfaceLoad = 0.0;
  double minSurfaceLoad = 0.0;
  double rodWeight = 0.0;  // lb
  double fluidLoad = 0.0;  // lb, rod-end load of the lifting stroke
  std::vector<MeshNode> nodes;
  std::vector<int32_t> pumpStates;
  std::vector<double> pumpChamberPressure;  // psia
  std::vector<double> pumpDragForce;        // lb
  std::vector<double> rodDragForce;         // lb, polished-rod drag
  std::vector<double> depthLoadMax;         // lb
  std::vector<double> depthLoadMin;
  std::vector<double> profileDepth;         // ft
  std::vector<double> profileVerticalDepth;  // ft, true vertical depth of each entry
  std::vector<double> dragProfile;          // lb
  std::vector<double> sideLoad;             // lb
  int32_t cardCount = 0;                    // N + 1 when cards are saved
  int32_t cardPointCount = 0;               // M when cards are saved
  std::vector<double> cardPositions;        // in; node j at point i: i (N + 1) + j
  std::vector<double> cardLoads;            // lb
};

// Runs the configuration. Pure: reads the configuration and the
// environment (VORN_NF_MODE, VORN_STICK_COOLDOWN, VORN_STICK_DEBUG,
// VORN_STICK_TRACE), allocates everything up front and nothing inside the
// step loop. A configuration without elements or steps gives a result with
// ok false and iostat 0; a pump failure stops the run with its iostat.
SimulationResult simulate(const SimulationConfig& config);

}  // namespace mxc
