// The finite-difference grid of an analysis configuration: its time step,
// point count (predictive only) and damping coefficients, the division of every
// rod-string section into elements, and one node per element holding every
// coefficient the diagnostic and predictive marches multiply by. Diagnostic
// configurations take dt from the card and size elements to it; the predictive
// one sizes elements first and takes the largest stable dt. Everything here
// runs lazily from the two dirty flags; the solvers and the run driver only
// read the result. Failures are logged and leave the configuration without a
// grid, so the solver's field check fails its run.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>

#include "engine/engine.h"
#include "engine/logging.h"
#include "engine/model/physical_constants.h"
#include "engine/model/wave_config.h"

namespace {

using phys::kGravityFtPerS2;
using phys::kIn2PerFt2;
using phys::kInvGravityS2PerFt;
using phys::kSlugFactor;
constexpr double kSnapFt = 0.1;        // element ends this close to a section bottom land on it
constexpr double kCourantSlack = 1e-9;  // c dt / dx within this of 1 counts as 1
constexpr int32_t kFixedGridNodes = 23;  // grid of the older predictive solver

bool positiveFinite(double x) { return std::isfinite(x) && x > 0.0; }
double reciprocal(double x) { return x != 0.0 && std::isfinite(x) ? 1.0 / x : 0.0; }

// The first section of positive length whose material cannot carry a wave
// (a zero area would divide every march by zero), or -1.
int unusableSection(const TaperObj& t) {
  for (int i = 0; i < t.count; ++i) {
    const TaperItem& s = t.items[i];
    if (!(s.length > 0.0)) continue;
    if (!positiveFinite(s.area) || !positiveFinite(s.modulus) || !positiveFinite(s.density) ||
        !positiveFinite(s.axialStiffness) || !positiveFinite(s.waveVelocity))
      return i;
  }
  return -1;
}

bool hasUsableRodString(const WaveConfig& c) {
  if (!c.taperObj || c.taperObj->validCount < 1) {
    Logme("%s: no rod string with a section of positive length; no grid", c.name);
    return false;
  }
  const int bad = unusableSection(*c.taperObj);
  if (bad >= 0) {
    const TaperItem& s = c.taperObj->items[bad];
    Logme("%s: rod section %d (%s) cannot carry a wave: area %g in2, E %g psi, density %g lb/ft3; no grid", c.name,
          bad, s.name, s.area, s.modulus, s.density);
    return false;
  }
  return true;
}

}  // namespace

int WaveConfig::UpdateCalcdConfig() {
  if (!configDirty && !gridDirty) return 1;
  if (!UpdateCDTs()) {
    // A grid sized for an earlier time step must not reach a solver. The
    // flags stay raised so that every later run retries and reports again.
    FreeFeaNodes();
    markModelChanged();
    return 0;
  }
  configDirty = false;
  if (gridDirty) {
    BuildFeaNodes();
    if (!HasValidFeaNodes()) return 0;
    gridDirty = false;
  }
  return 1;
}

int WaveConfig::UpdateCDTs() {
  if (!hasUsableRodString(*this)) return 0;
  const TaperObj& t = *taperObj;

  double newDt = 0.0;
  double newPoints = pointCount;
  if (isDiagnostic) {
    if (pointCount < 1) {
      Logme("%s: the card has no points, so there is no time step", name);
      return 0;
    }
    newDt = period / pointCount;
  } else if (fixedGrid) {
    // The older solver's fixed grid: 22 elements over the string, dt a
    // little under their travel time at the fastest wave speed.
    fixedNodeCount = kFixedGridNodes;
    newDt = t.totalLength / (kFixedGridNodes - 1) / t.GetFastestWaveVelocity() / 1.15;
    newPoints = std::round(period / newDt);
  } else {
    newDt = FindOptimalPredDT();
    newPoints = std::ceil(period / newDt);
  }
  if (!positiveFinite(newDt)) {
    Logme("%s: time step %g s (period %g s) is not usable; no grid", name, newDt, period);
    return 0;
  }
  if (!isDiagnostic && !(newPoints >= 1.0 && newPoints <= kMaxPredPointCount)) {
    Logme("%s: %g points per stroke (period %g s, dt %g s) is outside 1..%d; no grid", name, newPoints, period,
          newDt, kMaxPredPointCount);
    return 0;
  }

  // Damping scaled to the string's first natural frequency, pi v / (2 L).
  const double v = t.GetSlowestWaveVelocity();
  const double up = dampUp * M_PI * v / (2.0 * t.totalLength);
  const double dn = dampDn * M_PI * v / (2.0 * t.totalLength);
  if (!std::isfinite(up) || !std::isfinite(dn)) {
    Logme("%s: damping factors %g, %g give no usable damping; no grid", name, dampUp, dampDn);
    return 0;
  }

  dt = newDt;
  dampCoefUp = up;
  dampCoefDn = dn;
  dampCoefUpDt = up * newDt;
  dampCoefDnDt = dn * newDt;
  if (!isDiagnostic) {
    pointCount = static_cast<int32_t>(newPoints);
    if (!ClearAndReallocArrays()) return 0;
  }
  return 1;
}

