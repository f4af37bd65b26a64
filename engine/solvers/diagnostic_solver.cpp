// The diagnostic solver: from a surface dynamometer card (polished-rod
// position and load over one stroke) down the rod string to the pump card.
// It solves the damped one-dimensional wave equation on the configuration's
// grid by marching in depth: the two known surface rows (position, and the
// position one element down from the surface load) give every deeper row
// through the lumped-mass force balance at each point. Along the way it keeps
// the rod-load envelope per point and, when asked, the card at every depth;
// at the end it hands the envelope to the side-load estimate (side_loads.cpp).
//
// Units: displacement u in ft, positive downwards (card position = -12 u);
// loads in lb, tension positive. A row holds one depth over one stroke; the
// card repeats every stroke, and so does every row, so a row needs only its N
// points and one wrapped point at each end (the point before the first is the
// last, the one after the last the first). That gives each depth exactly the
// values a march over a longer time range would give at the same points,
// without the range that shrinks by a point at each end per depth step.
// Only three rows live at a time. The grid (finite_difference_grid.cpp) supplies every
// coefficient; nothing here divides by a material value inside the march, and
// nothing is allocated once it starts.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/engine.h"
#include "engine/logging.h"
#include "engine/model/physical_constants.h"
#include "engine/solvers/survey_friction.h"

namespace {

constexpr int32_t kDiagPumpColour = 0x00FF00FF;  // magenta, alpha byte 0

bool positiveFinite(double x) { return std::isfinite(x) && x > 0.0; }

// One depth step, divided through by the node's own stiffness:
// u(j+1)[k] = above u(j-1)[k] + prevTime u(j)[k-1] + centre u(j)[k] + next u(j)[k+1],
// centre and next by the half of the stroke.
struct StepCoefs {
  double above, prevTime, centreUp, nextUp, centreDn, nextDn;

  explicit StepCoefs(const FiniteElementNode& n)
      : above(n.diagCoefAbove * n.invStiffness),
        prevTime(n.diagCoefPrevTime * n.invStiffness),
        centreUp(n.diagCoefCentreUp * n.invStiffness),
        nextUp(n.diagCoefNextUp * n.invStiffness),
        centreDn(n.diagCoefCentreDn * n.invStiffness),
        nextDn(n.diagCoefNextDn * n.invStiffness) {}
};

// Axial load from three rows at one time index: below u(j+1) + centre u(j)
// + above u(j-1) + offset (the weight below and the hydrostatic term).
struct LoadStencil {
  double below, centre, above, offset;

