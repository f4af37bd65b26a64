// The older predictive solver (algorithm type 1) and the two pump boundaries
// that stand beside the pump-chamber state machine. The older solver marches
// the damped wave equation one time step at a time over the fixed grid of 23
// equal elements (fea_grid.cpp): point 0 follows the polished rod (pumping
// unit or the measured card's position series), points 1..M-1 take the
// explicit step over each node's inertia term, and point M, the pump, comes
// from its own four-state boundary, which picks up and drops the fluid load
// over the free tubing's stretch or, for a partly filled pump, along a
// compression sigmoid. The experimental boundary is a variant of the state
// machine that the explicit solver (predictive_solver.cpp) calls in its place
// when asked for algorithm type 2; the run driver sends that type to the
// implicit solver instead, so only a direct call reaches it.
//
// Displacements u are in feet, positive downwards; card positions are inches,
// positive upwards (-12 u); loads are pounds, tension positive. The bottom
// element's zero-force position is z = (2 a1 - 0.5 a2) / 1.5 with a1, a2 the
// new displacements of the two points above the pump, the second-order
// one-sided strain at the pump being (1.5 u - 2 a1 + 0.5 a2) / dx.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

#include "engine/engine.h"
#include "engine/logging.h"
#include "engine/model/physical_constants.h"
#include "engine/model/wave_config.h"

namespace {

constexpr double kInPerFt = 12.0;
constexpr double kMinStretchFt = 1e-4;
// Entry positions closer than this (in) give no stroke to shape the load on.
constexpr double kMinShapedStrokeIn = 2.0;
constexpr double kFlatShape = 1e-10;
// Point 2's load reads u[4]: the older scheme needs points 0..4 at least.
constexpr int kMinOldGridPoints = 5;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Far above the round-off of a pump force computed at its zero-force
// position, far below any load that matters.
constexpr double kForceRoundOffLb = 1e-6;

bool positiveFinite(double x) { return std::isfinite(x) && x > 0.0; }

// Logistic step of steepness k (per inch) centred on r (in). Without a clamp
// the exponential may overflow to infinity, which only takes the step to 0.
double sigmoid(double x, double k, double r) { return 1.0 / (1.0 + std::exp(-k * (x - r))); }

// The strain that a sigmoid shape gives at x, scaled to 0 at `from` and
// fullStrain at `to`; w only conditions the test of a flat shape. 0 when the
// shape is flat or the result is not finite.
double shapedStrain(double sx, double sFrom, double sTo, double w, double fullStrain) {
  const double den = w * (sTo - sFrom);
  if (std::fabs(den) < kFlatShape) return 0.0;
  const double v = w * (sx - sFrom) * (fullStrain / den);
  return std::isfinite(v) ? v : 0.0;
}

// The older solver also writes no pump velocity.
void clearForeignResults(WaveConfig& c) {
  c.ClearForeignResults();
  if (c.HasValidArrays()) std::fill_n(c.pumpVelocity, c.pointCount, 0.0);
}

// The first node among 0..last-1 whose coefficients cannot carry the older
// scheme's step (each is a divisor or a factor of every step), or -1.
int unusableOldNode(const WaveConfig& c, int last) {
  for (int j = 0; j < last; ++j) {
    const FiniteElementNode& n = c.feaNodes[j];
    if (!positiveFinite(n.elementLength) || !positiveFinite(n.stiffness) || !positiveFinite(n.axialStiffness) ||
        !positiveFinite(n.axialStiffnessAbove) || !std::isfinite(n.rwfBelow) ||
        (j > 0 && (!positiveFinite(n.inertiaTerm) || !positiveFinite(n.invInertiaUp) ||
                   !positiveFinite(n.invInertiaDn) || !std::isfinite(n.dampCoefUpDt) ||
                   !std::isfinite(n.dampCoefDnDt))))
      return j;
  }
  return -1;
}

inline void widen(double* maxLoad, double* minLoad, int i, double load) {
  if (load > maxLoad[i]) maxLoad[i] = load;
  if (load < minLoad[i]) minLoad[i] = load;
}

}  // namespace

