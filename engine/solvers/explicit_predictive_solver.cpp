// The predictive analysis: the top of the rod string follows the polished-rod
// motion (the pumping unit's kinematics or the measured card's Fourier
// series), the pump-chamber state machine (pump_state_machine.cpp) sets the
// bottom, and the damped wave equation is marched explicitly in time over the
// grid for several strokes until the motion repeats. The last strokes are
// recorded into the configuration as the predicted surface and pump cards,
// pump-state colours, pump velocity, the rod-loading envelope and, when
// switched on, the cards at every grid depth. The grid, time step and point
// count come ready from the grid builder (finite_difference_grid.cpp); the run driver picks
// this solver and the getters read what it writes. Pump chamber pressure and
// the drag arrays belong to other solvers: a run here leaves them empty.
//
// Displacements u are in feet, positive downwards; card positions are inches,
// positive upwards (-12 u); loads are pounds, tension positive.
#include <algorithm>
#include <cfloat>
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
constexpr double kMaxDisplacementFt = 100.0;    // beyond this the march has diverged
constexpr double kMaxRecordedLoadLb = 100000.0;
constexpr double kMaxRecordedPositionIn = 500.0;
constexpr int32_t kMinGridNodes = 3;            // the surface load's stencil reads nodes 0..2
constexpr int32_t kLargeCardColumns = 20001;

// false for NaN too, so every range test below also rejects it.
inline bool within(double x, double limit) { return std::fabs(x) <= limit; }

inline void widen(double* maxLoad, double* minLoad, int i, double load) {
  if (load > maxLoad[i]) maxLoad[i] = load;
  if (load < minLoad[i]) minLoad[i] = load;
}

// Everything the march multiplies by, worked out once per run so that the
// time loop neither divides nor branches on the grid, and allocates nothing.
struct MarchPlan {
  int32_t m = 0;
  // Interior step divided through by (m_n + f c_n), per damping factor f:
  // unew[n] = centre u[n] + prev uold[n] + below u[n+1] + above u[n-1].
  // Four blocks of m + 1 (centre, prev, below, above), index n.
  std::vector<double> up;
  std::vector<double> dn;
  // Load at interior point n as a five-point stencil over u[n-2..n+2] plus a
  // constant (the weight below along the hole, less the hydrostatic term):
  // six blocks of m + 1, index n.
  std::vector<double> load;
  // Three displacement rows of points 0..m with one guard cell at each end,
  // so the load stencil may read u[-1] and u[m+1] (always 0, weight 0).
  std::vector<double> rows;
  std::vector<double> surface;  // ft, the surface displacement at each point of the stroke
  std::vector<double> loads;    // lb, the interior loads of the step being recorded
  double surfaceC[3] = {0, 0, 0};  // on u[0], u[1], u[2]
  double surfaceOffset = 0.0;      // lb, the string's weight in fluid along the hole
  double pumpC[3] = {0, 0, 0};     // on u[m], u[m-1], u[m-2]
  double pumpOffset = 0.0;         // lb, minus the hydrostatic term when asked

  double* row(int i) { return rows.data() + static_cast<size_t>(i) * (m + 3) + 1; }
};

enum LoadTerm { kMinus2, kMinus1, kCentre, kPlus1, kPlus2, kOffset, kLoadTerms };

// Axial stiffness EA/dx (lb/ft) of a node's own element.
inline double elementStiffness(const FiniteElementNode& n) { return n.area * n.modulus / n.elementLength; }

