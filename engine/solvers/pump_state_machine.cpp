// The pump chamber's five-state machine, the lower boundary of the predictive
// run. Each time step it decides what the pump is doing (standing with the
// travelling valve open, picking up the fluid load, lifting it, dropping it,
// falling back) and returns the pump displacement that goes with it, worked
// from the two grid points above the pump through the second-order one-sided
// strain at the pump: the pump force of a displacement u is
// (1.5 u - 2 a1 + 0.5 a2) / dx x E A. Partial fillage and gas compression
// shape the pick-up and the release as sigmoids of the position; the tubing's
// stretch softens the linear ones. The solver resets the members this machine
// keeps and calls it once per step; the older solver and the pump-friction
// pass reuse it as it stands.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/engine.h"
#include "engine/model/wave_config.h"

namespace {

constexpr double kMinStretchFt = 1e-4;
constexpr double kInPerFt = 12.0;
// Entry positions closer than this (in) give no usable stroke for the
// fillage and loading-model shapes.
constexpr double kMinShapedStrokeIn = 2.0;
// Denominators of the sigmoid ratio smaller than this mean a shape too flat
// to use.
constexpr double kFlatShape = 1e-10;
constexpr int kTransitionGap = 2;  // steps that must pass between transitions

// Logistic step of steepness k (per inch) centred on r (in), the exponent held
// within +-limit so that exp never overflows.
double sigmoid(double x, double k, double r, double limit) {
  const double e = std::clamp(-k * (x - r), -limit, limit);
  return 1.0 / (1.0 + std::exp(e));
}

// The share of the full load strain that a sigmoid shape gives at x, scaled so
// that the shape's value is 0 at `from` and fullStrain at `to`. The weight w
// only conditions the test of a flat shape. 0 when the shape is flat or the
// result is not finite.
double shapedStrain(double sx, double sFrom, double sTo, double w, double fullStrain) {
  const double den = w * (sTo - sFrom);
  if (std::fabs(den) < kFlatShape) return 0.0;
  const double v = w * (sx - sFrom) * (fullStrain / den);
  return std::isfinite(v) ? v : 0.0;
}

// Pump displacement at which the bottom element carries a strain eps.
double positionForStrain(const PumpStateContext& c, double eps) {
  return (eps * c.pumpElementLength + 2.0 * c.uNewAbove - 0.5 * c.uNewAbove2) / 1.5;
}

double zeroForcePosition(const PumpStateContext& c) { return (2.0 * c.uNewAbove - 0.5 * c.uNewAbove2) / 1.5; }

// Pump force (lb, tension positive) of a displacement u.
double pumpForce(const PumpStateContext& c, double u) {
  return (1.5 * u - 2.0 * c.uNewAbove + 0.5 * c.uNewAbove2) / c.pumpElementLength * c.pumpNodeModulus *
         c.pumpNodeArea;
}

}  // namespace

int32_t PumpStateColor(int32_t state) {
  switch (state) {
    case Initial: return kPumpColorInitial;
    case Loading: return kPumpColorLoading;
    case Lifting: return kPumpColorLifting;
    case Unloading: return kPumpColorUnloading;
    case Falling: return kPumpColorFalling;
    default: return kPumpColorOther;
  }
}

int32_t PumpStateTravelColor(int32_t state, double deltaIn) {
  if (std::fabs(deltaIn) < 0.01) return kPumpColorStill;
  const bool shaded = state == Loading || state == Lifting || state == Unloading || state == Falling;
  if (!shaded) return kPumpColorOther;
  if (deltaIn >= 0.0) return PumpStateColor(state);
  switch (state) {
    case Loading: return static_cast<int32_t>(0xFF00FFFFu);
    case Lifting: return static_cast<int32_t>(0xFF008080u);
    case Unloading: return static_cast<int32_t>(0xFFFF4040u);
    case Falling: return static_cast<int32_t>(0xFFFF8000u);
    default: return kPumpColorOther;
  }
}

void vorn::TransitionPumpState(const PumpStateContext& ctx, PumpStates s) {
  ctx.config->pumpState = s;
  lastTransitionStep = ctx.step;
}

double vorn::DeterminePumpStateFromInitial(const PumpStateContext& ctx) {
  const double z = zeroForcePosition(ctx);
  TransitionPumpState(ctx, Falling);
  pumpStateRefValue[0] = ctx.uCurPump;
  if (z <= ctx.uCurPump) {
    TransitionPumpState(ctx, Loading);
    pumpStateEntryStep[0] = ctx.step;
    pumpStateEntryPosition[0] = z;
  }
  return z;
}