double WaveConfig::FindOptimalPredDT() {
  const TaperObj* t = taperObj.get();
  const double vmax = t ? t->GetFastestWaveVelocity() : DBL_MIN;
  if (!t || t->validCount < 1) {
    fixedNodeCount = 0;
    return DBL_MAX / vmax;
  }

  // Shortest element of the preferred division.
  double dmin = DBL_MAX;
  for (int i = 0; i < t->count; ++i) {
    const double len = t->items[i].length;
    if (!(len > 0.0)) continue;
    const double n = std::min(static_cast<double>(nodesPerSection), std::max(1.0, std::floor(len / targetElementLength)));
    double e = len / n;
    if (e > maxElementLength) e = len / std::ceil(len / maxElementLength);
    dmin = std::min(dmin, e);
  }
  double step = dmin / vmax;

  // Each section divided into whole elements at this step must not exceed a
  // Courant number of 1.
  for (int i = 0; i < t->count; ++i) {
    const TaperItem& s = t->items[i];
    if (!(s.length > 0.0)) continue;
    const double c = s.waveVelocity;
    const double n = std::max(1.0, std::round(s.length / (step * c)));
    const double e = s.length / n;
    const double courant = step * c / e;
    if (courant > 1.0 + kCourantSlack) {
      Logme("%s: section %d Courant number %g (c %g ft/s, dt %g s, dx %g ft); dt reduced", name, i, courant, c, step,
            e);
      step = e / c;
    }
  }

  // Every section gets at least two elements.
  for (int i = 0; i < t->count; ++i) {
    const TaperItem& s = t->items[i];
    const double c = s.waveVelocity;
    if (!(s.length > 0.0) || !(c > 0.0)) continue;
    if (s.length / (step * c) < 2.0) {
      const double half = 0.5 * s.length / c;
      if (step > half) {
        Logme("%s: section %d of %g ft would get fewer than two elements at dt %g s; dt reduced to %g s", name, i,
              s.length, step, half);
        step = half;
      }
    }
  }
  fixedNodeCount = 0;
  return step;
}

void WaveConfig::FreeFeaNodes() {
  delete[] feaNodes;
  feaNodes = nullptr;
  feaNodeCount = 0;
  delete[] rodLoadMin;
  delete[] rodLoadMax;
  rodLoadMin = rodLoadMax = nullptr;
}

namespace {

// Fills the fields of one node that depend only on its own section s, the
// section above s' and the two element lengths; the predictive sums, which
// need the previous node complete, come in a second pass.
struct NodeFiller {
  const WaveConfig& cfg;
  const TaperObj& taper;
  double dt;