// Fills the plan from the grid and the rod weight that hangs on it along the
// hole. false, logged, when a coefficient is not a finite number (a grid
// built from unusable inputs).
bool buildPlan(const WaveConfig& c, const vorn::RodWeightAlongHole& weight, double dampUp, double dampDn,
               bool hydrostatic, MarchPlan& plan) {
  const int32_t m = c.feaNodeCount;
  const FiniteElementNode* nodes = c.feaNodes;
  const size_t block = static_cast<size_t>(m) + 1;
  plan.m = m;
  plan.up.assign(4 * block, 0.0);
  plan.dn.assign(4 * block, 0.0);
  plan.load.assign(kLoadTerms * block, 0.0);
  plan.rows.assign(3 * (static_cast<size_t>(m) + 3), 0.0);
  plan.loads.assign(block, 0.0);

  auto fill = [&](std::vector<double>& set, int n, double f) {
    const FiniteElementNode& nd = nodes[n];
    const double inv = 1.0 / (nd.predMass + f * nd.predDamping);
    set[n] = (2.0 * nd.predMass + f * nd.predDamping - nd.predStiffness - nd.predStiffnessAbove) * inv;
    set[block + n] = -nd.predMass * inv;
    set[2 * block + n] = nd.predStiffness * inv;
    set[3 * block + n] = nd.predStiffnessAbove * inv;
    return std::isfinite(set[n]) && std::isfinite(set[block + n]) && std::isfinite(set[2 * block + n]) &&
           std::isfinite(set[3 * block + n]);
  };
  for (int n = 1; n < m; ++n) {
    if (!fill(plan.up, n, dampUp) || !fill(plan.dn, n, dampDn)) {
      Logme("%s: grid node %d gives no usable time step (mass %g, damping %g, stiffness %g / %g); prediction "
            "stopped",
            c.name, n, nodes[n].predMass, nodes[n].predDamping, nodes[n].predStiffness, nodes[n].predStiffnessAbove);
      return false;
    }
  }

  // Hydrostatic term, lb: the fluid pressure at a point's depth on the rod
  // area whose strain gives its load (the diagnostic takes the same).
  auto hydrostaticAt = [&](int point, const FiniteElementNode& element) {
    return hydrostatic ? c.GetHydrostaticLoadAtPoint(point, element) : 0.0;
  };

  auto sec = [&](int n) { return nodes[n].sectionIndex; };
  for (int n = 1; n < m; ++n) {
    const double s = elementStiffness(nodes[n]);
    double* term[kLoadTerms];
    for (int t = 0; t < kLoadTerms; ++t) term[t] = &plan.load[t * block + n];
    // The strain at the point from the elements of one section: second order
    // where three points of a section meet it, else first order.
    const FiniteElementNode* strained = &nodes[n];
    if (n >= 2 && sec(n) == sec(n - 1) && sec(n - 1) == sec(n - 2)) {
      *term[kCentre] = 1.5 * s;
      *term[kMinus1] = -2.0 * s;
      *term[kMinus2] = 0.5 * s;
    } else if (n <= m - 3 && sec(n) == sec(n + 1) && sec(n + 1) == sec(n + 2)) {
      *term[kCentre] = -1.5 * s;
      *term[kPlus1] = 2.0 * s;
      *term[kPlus2] = -0.5 * s;
    } else if (sec(n) == sec(n - 1)) {
      *term[kCentre] = s;
      *term[kMinus1] = -s;
    } else if (n <= m - 2 && sec(n) == sec(n + 1)) {
      *term[kPlus1] = s;
      *term[kCentre] = -s;
    } else {
      const double above = elementStiffness(nodes[n - 1]);
      *term[kCentre] = above;
      *term[kMinus1] = -above;
      strained = &nodes[n - 1];
    }
    *term[kOffset] = weight.below[n - 1] - hydrostaticAt(n, *strained);
  }

  const double s0 = elementStiffness(nodes[0]);
  if (sec(0) == sec(1) && sec(1) == sec(2)) {
    plan.surfaceC[0] = -1.5 * s0;
    plan.surfaceC[1] = 2.0 * s0;
    plan.surfaceC[2] = -0.5 * s0;
  } else {
    plan.surfaceC[0] = -s0;
    plan.surfaceC[1] = s0;
  }
  plan.surfaceOffset = weight.whole;

  const double sp = elementStiffness(nodes[m - 1]);
  if (sec(m - 1) == sec(m - 2)) {
    plan.pumpC[0] = 1.5 * sp;
    plan.pumpC[1] = -2.0 * sp;
    plan.pumpC[2] = 0.5 * sp;
  } else {
    plan.pumpC[0] = sp;
    plan.pumpC[1] = -sp;
  }
  plan.pumpOffset = -hydrostaticAt(m, nodes[m - 1]);

  for (double v : plan.load)
    if (!std::isfinite(v)) {
      Logme("%s: the grid gives no finite rod loads; prediction stopped", c.name);
      return false;
    }
  return true;
}

