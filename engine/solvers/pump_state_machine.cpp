// The pump chamber, the lower boundary of a predictive run, in three forms
// that share their shapes and thresholds. The five-state machine of the
// explicit solver decides each time step what the pump is doing (standing
// with the travelling valve open, picking up the fluid load, lifting it,
// dropping it, falling back) and returns the pump displacement that goes with
// it, worked from the two grid points above the pump through the second-order
// one-sided strain at the pump: the pump force of a displacement u is
// (1.5 u - 2 a1 + 0.5 a2) / dx x E A. Partial fillage and gas compression
// shape the pick-up and the release as sigmoids of the plunger's own
// position, solved with the bottom element at the new time level; without gas
// a partly filled chamber keeps its load down to the liquid and drops it
// there; the tubing's stretch softens the linear pick-up and release; the
// standard loading model picks the load up along a fixed shape of the
// plunger's travel. The plunger never carries more than the fluid load. The experimental boundary is a variant of
// that machine which lets slippage past the plunger soften the load; the older
// solver's four-state boundary picks the load up and drops it over the free
// tubing's stretch, a partly filled pump's from where the plunger meets the
// liquid. The solvers start the chamber of a run, march the rod
// string above it and store what it returns as the pump's displacement.
//
// Displacements u are in feet, positive downwards; card positions are inches,
// positive upwards (-12 u); loads are pounds, tension positive.
#include "engine/solvers/pump_state_machine.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/engine.h"
#include "engine/logging.h"
#include "engine/model/physical_constants.h"
#include "engine/model/wave_config.h"