double vorn::DeterminePumpStateFromLoading(const PumpStateContext& ctx) {
  const double ref0 = pumpStateRefValue[0];
  const double dx = ctx.pumpElementLength;
  const double ea = ctx.pumpNodeModulus * ctx.pumpNodeArea;
  const double fullStrain = fo / ea;

  // Linear pick-up: the pump force grows as fo x (ref0 - u) / th.
  const double g = fo / (ctx.stretchThreshold * ea);
  double u = (ref0 * g * dx + 2.0 * ctx.uNewAbove - 0.5 * ctx.uNewAbove2) / (g * dx + 1.5);

  // Stroke between the last Loading and Unloading entries, in inches upward.
  const double stroke = -kInPerFt * (pumpStateEntryPosition[2] - pumpStateEntryPosition[0]);
  const double x0 = -kInPerFt * pumpStateEntryPosition[0];
  const double x = -kInPerFt * ctx.uNewAbove;
  if (fillage < 1.0) {
    const double k = compression;
    if (stroke > kMinShapedStrokeIn && k > 0.0) {
      // Gas in the chamber compresses before the travelling valve closes.
      const double x1 = x0 + std::min(0.5 / k, stroke * (1.0 - fillage));
      const double r = x0 - 10.0 / k;
      const double v = shapedStrain(sigmoid(x, k, r, 1500.0), sigmoid(x0, k, r, 1500.0), sigmoid(x1, k, r, 1500.0),
                                    1000.0 + fullStrain, fullStrain);
      u = positionForStrain(ctx, std::max(0.0, v));
    }
  } else if (predAlgorithm() == STANDARD_LOADING_MODEL && stroke > kMinShapedStrokeIn) {
    // The standard loading model: a fixed 4-per-inch pick-up over 3 in.
    const double k = 4.0;
    const double x1 = x0 + 3.0;
    const double r = x0 - 1.0;
    const double v = shapedStrain(sigmoid(x, k, r, 1500.0), sigmoid(x0, k, r, 1500.0), sigmoid(x1, k, r, 1500.0),
                                  10.0 + fullStrain, fullStrain);
    u = positionForStrain(ctx, std::fabs(v));
  }

  if (ref0 < u) {
    // The rods have pushed the pump back below where loading began.
    TransitionPumpState(ctx, Falling);
  } else {
    pumpStateRefValue[1] = ctx.uCurPump;
    const double stress = (1.5 * u - 2.0 * ctx.uNewAbove + 0.5 * ctx.uNewAbove2) / dx * ctx.pumpNodeModulus;
    if (stress >= fo / ctx.pumpNodeArea && (ctx.redispatched || ctx.step - pumpStateEntryStep[0] > kTransitionGap) &&
        ctx.transitionAllowed) {
      TransitionPumpState(ctx, Lifting);
      pumpStateEntryStep[1] = ctx.step;
      pumpStateEntryPosition[1] = u;
    }
  }
  return u;
}

double vorn::DeterminePumpStateFromLifting(const PumpStateContext& ctx) {
  const double u = positionForStrain(ctx, fo / (ctx.pumpNodeModulus * ctx.pumpNodeArea));
  if (u > pumpStateRefValue[1]) {
    TransitionPumpState(ctx, Loading);
    return u;
  }
  if ((u - ctx.uPrev[ctx.pumpNode]) * 0.5 > 0.0 && ctx.transitionAllowed) {
    // The pump has turned down: the standing valve closes.
    TransitionPumpState(ctx, Unloading);
    pumpStateEntryPosition[2] = u;
    pumpStateEntryStep[2] = ctx.step;
  }
  pumpStateRefValue[2] = ctx.uCurPump;
  return u;
}

double vorn::DeterminePumpStateFromUnloading(const PumpStateContext& ctx) {
  const double ref2 = pumpStateRefValue[2];
  const double th = ctx.stretchThreshold;
  const double dx = ctx.pumpElementLength;
  const double ea = ctx.pumpNodeModulus * ctx.pumpNodeArea;
  const double fullStrain = fo / ea;
  const double z = zeroForcePosition(ctx);

  auto enterFalling = [&]() {
    TransitionPumpState(ctx, Falling);
    pumpStateEntryStep[3] = ctx.step;
    pumpStateEntryPosition[3] = z;
    if (!firstFallingSeen) {
      firstFallingSeen = true;
      firstFallingPosition = z;
    }
  };

  // Linear release: the pump force falls as fo x (th + ref2 - u) / th.
  const double l = fo / (ea * th);
  double u = ((th + ref2) * l * dx + 2.0 * ctx.uNewAbove - 0.5 * ctx.uNewAbove2) / (l * dx + 1.5);

  const double stroke = -kInPerFt * (pumpStateEntryPosition[2] - pumpStateEntryPosition[0]);
  const double k = compression;
  if (fillage < 1.0 && stroke > kMinShapedStrokeIn && k > 0.0) {
    // A partly filled chamber keeps the load until the plunger meets the
    // liquid fillage x stroke above the bottom: the fluid pound.
    const double x1 = -kInPerFt * pumpStateEntryPosition[0] + fillage * stroke;
    const double xu = -kInPerFt * pumpStateEntryPosition[2];
    const double x = -kInPerFt * ctx.uNewAbove;
    const double r = x1 - 10.0 / k;
    const double q = shapedStrain(sigmoid(x, k, r, 500.0), sigmoid(x1, k, r, 500.0), sigmoid(xu, k, r, 500.0),
                                  1000.0 + fullStrain, fullStrain);
    if (q < 0.01 * fullStrain) {
      u = z;
      if (ctx.transitionAllowed) enterFalling();
    } else {
      u = positionForStrain(ctx, q);
    }
  }

  pumpStateRefValue[3] = ctx.uCurPump;
  if (u < ref2) {
    if (ctx.transitionAllowed) TransitionPumpState(ctx, Lifting);
  } else if (pumpForce(ctx, u) <= 0.0 && ctx.transitionAllowed) {
    enterFalling();
  }
  return u;
}