// The two kernels below run once per time step over the whole string; on
// processors with AVX2 a second copy of each works on four doubles at a time.
// The arithmetic is the same, multiply then add, so the numbers do not change.
// VORN_NO_CLONES (set by the ThreadSanitizer build) keeps the plain copy only.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(VORN_NO_CLONES)
#define VORN_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define VORN_VECTOR_CLONES
#endif

// One explicit time step of the interior points 1..m-1.
VORN_VECTOR_CLONES void marchInterior(int m, const double* __restrict coef, const double* __restrict cur,
                          const double* __restrict prev, double* __restrict next) {
  const size_t block = static_cast<size_t>(m) + 1;
  const double* __restrict centre = coef;
  const double* __restrict back = coef + block;
  const double* __restrict below = coef + 2 * block;
  const double* __restrict above = coef + 3 * block;
  for (int n = 1; n < m; ++n)
    next[n] = centre[n] * cur[n] + back[n] * prev[n] + below[n] * cur[n + 1] + above[n] * cur[n - 1];
}

// Loads (lb) at the interior points 1..m-1 of a displacement row.
VORN_VECTOR_CLONES void interiorLoads(int m, const double* __restrict coef, const double* __restrict u, double* __restrict out) {
  const size_t block = static_cast<size_t>(m) + 1;
  const double* __restrict c2 = coef + kMinus2 * block;
  const double* __restrict c1 = coef + kMinus1 * block;
  const double* __restrict c0 = coef + kCentre * block;
  const double* __restrict d1 = coef + kPlus1 * block;
  const double* __restrict d2 = coef + kPlus2 * block;
  const double* __restrict off = coef + kOffset * block;
  for (int n = 1; n < m; ++n)
    out[n] = c2[n] * u[n - 2] + c1[n] * u[n - 1] + c0[n] * u[n] + d1[n] * u[n + 1] + d2[n] * u[n + 2] + off[n];
}

// Widens the envelope of points from..to-1 with their loads.
inline void widenRange(int from, int to, const double* __restrict load, double* __restrict maxLoad,
                       double* __restrict minLoad) {
  for (int i = from; i < to; ++i) {
    maxLoad[i] = std::max(maxLoad[i], load[i]);
    minLoad[i] = std::min(minLoad[i], load[i]);
  }
}


}  // namespace