  double at(const double* rowBelow, const double* row, const double* rowAbove, int k) const {
    return (below * rowBelow[k] + centre * row[k]) + (above * rowAbove[k] + offset);
  }
  // One stroke of loads (n points) at one depth, widening the envelope
  // (mx, mn) and stored into out unless it is null. A NaN load never replaces
  // a value already held. This runs once per grid point and card point, so it
  // is written for the x86-64 baseline's vector unit: compilers do not
  // vectorise a floating-point maximum themselves (its NaN rule is not
  // associative), while the vector maximum and minimum keep the held value
  // against a NaN exactly as the scalar tail does.
  void stroke(const double* __restrict rowBelow, const double* __restrict row, const double* __restrict rowAbove,
              int n, double* __restrict out, double& mx, double& mn) const {
    int i = 0;
#if defined(__SSE2__)
    const __m128d b = _mm_set1_pd(below), c = _mm_set1_pd(centre), a = _mm_set1_pd(above), o = _mm_set1_pd(offset);
    __m128d hiA = _mm_set1_pd(mx), hiB = hiA;
    __m128d loA = _mm_set1_pd(mn), loB = loA;
    for (; i + 4 <= n; i += 4) {
      const __m128d f0 = _mm_add_pd(
          _mm_add_pd(_mm_mul_pd(b, _mm_loadu_pd(rowBelow + i)), _mm_mul_pd(c, _mm_loadu_pd(row + i))),
          _mm_add_pd(_mm_mul_pd(a, _mm_loadu_pd(rowAbove + i)), o));
      const __m128d f1 = _mm_add_pd(
          _mm_add_pd(_mm_mul_pd(b, _mm_loadu_pd(rowBelow + i + 2)), _mm_mul_pd(c, _mm_loadu_pd(row + i + 2))),
          _mm_add_pd(_mm_mul_pd(a, _mm_loadu_pd(rowAbove + i + 2)), o));
      hiA = _mm_max_pd(f0, hiA);
      hiB = _mm_max_pd(f1, hiB);
      loA = _mm_min_pd(f0, loA);
      loB = _mm_min_pd(f1, loB);
      if (out) {
        _mm_storeu_pd(out + i, f0);
        _mm_storeu_pd(out + i + 2, f1);
      }
    }
    double hi[4], lo[4];
    _mm_storeu_pd(hi, hiA);
    _mm_storeu_pd(hi + 2, hiB);
    _mm_storeu_pd(lo, loA);
    _mm_storeu_pd(lo + 2, loB);
    for (int l = 0; l < 4; ++l) {
      mx = hi[l] > mx ? hi[l] : mx;
      mn = lo[l] < mn ? lo[l] : mn;
    }
#endif
    for (; i < n; ++i) {
      const double f = (below * rowBelow[i] + centre * row[i]) + (above * rowAbove[i] + offset);
      mx = f > mx ? f : mx;
      mn = f < mn ? f : mn;
      if (out) out[i] = f;
    }
  }
};

LoadStencil forward(double s) { return {s, -s, 0.0, 0.0}; }
LoadStencil backward(double s) { return {0.0, s, -s, 0.0}; }
LoadStencil secondOrder(double s) { return {1.5 * s, -2.0 * s, 0.5 * s, 0.0}; }

// Two elements share a difference stencil when they have the same stiffness
// and length; the one-sided second-order form assumes even spacing.
bool sameElement(const FiniteElementNode& a, const FiniteElementNode& b) {
  return a.axialStiffness == b.axialStiffness && a.elementLength == b.elementLength;
}

// Row j+1 at points [lo, hi) with the coefficients of one half of the
// stroke; the rows carry their wrapped points at index -1 and n.
void marchRow(const StepCoefs& c, double centre, double next, const double* __restrict above,
              const double* __restrict row, double* __restrict below, int lo, int hi) {
  const double a = c.above;
  const double prev = c.prevTime;
  for (int k = lo; k < hi; ++k)
    below[k] = a * above[k] + prev * row[k - 1] + centre * row[k] + next * row[k + 1];
}

// The stroke's halves by the polished rod's own motion: the upstroke runs
// from the card's lowest position to its highest, the downstroke from there
// back, wherever in the card the controller began recording. Point k takes
// the damping of the step from k to k + 1 (the damping force rests on the
// forward difference u[k+1] - u[k]), so it is an upstroke point when the rod
// rises over that step: k from the bottom up to the point before the top,
// round the end of the card when the bottom comes after the top. The two
// extremes, rather than the sign of each step, decide: a measured card's
// noise turns the step's sign back and forth near the reversals (and on a
// slow stroke of many points even mid-stroke), while the extremes move only
// where the rod is within the noise of its end of travel, at almost no
// speed, and they need no threshold to be tuned to the card. A card that
// never moves (no top above its bottom) is all upstroke, as the predictive
// solver takes a surface that does not move down. Up to three runs of
// points, each with its half.
struct StrokeRuns {
  struct Run {
    int lo, hi;
    bool up;
  };
  Run runs[3];
  int count = 0;

