// The implicit scheme. Unknowns per step: the polished-rod load, each node's
// velocity and each segment's force, and the rod-end force; node rows carry
// mass, damping and friction slope (backward Euler in the velocity),
// segment rows the compliance (backward Euler in the force), so one
// tridiagonal solve advances the whole string. Earlier cycles bring the
// string to its periodic state; only the last one is recorded. Everything is
// sized before the first step: the step loop allocates nothing.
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
constexpr double kDefaultBottomRodArea = 0.4418;  // in2, 3/4-in rod

}  // namespace

SimulationResult simulate(const SimulationConfig& config) {
  SimulationResult res;
  const int N = config.mesh.elementCount;
  const RodElementParams& rp = config.rodParams;
  const int M = rp.stepsPerCycle;
  if (N < 1 || M < 1 || !config.well || config.mesh.nodes.size() < static_cast<size_t>(N) + 1) return res;
  const WellData& well = *config.well;
  const double dt = rp.timeStep;

  // Surface motion, one record per step of the cycle.
  std::vector<StepRecord> rec(static_cast<size_t>(M) + 2);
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

  // Polished-rod speed extremes (ft/s) and the speed below which friction
  // saturates.
  double dMin = (rec[1].surfacePosition - rec[M].surfacePosition) / dt;
  double dMax = dMin;
  for (int k = 1; k < M; ++k) {
    const double d = (rec[k + 1].surfacePosition - rec[k].surfacePosition) / dt;
    dMin = std::min(dMin, d);
    dMax = std::max(dMax, d);
  }
  const double vDown = std::fabs(dMin) / 12.0;
  const double vUp = std::fabs(dMax) / 12.0;
  const double vFast = std::max(vUp, vDown);

  FrictionRun friction;
  read_friction_environment(friction);
  friction.vStick = vFast > 1e-6 ? 0.02 * vFast : 0.001;
  friction.dt = dt;
  if (friction.debug) {
    friction.nodeCaptures.assign(static_cast<size_t>(N) + 1, 0);
    friction.nodeReleases.assign(static_cast<size_t>(N) + 1, 0);
  }

  // Fixed quantities.
  const double Ar = config.mesh.sections.empty() || !(config.mesh.sections.back().elementLength > 0.0) ||
                            well.tapers.empty()
                        ? kDefaultBottomRodArea
                        : well.tapers.back().area;
  const double Pd = rp.dischargePressure;
  PumpBoundary pump;
  pump.plungerArea = rp.plungerArea;
  pump.rodArea = Ar;
  pump.tubingIdArea = kPi / 4.0 * rp.tubingInnerDiameter * rp.tubingInnerDiameter;
  pump.tubingOdArea = kPi / 4.0 * rp.tubingOuterDiameter * rp.tubingOuterDiameter;
  pump.dischargePressure = Pd;
  pump.intakePressure = rp.intakePressure;
  pump.gasExponent = config.gasExponent;
  pump.fillage = config.fillage;
  pump.deadVolume = config.deadVolume;
  pump.rodEndSpring = rp.pumpSpringStiffness;
  pump.tubingSpring = rp.tubingStiffness;
  pump.seriesSpring = rp.seriesStiffness;
  pump.staticTubingStretch = rp.tubingStretch;
  pump.dt = dt;
  pump.firstPressureStep = std::pow(10.0, -std::round(std::log10(static_cast<double>(M)) + 3.0));
  pump.state = kBothValvesClosed;
  pump.previousTubingStretch = -rp.tubingEndForce / rp.tubingStiffness;

  for (int k = 0; k <= M; ++k) {
    StepRecord& r = rec[k];
    r.plungerPosition = Ar * Pd / rp.rodEndStiffness;
    r.pumpLoad = -Ar * Pd;
    r.dischargePressure = Pd;
    r.tubingForce = rp.tubingEndForce;
    r.pumpState = kBothValvesClosed;
  }

  std::vector<MeshNode> nodes = config.mesh.nodes;
  nodes.resize(static_cast<size_t>(N) + 1);
  double u1 = -(nodes[1].segmentForce + nodes[1].axialWeight) / rp.rodTopStiffness;
  double uN = 0.0;
  std::vector<double> weff(static_cast<size_t>(N) + 2, 0.0), wair(static_cast<size_t>(N) + 2, 0.0);
  for (int k = N; k >= 1; --k) {
    weff[k] = weff[k + 1] + nodes[k].effectiveWeight;
    wair[k] = wair[k + 1] + nodes[k].airWeight;
  }
  std::vector<double> compliance(static_cast<size_t>(N) + 1, 0.0);
  for (int j = 1; j <= N; ++j) {
    if (nodes[j].axialStiffness > 1e-9) compliance[j] = nodes[j].elementLength / nodes[j].axialStiffness;
  }

  FluidInertiaConfig inertia{};
  if (config.inertiaDisabled == 0) {
    const double compressibility =
        well.fluidCompressibility > 0.0 ? well.fluidCompressibility : well.compressibilityMicro * 1e-6;
    init_fluid_inertia(inertia, rp.pumpDepth, well.fluidLevel, well.sgFluid, well.pressureTubing, compressibility,
                       dt, N);
  }

  const int n = 2 * N + 1;
  StepSystem sys;
  sys.resize(n);
  sys.b[1] = 1.0;
  sys.c[1] = rp.rodTopStiffness * dt;
  for (int k = 1; k <= N; ++k) {
    sys.a[2 * k] = -1.0;
    sys.c[2 * k] = 1.0;
  }
  for (int j = 1; j < N; ++j) {
    sys.a[2 * j + 1] = -1.0;
    sys.c[2 * j + 1] = 1.0;
    sys.b[2 * j + 1] = nodes[j].elementLength / (nodes[j].axialStiffness * dt);
  }

  const DragConfig drag{0.0,
                        0.0,
                        0.0,
                        0.0,
                        config.pumpDragUp,
                        config.pumpDragUpSqrt,
                        config.pumpDragUpLinear,
                        config.pumpDragUpQuadratic,
                        config.pumpDragDown,
                        config.pumpDragDownSqrt,
                        config.pumpDragDownLinear,
                        config.pumpDragDownQuadratic};
  const double prd = well.polishedRodDia;
  const double prWeightPerFt = prd > 0.0 ? kPi / 4.0 * prd * prd / 144.0 * kSteelDensity : 6.025476534814799;
  const double prLength = well.pumpingUnit.strokeLength > 0.0 ? 2.0 * well.pumpingUnit.strokeLength / 12.0
                                                              : 16.666666666666668;
  const double polishedRodWeight = prWeightPerFt * prLength;
  const double plungerLengthFt = well.plungerLength > 0.0 ? well.plungerLength : 4.0;
  const double plungerWeight =
      rp.plungerArea / 144.0 * kSteelDensity * plungerLengthFt * std::cos(nodes[N].inclination * kPi / 180.0);

  std::vector<double> freeRhs(static_cast<size_t>(N) + 1, 0.0), prevVelocity(static_cast<size_t>(N) + 1, 0.0);
  std::vector<double> stretch(static_cast<size_t>(M) + 1, 0.0), topStretch(static_cast<size_t>(M) + 1, 0.0);
  const bool cards = config.saveIntermediateCards && N > 1;
  if (cards) {
    res.cardCount = N + 1;
    res.cardPointCount = M;
    res.cardPositions.assign(static_cast<size_t>(N + 1) * M, 0.0);
    res.cardLoads.assign(static_cast<size_t>(N + 1) * M, 0.0);
  }
  double surfaceMax = -1e30, surfaceMin = 1e30;
  long solveSum = 0;
  int solveMax = 0;

  for (int cycle = 1; cycle <= config.cycleCount && res.iostat == 0; ++cycle) {
    pump.previousPlungerPosition = rec[M].plungerPosition;
    pump.gasEntry = false;
    const bool last = cycle == config.cycleCount;
    for (int k = 1; k <= M; ++k) {
      const bool firstOfRun = cycle == 1 && k == 1;
      const StepRecord& prev = firstOfRun ? rec[0] : rec[k == 1 ? M : k - 1];
      StepRecord& cur = rec[k];

      for (int i = 1; i <= N; ++i) {
        const MeshNode& node = nodes[i];
        const double damp = node.velocity > 0.0 ? node.dampUp : node.dampDown;
        sys.b[2 * i] = node.weight / kGravity * (damp + 1.0 / dt) + node.frictionSlope;
        sys.r[2 * i] = node.velocity * node.weight / (kGravity * dt) - node.axialWeight -
                       (i < N ? node.pressureAreaForce : 0.0);
      }
      for (int j = 1; j < N; ++j) sys.r[2 * j + 1] = nodes[j].segmentForce * sys.b[2 * j + 1];

      const double y = cur.surfacePosition;
      const double y0 = prev.surfacePosition;
      {
        const double vRef = y > y0 ? vDown : vUp;
        const double s = std::fabs((y - y0) / dt / 12.0) / (1e-10 + vRef);
        const double D = config.prDragC0 + config.prDragC1 + config.prDragC2 + 1e-10;
        const double law = config.prDragForce * (config.prDragC0 + config.prDragC1 * s + config.prDragC2 * s * s) / D;
        cur.rodDrag = y > y0 ? -law : law;
      }
      sys.r[2] += cur.rodDrag;
      {
        const double v = prev.plungerVelocity;
        double vRef = v > 0.0 ? vUp : vDown;
        if (vRef < 1e-10) vRef = 1.0;
        cur.pumpDrag = compute_pump_drag(drag, v, vRef);
      }
      sys.r[2] -= polishedRodWeight;
      sys.r[2 * N] -= plungerWeight;

      for (int i = 1; i <= N; ++i) {
        freeRhs[i] = sys.r[2 * i];
        if (nodes[i].stickState == 1) {
          sys.a[2 * i] = 0.0;
          sys.b[2 * i] = 1.0;
          sys.c[2 * i] = 0.0;
          sys.r[2 * i] = 0.0;
        } else {
          sys.a[2 * i] = -1.0;
          sys.c[2 * i] = 1.0;
        }
      }
      sys.r[1] = rp.rodTopStiffness * (y / 12.0 - u1);

      pump.step(sys, rec, k, M, firstOfRun, prev, cur, uN, cur.pumpDrag);
      solveSum += pump.solves;
      solveMax = std::max(solveMax, static_cast<int>(pump.solves));
      if (pump.iostat != 0) {
        res.iostat = pump.iostat;
        break;
      }

      const std::vector<double>& x = sys.x;
      cur.surfaceLoad = x[1] + rp.foCorrection;
      cur.pumpLoad = x[n];
      u1 += x[2] * dt;
      uN += x[2 * N] * dt;
      cur.bottomDisplacement = uN;
      for (int i = 1; i <= N; ++i) {
        prevVelocity[i] = nodes[i].velocity;
        nodes[i].velocity = x[2 * i];
      }
      for (int j = 1; j < N; ++j) nodes[j].segmentForce = x[2 * j + 1];

      if (last) {
        // Stretch between the polished rod and the plunger: the half
        // elements at both ends and every segment between the nodes.
        topStretch[k] = x[1] / rp.rodTopStiffness;
        double s = topStretch[k] + x[n] / rp.rodEndStiffness;
        for (int j = 1; j < N; ++j) s += nodes[j].segmentForce * compliance[j];
        stretch[k] = s;
        for (int j = 1; j <= N; ++j) {
          MeshNode& node = nodes[j];
          if (k == 1) {
            node.maxForce = node.minForce = node.segmentForce;
            node.maxFrictionForce = 0.0;
          } else {
            node.maxForce = std::max(node.maxForce, node.segmentForce);
            node.minForce = std::min(node.minForce, node.segmentForce);
          }
        }
        if (k == 1) {
          surfaceMax = surfaceMin = cur.surfaceLoad;
        } else {
          surfaceMax = std::max(surfaceMax, cur.surfaceLoad);
          surfaceMin = std::min(surfaceMin, cur.surfaceLoad);
        }
        if (cards) {
          double* row = &res.cardLoads[static_cast<size_t>(k - 1) * (N + 1)];
          for (int j = 1; j < N; ++j) row[j] = nodes[j].segmentForce;
        }
      }

      // Entry 2i - 1 is the force above node i, 2i + 1 the force below it
      // (the rod-end force for the last node).
      for (int i = 1; i <= N; ++i) {
        const FrictionStep fs{cycle, k, i, weff[i], x[2 * i - 1], x[2 * i + 1], freeRhs[i], prevVelocity[i]};
        update_node_friction(friction, nodes[i], fs);
      }
      if (friction.debug) {
        friction.stepBalanceMax = std::max(friction.stepBalanceMax, friction.stepBalance);
        friction.stepBalance = 0.0;
      }

      pump.previousTubingStretch = cur.tubingStretch;
      pump.previousPlungerPosition = cur.plungerPosition;
      pump.plungerMax = std::max(pump.plungerMax, cur.plungerPosition);
      pump.plungerMin = std::min(pump.plungerMin, cur.plungerPosition);
      cur.elapsedTime = k == 1 ? dt : prev.elapsedTime + dt;
    }
    if (friction.debug) {
      std::fprintf(stderr,
                   "STICKDBG: cycle=%d Wkin=%.6e KEcap=%.6e Wbrk=%.6e WbrkPos=%.6e WstepMax=%.6e caps=%ld rels=%ld "
                   "stuckSteps=%ld FcRatioMax=%.4f ctSum=%ld ctMax=%d\n",
                   cycle, friction.slidingWork, friction.capturedEnergy, 0.0, 0.0, friction.stepBalanceMax,
                   friction.captures, friction.releases, friction.stuckSteps, friction.forceRatioMax, solveSum,
                   solveMax);
      friction.slidingWork = friction.capturedEnergy = 0.0;
      friction.stepBalanceMax = -1e300;
      friction.captures = friction.releases = friction.stuckSteps = 0;
      friction.forceRatioMax = 0.0;
      solveSum = 0;
      solveMax = 0;
    }
  }
  if (friction.debug) {
    for (int i = 1; i <= N; ++i) {
      if (friction.nodeCaptures[i] || friction.nodeReleases[i]) {
        std::fprintf(stderr, "STICKDBG_EL: e=%d md=%.1f caps=%ld rels=%ld\n", i, nodes[i].md,
                     friction.nodeCaptures[i], friction.nodeReleases[i]);
      }
    }
  }

  // Pump-load floor: the smallest rod-end load becomes minus the plunger's
  // upward drag.
  double lowest = rec[1].pumpLoad;
  for (int k = 2; k <= M; ++k) lowest = std::min(lowest, rec[k].pumpLoad);
  if (lowest < 0.0) {
    const double shift = -(lowest + config.pumpDragUp);
    for (int k = 1; k <= M; ++k) rec[k].pumpLoad += shift;
  }

  // Load profiles, surface (0) to pump (N).
  const size_t P = static_cast<size_t>(N) + 1;
  res.depthLoadMax.assign(P, 0.0);
  res.depthLoadMin.assign(P, 0.0);
  res.profileDepth.assign(P, 0.0);
  res.dragProfile.assign(P, 0.0);
  res.sideLoad.assign(P, 0.0);
  res.depthLoadMax[0] = surfaceMax;
  res.depthLoadMin[0] = surfaceMin;
  for (int j = 1; j < N; ++j) {
    res.depthLoadMax[j] = nodes[j].maxForce;
    res.depthLoadMin[j] = nodes[j].minForce;
    res.profileDepth[j] = nodes[j].md;
    res.dragProfile[j] = nodes[j].maxFrictionForce;
    res.sideLoad[j] = nodes[j].maxNormalForce;
  }
  double pumpMax = rec[1].pumpLoad, pumpMin = rec[1].pumpLoad;
  for (int k = 2; k <= M; ++k) {
    pumpMax = std::max(pumpMax, rec[k].pumpLoad);
    pumpMin = std::min(pumpMin, rec[k].pumpLoad);
  }
  res.depthLoadMax[N] = pumpMax;
  res.depthLoadMin[N] = pumpMin;
  res.profileDepth[N] = well.pumpDepth;
  res.dragProfile[N] = nodes[N].maxFrictionForce;
  res.sideLoad[N] = nodes[N].maxNormalForce;

  // Mean loads between the surface and the pump follow the weight hanging
  // below each node.
  std::vector<double> shift(P, 0.0);
  if (N > 1 && std::fabs(wair[1]) > 1e-9) {
    const double mP = (res.depthLoadMax[N] + res.depthLoadMin[N]) / 2.0;
    const double mS = (res.depthLoadMax[0] + res.depthLoadMin[0]) / 2.0;
    for (int j = 1; j < N; ++j) {
      shift[j] = wair[j + 1] / wair[1] * (mS - mP) + mP - (res.depthLoadMax[j] + res.depthLoadMin[j]) / 2.0;
      res.depthLoadMax[j] += shift[j];
      res.depthLoadMin[j] += shift[j];
    }
  }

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

  double leastStretch = stretch[1];
  for (int k = 2; k <= M; ++k) leastStretch = std::min(leastStretch, stretch[k]);
  if (leastStretch > 1e29) leastStretch = 0.0;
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
    res.pumpPosition[i] = r.surfacePosition - 12.0 * (stretch[k] - leastStretch);
    res.surfaceLoad[i] = r.surfaceLoad + (i < top ? stuffingBox : -stuffingBox);
    if (config.inertiaDisabled == 0 && i < top) {
      const double a = (rec[k].surfacePosition - 2.0 * rec[ring(k - 1)].surfacePosition +
                        rec[ring(k - 2)].surfacePosition) /
                       (dt * dt) / 12.0;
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

  if (cards) {
    // Each inner node's card: the stretch of the rods above it (the half
    // element under the polished rod and the segments down to the node)
    // taken off the polished-rod position.
    for (int i = 0; i < M; ++i) {
      const size_t row = static_cast<size_t>(i) * (N + 1);
      double above = topStretch[i + 1];
      for (int j = 1; j < N; ++j) {
        res.cardPositions[row + j] = above;
        above += res.cardLoads[row + j] * compliance[j];
      }
    }
    for (int j = 1; j < N; ++j) {
      double least = res.cardPositions[j];
      for (int i = 1; i < M; ++i) least = std::min(least, res.cardPositions[static_cast<size_t>(i) * (N + 1) + j]);
      if (least > 1e29) least = 0.0;
      for (int i = 0; i < M; ++i) {
        const size_t row = static_cast<size_t>(i) * (N + 1);
        res.cardPositions[row + j] = res.cardPositions[row] - 12.0 * (res.cardPositions[row + j] - least);
        if (shift[j] != 0.0) res.cardLoads[row + j] += shift[j];
      }
    }
  }

  res.nodes = std::move(nodes);
  res.ok = res.iostat == 0;
  return res;
}

}  // namespace mxc
