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
// loads in lb, tension positive. Time index k of a row stands for card point
// k mod N, the stroke repeated. Only three rows of N + 2M - 1 displacements
// live at a time; each depth step narrows the computable time range by one
// point at each end, so row M still covers exactly one stroke. The grid
// (fea_grid.cpp) supplies every coefficient; nothing here divides by a
// material value inside the march, and nothing is allocated once it starts.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "engine.h"
#include "logging.h"

namespace {

constexpr int32_t kDiagPumpColour = 0x00FF00FF;  // magenta, alpha byte 0
constexpr double kWaterGradient = 0.433;         // psi/ft per unit specific gravity
constexpr double kInPerFt2 = 144.0;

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
    return below * rowBelow[k] + centre * row[k] + above * rowAbove[k] + offset;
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

// Row j+1 over k in [lo, hi], in runs of one half of the stroke so that the
// inner loop has fixed coefficients. k mod N below N/2 is the upstroke.
void marchRow(const StepCoefs& c, const double* __restrict above, const double* __restrict row,
              double* __restrict below, int lo, int hi, int n, int half) {
  int k = lo;
  while (k <= hi) {
    const int p = k % n;
    const bool up = p < half;
    const int end = std::min(hi, k + (up ? half - p : n - p) - 1);
    const double centre = up ? c.centreUp : c.centreDn;
    const double next = up ? c.nextUp : c.nextDn;
    const double a = c.above;
    const double prev = c.prevTime;
    for (int i = k; i <= end; ++i)
      below[i] = a * above[i] + prev * row[i - 1] + centre * row[i] + next * row[i + 1];
    k = end + 1;
  }
}

// Copies one stroke held in time order from index `first` (card point
// first mod n) into a card row by card point.
void storeCardRow(double* dst, const double* window, int firstColumn, int n) {
  const int tail = n - firstColumn;
  std::memcpy(dst + firstColumn, window, sizeof(double) * static_cast<size_t>(tail));
  std::memcpy(dst, window + tail, sizeof(double) * static_cast<size_t>(firstColumn));
}

void widenEnvelope(const double* loads, int n, double& mx, double& mn) {
  double hi = mx, lo = mn;
  for (int i = 0; i < n; ++i) {
    hi = loads[i] > hi ? loads[i] : hi;
    lo = loads[i] < lo ? loads[i] : lo;
  }
  mx = hi;
  mn = lo;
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

  const int N = c.pointCount;
  const int L = N + 2 * M - 1;
  const int half = N / 2;
  const FiniteElementNode* nodes = c.feaNodes;
  const bool hydrostatic = waveSettings.hydrostaticLoads;

  // Working storage, all of it before the march: three rows, the cumulative
  // hydrostatic term and one stroke of loads.
  const size_t rowLen = static_cast<size_t>(L);
  std::unique_ptr<double[]> work(new (std::nothrow) double[3 * rowLen + static_cast<size_t>(M) + N]);
  if (!work) {
    Logme("%s: no memory for the diagnostic rows (%d points x %d nodes); diagnostic run failed", c.name, N, M);
    return false;
  }
  double* rows[3] = {work.get(), work.get() + rowLen, work.get() + 2 * rowLen};
  double* hydro = work.get() + 3 * rowLen;  // lb, H[0..M-1]
  double* strokeLoads = hydro + M;          // lb, one stroke in time order

  c.ClearRodLoading();
  if (c.cards.enabled)
    c.cards.ReallocIntermediateCards(M, N);
  else
    c.cards.FreeIntermediateCards();
  const bool cards = c.cards.enabled && c.cards.loads && c.cards.positions;
  double* loadMax = c.rodLoadMax;
  double* loadMin = c.rodLoadMin;

  // Fluid pressure on the rod area accumulated down the string.
  const double gradient = kInPerFt2 * kWaterGradient * c.sgFluid;
  hydro[0] = 0.0;
  for (int n = 1; n < M; ++n) hydro[n] = hydro[n - 1] + nodes[n].area * gradient * nodes[n].elementLength;

  // Surface rows: the card itself and, one element down, the displacement
  // its dynamic load (load less the string's weight in fluid) stretches.
  const double rwf = c.GetRwf();
  const double topWeight = nodes[0].elementLength * c.taperObj->GetFirstValidTaper()->buoyantWeight;
  const double stretch0 = nodes[0].elementLength / nodes[0].axialStiffnessAbove;  // ft/lb
  double* u0 = rows[0];
  double* u1 = rows[1];
  for (int k = 0, p = 0; k < L; ++k) {
    u0[k] = -c.surfacePosition[p] / 12.0;
    u1[k] = u0[k] + (c.surfaceLoad[p] - rwf) * stretch0;
    if (++p == N) p = 0;
  }
  std::fill(rows[2], rows[2] + L, std::numeric_limits<double>::quiet_NaN());
  for (int p = 0; p < N; ++p) strokeLoads[p] = c.surfaceLoad[p];
  widenEnvelope(strokeLoads, N, loadMax[0], loadMin[0]);
  for (int p = 0; p < N; ++p) strokeLoads[p] -= topWeight;
  widenEnvelope(strokeLoads, N, loadMax[1], loadMin[1]);
  if (cards) {
    std::memcpy(c.cards.positions[0], c.surfacePosition, sizeof(double) * N);
    std::memcpy(c.cards.loads[0], c.surfaceLoad, sizeof(double) * N);
    for (int p = 0; p < N; ++p) c.cards.positions[1][p] = -12.0 * u1[p];
    std::memcpy(c.cards.loads[1], strokeLoads, sizeof(double) * N);
  }

  // The stroke every depth reports: time indices M-1 .. M+N-2.
  const int first = M - 1;
  const int firstColumn = first % N;

  for (int j = 1; j < M; ++j) {
    const FiniteElementNode& node = nodes[j];
    const double* above = rows[(j - 1) % 3];
    const double* row = rows[j % 3];
    double* below = rows[(j + 1) % 3];
    marchRow(StepCoefs(node), above, row, below, j, L - 2 - j, N, half);

    // Load at point j+1: the force in the element, first order next to a
    // change of element, second order inside a run of equal elements.
    const double s = node.axialStiffness / node.elementLength;
    const bool changeAbove = !sameElement(node, nodes[j - 1]);
    const bool changeBelow = j < M - 1 && !sameElement(nodes[j + 1], node);
    LoadStencil load = changeAbove ? forward(s) : changeBelow ? backward(s) : secondOrder(s);
    load.offset = node.rwfBelow - (hydrostatic ? hydro[j] : 0.0);
    for (int i = 0; i < N; ++i) strokeLoads[i] = load.at(below, row, above, first + i);
    widenEnvelope(strokeLoads, N, loadMax[j + 1], loadMin[j + 1]);
    if (cards) {
      storeCardRow(c.cards.loads[j + 1], strokeLoads, firstColumn, N);
      double* pos = c.cards.positions[j + 1];
      for (int i = 0, p = firstColumn; i < N; ++i) {
        pos[p] = -12.0 * below[first + i];
        if (++p == N) p = 0;
      }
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
  for (int i = 0, p = firstColumn; i < N; ++i) {
    const int k = first + i;
    c.pumpPosition[p] = -12.0 * uM[k];
    c.pumpLoad[p] = strokeLoads[i] = pumpStencil.at(uM, uM1, uM2, k);
    c.pumpColors[p] = kDiagPumpColour;
    if (++p == N) p = 0;
  }
  widenEnvelope(strokeLoads, N, loadMax[M], loadMin[M]);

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