  StrokeRuns(const double* position, int n) {
    const int bottom = static_cast<int>(std::min_element(position, position + n) - position);
    const int top = static_cast<int>(std::max_element(position, position + n) - position);
    if (!(position[top] > position[bottom])) {
      add(0, n, true);
    } else if (bottom < top) {
      add(0, bottom, false);
      add(bottom, top, true);
      add(top, n, false);
    } else {
      add(0, top, true);
      add(top, bottom, false);
      add(bottom, n, true);
    }
  }

 private:
  void add(int lo, int hi, bool up) {
    if (hi > lo) runs[count++] = {lo, hi, up};
  }
};

// Fills the wrapped points of a row of n points.
void wrap(double* row, int n) {
  row[-1] = row[n - 1];
  row[n] = row[0];
}

// Widens (mx, mn) over n loads; a NaN never replaces a value already held.
// Runs on three rows only (surface, first element, pump).
void widenEnvelope(const double* loads, int n, double& mx, double& mn) {
  for (int i = 0; i < n; ++i) {
    mx = loads[i] > mx ? loads[i] : mx;
    mn = loads[i] < mn ? loads[i] : mn;
  }
}

// The reasons a configuration that has all its fields cannot be run; each
// one would divide by zero or spread a NaN over the whole card.
bool runnable(const WaveConfig& c) {
  if (!c.HasValidRodLoadingArrays()) {
    Logme("%s: grid has no rod-load arrays; diagnostic run failed", c.name);
    return false;
  }
  const TaperItem* top = c.taperObj ? c.taperObj->GetFirstValidTaper() : nullptr;
  if (!top) {
    Logme("%s: no rod string with a section of positive length; diagnostic run failed", c.name);
    return false;
  }
  if (!positiveFinite(c.dt) || !std::isfinite(c.dampCoefUpDt) || !std::isfinite(c.dampCoefDnDt) ||
      !std::isfinite(c.GetRwf()) || !std::isfinite(top->buoyantWeight)) {
    Logme("%s: time step %g s, damping %g/%g or rod weight %g lb is not usable; diagnostic run failed", c.name,
          c.dt, c.dampCoefUpDt, c.dampCoefDnDt, c.GetRwf());
    return false;
  }
  for (int j = 0; j < c.feaNodeCount; ++j) {
    const FiniteElementNode& n = c.feaNodes[j];
    const bool coefsFinite = std::isfinite(n.diagCoefNextUp) && std::isfinite(n.diagCoefCentreUp) &&
                             std::isfinite(n.diagCoefNextDn) && std::isfinite(n.diagCoefCentreDn) &&
                             std::isfinite(n.diagCoefPrevTime) && std::isfinite(n.diagCoefAbove) &&
                             std::isfinite(n.rwfBelow);
    if (!positiveFinite(n.elementLength) || !positiveFinite(n.stiffness) || !positiveFinite(n.invStiffness) ||
        !positiveFinite(n.axialStiffness) || !positiveFinite(n.axialStiffnessAbove) || !positiveFinite(n.area) ||
        !positiveFinite(n.massOverDt2) || !coefsFinite) {
      Logme("%s: grid node %d cannot carry a wave (EA %g lb, area %g ft2, dx %g ft, m/dt2 %g lb/ft); "
            "diagnostic run failed",
            c.name, j, n.axialStiffness, n.area, n.elementLength, n.massOverDt2);
      return false;
    }
  }
  for (int p = 0; p < c.pointCount; ++p) {
    if (!std::isfinite(c.surfacePosition[p]) || !std::isfinite(c.surfaceLoad[p])) {
      Logme("%s: surface card point %d is not a finite number; diagnostic run failed", c.name, p);
      return false;
    }
  }
  return true;
}

}  // namespace

