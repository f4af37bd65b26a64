// The older predictive solver (algorithm type 1). It marches the damped wave
// equation one time step at a time over the fixed grid of 23 equal elements
// (finite_difference_grid.cpp): point 0 follows the polished rod (pumping
// unit or the measured card's position series), points 1..M-1 take the
// explicit step over each node's inertia term, and point M, the pump, comes
// from the chamber's four-state older boundary (pump_state_machine.cpp),
// which picks up and drops the fluid load over the free tubing's stretch (a
// partly filled pump without gas from where the plunger meets the liquid) or,
// for a partly filled pump with gas, along a compression sigmoid. With
// hydrostatic loads asked for, every point's load is less the fluid pressure
// at its depth on the rod's area there.
//
// Displacements u are in feet, positive downwards; card positions are inches,
// positive upwards (-12 u); loads are pounds, tension positive.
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
#include "engine/solvers/survey_friction.h"

namespace {

constexpr double kInPerFt = 12.0;
// Point 2's load reads u[4]: the older scheme needs points 0..4 at least.
constexpr int kMinOldGridPoints = 5;
// Up to this N/No the older solver follows the explicit one within 5 % in
// polished-rod loads and pump stroke. Past it its 22 elements and its simpler
// pump boundary settle into no periodic stroke at light damping: peak loads,
// minimum loads and pump stroke wander from stroke to stroke, 10 to 25 % off
// by N/No 0.26. Not a tunable: the point where the method stops holding.
constexpr double kOldSolverMaxNOverNo = 0.15;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool positiveFinite(double x) { return std::isfinite(x) && x > 0.0; }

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
  NoteFrictionLeftOut(c, deviationSurvey, OLD);
  if (!positiveFinite(c.dt)) {
    Logme("%s: no usable time step (%g s); prediction stopped", c.name, c.dt);
    return false;
  }

  const double nOverNo = c.taperObj ? c.spm * c.taperObj->totalLength / 245000.0 : 0.0;
  if (nOverNo > kOldSolverMaxNOverNo)
    Logme("Warning: %s: N/No %.3f is past %.2f, up to which the older solver holds; its loads and pump stroke can be "
          "far off, the standard solver (algorithm type 0) is not",
          c.name, nOverNo, kOldSolverMaxNOverNo);

  c.ClearRodLoading();
  pumpChamber = PumpChamber::ForRun(fo, fillage, compression, predAlgorithm() == STANDARD_LOADING_MODEL);
  pumpChamber.oldPumpState = Falling;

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
  RodWeightAlongHole weight;
  try {
    rows.assign(3 * static_cast<size_t>(nodeCount), 0.0);
    weight = RodWeightsAlongHole(c);
  } catch (const std::bad_alloc&) {
    Logme("%s: no memory for the prediction's working rows (%d nodes)", c.name, nodeCount);
    return false;
  }
  double* uNew = rows.data();
  double* uCur = uNew + nodeCount;
  double* uPrev = uCur + nodeCount;

  for (int step = 0; step < static_cast<int>(steps); ++step)
    if (!CalcOldPredPoint(&c, step, uNew, uCur, uPrev, nodeCount, weight)) return false;

  // A blow-up inside the string that has not reached the pump by the last
  // step still shows in the last row.
  for (int i = 0; i < nodeCount; ++i)
    if (!std::isfinite(uCur[i])) {
      Logme("%s: the older prediction diverged at grid point %d; stopped", c.name, i);
      return false;
    }
  // The fixed grid has one node more than the older scheme has points: its
  // last node lies an element below the pump and carries no rod, so the
  // envelope ends at point m, the pump (the rod-loading getters end there).
  return true;
}

bool vorn::CalcOldPredPoint(WaveConfig* config, int step, double* uNew, double* uCur, double* uPrev, int nodeCount,
                            const RodWeightAlongHole& weight) {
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
  if (isRecorded) c.pumpColors[k] = PumpStateColor(pumpChamber.oldPumpState);

  pumpChamber.DeterminePumpStateChangeOld(c, step, nodes[m - 1].elementLength, uPrev, uCur, uNew, nodeCount, last);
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
    if (weight.below.size() < static_cast<size_t>(m)) {
      Logme("%s: rod weights for %zu points on a grid of %d; prediction stopped", c.name, weight.below.size(),
            nodeCount);
      return false;
    }
    const double* weightBelow = weight.below.data();  // lb, below point i+1
    auto sec = [nodes](int i) { return nodes[i].sectionIndex; };
    // With hydrostatic loads asked for, a point's load is the rods' own
    // stress: the fluid's pressure at its depth on the rod's cross-section
    // there comes off. Point i lies at the depth of node i-1's lower end.
    auto hydrostaticAt = [&](int i) {
      if (!waveSettings.hydrostaticLoads || i == 0) return 0.0;
      const int s = c.taperObj->GetRodSectionIndex(nodes[i - 1].depth);
      return s >= 0 ? c.GetBuoyancyForceAtDepth(nodes[i - 1].verticalDepth, c.taperObj->items[s].area) : 0.0;
    };
    const double* u = uNew;
    // Surface and pump as the explicit solver takes them.
    const double s0 = nodes[0].stiffness;
    const double surfaceLoad = (sec(0) == sec(1) && sec(1) == sec(2)
                                    ? s0 * (-1.5 * u[0] + 2.0 * u[1] - 0.5 * u[2])
                                    : s0 * (u[1] - u[0])) +
                               weight.whole;
    const double sp = nodes[m - 1].stiffness;
    const double pumpLoad = (sec(m - 1) == sec(m - 2) ? sp * (1.5 * u[m] - 2.0 * u[m - 1] + 0.5 * u[m - 2])
                                                      : sp * (u[m] - u[m - 1])) -
                            hydrostaticAt(m);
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
      // Interior point i carries the rods in fluid below it, along the hole,
      // and the force of the strain at its own depth: points 1 and 2 from the
      // elements below them, deeper points from those above.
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
        const double load = stiffness * strain + weightBelow[i - 1] - hydrostaticAt(i);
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