double vorn::DeterminePumpStateFromFalling(const PumpStateContext& ctx) {
  const double z = zeroForcePosition(ctx);
  if (z > prevFallingValue) prevFallingValue = z;

  if (pumpStateRefValue[3] > z && ctx.transitionAllowed) {
    TransitionPumpState(ctx, Unloading);
    pumpStateRefValue[0] = ctx.uCurPump;
    return z;
  }

  // The rods would lift the pump when its zero-force position lies above it.
  const bool down = ctx.uCurPump > z;
  bool load = false;
  if (prevFallingValue > z && z - firstFallingPosition > 0.5 && down) {
    // Coming back up from deep in the fall: only on a stretched bottom
    // element.
    load = ctx.transitionAllowed && ctx.uNewAbove > ctx.uNewAbove2;
  } else {
    load = down;
  }
  if (load) {
    TransitionPumpState(ctx, Loading);
    pumpStateEntryPosition[0] = z;
    pumpStateEntryStep[0] = ctx.step;
  }
  pumpStateRefValue[0] = ctx.uCurPump;
  return z;
}

PumpStateContext vorn::MakePumpStateContext(WaveConfig* config, int step, double* uNew, double* uCur,
                                            double* uPrev) const {
  const int m = config->feaNodeCount;
  const FiniteElementNode& bottom = config->feaNodes[m - 1];
  PumpStateContext ctx;
  ctx.config = config;
  ctx.pumpNode = m;
  ctx.pumpNodeArea = bottom.area;
  ctx.pumpNodeModulus = bottom.modulus;
  ctx.pumpElementLength = bottom.elementLength;
  double th = std::max(kMinStretchFt, fo * bottom.elementLength / (1.5 * bottom.area * bottom.modulus));
  if (config->HasValidTubing()) {
    const double kt = config->tubingObj->ktFree;  // lb/in
    if (std::isfinite(kt) && kt > 0.0) th = std::max(th, fo / (kInPerFt * kt));
  }
  ctx.stretchThreshold = th;
  RefreshPumpStateContext(ctx, step, uNew, uCur, uPrev, lastTransitionStep);
  return ctx;
}

double vorn::DeterminePumpStateChangeNew(WaveConfig* config, int step, double* uNew, double* uCur, double* uPrev) {
  if (!config || !config->feaNodes || config->feaNodeCount < 2 || !uNew || !uCur || !uPrev)
    return std::numeric_limits<double>::quiet_NaN();  // the caller's range check fails the run
  PumpStateContext ctx = MakePumpStateContext(config, step, uNew, uCur, uPrev);
  return DispatchPumpState(ctx);
}

double vorn::DispatchPumpState(PumpStateContext& ctx) {
  WaveConfig* config = ctx.config;
  auto run = [&](int32_t state) -> double {
    switch (state) {
      case Initial: return DeterminePumpStateFromInitial(ctx);
      case Loading: return DeterminePumpStateFromLoading(ctx);
      case Lifting: return DeterminePumpStateFromLifting(ctx);
      case Unloading: return DeterminePumpStateFromUnloading(ctx);
      case Falling: return DeterminePumpStateFromFalling(ctx);
      default: return zeroForcePosition(ctx);  // not a state: no force, no move
    }
  };

  // A handler that changes the state hands the step to the new state's
  // handler at once, so the boundary of the step is the new state's. A pair
  // of states handing the step back and forth stops the chain.
  const int32_t s0 = config->pumpState;
  double u = run(s0);
  if (config->pumpState == s0) return u;
  const int32_t s1 = config->pumpState;
  ctx.transitionAllowed = ctx.redispatched = true;
  u = run(s1);
  if (config->pumpState == s1 || config->pumpState == s0) return u;
  const int32_t s2 = config->pumpState;
  u = run(s2);
  if (config->pumpState == s2 || config->pumpState == s1) return u;
  return run(config->pumpState);
}