bool vorn::CalcWavePredOld(WaveConfig* config, Fourier*) {
  if (!config) return false;
  WaveConfig& c = *config;
  clearForeignResults(c);
  if (!c.HasAllFieldsSet()) {
    Logme("Cannot run CalcWavePred() because all fields have not been set.");
    return false;
  }
  const int nodeCount = c.feaNodeCount;
  const int m = nodeCount - 1;
  if (nodeCount < kMinOldGridPoints || !c.HasValidRodLoadingArrays()) {
    Logme("%s: the older prediction needs a grid of at least %d nodes with its load arrays (it has %d)", c.name,
          kMinOldGridPoints, nodeCount);
    return false;
  }
  const int bad = unusableOldNode(c, m);
  if (bad >= 0) {
    const FiniteElementNode& n = c.feaNodes[bad];
    Logme("%s: grid node %d cannot carry the older prediction (EA %g lb, dx %g ft, inertia %g lb); stopped", c.name,
          bad, n.axialStiffness, n.elementLength, n.inertiaTerm);
    return false;
  }
  if (!usePumpingUnitForPosition && (!fourier || fourier->posCoeffs.count < 1)) {
    Logme("%s: no surface motion: neither the pumping unit nor a measured card's position series is in use", c.name);
    return false;
  }
  if (!positiveFinite(c.dt)) {
    Logme("%s: no usable time step (%g s); prediction stopped", c.name, c.dt);
    return false;
  }

  c.ClearRodLoading();
  std::fill_n(oldStateValues, 4, 0.0);
  std::fill_n(pumpStateEntryPosition, 4, 0.0);
  std::fill_n(pumpStateEntryStep, 4, 0);

  const int strokes = std::max(1, strokesSimulated);
  const int recorded = std::clamp(strokesRecorded, 1, strokes);
  const int n = c.pointCount;  // points per stroke
  const long long steps = static_cast<long long>(n) * strokes;
  if (static_cast<long long>(n) * recorded > INT32_MAX || steps > INT32_MAX) {
    Logme("%s: %d strokes of %d points are too many; prediction stopped", c.name, strokes, n);
    return false;
  }
  if (recorded > 1) {
    // Resizing raises the dirty flags: the next run takes the point count of
    // one stroke from the time step again.
    c.SetPointCount(recorded * n);
    if (!c.ClearAndReallocArrays()) return false;
  }
  if (c.cards.enabled)
    c.cards.ReallocIntermediateCards(m, recorded * n);
  else
    c.cards.FreeIntermediateCards();

  std::vector<double> rows;
  try {
    rows.assign(3 * static_cast<size_t>(nodeCount), 0.0);
  } catch (const std::bad_alloc&) {
    Logme("%s: no memory for the prediction's working rows (%d nodes)", c.name, nodeCount);
    return false;
  }
  double* uNew = rows.data();
  double* uCur = uNew + nodeCount;
  double* uPrev = uCur + nodeCount;
  oldPumpState = Falling;

  for (int step = 0; step < static_cast<int>(steps); ++step)
    if (!CalcOldPredPoint(&c, step, uNew, uCur, uPrev, nodeCount)) return false;

  // A blow-up inside the string that has not reached the pump by the last
  // step still shows in the last row.
  for (int i = 0; i < nodeCount; ++i)
    if (!std::isfinite(uCur[i])) {
      Logme("%s: the older prediction diverged at grid point %d; stopped", c.name, i);
      return false;
    }
  // The fixed grid has one node more than the older scheme has points above
  // the pump; its envelope entry below the pump reports the pump's.
  for (int i = m + 1; i <= c.feaNodeCount; ++i) {
    c.rodLoadMax[i] = c.rodLoadMax[m];
    c.rodLoadMin[i] = c.rodLoadMin[m];
  }
  return true;
}