  void fill(FiniteElementNode& n, int s, int sp, double dx, double dxp, double depth, double cumulative) const {
    const TaperItem& own = taper.items[s];
    const TaperItem& above = taper.items[sp];
    const double cU = cfg.dampCoefUp;
    const double cD = cfg.dampCoefDn;

    n.depth = depth;
    n.verticalDepth = depth;
    n.cumulativeLength = cumulative;
    n.elementLength = dx;
    n.stiffness = own.axialStiffness / dx;
    n.stiffnessAbove = above.axialStiffness / dxp;

    // Lumped mass of the point: half of each adjoining element, at their mean
    // weight per foot.
    const double massSlug =
        0.5 * (dxp + dx) * 0.5 * (own.area * own.density + above.area * above.density) / kSlugFactor;
    const double massOverDt2 = massSlug / (dt * dt);
    n.massOverDt2 = massOverDt2;

    n.area = own.area / kIn2PerFt2;
    n.modulus = own.modulus * kIn2PerFt2;
    n.density = own.density;
    n.sectionIndex = s;

    n.axialStiffness = own.axialStiffness;
    n.axialStiffnessAbove = above.axialStiffness;
    n.weightPerFoot = own.area * own.density / kIn2PerFt2;
    n.weightPerFootAbove = above.area * above.density / kIn2PerFt2;
    n.dampCoefUpDt = cU * dt;
    n.dampCoefDnDt = cD * dt;

    // Inertia of the point for the fixed-grid solver: within one section the
    // mean of the two half elements; across a section change the share of
    // the own element that lies in s weighs the two.
    double dxEff, wEff;
    if (sp == s) {
      dxEff = 0.5 * dxp + 0.5 * dx;
      wEff = 0.5 * (n.weightPerFoot + n.weightPerFootAbove);
    } else {
      const double f = std::fabs(depth - own.startDepth) / dx;
      const double g = 1.0 - f;
      if (g < 0.001) {
        dxEff = dx;
        wEff = n.weightPerFoot;
      } else if (g > 0.999) {
        dxEff = dxp;
        wEff = n.weightPerFootAbove;
      } else {
        dxEff = f * dx + g * dxp;
        wEff = f * n.weightPerFoot + g * n.weightPerFootAbove;
      }
    }
    n.inertiaTerm = std::pow(dxEff / dt, 2) * wEff * kInvGravityS2PerFt;

    n.diagCoefNextUp = (1.0 + cU * dt) * massOverDt2;
    n.diagCoefCentreUp = n.stiffness + n.stiffnessAbove - (2.0 + cU * dt) * massOverDt2;
    n.diagCoefNextDn = (1.0 + cD * dt) * massOverDt2;
    n.diagCoefCentreDn = n.stiffness + n.stiffnessAbove - (2.0 + cD * dt) * massOverDt2;
    n.diagCoefPrevTime = massOverDt2;
    n.diagCoefAbove = -n.stiffnessAbove;

    n.rwfBelow = taper.GetRwfBelowDepth(depth);
    n.buoyancyForce = cfg.GetBuoyancyForceAtDepth(depth, own.area);

    n.invStiffness = reciprocal(n.stiffness);
    n.invInertiaUp = reciprocal(n.inertiaTerm * (1.0 + n.dampCoefUpDt));
    n.invInertiaDn = reciprocal(n.inertiaTerm * (1.0 + n.dampCoefDnDt));
  }

  // Diagnostic marches are stable for dx <= c dt, the explicit predictive
  // march for dx >= c dt; a node built against its scheme is reported.
  void warnCourant(int j, int s, double dx) const {
    const double cdt = taper.items[s].waveVelocity * dt;
    if (cfg.isDiagnostic ? dx > cdt * (1.0 + kCourantSlack) : cdt > dx * (1.0 + kCourantSlack))
      Logme("%s: node %d element %g ft against c x dt %g ft is outside the stable range", cfg.name, j, dx, cdt);
  }
};

// The per-element mass and damping of the predictive march, E A dx / (2 c^2
// dt^2) and E A dx / (2 c) x (pi / 2L) / dt, in lb/ft with A in ft2 and E in
// lb/ft2.
void elementMassAndDamping(const FiniteElementNode& n, double dt, double piOverTwoLength, double& mass,
                           double& damping) {
  const double c = std::sqrt(n.modulus * kGravityFtPerS2 / n.density);
  const double eadx = n.modulus * n.area * n.elementLength;
  mass = eadx / (2.0 * c * c * dt * dt);
  damping = piOverTwoLength / dt * eadx / (2.0 * c);
}

}  // namespace