bool vorn::CalcWavePredNew(WaveConfig* config, Fourier* fourierFit) {
  if (!config) return false;
  WaveConfig& c = *config;
  c.ClearForeignResults();
  if (!c.HasAllFieldsSet()) {
    Logme("Cannot run the %s prediction: rod string, grid or result arrays are missing", c.name);
    return false;
  }
  const int32_t m = c.feaNodeCount;
  if (m < kMinGridNodes) {
    Logme("%s: the grid has %d nodes, the prediction needs at least %d (a longer rod string or more elements per "
          "section)",
          c.name, m, kMinGridNodes);
    return false;
  }
  const Fourier* series = fourierFit ? fourierFit : fourier.get();
  if (!usePumpingUnitForPosition && (!series || series->posCoeffs.count < 1)) {
    Logme("%s: no surface motion: neither the pumping unit nor a measured card's position series is in use", c.name);
    return false;
  }
  if (!(c.dt > 0.0) || !std::isfinite(c.dt)) {
    Logme("%s: no usable time step (%g s); prediction stopped", c.name, c.dt);
    return false;
  }
  NoteFrictionLeftOut(c, deviationSurvey, predAlgorithm());

  // Reset of the run.
  c.ClearRodLoading();
  c.pumpState = Initial;
  pumpChamber = PumpChamber::ForRun(fo, fillage, compression, predAlgorithm() == STANDARD_LOADING_MODEL);
  PumpChamber& chamber = pumpChamber;

  const int32_t strokes = std::max(1, strokesSimulated);
  const int32_t recorded = std::clamp(strokesRecorded, 1, strokes);
  const int32_t n = c.pointCount;  // points per stroke
  if (recorded > 1) {
    const long long total = static_cast<long long>(recorded) * n;
    if (total > INT32_MAX) {
      Logme("%s: %d recorded strokes of %d points are too many; prediction stopped", c.name, recorded, n);
      return false;
    }
    // Resizing raises the configuration's dirty flags: the next run rebuilds
    // the point count from the time step.
    c.SetPointCount(static_cast<int32_t>(total));
    if (!c.ClearAndReallocArrays()) return false;
  }
  const int32_t columns = recorded * n;

  MarchPlan plan;
  try {
    plan.surface.resize(n);
    if (!buildPlan(c, RodWeightsAlongHole(c), c.dampUp, c.dampDn, waveSettings.hydrostaticLoads, plan))
      return false;
  } catch (const std::bad_alloc&) {
    Logme("%s: no memory for the prediction's working rows (%d grid nodes, %d points)", c.name, m, n);
    return false;
  }

  // The surface motion repeats every stroke: evaluated once per point.
  for (int32_t j = 0; j < n; ++j) {
    const double p = usePumpingUnitForPosition ? pu.CalculateSurfacePositionFromTimeStep(j, n, c.dt, c.period, c.spm)
                                               : series->CalculateValueFromStrokeTimePercentPos(
                                                     static_cast<double>(j) / n);
    if (!std::isfinite(p)) {
      Logme("%s: the %s gives no finite surface position at point %d of %d; prediction stopped", c.name,
            usePumpingUnitForPosition ? "pumping unit" : "measured card's position series", j, n);
      return false;
    }
    plan.surface[j] = p / -kInPerFt;
  }

  if (c.cards.enabled) {
    if (n > kLargeCardColumns)
      Logme("Warning: %s intermediate cards of %d points per stroke at %d depths take much memory", c.name, n, m + 1);
    c.cards.ReallocIntermediateCards(m, columns);
  } else {
    c.cards.FreeIntermediateCards();
  }
  double** cardPos = c.cards.enabled ? c.cards.positions : nullptr;
  double** cardLoad = c.cards.enabled ? c.cards.loads : nullptr;

  double* uNew = plan.row(0);
  double* uCur = plan.row(1);
  double* uPrev = plan.row(2);
  const double* loadCoef = plan.load.data();
  double* loads = plan.loads.data();
  const bool travelColours = waveSettings.extraParams == 1;
  double minPumpPosition = DBL_MAX;
  // The pump's element and stretch threshold hold for the whole run.
  PumpStateContext pump = chamber.MakePumpStateContext(&c, 0, uNew, uCur, uPrev);

  for (int32_t s = 0; s < strokes; ++s) {
    chamber.StartStroke();
    const bool isRecorded = s >= strokes - recorded;
    const bool isLast = s == strokes - 1;
    const bool needInterior = isLast || (isRecorded && cardPos);
    const int32_t k0 = n * (s - (strokes - recorded));
    bool strokeFailed = false;
    int32_t firstState = Initial;

    for (int32_t j = 0; j < n; ++j) {
      uNew[0] = plan.surface[j];
      const bool movingDown = uNew[0] > uCur[0];
      marchInterior(m, movingDown ? plan.dn.data() : plan.up.data(), uCur, uPrev, uNew);
      RefreshPumpStateContext(pump, j, uNew, uCur, uPrev, chamber.lastTransitionStep);
      uNew[m] = chamber.DispatchPumpState(pump);
      if (!within(uNew[0], kMaxDisplacementFt) || !within(uNew[m], kMaxDisplacementFt)) {
        Logme("%s: the prediction diverged in stroke %d at point %d (surface %g ft, pump %g ft); stopped", c.name,
              s + 1, j, uNew[0], uNew[m]);
        return false;
      }

      if (isRecorded) {
        const int32_t k = k0 + j;
        const double surfaceLoad = plan.surfaceC[0] * uNew[0] + plan.surfaceC[1] * uNew[1] +
                                   plan.surfaceC[2] * uNew[2] + plan.surfaceOffset;
        const double pumpLoad =
            plan.pumpC[0] * uNew[m] + plan.pumpC[1] * uNew[m - 1] + plan.pumpC[2] * uNew[m - 2] + plan.pumpOffset;
        const double pumpPosition = -kInPerFt * uNew[m];
        minPumpPosition = std::min(minPumpPosition, pumpPosition);
        // A value out of range (or not a number) is stored as 0 and fails the
        // stroke once it is complete.
        auto checked = [&strokeFailed](double x, double limit) {
          if (within(x, limit)) return x;
          strokeFailed = true;
          return 0.0;
        };
        const double sPos = checked(-kInPerFt * uNew[0], kMaxRecordedPositionIn);
        const double sLoad = checked(surfaceLoad, kMaxRecordedLoadLb);
        const double pPos = checked(pumpPosition, kMaxRecordedPositionIn);
        const double pLoad = checked(pumpLoad, kMaxRecordedLoadLb);
        c.surfacePosition[k] = sPos;
        c.surfaceLoad[k] = sLoad;
        c.pumpPosition[k] = pPos;
        c.pumpLoad[k] = pLoad;
        if (k > 0) c.pumpVelocity[k] = (pPos - c.pumpPosition[k - 1]) / c.dt;

        const int32_t state = c.pumpState;
        if (j == 0) firstState = state;
        c.pumpColors[k] = travelColours && k > 0 && state != Initial
                              ? PumpStateTravelColor(state, pPos - c.pumpPosition[k - 1])
                              : PumpStateColor(state);
        if (cardPos) {
          cardPos[0][k] = sPos;
          cardLoad[0][k] = sLoad;
          cardPos[m][k] = pPos;
          cardLoad[m][k] = pumpLoad;
        }
        if (isLast) {
          widen(c.rodLoadMax, c.rodLoadMin, 0, sLoad);
          widen(c.rodLoadMax, c.rodLoadMin, m, pumpLoad);
        }
        if (needInterior) {
          interiorLoads(m, loadCoef, uNew, loads);
          if (isLast) widenRange(1, m, loads, c.rodLoadMax, c.rodLoadMin);
          if (cardPos) {
            for (int i = 1; i < m; ++i) {
              cardPos[i][k] = -kInPerFt * uNew[i];
              cardLoad[i][k] = loads[i];
            }
          }
        }
      }

      double* spare = uPrev;
      uPrev = uCur;
      uCur = uNew;
      uNew = spare;
    }

    if (isRecorded) {
      if (strokeFailed) {
        Logme("%s: stroke %d of the prediction has loads beyond %g lb or positions beyond %g in; stopped", c.name,
              s + 1, kMaxRecordedLoadLb, kMaxRecordedPositionIn);
        return false;
      }
      // The stroke is periodic: its first point follows its last.
      const int32_t kLast = k0 + n - 1;
      const double delta = c.pumpPosition[k0] - c.pumpPosition[kLast];
      c.pumpVelocity[k0] = delta / c.dt;
      if (travelColours && firstState != Initial) c.pumpColors[k0] = PumpStateTravelColor(firstState, delta);
    }
  }

  // A blow-up inside the string that has not reached the pump by the last
  // step still shows in the last row (a NaN never leaves it).
  for (int i = 0; i <= m; ++i)
    if (!within(uCur[i], kMaxDisplacementFt)) {
      Logme("%s: the prediction diverged at grid point %d (%g ft); stopped", c.name, i, uCur[i]);
      return false;
    }

  if (waveSettings.normalizePumpPosition) {
    if (cardPos) {
      for (int r = 0; r <= m; ++r) {
        double* row = cardPos[r];
        const double lo = *std::min_element(row, row + columns);
        for (int32_t k = 0; k < columns; ++k) row[k] -= lo;
      }
    }
    for (int32_t k = 0; k < columns; ++k) c.pumpPosition[k] -= minPumpPosition;
  }
  return true;
}