bool vorn::CalcOldPredPoint(WaveConfig* config, int step, double* uNew, double* uCur, double* uPrev,
                            int nodeCount) {
  if (!config || !uNew || !uCur || !uPrev) return false;
  WaveConfig& c = *config;
  TaperItem* first = c.taperObj ? c.taperObj->GetFirstValidTaper() : nullptr;
  TaperItem* last = c.taperObj ? c.taperObj->GetLastValidTaper() : nullptr;
  if (!first || !last) {
    Logme("PRED Invalid Taper");
    return false;
  }
  const int m = nodeCount - 1;
  if (nodeCount < kMinOldGridPoints || nodeCount > c.feaNodeCount || !c.feaNodes || !c.HasValidArrays() ||
      !c.HasValidRodLoadingArrays() || step < 0) {
    Logme("%s: the older prediction cannot step %d over %d points (grid %d nodes, %d card points)", c.name, step,
          nodeCount, c.feaNodeCount, c.pointCount);
    return false;
  }
  const FiniteElementNode* nodes = c.feaNodes;

  const int strokes = std::max(1, strokesSimulated);
  const int recorded = std::clamp(strokesRecorded, 1, strokes);
  const int n = c.pointCount / recorded;  // points per stroke
  if (n < 1) {
    Logme("%s: no points per stroke; prediction stopped", c.name);
    return false;
  }
  const int stroke = step / n;
  const int j = step % n;
  const int k = j + n * (stroke + recorded - strokes);
  const bool isRecorded = stroke >= strokes - recorded && k >= 0 && k < c.pointCount;
  const bool isLast = stroke == strokes - 1;

  // Surface: the motion repeats every stroke.
  const double p = usePumpingUnitForPosition ? pu.CalculateSurfacePositionFromTimeStep(j, n, c.dt, c.period, c.spm)
                   : fourier ? fourier->CalculateValueFromStrokeTimePercentPos(static_cast<double>(j) / n)
                             : kNaN;
  if (!std::isfinite(p)) {
    Logme("%s: no finite surface position at point %d of %d; prediction stopped", c.name, j, n);
    return false;
  }
  uNew[0] = p / -kInPerFt;

  // Interior: m (d + 1) unew = EA u(n+1) + EA' u(n-1) - m uold + ((d + 2) m - EA - EA') u,
  // m the node's inertia term, d its damping over the step, downstroke values
  // while the point above moves down.
  for (int i = 1; i < m; ++i) {
    const FiniteElementNode& nd = nodes[i];
    const bool down = uNew[i - 1] >= uCur[i - 1];
    const double d = down ? nd.dampCoefDnDt : nd.dampCoefUpDt;
    const double inv = down ? nd.invInertiaDn : nd.invInertiaUp;
    const double mass = nd.inertiaTerm;
    uNew[i] = (nd.axialStiffness * uCur[i + 1] + nd.axialStiffnessAbove * uCur[i - 1] - mass * uPrev[i] +
               ((d + 2.0) * mass - nd.axialStiffness - nd.axialStiffnessAbove) * uCur[i]) *
              inv;
  }

  // The colour tells the state the step starts in.
  if (isRecorded) c.pumpColors[k] = PumpStateColor(oldPumpState);

  DeterminePumpStateChangeOld(step, nodes[m - 1].elementLength, uPrev, uCur, uNew, nodeCount, last);
  if (!std::isfinite(uNew[m])) {
    Logme("%s: the older prediction has no finite pump position at step %d; stopped", c.name, step);
    return false;
  }

  double** cardPos = c.cards.enabled && c.cards.positions && c.cards.loads && c.cards.rowCount > m &&
                             c.cards.columnCount > k
                         ? c.cards.positions
                         : nullptr;
  double** cardLoad = cardPos ? c.cards.loads : nullptr;
  if (isRecorded || isLast) {
    auto sec = [nodes](int i) { return nodes[i].sectionIndex; };
    const double* u = uNew;
    // Surface and pump as the explicit solver takes them.
    const double s0 = nodes[0].stiffness;
    const double surfaceLoad = (sec(0) == sec(1) && sec(1) == sec(2)
                                    ? s0 * (-1.5 * u[0] + 2.0 * u[1] - 0.5 * u[2])
                                    : s0 * (u[1] - u[0])) +
                               c.GetRwf();
    const double sp = nodes[m - 1].stiffness;
    const double pumpLoad = sec(m - 1) == sec(m - 2) ? sp * (1.5 * u[m] - 2.0 * u[m - 1] + 0.5 * u[m - 2])
                                                     : sp * (u[m] - u[m - 1]);
    const double pumpPosition = -kInPerFt * u[m];

    if (isRecorded) {
      c.surfacePosition[k] = p;
      c.surfaceLoad[k] = surfaceLoad;
      c.pumpPosition[k] = pumpPosition;
      c.pumpLoad[k] = pumpLoad;
      if (cardPos) {
        cardPos[0][k] = p;
        cardLoad[0][k] = surfaceLoad;
        cardPos[m][k] = pumpPosition;
        cardLoad[m][k] = pumpLoad;
      }
    }
    if (isLast) {
      widen(c.rodLoadMax, c.rodLoadMin, 0, surfaceLoad);
      widen(c.rodLoadMax, c.rodLoadMin, m, pumpLoad);
    }

    if (isLast || (isRecorded && cardPos)) {
      // Interior point i carries the rods in fluid below it (node i-1's
      // rwfBelow) and the force of the strain at its own depth: points 1 and
      // 2 from the elements below them, deeper points from those above.
      for (int i = 1; i < m; ++i) {
        double strain;
        double stiffness;
        if (i <= 2) {
          stiffness = nodes[i].stiffness;
          strain = sec(i) == sec(i + 1) && sec(i + 1) == sec(i + 2) ? -1.5 * u[i] + 2.0 * u[i + 1] - 0.5 * u[i + 2]
                                                                    : u[i + 1] - u[i];
        } else {
          stiffness = nodes[i - 1].stiffness;
          strain = sec(i - 1) == sec(i - 2) ? 1.5 * u[i] - 2.0 * u[i - 1] + 0.5 * u[i - 2] : u[i] - u[i - 1];
        }
        const double load = stiffness * strain + nodes[i - 1].rwfBelow;
        if (isLast) widen(c.rodLoadMax, c.rodLoadMin, i, load);
        if (isRecorded && cardPos) {
          cardPos[i][k] = -kInPerFt * u[i];
          cardLoad[i][k] = load;
        }
      }
    }
  }

  std::copy(uCur, uCur + nodeCount, uPrev);
  std::copy(uNew, uNew + nodeCount, uCur);
  return true;
}