void WaveConfig::SetNodeVerticalDepths(const std::vector<double>& vertical) {
  if (!feaNodes || !taperObj || vertical.size() != static_cast<size_t>(feaNodeCount)) return;
  const TaperObj& t = *taperObj;
  for (int j = 0; j < feaNodeCount; ++j) {
    FiniteElementNode& n = feaNodes[j];
    n.verticalDepth = vertical[j];
    // The same product as the builder's, so that a vertical hole keeps its
    // buoyancy to the bit.
    if (n.sectionIndex >= 0 && n.sectionIndex < t.count)
      n.buoyancyForce = GetBuoyancyForceAtDepth(n.verticalDepth, t.items[n.sectionIndex].area);
  }
}

void WaveConfig::BuildFeaNodes() {
  FreeFeaNodes();
  minElementLength = DBL_MAX;
  if (!hasUsableRodString(*this)) return;
  if (!positiveFinite(dt)) {
    Logme("%s: no usable time step (dt %g s); no grid", name, dt);
    return;
  }
  TaperObj& t = *taperObj;
  const bool useFixedGrid = !isDiagnostic && fixedGrid;
  if (useFixedGrid && (fixedNodeCount < 2 || fixedNodeCount > kMaxFeaNodes)) {
    Logme("%s: fixed grid of %d nodes is not usable; no grid", name, fixedNodeCount);
    return;
  }

  // Element sizing, section by section. Counts are worked in double so that
  // an absurd section is refused instead of overflowing an int.
  double total = 0.0;
  for (int i = 0; i < t.count; ++i) {
    TaperItem& s = t.items[i];
    if (!(s.length > 0.0)) {
      s.elementCount = 0;
      s.elementLength = 0.0;
      continue;
    }
    const double len = s.length;
    const double cdt = s.waveVelocity * dt;
    double n, e;
    if (useFixedGrid) {
      n = fixedNodeCount;
      e = t.totalLength / (n - 1.0);
    } else if (!isDiagnostic) {
      n = std::max(2.0, std::round(len / cdt));
      e = len / n;
      if (e < cdt * (1.0 - kCourantSlack)) {
        Logme("%s: section %d (%s): %g elements of %g ft are shorter than c x dt %g ft", name, i, s.name, n, e, cdt);
        n = std::max(1.0, std::floor(len / cdt));
        e = len / n;
        Logme("%s: using %g elements of %g ft", name, n, e);
      }
    } else {
      n = std::floor(len / targetElementLength);
      if (n < nodesPerSection) {
        Logme("%s: section %d (%s) gives %g elements (max length %g ft); using %d", name, i, s.name, n,
              maxElementLength, nodesPerSection);
        n = std::max(1.0, static_cast<double>(nodesPerSection));
      }
      e = len / n;
      if (e > cdt * (1.0 + kCourantSlack)) {
        Logme("%s: section %d (%s): elements of %g ft are longer than c x dt %g ft", name, i, s.name, e, cdt);
        n = std::ceil(len / cdt);
        e = len / n;
        Logme("%s: using %g elements of %g ft", name, n, e);
      }
    }
    if (!(n >= 1.0 && n <= kMaxFeaNodes && e > 0.0)) {
      Logme("%s: section %d (%s) would need %g elements (at most %d); no grid", name, i, s.name, n, kMaxFeaNodes);
      return;
    }
    s.elementCount = static_cast<int32_t>(n);
    s.elementLength = e;
    minElementLength = std::min(minElementLength, e);
    total += n;
  }
  if (useFixedGrid) total = fixedNodeCount;

  if (t.validCount > 2) {
    int seen = 0;
    for (int i = 0; i < t.count; ++i) {
      const TaperItem& s = t.items[i];
      if (!(s.length > 0.0)) continue;
      ++seen;
      if (seen > 1 && seen < t.validCount && s.elementCount == 1)
        Logme("Warning: %s section %d (%s) of %g ft has a single element", name, i, s.name, s.length);
    }
  }

  if (total > kMaxFeaNodes) {
    Logme("%s: %g grid nodes exceed the limit of %d; no grid", name, total, kMaxFeaNodes);
    return;
  }
  const int32_t m = static_cast<int32_t>(total);
  rodLoadMin = new (std::nothrow) double[m + 1];
  rodLoadMax = new (std::nothrow) double[m + 1];
  feaNodes = new (std::nothrow) FiniteElementNode[m]();
  if (!rodLoadMin || !rodLoadMax || !feaNodes) {
    Logme("%s: grid of %d nodes could not be allocated", name, m);
    FreeFeaNodes();
    return;
  }
  feaNodeCount = m;

  const NodeFiller filler{*this, t, dt};
  if (useFixedGrid) {
    // One element length over the whole string; the point at the top of an
    // element gives the section above, the point below it the own section.
    double z = 0.0;
    for (int j = 0; j < m; ++j) {
      FiniteElementNode& prev = feaNodes[j > 0 ? j - 1 : 0];
      const int sp = t.GetRodSectionIndex(z);
      const int s = t.GetRodSectionIndex(z + (j > 0 ? prev.elementLength : 0.0));
      const TaperItem& own = t.items[s];
      const double e = own.elementLength;
      const double bottom = own.startDepth + own.length;
      double zNext = z + e;
      if (std::fabs(zNext - bottom) <= kSnapFt) zNext = bottom;
      const double dxp = j > 0 ? prev.elementLength : e;
      const double cumulative = (j > 0 ? prev.cumulativeLength : 0.0) + e;
      filler.fill(feaNodes[j], s, sp, e, dxp, zNext, cumulative);
      prev.area = t.items[sp].area / kIn2PerFt2;
      filler.warnCourant(j, s, e);
      z = zNext;
    }
  } else {
    // Section by section: the last element of each ends exactly on the
    // section bottom, so the next section's first node starts on its top and
    // every section gets exactly its element count, however short they are
    // (snapping ends that merely come near the bottom would let elements under
    // 0.1 ft collapse onto it and push the rest of the grid past the pump).
    int j = 0;
    for (int i = 0; i < t.count; ++i) {
      const TaperItem& s = t.items[i];
      if (!(s.length > 0.0)) continue;
      const double bottom = s.startDepth + s.length;
      for (int k = 0; k < s.elementCount; ++k, ++j) {
        const double e = s.elementLength;
        const double depth = k + 1 == s.elementCount ? bottom : s.startDepth + (k + 1) * e;
        const FiniteElementNode* prev = j > 0 ? &feaNodes[j - 1] : nullptr;
        const int sp = prev ? prev->sectionIndex : i;
        const double dxp = prev ? prev->elementLength : e;
        const double cumulative = (prev ? prev->cumulativeLength : 0.0) + e;
        filler.fill(feaNodes[j], i, sp, e, dxp, depth, cumulative);
        filler.warnCourant(j, i, e);
      }
    }
  }

  // Predictive sums over the element above and the own element.
  for (int j = 1; j < m; ++j) {
    const FiniteElementNode& p = feaNodes[j - 1];
    FiniteElementNode& n = feaNodes[j];
    double massAbove, dampAbove, massOwn, dampOwn;
    elementMassAndDamping(p, dt, t.piOverTwoLength, massAbove, dampAbove);
    elementMassAndDamping(n, dt, t.piOverTwoLength, massOwn, dampOwn);
    n.predMass = massAbove + massOwn;
    n.predDamping = dampAbove + dampOwn;
    n.predStiffnessAbove = p.area * p.modulus / p.elementLength;
    n.predStiffness = n.area * n.modulus / n.elementLength;
  }
}

void WaveConfig::PrintFeaNodes() const {
  for (int j = 0; feaNodes && j < feaNodeCount; ++j) {
    const FiniteElementNode& n = feaNodes[j];
    Logme("%s node %d: depth %.2f dx %.3f section %d EA %.0f EA' %.0f m/dt2 %.6g k %.6g k' %.6g rwf %.1f", name, j,
          n.depth, n.elementLength, n.sectionIndex, n.axialStiffness, n.axialStiffnessAbove, n.massOverDt2,
          n.stiffness, n.stiffnessAbove, n.rwfBelow);
  }
}

void vorn::PrintFeaNodes(int count, const FiniteElementNode* nodes) {
  Logme("Grid nodes: %d", count);
  if (!nodes) return;
  for (int j = 0; j < count; ++j) Logme("  node %d: depth %.2f dx %.3f", j, nodes[j].depth, nodes[j].elementLength);
}