bool vorn::CalcWaveDiag(WaveConfig* config) {
  VORN_EXPECT(runLock.heldByThisThread(), "a diagnosis runs under the run lock");
  if (!config || !config->HasAllFieldsSet()) {
    Logme("Cannot run CalcWaveDiag() because all fields have not been set.");
    return false;
  }
  WaveConfig& c = *config;
  const int M = c.feaNodeCount;
  if (M < 4) {
    Logme("ERROR: not enough taper nodes for diagnostic algorithm! (M=%d)", M);
    return false;
  }
  if (!runnable(c)) return false;
  // The march has no normal force between rods and tubing: in a deviated
  // well with friction the rods' drag ends up in the diagnosed pump loads,
  // and the host hears so (only the side-load estimate's drag profile takes
  // the coefficient).
  NoteFrictionLeftOut(c.name, predConfig, deviationSurvey, "the diagnostic");

  const int N = c.pointCount;
  const StrokeRuns strokeRuns(c.surfacePosition, N);
  const FiniteElementNode* nodes = c.feaNodes;
  const bool hydrostatic = waveSettings.hydrostaticLoads;

  // Working storage, all of it before the march: three rows of N points and
  // their two wrapped points, the hydrostatic term of each point below the
  // surface and one stroke of loads.
  const size_t rowLen = static_cast<size_t>(N) + 2;
  std::unique_ptr<double[]> work(new (std::nothrow) double[3 * rowLen + static_cast<size_t>(M) + N]);
  if (!work) {
    Logme("%s: no memory for the diagnostic rows (%d points x %d nodes); diagnostic run failed", c.name, N, M);
    return false;
  }
  // rows[r % 3] holds row r; index -1 and N are the wrapped points.
  double* rows[3] = {work.get() + 1, work.get() + rowLen + 1, work.get() + 2 * rowLen + 1};
  double* hydro = work.get() + 3 * rowLen;  // lb, hydro[j] at point j + 1
  double* strokeLoads = hydro + M;          // lb, one stroke

  c.ClearRodLoading();
  if (c.cards.enabled)
    c.cards.ReallocIntermediateCards(M, N);
  else
    c.cards.FreeIntermediateCards();
  const bool cards = c.cards.enabled && c.cards.loads && c.cards.positions;
  double* loadMax = c.rodLoadMax;
  double* loadMin = c.rodLoadMin;

  // The fluid pressure at each point on the rod area whose strain gives its
  // load: every load at point j + 1 below comes from node j's stiffness.
  for (int j = 0; j < M; ++j) hydro[j] = hydrostatic ? c.GetHydrostaticLoadAtPoint(j + 1, nodes[j]) : 0.0;

  // The static load the string carries: its weight in fluid, along the hole
  // when the survey deviates it.
  RodWeightAlongHole weight;
  try {
    weight = RodWeightsAlongHole(c);
  } catch (const std::bad_alloc&) {
    Logme("%s: no memory for the rod weights along the hole (%d nodes); diagnostic run failed", c.name, M);
    return false;
  }
  const double rwf = weight.whole;
  const double topWeight = weight.top;
  const double* weightBelow = weight.below.data();  // lb, below point j+1

  // Surface rows: the card itself and, one element down, the displacement
  // its dynamic load (load less the string's weight in fluid) stretches.
  const double stretch0 = nodes[0].elementLength / nodes[0].axialStiffnessAbove;  // ft/lb
  double* u0 = rows[0];
  double* u1 = rows[1];
  for (int p = 0; p < N; ++p) {
    u0[p] = -c.surfacePosition[p] / 12.0;
    u1[p] = u0[p] + (c.surfaceLoad[p] - rwf) * stretch0;
  }
  wrap(u0, N);
  wrap(u1, N);
  widenEnvelope(c.surfaceLoad, N, loadMax[0], loadMin[0]);
  for (int p = 0; p < N; ++p) strokeLoads[p] = c.surfaceLoad[p] - topWeight - hydro[0];
  widenEnvelope(strokeLoads, N, loadMax[1], loadMin[1]);
  if (cards) {
    std::memcpy(c.cards.positions[0], c.surfacePosition, sizeof(double) * N);
    std::memcpy(c.cards.loads[0], c.surfaceLoad, sizeof(double) * N);
    for (int p = 0; p < N; ++p) c.cards.positions[1][p] = -12.0 * u1[p];
    std::memcpy(c.cards.loads[1], strokeLoads, sizeof(double) * N);
  }

  for (int j = 1; j < M; ++j) {
    const FiniteElementNode& node = nodes[j];
    const double* above = rows[(j - 1) % 3];
    const double* row = rows[j % 3];
    double* below = rows[(j + 1) % 3];
    const StepCoefs step(node);
    for (int r = 0; r < strokeRuns.count; ++r) {
      const StrokeRuns::Run& run = strokeRuns.runs[r];
      marchRow(step, run.up ? step.centreUp : step.centreDn, run.up ? step.nextUp : step.nextDn, above, row, below,
               run.lo, run.hi);
    }
    wrap(below, N);

    // Load at point j+1: the force in the element, first order next to a
    // change of element, second order inside a run of equal elements.
    const double s = node.axialStiffness / node.elementLength;
    const bool changeAbove = !sameElement(node, nodes[j - 1]);
    const bool changeBelow = j < M - 1 && !sameElement(nodes[j + 1], node);
    LoadStencil load = changeAbove ? forward(s) : changeBelow ? backward(s) : secondOrder(s);
    load.offset = weightBelow[j] - hydro[j];
    load.stroke(below, row, above, N, cards ? c.cards.loads[j + 1] : nullptr, loadMax[j + 1], loadMin[j + 1]);
    if (cards) {
      double* pos = c.cards.positions[j + 1];
      for (int p = 0; p < N; ++p) pos[p] = -12.0 * below[p];
    }
  }

  // Pump, point M.
  const double* uM = rows[M % 3];
  const double* uM1 = rows[(M - 1) % 3];
  const double* uM2 = rows[(M - 2) % 3];
  const FiniteElementNode& last = nodes[M - 1];
  const double s = last.axialStiffness / last.elementLength;
  const bool firstOrder = last.sectionIndex != nodes[M - 2].sectionIndex ||
                          nodes[M - 3].sectionIndex != nodes[M - 2].sectionIndex;
  LoadStencil pumpStencil = firstOrder ? forward(s) : secondOrder(s);
  pumpStencil.offset = hydrostatic ? -hydro[M - 1] : 0.0;
  for (int p = 0; p < N; ++p) {
    c.pumpPosition[p] = -12.0 * uM[p];
    c.pumpLoad[p] = pumpStencil.at(uM, uM1, uM2, p);
    c.pumpColors[p] = kDiagPumpColour;
  }
  widenEnvelope(c.pumpLoad, N, loadMax[M], loadMin[M]);

  for (int p = 0; p < N; ++p) {
    if (!std::isfinite(c.pumpPosition[p]) || !std::isfinite(c.pumpLoad[p])) {
      Logme("%s: the pump card grew without bound at point %d (a rough card or strong damping on a deep "
            "grid); diagnostic run failed",
            c.name, p);
      return false;
    }
  }

  if (waveSettings.normalizePumpPosition) {
    if (cards) {
      for (int r = 0; r <= M; ++r) {
        double* pos = c.cards.positions[r];
        const double lo = *std::min_element(pos, pos + N);
        for (int p = 0; p < N; ++p) pos[p] -= lo;
      }
    }
    const double lo = *std::min_element(c.pumpPosition, c.pumpPosition + N);
    for (int p = 0; p < N; ++p) c.pumpPosition[p] -= lo;
  }

  const double invDt = 1.0 / c.dt;
  c.pumpVelocity[0] = (c.pumpPosition[0] - c.pumpPosition[N - 1]) * invDt;
  for (int p = 1; p < N; ++p) c.pumpVelocity[p] = (c.pumpPosition[p] - c.pumpPosition[p - 1]) * invDt;

  ComputeDiagSideLoad(config);
  return true;
}