void vorn::DeterminePumpStateChangeOld(int step, double dx, double* uPrev, double* uCur, double* uNew, int nodeCount,
                                       TaperItem* lastTaper) {
  const int m = nodeCount - 1;
  if (!uPrev || !uCur || !uNew || m < 2) return;
  const double ea = lastTaper ? lastTaper->axialStiffness : 0.0;  // lb
  if (!positiveFinite(ea) || !positiveFinite(dx)) {
    Logme("%s: the older pump boundary has no bottom element (EA %g lb, dx %g ft)", predConfig.name, ea, dx);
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
  if (predConfig.HasValidTubing()) {
    const double kt = predConfig.tubingObj->ktFree;  // lb/in
    if (std::isfinite(kt) && kt > 0.0) e = fo / (kInPerFt * kt);
  }
  const double eps = fo / ea;  // strain of the bottom element under fo
  const double base = 2.0 * a1 - 0.5 * a2;
  const double z = base / 1.5;
  const double full = (eps * dx + base) / 1.5;
  auto positionFor = [&](double strain) { return (strain * dx + base) / 1.5; };
  auto force = [&](double u) { return (1.5 * u - base) * ea / dx; };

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
          predConfig.name, fillage, k, stroke);
    uNew[m] = kNaN;
  };

  double result;
  switch (oldPumpState) {
    case Falling:
      result = z;
      oldStateValues[0] = z;
      if (z < uc && uc < up) {
        oldPumpState = Loading;
        pumpStateEntryPosition[0] = z;
        pumpStateEntryStep[0] = step;
      }
      break;

    case Loading: {
      oldStateValues[1] = uc;
      double candidate = uc;
      if (!standStill) {
        if (shaped) {
          const double x0 = -kInPerFt * pumpStateEntryPosition[0];
          const double x1 = x0 + std::min(0.5 / k, stroke * (1.0 - fillage));
          const double r = x0 - 10.0 / k;
          const double term =
              shapedStrain(sigmoid(-kInPerFt * uc, k, r), sigmoid(x0, k, r), sigmoid(x1, k, r), 1000.0 + eps, eps);
          candidate = term < 0.0 ? uc : positionFor(term);
        } else {
          if (e == 0.0) return noStretch();
          candidate = positionFor((pumpStateEntryPosition[0] - uc) / e * eps);
        }
        candidate = std::min(candidate, uc);
      }
      const double f = force(candidate);
      if (f >= fo) {
        oldPumpState = Lifting;
        pumpStateEntryPosition[1] = full;
        pumpStateEntryStep[1] = step;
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
        pumpStateEntryPosition[2] = full;
        pumpStateEntryStep[2] = step;
      }
      break;

    case Unloading: {
      double candidate = uc;
      if (!standStill) {
        double term;
        if (shaped) {
          const double x1 = -kInPerFt * pumpStateEntryPosition[0] + fillage * stroke;
          const double r = x1 - 10.0 / k;
          const double xu = -kInPerFt * pumpStateEntryPosition[2];
          term = shapedStrain(sigmoid(-kInPerFt * uc, k, r), sigmoid(x1, k, r), sigmoid(xu, k, r), 1000.0 + eps, eps);
        } else {
          if (e == 0.0) return noStretch();
          term = (1.0 - (uc - pumpStateEntryPosition[2]) / e) * eps;
        }
        candidate = std::max(positionFor(term), uc);
      }
      oldStateValues[3] = uc;
      const double f = force(candidate);
      if (f <= 0.0) {
        oldPumpState = Falling;
        pumpStateEntryPosition[3] = candidate;
        pumpStateEntryStep[3] = step;
        result = candidate;
      } else {
        result = f >= fo ? full : candidate;
      }
      break;
    }

    default:
      result = std::numeric_limits<double>::infinity();
      break;
  }
  uNew[m] = result;
}

double vorn::DeterminePumpStateExperimental(WaveConfig* config, int step, double* uNew, double* uCur,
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

  double th = std::max(kMinStretchFt, fo * dx / (1.5 * ae));
  if (c.HasValidTubing()) {
    const double kt = c.tubingObj->ktFree;  // lb/in
    if (std::isfinite(kt) && kt > 0.0) th = std::max(th, fo / (kInPerFt * kt));
  }

  // Leak past the plunger, bbl/day, over the head on the standing valve.
  const double dp =
      std::max(0.0, phys::kWaterGradientPsiPerFt * c.sgFluid * c.GetPumpDepth() + c.pressureTubing - c.pressureCasing);
  double slip = 0.0;
  if (c.plungerFit > 0.0 && c.plungerLen > 0.0 && c.viscFluid > 0.0 && dp > 0.0) {
    slip = CalcSlippage(c.spm, c.plungerDia, c.plungerFit, c.plungerLen, c.viscFluid, dp);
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
    pumpStateEntryPosition[slot] = u;
    pumpStateEntryStep[slot] = step;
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
