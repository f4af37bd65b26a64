// The implicit scheme. Unknowns per step: the polished-rod load, each node's
// velocity and each segment's force, and the rod-end force; node rows carry
// mass, damping and friction slope, segment rows the compliance, so one
// tridiagonal solve advances the whole string. The elastic forces, the
// damping and the polished rod's displacement are averaged over the step
// (trapezoidal rule): second order in time and free of the numerical
// damping that a backward Euler step at the element's travel time puts on
// the stroke's harmonics. Friction (a force that follows the sign of the new
// velocity), the weights and the pump boundary act at the end of the step. Earlier cycles bring the
// string to its periodic state; only the last one is recorded. Everything is
// sized before the first step: the step loop allocates nothing.
//
// The run reads as its steps: the surface motion table, the pump boundary
// and the string's starting state, then per time step assemble, solve (the
// pump boundary), advance and, in the last cycle, record; at the end the
// recorded cycle becomes the profiles, the point series and the cards.
#include "implicit/time_stepping.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "implicit/cubic_spline.h"
#include "implicit/drag_laws.h"
#include "implicit/pump_boundary.h"
#include "implicit/rod_tubing_friction.h"
#include "implicit/step_records.h"

namespace mxc {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kGravity = 32.17405;     // ft/s2
constexpr double kSteelDensity = 491.0;   // lb/ft3
constexpr double kInchesPerFoot = 12.0;
constexpr double kSquareInchesPerFoot = 144.0;
constexpr double kDefaultBottomRodArea = 0.4418;  // in2, 3/4-in rod

// The polished rod hangs on the string: its length that works through the
// stuffing box is twice the stroke. A well that gives no diameter or stroke
// takes a 1.5-in rod and a 100-in stroke.
constexpr double kDefaultPolishedRodDia = 1.5;   // in
constexpr double kDefaultStrokeLength = 100.0;   // in
constexpr double kPolishedRodStrokes = 2.0;      // polished-rod length in strokes
// Weight of the step's end in the averaged terms: one half is the
// trapezoidal rule, one backward Euler. A little above one half the stroke
// keeps the trapezoidal rule's accuracy (the damping the step adds is a
// tenth of backward Euler's: 0.2 % of the rods' work at N/No 0.4 and damping
// 0.05 instead of 2.3 %), while the mesh's shortest waves, which the valves
// and the rods sticking to the tubing excite and which the trapezoidal rule
// would carry on undamped from cycle to cycle, die out.
constexpr double kTheta = 0.55;
// A plunger of unknown length is taken as 4 ft of steel.
constexpr double kDefaultPlungerLength = 4.0;    // ft

// Friction's slope saturates below a fiftieth of the polished rod's fastest
// speed; a polished rod standing still (slower than kStillSpeed) takes
// kStickSpeedAtRest instead.
constexpr double kStickSpeedShare = 0.02;
constexpr double kStillSpeed = 1e-6;        // ft/s
constexpr double kStickSpeedAtRest = 0.001;  // ft/s
// Keeps the drag laws' reference speeds and normalisation off zero.
constexpr double kDragGuard = 1e-10;
// The run steps through whole cycles until the stroke repeats itself: at
// least the configuration's cycle count, then until a cycle's polished-rod
// loads differ from the previous cycle's by no more than kPeriodicTolerance
// of their range, at most kMaxCycles. A start from rest leaves a free
// vibration that decays by exp(-D pi / (N/No)) a cycle (D the damping
// factor): at D 0.05 and N/No 0.4 a third of it is left after each cycle,
// so four cycles left a fifth of it on the card.
constexpr double kPeriodicTolerance = 1e-3;
constexpr int kMaxCycles = 60;
// Start values of running extremes; a stretch above kUnsetLimit was never
// recorded.
constexpr double kUnsetExtreme = 1e30;
constexpr double kUnsetLimit = 1e29;

// Polished-rod speeds of the motion table (ft/s).
struct SurfaceSpeeds {
  double up = 0.0;
  double down = 0.0;
};

// The string's state carried from step to step, and what is fixed for it.
struct RodString {
  int N = 0;
  std::vector<MeshNode> nodes;       // 0..N, node 0 unused
  double u1 = 0.0;                   // ft, displacement of node 1
  double uN = 0.0;                   // ft, displacement of node N
  double topForce = 0.0;             // lb, polished-rod spring force of the last step
  std::vector<double> weff, wair;    // lb, effective and air weight of nodes k..N
  std::vector<double> compliance;    // ft/lb, segment below node j
  std::vector<double> freeRhs;       // node rows' right-hand sides before stuck rows are set
  std::vector<double> prevVelocity;  // ft/s, before the step just solved
};

// Forces applied every step that do not change over the run.
struct FixedLoads {
  DragConfig drag;
  double polishedRodWeight = 0.0;  // lb, on node 1
  double plungerWeight = 0.0;      // lb, on node N, along the hole
};

// What the last cycle keeps beyond the step records.
struct CycleRecording {
  std::vector<double> stretch;     // ft, polished rod to plunger, per step
  std::vector<double> topStretch;  // ft, the half element under the polished rod
  double surfaceMax = -kUnsetExtreme;
  double surfaceMin = kUnsetExtreme;
};

// Surface motion table: one record per step of the cycle, position and
// torque factor from the splines, or the position from the measured card's
// Fourier series.
void fill_motion_table(const SimulationConfig& config, std::vector<StepRecord>& rec, int M) {
  const bool fourier = config.useFourierMotion && !config.fourierA.empty();
  for (int k = 1; k <= M; ++k) {
    StepRecord& r = rec[k];
    r.angle = k * config.motionPeriod / M;
    int err = 0;
    if (config.knotCount >= 1 && config.motionAngle.size() > static_cast<size_t>(config.knotCount)) {
      r.surfacePosition = spline_eval(config.motionAngle, config.motionPosition, config.motionPositionD2, r.angle,
                                      config.knotCount, err);
      r.torqueFactor = spline_eval(config.motionAngle, config.motionTorqueFactor, config.motionTorqueFactorD2,
                                   r.angle, config.knotCount, err);
    }
    if (fourier) {
      const double w = 2.0 * kPi * k / M;
      const size_t terms = config.fourierA.size();
      double y = config.fourierA[0] / 2.0;
      for (size_t n = 1; n < terms; ++n) {
        const double b = n < config.fourierB.size() ? config.fourierB[n] : 0.0;
        y += config.fourierA[n] * std::cos(n * w) + b * std::sin(n * w);
      }
      r.surfacePosition = y;
    }
  }
}

// Fastest polished-rod speeds up and down over the table, the wrap-around
// from the last step to the first included.
SurfaceSpeeds polished_rod_speeds(const std::vector<StepRecord>& rec, int M, double dt) {
  double dMin = (rec[1].surfacePosition - rec[M].surfacePosition) / dt;
  double dMax = dMin;
  for (int k = 1; k < M; ++k) {
    const double d = (rec[k + 1].surfacePosition - rec[k].surfacePosition) / dt;
    dMin = std::min(dMin, d);
    dMax = std::max(dMax, d);
  }
  SurfaceSpeeds s;
  s.down = std::fabs(dMin) / kInchesPerFoot;
  s.up = std::fabs(dMax) / kInchesPerFoot;
  return s;
}

FrictionRun prepare_friction(const SurfaceSpeeds& speeds, double dt, int N) {
  FrictionRun friction;
  read_friction_environment(friction);
  const double vFast = std::max(speeds.up, speeds.down);
  friction.vStick = vFast > kStillSpeed ? kStickSpeedShare * vFast : kStickSpeedAtRest;
  friction.dt = dt;
  if (friction.debug) {
    friction.nodeCaptures.assign(static_cast<size_t>(N) + 1, 0);
    friction.nodeReleases.assign(static_cast<size_t>(N) + 1, 0);
  }
  return friction;
}

double bottom_rod_area(const SimulationConfig& config) {
  const WellData& well = *config.well;
  return config.mesh.sections.empty() || !(config.mesh.sections.back().elementLength > 0.0) || well.tapers.empty()
             ? kDefaultBottomRodArea
             : well.tapers.back().area;
}

// Pump set-up: the boundary's fixed values and its starting state.
PumpBoundary prepare_pump(const SimulationConfig& config, double Ar) {
  const RodElementParams& rp = config.rodParams;
  const int M = rp.stepsPerCycle;
  PumpBoundary pump;
  pump.plungerArea = rp.plungerArea;
  pump.rodArea = Ar;
  pump.tubingIdArea = kPi / 4.0 * rp.tubingInnerDiameter * rp.tubingInnerDiameter;
  pump.tubingOdArea = kPi / 4.0 * rp.tubingOuterDiameter * rp.tubingOuterDiameter;
  pump.dischargePressure = rp.dischargePressure;
  pump.intakePressure = rp.intakePressure;
  pump.gasExponent = config.gasExponent;
  pump.fillage = config.fillage;
  pump.deadVolume = config.deadVolume;
  pump.rodEndSpring = rp.pumpSpringStiffness;
  pump.tubingSpring = rp.tubingStiffness;
  pump.seriesSpring = rp.seriesStiffness;
  pump.dt = rp.timeStep;
  // The gas iteration's first relative step: three orders below a step of
  // the cycle.
  pump.firstPressureStep = std::pow(10.0, -std::round(std::log10(static_cast<double>(M)) + 3.0));
  pump.state = kBothValvesClosed;
  pump.previousTubingStretch = -rp.tubingEndForce / rp.tubingStiffness;
  return pump;
}

// Before the first cycle every step rests on the discharge pressure with
// both valves closed, the tubing stretched by the load it carries at rest.
void reset_step_records(std::vector<StepRecord>& rec, int M, double Ar, const RodElementParams& rp) {
  const double Pd = rp.dischargePressure;
  for (int k = 0; k <= M; ++k) {
    StepRecord& r = rec[k];
    r.plungerPosition = Ar * Pd / rp.rodEndStiffness;
    r.pumpLoad = -Ar * Pd;
    r.dischargePressure = Pd;
    r.tubingForce = rp.tubingEndForce;
    r.tubingStretch = -rp.tubingEndForce / rp.tubingStiffness;
    r.pumpState = kBothValvesClosed;
  }
}

// The string hanging at rest: the polished-rod spring carries the whole
// weight at zero surface position.
RodString prepare_string(const SimulationConfig& config, int N) {
  const RodElementParams& rp = config.rodParams;
  RodString s;
  s.N = N;
  s.nodes = config.mesh.nodes;
  s.nodes.resize(static_cast<size_t>(N) + 1);
  s.u1 = -(s.nodes[1].segmentForce + s.nodes[1].axialWeight) / rp.rodTopStiffness;
  s.uN = 0.0;
  s.topForce = s.nodes[1].segmentForce + s.nodes[1].axialWeight;
  s.weff.assign(static_cast<size_t>(N) + 2, 0.0);
  s.wair.assign(static_cast<size_t>(N) + 2, 0.0);
  for (int k = N; k >= 1; --k) {
    s.weff[k] = s.weff[k + 1] + s.nodes[k].effectiveWeight;
    s.wair[k] = s.wair[k + 1] + s.nodes[k].airWeight;
  }
  s.compliance.assign(static_cast<size_t>(N) + 1, 0.0);
  for (int j = 1; j <= N; ++j) {
    if (s.nodes[j].axialStiffness > 1e-9) s.compliance[j] = s.nodes[j].elementLength / s.nodes[j].axialStiffness;
  }
  s.freeRhs.assign(static_cast<size_t>(N) + 1, 0.0);
  s.prevVelocity.assign(static_cast<size_t>(N) + 1, 0.0);
  return s;
}

FluidInertiaConfig prepare_fluid_inertia(const SimulationConfig& config, int N) {
  FluidInertiaConfig inertia{};
  if (config.inertiaDisabled == 0) {
    const WellData& well = *config.well;
    const double compressibility =
        well.fluidCompressibility > 0.0 ? well.fluidCompressibility : well.compressibilityMicro * 1e-6;
    init_fluid_inertia(inertia, config.rodParams.pumpDepth, well.fluidLevel, well.sgFluid, well.pressureTubing,
                       compressibility, config.rodParams.timeStep, N);
  }
  return inertia;
}

// Entries of the system that stay the same for every step: the polished-rod
// spring, the couplings between neighbours and the segments' compliance.
void set_constant_rows(StepSystem& sys, const RodString& s, const RodElementParams& rp) {
  const int N = s.N;
  const double dt = rp.timeStep;
  sys.resize(2 * N + 1);
  sys.b[1] = 1.0;
  sys.c[1] = rp.rodTopStiffness * kTheta * dt;
  for (int k = 1; k <= N; ++k) {
    sys.a[2 * k] = -kTheta;
    sys.c[2 * k] = kTheta;
  }
  for (int j = 1; j < N; ++j) {
    sys.a[2 * j + 1] = -kTheta;
    sys.c[2 * j + 1] = kTheta;
    sys.b[2 * j + 1] = s.nodes[j].elementLength / (s.nodes[j].axialStiffness * dt);
  }
}

FixedLoads fixed_loads(const SimulationConfig& config, const MeshNode& bottom) {
  const WellData& well = *config.well;
  FixedLoads f{{0.0, 0.0, 0.0, 0.0, config.pumpDragUp, config.pumpDragUpSqrt, config.pumpDragUpLinear,
                config.pumpDragUpQuadratic, config.pumpDragDown, config.pumpDragDownSqrt, config.pumpDragDownLinear,
                config.pumpDragDownQuadratic}};
  const double prd = well.polishedRodDia > 0.0 ? well.polishedRodDia : kDefaultPolishedRodDia;
  const double prWeightPerFt = kPi / 4.0 * prd * prd / kSquareInchesPerFoot * kSteelDensity;
  const double stroke = well.pumpingUnit.strokeLength > 0.0 ? well.pumpingUnit.strokeLength : kDefaultStrokeLength;
  const double prLength = kPolishedRodStrokes * stroke / kInchesPerFoot;
  f.polishedRodWeight = prWeightPerFt * prLength;
  const double plungerLength = well.plungerLength > 0.0 ? well.plungerLength : kDefaultPlungerLength;
  f.plungerWeight = config.rodParams.plungerArea / kSquareInchesPerFoot * kSteelDensity * plungerLength *
                    std::cos(bottom.inclination * kPi / 180.0);
  return f;
}

// Polished-rod drag of the step, opposing the rod's motion since the
// previous step.
double polished_rod_drag(const SimulationConfig& config, const SurfaceSpeeds& speeds, double y, double y0,
                         double dt) {
  const double vRef = y > y0 ? speeds.down : speeds.up;
  const double s = std::fabs((y - y0) / dt / kInchesPerFoot) / (kDragGuard + vRef);
  const double D = config.prDragC0 + config.prDragC1 + config.prDragC2 + kDragGuard;
  const double law = config.prDragForce * (config.prDragC0 + config.prDragC1 * s + config.prDragC2 * s * s) / D;
  return y > y0 ? -law : law;
}

// Plunger drag of the step, from the plunger's speed at the previous step.
double plunger_drag(const FixedLoads& loads, const SurfaceSpeeds& speeds, double v) {
  double vRef = v > 0.0 ? speeds.up : speeds.down;
  if (vRef < kDragGuard) vRef = 1.0;
  return compute_pump_drag(loads.drag, v, vRef);
}

// Assembles every row of the step but the pump's: node momentum (mass,
// damping, friction slope; weight and pressure on the shoulders), segment
// compliance, the drags and fixed weights, stuck nodes, and the polished rod
// driven to this step's surface position.
void assemble_step(StepSystem& sys, RodString& s, const FixedLoads& loads, const SimulationConfig& config,
                   const SurfaceSpeeds& speeds, const StepRecord& prev, StepRecord& cur) {
  const RodElementParams& rp = config.rodParams;
  const int N = s.N;
  const double dt = rp.timeStep;
  const double y = cur.surfacePosition;
  cur.rodDrag = polished_rod_drag(config, speeds, y, prev.surfacePosition, dt);
  cur.pumpDrag = plunger_drag(loads, speeds, prev.plungerVelocity);
  for (int i = 1; i <= N; ++i) {
    const MeshNode& node = s.nodes[i];
    const double mass = node.weight / kGravity;
    const double damp = node.velocity > 0.0 ? node.dampUp : node.dampDown;
    // Forces at the end of the step: weight, tubing pressure on the
    // shoulders, the drags and fixed weights at the two ends.
    double external = -node.axialWeight - (i < N ? node.pressureAreaForce : 0.0);
    if (i == 1) external += cur.rodDrag - loads.polishedRodWeight;
    if (i == N) external -= loads.plungerWeight;
    // The net force on the node with the inertia of its velocity over one
    // step: what friction holds a node against (its row as a backward
    // Euler step would have it).
    s.freeRhs[i] = mass * node.velocity / dt + external;
    if (node.stickState == 1) {
      sys.a[2 * i] = 0.0;
      sys.b[2 * i] = 1.0;
      sys.c[2 * i] = 0.0;
      sys.r[2 * i] = 0.0;
      continue;
    }
    // The segment forces above and below the node at the start of the step
    // (entry 2i - 1 and 2i + 1 of the last solution; the rod-end force for
    // the last node).
    const double above = i == 1 ? s.topForce : s.nodes[i - 1].segmentForce;
    const double below = i < N ? node.segmentForce : prev.pumpLoad;
    sys.a[2 * i] = -kTheta;
    sys.b[2 * i] = mass * (1.0 / dt + kTheta * damp) + node.frictionSlope;
    sys.c[2 * i] = kTheta;
    sys.r[2 * i] = mass * (1.0 / dt - (1.0 - kTheta) * damp) * node.velocity + (1.0 - kTheta) * (above - below) +
                   external;
  }
  for (int j = 1; j < N; ++j) {
    sys.r[2 * j + 1] = s.nodes[j].segmentForce * sys.b[2 * j + 1] +
                       (1.0 - kTheta) * (s.nodes[j].velocity - s.nodes[j + 1].velocity);
  }
  sys.r[1] = rp.rodTopStiffness * (y / kInchesPerFoot - s.u1 - (1.0 - kTheta) * dt * s.nodes[1].velocity);
}

// Takes the accepted solution into the string's state and the step record.
void advance(const std::vector<double>& x, RodString& s, const RodElementParams& rp, StepRecord& cur) {
  const int N = s.N;
  const double dt = rp.timeStep;
  cur.surfaceLoad = x[1] + rp.foCorrection;
  cur.pumpLoad = x[2 * N + 1];
  s.topForce = x[1];
  s.u1 += (kTheta * x[2] + (1.0 - kTheta) * s.nodes[1].velocity) * dt;
  s.uN += x[2 * N] * dt;
  cur.bottomDisplacement = s.uN;
  for (int i = 1; i <= N; ++i) {
    s.prevVelocity[i] = s.nodes[i].velocity;
    s.nodes[i].velocity = x[2 * i];
  }
  for (int j = 1; j < N; ++j) s.nodes[j].segmentForce = x[2 * j + 1];
}

// Last cycle: the step's stretch, the load extremes per node and at the
// surface, and the loads of the cards at depth. Every extreme the run
// reports starts afresh at the cycle's first step, the friction's too (the
// friction update that follows takes them up): the cycles before it carry
// the start from rest, which can press the rods on the tubing harder than
// the periodic stroke ever does.
void record_step(const std::vector<double>& x, RodString& s, const RodElementParams& rp, int k, const StepRecord& cur,
                 CycleRecording& out, SimulationResult& res, bool cards) {
  const int N = s.N;
  // Stretch between the polished rod and the plunger: the half elements at
  // both ends and every segment between the nodes.
  out.topStretch[k] = x[1] / rp.rodTopStiffness;
  double stretch = out.topStretch[k] + x[2 * N + 1] / rp.rodEndStiffness;
  for (int j = 1; j < N; ++j) stretch += s.nodes[j].segmentForce * s.compliance[j];
  out.stretch[k] = stretch;
  for (int j = 1; j <= N; ++j) {
    MeshNode& node = s.nodes[j];
    if (k == 1) {
      node.maxForce = node.minForce = node.segmentForce;
      node.maxFrictionForce = 0.0;
      node.maxNormalForce = 0.0;
    } else {
      node.maxForce = std::max(node.maxForce, node.segmentForce);
      node.minForce = std::min(node.minForce, node.segmentForce);
    }
  }
  if (k == 1) {
    out.surfaceMax = out.surfaceMin = cur.surfaceLoad;
  } else {
    out.surfaceMax = std::max(out.surfaceMax, cur.surfaceLoad);
    out.surfaceMin = std::min(out.surfaceMin, cur.surfaceLoad);
  }
  if (cards) {
    double* row = &res.cardLoads[static_cast<size_t>(k - 1) * (N + 1)];
    for (int j = 1; j < N; ++j) row[j] = s.nodes[j].segmentForce;
  }
}

// Rod-tubing friction of every node after the step. Entry 2i - 1 of the
// solution is the force above node i, 2i + 1 the force below it (the
// rod-end force for the last node).
void update_friction(FrictionRun& friction, RodString& s, const std::vector<double>& x, int cycle, int k) {
  for (int i = 1; i <= s.N; ++i) {
    const FrictionStep fs{cycle, k, i, s.weff[i], x[2 * i - 1], x[2 * i + 1], s.freeRhs[i], s.prevVelocity[i]};
    update_node_friction(friction, s.nodes[i], fs);
  }
  if (friction.debug) {
    friction.stepBalanceMax = std::max(friction.stepBalanceMax, friction.stepBalance);
    friction.stepBalance = 0.0;
  }
}

void print_cycle_statistics(FrictionRun& friction, int cycle, long& solveSum, int& solveMax) {
  std::fprintf(stderr,
               "STICKDBG: cycle=%d Wkin=%.6e KEcap=%.6e Wbrk=%.6e WbrkPos=%.6e WstepMax=%.6e caps=%ld rels=%ld "
               "stuckSteps=%ld FcRatioMax=%.4f ctSum=%ld ctMax=%d\n",
               cycle, friction.slidingWork, friction.capturedEnergy, 0.0, 0.0, friction.stepBalanceMax,
               friction.captures, friction.releases, friction.stuckSteps, friction.forceRatioMax, solveSum, solveMax);
  friction.slidingWork = friction.capturedEnergy = 0.0;
  friction.stepBalanceMax = -1e300;
  friction.captures = friction.releases = friction.stuckSteps = 0;
  friction.forceRatioMax = 0.0;
  solveSum = 0;
  solveMax = 0;
}

void print_node_statistics(const FrictionRun& friction, const RodString& s) {
  for (int i = 1; i <= s.N; ++i) {
    if (friction.nodeCaptures[i] || friction.nodeReleases[i]) {
      std::fprintf(stderr, "STICKDBG_EL: e=%d md=%.1f caps=%ld rels=%ld\n", i, s.nodes[i].md,
                   friction.nodeCaptures[i], friction.nodeReleases[i]);
    }
  }
}

// Whether the cycle just run repeats the previous one's polished-rod loads;
// the largest change and the change allowed go into res.
bool stroke_repeats(const std::vector<StepRecord>& rec, const std::vector<double>& previous, int M,
                    const CycleRecording& recording, bool havePrevious, SimulationResult& res) {
  if (!havePrevious) return false;
  const double range = std::max(recording.surfaceMax - recording.surfaceMin, 1.0);
  double change = 0.0;
  for (int k = 1; k <= M; ++k) change = std::max(change, std::fabs(rec[k].surfaceLoad - previous[k]));
  res.cycleChange = change;
  res.cycleChangeAllowed = kPeriodicTolerance * range;
  return change <= res.cycleChangeAllowed;
}

// Pump-load floor: the smallest rod-end load becomes minus the plunger's
// upward drag. The smallest is at most the load with the travelling valve
// open (the rod end under the discharge pressure): a cycle whose gas never
// reaches the discharge pressure keeps its loads above that zero, so that
// the load still reads as the chamber pressure on the plunger.
void floor_pump_load(std::vector<StepRecord>& rec, int M, double pumpDragUp, double dischargeLoad) {
  double lowest = dischargeLoad;
  for (int k = 1; k <= M; ++k) lowest = std::min(lowest, rec[k].pumpLoad);
  if (lowest < 0.0) {
    const double shift = -(lowest + pumpDragUp);
    for (int k = 1; k <= M; ++k) rec[k].pumpLoad += shift;
  }
}

// Load profiles, surface (0) to pump (N). Mean loads between the surface
// and the pump follow the weight hanging below each node; the shift of each
// inner node is returned for its card.
std::vector<double> fill_profiles(SimulationResult& res, const RodString& s, const std::vector<StepRecord>& rec,
                                  int M, const CycleRecording& recording, double pumpDepth) {
  const int N = s.N;
  const size_t P = static_cast<size_t>(N) + 1;
  res.depthLoadMax.assign(P, 0.0);
  res.depthLoadMin.assign(P, 0.0);
  res.profileDepth.assign(P, 0.0);
  res.profileVerticalDepth.assign(P, 0.0);
  res.dragProfile.assign(P, 0.0);
  res.sideLoad.assign(P, 0.0);
  res.depthLoadMax[0] = recording.surfaceMax;
  res.depthLoadMin[0] = recording.surfaceMin;
  for (int j = 1; j < N; ++j) {
    res.depthLoadMax[j] = s.nodes[j].maxForce;
    res.depthLoadMin[j] = s.nodes[j].minForce;
    res.profileDepth[j] = s.nodes[j].md;
    res.profileVerticalDepth[j] = s.nodes[j].position.z;
    res.dragProfile[j] = s.nodes[j].maxFrictionForce;
    res.sideLoad[j] = s.nodes[j].maxNormalForce;
  }
  double pumpMax = rec[1].pumpLoad, pumpMin = rec[1].pumpLoad;
  for (int k = 2; k <= M; ++k) {
    pumpMax = std::max(pumpMax, rec[k].pumpLoad);
    pumpMin = std::min(pumpMin, rec[k].pumpLoad);
  }
  res.depthLoadMax[N] = pumpMax;
  res.depthLoadMin[N] = pumpMin;
  res.profileDepth[N] = pumpDepth;
  res.profileVerticalDepth[N] = s.nodes[N].position.z;
  res.dragProfile[N] = s.nodes[N].maxFrictionForce;
  res.sideLoad[N] = s.nodes[N].maxNormalForce;

  std::vector<double> shift(P, 0.0);
  if (N > 1 && std::fabs(s.wair[1]) > 1e-9) {
    const double mP = (res.depthLoadMax[N] + res.depthLoadMin[N]) / 2.0;
    const double mS = (res.depthLoadMax[0] + res.depthLoadMin[0]) / 2.0;
    for (int j = 1; j < N; ++j) {
      shift[j] = s.wair[j + 1] / s.wair[1] * (mS - mP) + mP - (res.depthLoadMax[j] + res.depthLoadMin[j]) / 2.0;
      res.depthLoadMax[j] += shift[j];
      res.depthLoadMin[j] += shift[j];
    }
  }
  return shift;
}

// The recorded cycle as point series: cards, pump states and pressures,
// drags; the stuffing box and the fluid column's inertia added on the
// upstroke; the surface and pump columns of the cards at depth.
void fill_point_series(SimulationResult& res, const SimulationConfig& config, const std::vector<StepRecord>& rec,
                       const CycleRecording& recording, FluidInertiaConfig& inertia, double Ar, int N, bool cards) {
  const WellData& well = *config.well;
  const RodElementParams& rp = config.rodParams;
  const int M = rp.stepsPerCycle;
  const double dt = rp.timeStep;

  int top = 1;
  for (int k = 2; k <= M; ++k) {
    if (rec[k].surfacePosition > rec[top].surfacePosition) top = k;
  }
  res.topIndex = top;
  const size_t m = static_cast<size_t>(M);
  res.pointCount = M;
  for (auto* v : {&res.surfacePosition, &res.surfaceLoad, &res.pumpPosition, &res.pumpLoad, &res.torqueFactor,
                  &res.motionAngle, &res.auxSeriesA, &res.pumpVelocity, &res.auxSeriesB, &res.pumpAcceleration,
                  &res.auxSeriesC, &res.auxSeriesD, &res.pumpChamberPressure, &res.pumpDragForce,
                  &res.rodDragForce})
    v->assign(m, 0.0);
  res.pumpStates.assign(m, 0);

  double leastStretch = recording.stretch[1];
  for (int k = 2; k <= M; ++k) leastStretch = std::min(leastStretch, recording.stretch[k]);
  if (leastStretch > kUnsetLimit) leastStretch = 0.0;
  const double Ap = rp.plungerArea;
  // The tubing pressure's push on the polished rod is already in the rods'
  // load: it acts on the shoulder under the polished rod (node 1's
  // pressure-area force), and with the other shoulders and the rod end it
  // sums to the pressure times the polished rod's cross-section.
  const double stuffingBox = well.stuffingBoxFriction;
  const auto ring = [M](int k) { return k >= 1 ? k : k + M; };
  for (int i = 0; i < M; ++i) {
    const int k = i + 1;
    const StepRecord& r = rec[k];
    res.surfacePosition[i] = r.surfacePosition;
    res.torqueFactor[i] = r.torqueFactor;
    res.motionAngle[i] = r.angle;
    res.pumpLoad[i] = r.pumpLoad;
    res.pumpVelocity[i] = r.plungerVelocity;
    res.pumpStates[i] = r.pumpState;
    res.pumpChamberPressure[i] = r.chamberPressure;
    res.pumpDragForce[i] = r.pumpDrag;
    res.rodDragForce[i] = r.rodDrag;
    res.pumpPosition[i] = r.surfacePosition - kInchesPerFoot * (recording.stretch[k] - leastStretch);
    res.surfaceLoad[i] = r.surfaceLoad + (i < top ? stuffingBox : -stuffingBox);
    if (config.inertiaDisabled == 0 && i < top) {
      const double a = (rec[k].surfacePosition - 2.0 * rec[ring(k - 1)].surfacePosition +
                        rec[ring(k - 2)].surfacePosition) /
                       (dt * dt) / kInchesPerFoot;
      if (a > 0.0) {
        const double extra = (Ap - Ar) * advance_fluid_inertia(inertia, a);
        res.pumpLoad[i] += extra;
        res.surfaceLoad[i] += extra;
      }
    }
    if (cards) {
      const size_t row = static_cast<size_t>(i) * (N + 1);
      res.cardPositions[row] = res.surfacePosition[i];
      res.cardLoads[row] = res.surfaceLoad[i];
      res.cardPositions[row + N] = res.pumpPosition[i];
      res.cardLoads[row + N] = res.pumpLoad[i];
    }
  }
  for (int i = 1; i < M; ++i) {
    const double span = rec[i + 1].elapsedTime - rec[i].elapsedTime;
    res.pumpAcceleration[i] = std::fabs(span) > 1e-15 ? (res.pumpVelocity[i] - res.pumpVelocity[i - 1]) / span : 0.0;
  }
  res.maxSurfaceLoad = *std::max_element(res.surfaceLoad.begin(), res.surfaceLoad.end());
  res.minSurfaceLoad = *std::min_element(res.surfaceLoad.begin(), res.surfaceLoad.end());
  res.rodWeight = rp.rodWeight;
  res.fluidLoad = rp.upstrokeLoad;
}

// Each inner node's card: the stretch of the rods above it (the half
// element under the polished rod and the segments down to the node) taken
// off the polished-rod position, and its load moved by the profile's shift.
void fill_intermediate_cards(SimulationResult& res, const RodString& s, const CycleRecording& recording, int M,
                             const std::vector<double>& shift) {
  const int N = s.N;
  for (int i = 0; i < M; ++i) {
    const size_t row = static_cast<size_t>(i) * (N + 1);
    double above = recording.topStretch[i + 1];
    for (int j = 1; j < N; ++j) {
      res.cardPositions[row + j] = above;
      above += res.cardLoads[row + j] * s.compliance[j];
    }
  }
  for (int j = 1; j < N; ++j) {
    double least = res.cardPositions[j];
    for (int i = 1; i < M; ++i) least = std::min(least, res.cardPositions[static_cast<size_t>(i) * (N + 1) + j]);
    if (least > kUnsetLimit) least = 0.0;
    for (int i = 0; i < M; ++i) {
      const size_t row = static_cast<size_t>(i) * (N + 1);
      res.cardPositions[row + j] = res.cardPositions[row] - kInchesPerFoot * (res.cardPositions[row + j] - least);
      if (shift[j] != 0.0) res.cardLoads[row + j] += shift[j];
    }
  }
}

}  // namespace