namespace {

constexpr double kMinStretchFt = 1e-4;
constexpr double kInPerFt = 12.0;
// Entry positions closer than this (in) give no usable stroke for the
// fillage and loading-model shapes.
constexpr double kMinShapedStrokeIn = 2.0;
constexpr int kTransitionGap = 2;  // steps that must pass between transitions
constexpr int32_t kStrokeStartTransitionStep = -10;
constexpr int32_t kStrokeStartEntryStep = -3;
constexpr double kNoFallingYet = -1e30;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Far above the round-off of a pump force computed at its zero-force
// position, far below any load that matters.
constexpr double kForceRoundOffLb = 1e-6;
// The standard loading model's pick-up shape, in inches of plunger travel.
constexpr double kLoadingModelSteepness = 4.0;  // per in
constexpr double kLoadingModelLeadIn = 1.0;     // centre of the shape before the start
constexpr double kLoadingModelSpanIn = 3.0;     // travel over which the load comes on

bool positiveFinite(double x) { return std::isfinite(x) && x > 0.0; }

// Pump travel (ft) over which the fluid load is picked up or dropped: the
// bottom element's own stretch under it, or the free tubing's, at least
// kMinStretchFt.
double stretchThresholdFt(double foLb, const FiniteElementNode& bottom, const WaveConfig& config) {
  double th = std::max(kMinStretchFt, foLb * bottom.elementLength / (1.5 * bottom.area * bottom.modulus));
  if (config.HasValidTubing()) {
    const double kt = config.tubingObj->ktFree;  // lb/in
    if (std::isfinite(kt) && kt > 0.0) th = std::max(th, foLb / (kInPerFt * kt));
  }
  return th;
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

// A shape of the load against the plunger's travel: a logistic curve of
// steepness k (per in) centred on `centre`, scaled to 0 at `from` and 1 at
// `to` (in) and held within 0..1 outside them. Worked through the curve's
// complement 1 / (1 + exp(k (x - centre))), which keeps its digits where the
// curve itself stands within a hair of 1, as the gas shapes do.
struct LoadShape {
  double k;
  double centre;
  double from;
  double to;

  double share(double x) const {
    auto rest = [&](double y) { return 1.0 / (1.0 + std::exp(std::min(k * (y - centre), 700.0))); };
    const double den = rest(from) - rest(to);
    if (!(den > 0.0) || !std::isfinite(den)) return x >= to ? 1.0 : 0.0;  // a step
    const double v = (rest(from) - rest(x)) / den;
    return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
  }
};

// The standard loading model's pick-up over the plunger's own travel s (in)
// since loading began: 4 per inch, centred 1 in before that point and
// complete at 3 in, so that most of the load is on within the first inch.
constexpr LoadShape kLoadingModelShape{kLoadingModelSteepness, -kLoadingModelLeadIn, 0.0, kLoadingModelSpanIn};

// Gas in a partly filled chamber (compression k per inch): on the upstroke
// the load comes on once the plunger has travelled s (in) far enough to
// expand it, within min(0.5 / k, the gas's share of the stroke); on the
// downstroke it goes as the plunger compresses the gas down onto the liquid.
LoadShape gasPickUpShape(double k, double gasSpanIn) {
  return LoadShape{k, -10.0 / k, 0.0, std::min(0.5 / k, gasSpanIn)};
}
LoadShape gasReleaseShape(double k, double liquidIn, double topIn) {
  return LoadShape{k, liquidIn - 10.0 / k, liquidIn, topIn};
}

// A shape acts as a spring between the plunger and the place it is measured
// from, in series with the bottom element: the pump displacement is where
// the element and the shape carry the same force at the new time level.
// shapeForce(u) (lb, 0..fo) does not rise as u goes down; the element's force
// rises from 0 at the zero-force position z to fo at the full-load position,
// so they cross once in between (at `below` at the latest, where the shape
// has no load left). Solved together like this the boundary is never stiffer
// than the element, which keeps the explicit step stable; a shape read off
// the grid point above the pump instead adds its full stiffness, several Fo
// per inch, to that point and sets the string ringing at the step's own
// frequency.
template <class ShapeForce>
double balancedPosition(const PumpStateContext& c, double fo, double below, ShapeForce shapeForce) {
  const double z = zeroForcePosition(c);
  // The rods have pushed the pump below where the shape leaves no load.
  if (!(z < below)) return z;
  const double full = positionForStrain(c, fo / (c.pumpNodeModulus * c.pumpNodeArea));
  // The shape still asks for the full load where the element carries it.
  if (full <= below && shapeForce(full) >= fo) return full;
  double lo = z;
  double hi = std::min(below, full);
  for (int i = 0; i < 100 && hi - lo > 1e-12; ++i) {
    const double mid = 0.5 * (lo + hi);
    if (pumpForce(c, mid) < shapeForce(mid))
      lo = mid;
    else
      hi = mid;
  }
  return 0.5 * (lo + hi);
}

// A pick-up along `shape` of the plunger's own travel since ref0, where
// loading began.
double pickUpPosition(const PumpStateContext& c, double ref0, double fo, const LoadShape& shape) {
  return balancedPosition(c, fo, ref0, [&](double u) { return fo * shape.share(kInPerFt * (ref0 - u)); });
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

void PumpChamber::TransitionPumpState(const PumpStateContext& ctx, PumpStates s) {
  ctx.config->pumpState = s;
  lastTransitionStep = ctx.step;
}

double PumpChamber::DeterminePumpStateFromInitial(const PumpStateContext& ctx) {
  const double z = zeroForcePosition(ctx);
  TransitionPumpState(ctx, Falling);
  pumpStateRefValue[0] = ctx.uCurPump;
  if (z <= ctx.uCurPump) {
    TransitionPumpState(ctx, Loading);
    RecordEntry(0, z, ctx.step);
  }
  return z;
}

double PumpChamber::DeterminePumpStateFromLoading(const PumpStateContext& ctx) {
  const double ref0 = pumpStateRefValue[0];
  const double dx = ctx.pumpElementLength;
  const double ea = ctx.pumpNodeModulus * ctx.pumpNodeArea;
  const double fullStrain = fo / ea;

  // Linear pick-up: the pump force grows as fo x (ref0 - u) / th.
  const double g = fo / (ctx.stretchThreshold * ea);
  double u = (ref0 * g * dx + 2.0 * ctx.uNewAbove - 0.5 * ctx.uNewAbove2) / (g * dx + 1.5);

  // Stroke between the last Loading and Unloading entries, in inches upward.
  const double stroke = -kInPerFt * (pumpStateEntryPosition[2] - pumpStateEntryPosition[0]);
  if (fillage < 1.0) {
    const double k = compression;
    if (stroke > kMinShapedStrokeIn && k > 0.0)
      u = pickUpPosition(ctx, ref0, fo, gasPickUpShape(k, stroke * (1.0 - fillage)));
  } else if (loadingModel && stroke > kMinShapedStrokeIn) {
    u = pickUpPosition(ctx, ref0, fo, kLoadingModelShape);
  }
  // The standing valve opens once the chamber pressure falls below the
  // intake's: the plunger never carries more than the fluid load, however
  // far the pick-up would pull while the state waits to change.
  const double full = positionForStrain(ctx, fullStrain);

  if (ref0 < u) {
    // The rods have pushed the pump back below where loading began.
    TransitionPumpState(ctx, Falling);
  } else {
    pumpStateRefValue[1] = ctx.uCurPump;
    // A shaped pick-up ends at the full load exactly, not past it.
    if (pumpForce(ctx, u) >= fo - kForceRoundOffLb && (ctx.redispatched || ctx.step - pumpStateEntryStep[0] > kTransitionGap) &&
        ctx.transitionAllowed) {
      TransitionPumpState(ctx, Lifting);
      RecordEntry(1, std::min(u, full), ctx.step);
    }
  }
  return std::min(u, full);
}

double PumpChamber::DeterminePumpStateFromLifting(const PumpStateContext& ctx) {
  const double u = positionForStrain(ctx, fo / (ctx.pumpNodeModulus * ctx.pumpNodeArea));
  if (u > pumpStateRefValue[1]) {
    TransitionPumpState(ctx, Loading);
    return u;
  }
  if ((u - ctx.uPrev[ctx.pumpNode]) * 0.5 > 0.0 && ctx.transitionAllowed) {
    // The pump has turned down: the standing valve closes.
    TransitionPumpState(ctx, Unloading);
    RecordEntry(2, u, ctx.step);
  }
  pumpStateRefValue[2] = ctx.uCurPump;
  return u;
}

double PumpChamber::DeterminePumpStateFromUnloading(const PumpStateContext& ctx) {
  const double ref2 = pumpStateRefValue[2];
  const double th = ctx.stretchThreshold;
  const double dx = ctx.pumpElementLength;
  const double ea = ctx.pumpNodeModulus * ctx.pumpNodeArea;
  const double fullStrain = fo / ea;
  const double z = zeroForcePosition(ctx);

  auto enterFalling = [&]() {
    TransitionPumpState(ctx, Falling);
    RecordEntry(3, z, ctx.step);
    if (!firstFallingSeen) {
      firstFallingSeen = true;
      firstFallingPosition = z;
    }
  };

  // Linear release: the pump force falls as fo x (th + from - u) / th.
  const double l = fo / (ea * th);
  auto releaseFrom = [&](double from) {
    return ((th + from) * l * dx + 2.0 * ctx.uNewAbove - 0.5 * ctx.uNewAbove2) / (l * dx + 1.5);
  };
  // Where the pump stands against the place lifting left off: above it the
  // pump has gone back up and lifts again.
  const double backUp = releaseFrom(ref2);
  double u = backUp;

  const double stroke = -kInPerFt * (pumpStateEntryPosition[2] - pumpStateEntryPosition[0]);
  const double k = compression;
  if (fillage < 1.0 && stroke > kMinShapedStrokeIn && !(k > 0.0)) {
    // A partly filled chamber with no gas in it: the plunger falls through
    // vapour with the travelling valve shut until it meets the liquid,
    // fillage x stroke above where loading began, and drops the load there
    // over the same stretch as a full pump.
    const double liquid =
        pumpStateEntryPosition[0] + fillage * (pumpStateEntryPosition[2] - pumpStateEntryPosition[0]);
    u = releaseFrom(std::max(ref2, liquid));
  } else if (fillage < 1.0 && stroke > kMinShapedStrokeIn) {
    // With gas the chamber keeps the load until the plunger meets the liquid
    // fillage x stroke above the bottom and lets it go along the gas's shape:
    // the fluid pound. The shape follows the plunger's own position.
    const double x1 = -kInPerFt * pumpStateEntryPosition[0] + fillage * stroke;
    const LoadShape release = gasReleaseShape(k, x1, -kInPerFt * pumpStateEntryPosition[2]);
    u = balancedPosition(ctx, fo, -x1 / kInPerFt,
                         [&](double w) { return fo * release.share(-kInPerFt * w); });
    if (pumpForce(ctx, u) < 0.01 * fo) {
      u = z;
      if (ctx.transitionAllowed) enterFalling();
    }
  }

  pumpStateRefValue[3] = ctx.uCurPump;
  if (backUp < ref2) {
    if (ctx.transitionAllowed) TransitionPumpState(ctx, Lifting);
  } else if (pumpForce(ctx, u) <= 0.0 && ctx.transitionAllowed) {
    enterFalling();
  }
  // Above where lifting stood the release would pull harder than the fluid
  // column; the standing valve caps the load at fo.
  return std::min(u, positionForStrain(ctx, fullStrain));
}

double PumpChamber::DeterminePumpStateFromFalling(const PumpStateContext& ctx) {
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
    RecordEntry(0, z, ctx.step);
  }
  pumpStateRefValue[0] = ctx.uCurPump;
  return z;
}

PumpChamber PumpChamber::ForRun(double fo, double fillage, double compression, bool loadingModel) {
  PumpChamber c;
  c.fo = fo;
  c.fillage = fillage;
  c.compression = compression;
  c.loadingModel = loadingModel;
  c.lastTransitionStep = kStrokeStartTransitionStep;
  c.prevFallingValue = kNoFallingYet;
  return c;
}

void PumpChamber::StartStroke() {
  lastTransitionStep = kStrokeStartTransitionStep;
  firstFallingSeen = false;
  pumpStateEntryStep[0] = pumpStateEntryStep[1] = kStrokeStartEntryStep;
  prevFallingValue = kNoFallingYet;
}

PumpStateContext PumpChamber::MakePumpStateContext(WaveConfig* config, int step, double* uNew, double* uCur,
                                            double* uPrev) const {
  const int m = config->feaNodeCount;
  const FiniteElementNode& bottom = config->feaNodes[m - 1];
  PumpStateContext ctx;
  ctx.config = config;
  ctx.pumpNode = m;
  ctx.pumpNodeArea = bottom.area;
  ctx.pumpNodeModulus = bottom.modulus;
  ctx.pumpElementLength = bottom.elementLength;
  ctx.stretchThreshold = stretchThresholdFt(fo, bottom, *config);
  RefreshPumpStateContext(ctx, step, uNew, uCur, uPrev, lastTransitionStep);
  return ctx;
}

double PumpChamber::DeterminePumpStateChangeNew(WaveConfig* config, int step, double* uNew, double* uCur, double* uPrev) {
  if (!config || !config->feaNodes || config->feaNodeCount < 2 || !uNew || !uCur || !uPrev)
    return std::numeric_limits<double>::quiet_NaN();  // the caller's range check fails the run
  PumpStateContext ctx = MakePumpStateContext(config, step, uNew, uCur, uPrev);
  return DispatchPumpState(ctx);
}

double PumpChamber::DispatchPumpState(PumpStateContext& ctx) {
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

double PumpChamber::DeterminePumpStateExperimental(WaveConfig* config, int step, double* uNew, double* uCur,
                                            double* uPrev) {
  if (!config || !config->feaNodes || config->feaNodeCount < 2 || !uNew || !uCur || !uPrev) return kNaN;
  WaveConfig& c = *config;
  const int m = c.feaNodeCount;
  const FiniteElementNode& bottom = c.feaNodes[m - 1];
  const double area = bottom.area;        // ft2
  const double modulus = bottom.modulus;  // lb/ft2
  const double dx = bottom.elementLength;
  const double ae = area * modulus;
  if (!positiveFinite(ae) || !positiveFinite(dx)) return kNaN;

  const double a1 = uNew[m - 1];
  const double a2 = uNew[m - 2];
  const double uc = uCur[m];
  const double base = 2.0 * a1 - 0.5 * a2;
  const double z = base / 1.5;
  auto force = [&](double u) { return (1.5 * u - base) / dx * ae; };

  const double th = stretchThresholdFt(fo, bottom, c);

  // Leak past the plunger, bbl/day, over the head on the standing valve.
  const double dp =
      std::max(0.0, phys::kWaterGradientPsiPerFt * c.sgFluid * c.GetPumpDepth() + c.pressureTubing - c.pressureCasing);
  double slip = 0.0;
  if (c.plungerFit > 0.0 && c.plungerLen > 0.0 && c.viscFluid > 0.0 && dp > 0.0) {
    slip = vorn::CalcSlippage(c.spm, c.plungerDia, c.plungerFit, c.plungerLen, c.viscFluid, dp);
    if (!std::isfinite(slip)) slip = 0.0;
  }

  const double k = compression;
  const double stroke = -kInPerFt * (pumpStateEntryPosition[2] - pumpStateEntryPosition[0]);
  // The gas part (in) of the stroke between the entry positions. Before any
  // stroke it may be 0: a shape over it is then infinite and not applied.
  const double gasSpan = stroke * (1.0 - fillage);
  const double fullShift = fo / (kInPerFt * ae) * dx / 1.5;
  const double prev = pumpStateRefValue[3];
  double* ref = pumpStateRefValue;

  auto enter = [&](PumpStates s, int slot, double u) {
    c.pumpState = s;
    RecordEntry(slot, u, step);
  };

  double result = 0.0;
  switch (c.pumpState) {
    case Initial:
      c.pumpState = Falling;
      ref[0] = uc;
      result = z;
      if (z <= uc) enter(Loading, 0, z);
      break;

    case Falling:
      ref[0] = uc;
      result = z;
      if (z < prev)
        enter(Unloading, 2, z);
      else if (z <= uc)
        enter(Loading, 0, z);
      break;

    case Loading: {
      double g = fo / (th * ae);
      const double swept = (c.plungerDia / 2.0) * (c.plungerDia / 2.0) * M_PI * c.spm * 60.0;
      if (slip > 0.0 && swept > 0.0) g *= std::max(0.5, 1.0 - slip / swept);
      double u = (ref[0] * g * dx + base) / (g * dx + 1.5);
      if (fillage < 1.0 && k > 0.0) {
        const double r = (-kInPerFt * a1 + kInPerFt * pumpStateEntryPosition[0]) / gasSpan + 1.0;
        if (std::isfinite(r) && r > 0.0) u += (std::pow(r, k) - 1.0) * fullShift;
      }
      ref[1] = uc;
      if (u > ref[0])
        enter(Falling, 3, u);
      else if ((1.5 * u - base) / dx * modulus >= fo / area)
        enter(Lifting, 1, u);
      result = u;
      break;
    }

    case Lifting: {
      const double f = slip > 0.0 ? fo * std::max(0.6, 1.0 - 0.01 * slip) : fo;
      const double u = (f * dx / ae + base) / 1.5;
      if (u > ref[1]) {
        enter(Loading, 0, u);
      } else {
        ref[2] = uc;
        if (u > uc) enter(Unloading, 2, u);
      }
      result = u;
      break;
    }

    case Unloading: {
      const double l = fo / (ae * th);
      double u = ((ref[2] + th) * l * dx + base) / (l * dx + 1.5);
      if (fillage < 1.0 && k > 0.0) {
        const double r = (-kInPerFt * a1 - (-kInPerFt * pumpStateEntryPosition[0] + fillage * stroke)) / gasSpan;
        if (r > 0.0 && r < 1.0) u -= (1.0 - std::pow(r, k)) * fullShift;
      }
      if (u < ref[2])
        c.pumpState = Lifting;
      else if (force(u) <= 0.0)
        enter(Falling, 3, u);
      result = u;
      break;
    }

    default:
      result = 0.0;
      break;
  }
  ref[3] = result;
  return result;
}

void PumpChamber::DeterminePumpStateChangeOld(const WaveConfig& config, int step, double dx, double* uPrev,
                                              double* uCur, double* uNew, int nodeCount,
                                              const TaperItem* lastTaper) {
  const int m = nodeCount - 1;
  if (!uPrev || !uCur || !uNew || m < 2) return;
  const double ea = lastTaper ? lastTaper->axialStiffness : 0.0;  // lb
  if (!positiveFinite(ea) || !positiveFinite(dx)) {
    Logme("%s: the older pump boundary has no bottom element (EA %g lb, dx %g ft)", config.name, ea, dx);
    uNew[m] = kNaN;
    return;
  }
  const double a1 = uNew[m - 1];
  const double a2 = uNew[m - 2];
  const double uc = uCur[m];
  const double up = uPrev[m];

  // Pump travel (ft) over which the free tubing stretches under the fluid
  // load; 0 without tubing or with the tubing anchored at the pump.
  double e = 0.0;
  if (config.HasValidTubing()) {
    const double kt = config.tubingObj->ktFree;  // lb/in
    if (std::isfinite(kt) && kt > 0.0) e = fo / (kInPerFt * kt);
  }
  const double eps = fo / ea;  // strain of the bottom element under fo
  const double base = 2.0 * a1 - 0.5 * a2;
  const double z = base / 1.5;
  const double full = (eps * dx + base) / 1.5;
  // The linear pick-up and release: the tubing's stretch is a spring of
  // fo / e lb/ft between the pump and its position at the state's entry, and
  // the pump sits where that spring and the bottom element carry the same
  // force at the new time level. Solved for the new position together, so a
  // stiff tubing over a long element cannot make the step overshoot.
  const double rodStiffness = 1.5 * ea / dx;  // lb/ft of pump travel
  const double tubingStiffness = e > 0.0 ? fo / e : 0.0;
  auto tubingPickUp = [&](double base0, double entry) {
    return (base0 * ea / dx + tubingStiffness * entry) / (rodStiffness + tubingStiffness);
  };
  auto tubingRelease = [&](double base0, double entry) {
    return (base0 * ea / dx + fo + tubingStiffness * entry) / (rodStiffness + tubingStiffness);
  };
  auto force = [&](double u) { return (1.5 * u - base) * ea / dx; };
  // The gas shapes act on the plunger's own travel and are solved with the
  // element at the new time level, as in the five-state machine: the
  // element's EA stands in for its modulus over a unit area.
  PumpStateContext element{};
  element.uNewAbove = a1;
  element.uNewAbove2 = a2;
  element.pumpNodeArea = 1.0;
  element.pumpNodeModulus = ea;
  element.pumpElementLength = dx;

  const double k = compression;
  const double stroke = -kInPerFt * (pumpStateEntryPosition[2] - pumpStateEntryPosition[0]);
  const bool shaped = fillage < 1.0 && stroke > kMinShapedStrokeIn && k > 0.0;
  const bool standStill = e == 0.0 && fillage >= 1.0;
  // The linear pick-up and release spread fo over the tubing's stretch; with
  // none the fluid load has nowhere to go unless the sigmoid shapes it.
  auto noStretch = [&]() {
    Logme("%s: the older pump boundary cannot spread the fluid load of a partly filled pump (fillage %g) without "
          "free tubing stretch (no tubing, or tubing anchored at the pump) unless a compression shape takes it "
          "(compression %g per in, %g in between loading and unloading); prediction stopped",
          config.name, fillage, k, stroke);
    uNew[m] = kNaN;
  };

  double result;
  switch (oldPumpState) {
    case Falling:
      result = z;
      oldStateValues[0] = z;
      if (z < uc && uc < up) {
        oldPumpState = Loading;
        RecordEntry(0, z, step);
      }
      break;

    case Loading: {
      oldStateValues[1] = uc;
      double candidate = uc;
      if (!standStill) {
        if (shaped) {
          candidate = pickUpPosition(element, pumpStateEntryPosition[0], fo,
                                     gasPickUpShape(k, stroke * (1.0 - fillage)));
        } else {
          if (e == 0.0) return noStretch();
          candidate = tubingPickUp(base, pumpStateEntryPosition[0]);
        }
        candidate = std::min(candidate, uc);
      }
      const double f = force(candidate);
      // A shaped pick-up ends at the full load exactly, not past it.
      if (f >= fo - kForceRoundOffLb) {
        oldPumpState = Lifting;
        RecordEntry(1, full, step);
        result = full;
      } else {
        // Loading begins at zero force: the linear and shaped pick-ups give
        // exactly the zero-force position until the pump has moved, so only a
        // force that is negative beyond round-off (the rods pushing the pump
        // down) drops the load again.
        result = candidate;
        if (f < -kForceRoundOffLb) oldPumpState = Falling;
      }
      break;
    }

    case Lifting:
      result = full;
      oldStateValues[2] = uc;
      if (up < uc && uc < full) {
        oldPumpState = Unloading;
        RecordEntry(2, full, step);
      }
      break;

    case Unloading: {
      double candidate = uc;
      if (!standStill) {
        if (shaped) {
          // The fluid pound along the gas's shape as the plunger compresses
          // it onto the liquid.
          const double x1 = -kInPerFt * pumpStateEntryPosition[0] + fillage * stroke;
          const LoadShape release = gasReleaseShape(k, x1, -kInPerFt * pumpStateEntryPosition[2]);
          candidate = balancedPosition(element, fo, -x1 / kInPerFt,
                                       [&](double w) { return fo * release.share(-kInPerFt * w); });
        } else {
          if (e == 0.0) return noStretch();
          // A partly filled chamber without gas: the plunger falls through
          // vapour with the load on until it meets the liquid, fillage x
          // stroke above where loading began, and drops the load over the
          // stretch below that.
          double releaseFrom = pumpStateEntryPosition[2];
          if (fillage < 1.0 && stroke > kMinShapedStrokeIn)
            releaseFrom = std::max(releaseFrom, pumpStateEntryPosition[0] + fillage * (pumpStateEntryPosition[2] -
                                                                                     pumpStateEntryPosition[0]));
          candidate = tubingRelease(base, releaseFrom);
        }
        candidate = std::max(candidate, uc);
      }
      oldStateValues[3] = uc;
      const double f = force(candidate);
      // The shaped release lets the last per cent go at once, as the state
      // machine does.
      if (f <= 0.0 || (shaped && f < 0.01 * fo)) {
        oldPumpState = Falling;
        RecordEntry(3, candidate, step);
        result = candidate;
      } else if (f >= fo) {
        result = full;
        // The rods have taken the whole load up again before it was gone (a
        // pound cut short by the turn at the bottom): the standing valve
        // opens and the pump lifts, instead of waiting in the release for a
        // liquid level it no longer reaches.
        if (uc < up) {
          oldPumpState = Lifting;
          RecordEntry(1, full, step);
        }
      } else {
        result = candidate;
      }
      break;
    }

    default:
      result = std::numeric_limits<double>::infinity();
      break;
  }
  uNew[m] = result;
}