SimulationResult simulate(const SimulationConfig& config) {
  SimulationResult res;
  const int N = config.mesh.elementCount;
  const RodElementParams& rp = config.rodParams;
  const int M = rp.stepsPerCycle;
  if (N < 1 || M < 1 || !config.well || config.mesh.nodes.size() < static_cast<size_t>(N) + 1) return res;
  const double dt = rp.timeStep;

  std::vector<StepRecord> rec(static_cast<size_t>(M) + 2);
  fill_motion_table(config, rec, M);
  const SurfaceSpeeds speeds = polished_rod_speeds(rec, M, dt);
  FrictionRun friction = prepare_friction(speeds, dt, N);

  const double Ar = bottom_rod_area(config);
  PumpBoundary pump = prepare_pump(config, Ar);
  reset_step_records(rec, M, Ar, rp);
  RodString string = prepare_string(config, N);
  FluidInertiaConfig inertia = prepare_fluid_inertia(config, N);
  StepSystem sys;
  set_constant_rows(sys, string, rp);
  const FixedLoads loads = fixed_loads(config, string.nodes[N]);

  CycleRecording recording;
  recording.stretch.assign(static_cast<size_t>(M) + 1, 0.0);
  recording.topStretch.assign(static_cast<size_t>(M) + 1, 0.0);
  const bool cards = config.saveIntermediateCards && N > 1;
  if (cards) {
    res.cardCount = N + 1;
    res.cardPointCount = M;
    res.cardPositions.assign(static_cast<size_t>(N + 1) * M, 0.0);
    res.cardLoads.assign(static_cast<size_t>(N + 1) * M, 0.0);
  }
  long solveSum = 0;
  int solveMax = 0;
  std::vector<double> previousCycleLoad(static_cast<size_t>(M) + 1, 0.0);

  const int cycles = std::max(0, std::min(config.cycleCount, kMaxCycles));
  for (int cycle = 1; res.iostat == 0 && cycles > 0; ++cycle) {
    res.cyclesRun = cycle;
    pump.previousPlungerPosition = rec[M].plungerPosition;
    pump.gasEntry = false;
    // Every cycle that may be the last one is recorded.
    const bool last = cycle >= cycles;
    for (int k = 1; k <= M; ++k) {
      const bool firstOfRun = cycle == 1 && k == 1;
      const StepRecord& prev = firstOfRun ? rec[0] : rec[k == 1 ? M : k - 1];
      StepRecord& cur = rec[k];

      assemble_step(sys, string, loads, config, speeds, prev, cur);
      pump.step(sys, rec, k, M, firstOfRun, prev, cur, string.uN, cur.pumpDrag);
      solveSum += pump.solves;
      solveMax = std::max(solveMax, static_cast<int>(pump.solves));
      if (pump.iostat != 0) {
        res.iostat = pump.iostat;
        res.failedCycle = cycle;
        res.failedStep = k;
        res.failedPressure = pump.failedPressure;
        res.failedResidual = pump.failedResidual;
        res.failedSolves = pump.failedSolves;
        break;
      }
      advance(sys.x, string, rp, cur);
      if (last) record_step(sys.x, string, rp, k, cur, recording, res, cards);
      update_friction(friction, string, sys.x, cycle, k);

      pump.previousTubingStretch = cur.tubingStretch;
      pump.previousPlungerPosition = cur.plungerPosition;
      cur.elapsedTime = k == 1 ? dt : prev.elapsedTime + dt;
    }
    if (friction.debug) print_cycle_statistics(friction, cycle, solveSum, solveMax);
    if (res.iostat != 0) break;
    if (last) {
      res.settled = stroke_repeats(rec, previousCycleLoad, M, recording, cycle > 1, res);
      if (res.settled || cycle >= kMaxCycles) break;
    }
    for (int k = 1; k <= M; ++k) previousCycleLoad[k] = rec[k].surfaceLoad;
  }
  if (friction.debug) print_node_statistics(friction, string);

  floor_pump_load(rec, M, config.pumpDragUp, -Ar * rp.dischargePressure);
  const std::vector<double> shift = fill_profiles(res, string, rec, M, recording, config.well->pumpDepth);
  fill_point_series(res, config, rec, recording, inertia, Ar, N, cards);
  if (cards) fill_intermediate_cards(res, string, recording, M, shift);

  res.nodes = std::move(string.nodes);
  res.ok = res.iostat == 0;
  return res;
}

}  // namespace mxc
