// The diagnostic solver against physics: a static card, an elastic rod with a
// free pump end and a damped rod driven harmonically (the analytic solutions
// of the wave equation), the work balance of an undamped rod, and the solver's
// own rules (grid size, stencils, normalisation, velocities, colours, cards,
// refusals). Every expected value is derived from the rod data in the
// comments, never read back from the solver.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <memory>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "tests/log_capture.h"
#include "tests/engine/rod_sections.h"

namespace {

constexpr double kG = 32.1739;      // ft/s2
constexpr double kE = 3.05e7;       // psi, steel
constexpr double kRho = 492.0;      // lb/ft3, steel
constexpr double kInWater = 1.0 - 62.4 / kRho;  // buoyant share of the weight in water

double area(double d) { return M_PI / 4.0 * d * d; }  // in2
// Wave speed of steel, sqrt(E g / rho) with E in lb/ft2: 16947.3 ft/s.
const double kSteelC = std::sqrt(kE * 144.0 * kG / kRho);

struct Section {
  double length;    // ft
  double diameter;  // in
  double weight;    // lb/ft in air (the standard rod weights)
};

// 8000 ft: 2000 ft of 1 in, 2500 ft of 7/8 in, 3500 ft of 3/4 in.
const std::vector<Section> kThreeTapers = {{2000.0, 1.0, 2.904}, {2500.0, 0.875, 2.224}, {3500.0, 0.75, 1.63}};

std::vector<TaperBase_t> bases(const std::vector<Section>& sections) {
  std::vector<TaperBase_t> out;
  for (const Section& s : sections) out.push_back(rod(s.length, s.diameter, s.weight));
  return out;
}

// Weight in fluid (lb) of the string below a depth, section by section.
double rwfBelow(const std::vector<Section>& sections, double depth, double sg) {
  double top = 0.0, w = 0.0;
  for (const Section& s : sections) {
    const double bottom = top + s.length;
    const double from = std::max(top, depth);
    if (bottom > from) w += s.weight * (1.0 - sg * 62.4 / kRho) * (bottom - from);
    top = bottom;
  }
  return w;
}

// Stretch (in) of the whole string per lb: sum of 12 L / (A E).
double stretchPerLb(const std::vector<Section>& sections) {
  double s = 0.0;
  for (const Section& t : sections) s += 12.0 * t.length / (area(t.diameter) * kE);
  return s;
}

std::unique_ptr<vorn> engineWith(const std::vector<Section>& sections, double sg = 1.0) {
  auto v = std::make_unique<vorn>();
  const auto b = bases(sections);
  EXPECT_EQ(v->SetDiagTapers(b.data(), static_cast<int>(b.size()), sg), 1);
  // The prediction is not under test here.
  WaveSettings_t s = v->GetWaveSettings();
  s.skipPred = true;
  s.skipUpsc = true;
  v->SetWaveSettings(s);
  return v;
}

void setDamping(vorn& v, double up, double dn) {
  WaveParams_t p = v.GetWaveParams();
  p.diagDampUp = up;
  p.diagDampDn = dn;
  ASSERT_EQ(v.SetWaveParams(p), 1);
}

void setFlags(vorn& v, bool hydrostatic, bool normalize) {
  WaveSettings_t s = v.GetWaveSettings();
  s.hydrostaticLoads = hydrostatic;
  s.normalizePumpPosition = normalize;
  ASSERT_EQ(v.SetWaveSettings(s), 1);
}

void run(vorn& v) {
  ASSERT_EQ(v.RunDesign(), 1);
  ASSERT_FALSE(v.measFailed);
}

// Depth (ft) of point i: 0 at the surface, else the lower end of element i-1.
double pointDepth(const WaveConfig& c, int i) { return i == 0 ? 0.0 : c.feaNodes[i - 1].depth; }

// Work (in-lb) enclosed by a card, trapezoids round the closed loop.
double enclosedWork(const double* position, const double* load, int n) {
  double w = 0.0;
  for (int i = 0; i < n; ++i) {
    const int j = (i + 1) % n;
    w += 0.5 * (load[i] + load[j]) * (position[j] - position[i]);
  }
  return w;
}

// ---------------------------------------------------------------------------
// Static card: constant position X and load W. The rod hangs still, so the
// pump carries W less the string's weight in fluid, every point carries the
// pump load plus the weight in fluid below it, and the pump sits below the
// polished rod by the stretch that the pump load alone causes (the weight's
// own stretch is the reference state of the displacements).

TEST(DiagnosticSolver, StaticCardGivesWeightsAndStretchByHand) {
  auto v = engineWith(kThreeTapers);
  const int n = 200;
  const double X = 50.0, W = 20000.0;
  std::vector<double> pos(n, X), load(n, W);
  ASSERT_TRUE(v->LoadDyn(8.0, pos.data(), load.data(), n));
  v->SetSaveIntermediateCards(true, false);
  run(*v);

  const WaveConfig& c = v->measConfig;
  // Rwf = (2.904 x 2000 + 2.224 x 2500 + 1.63 x 3500) x (1 - 62.4/492)
  //     = 17073 x 0.873171 = 14907.6 lb.
  const double rwf = (2.904 * 2000 + 2.224 * 2500 + 1.63 * 3500) * kInWater;
  const double fp = W - rwf;  // 5092.4 lb at the pump
  // Stretch 12 x (2000/0.785398 + 2500/0.601320 + 3500/0.441786) / 3.05e7
  //   = 5.7214e-4 in/lb; 5092.4 lb pull the pump 2.9136 in down.
  const double pumpX = X - fp * stretchPerLb(kThreeTapers);

  for (int p = 0; p < n; ++p) {
    EXPECT_NEAR(c.pumpLoad[p], fp, 1e-6 * W) << p;
    EXPECT_NEAR(c.pumpPosition[p], pumpX, 1e-9 * X + 1e-7) << p;
    EXPECT_NEAR(c.pumpVelocity[p], 0.0, 1e-6) << p;
  }
  const int M = c.feaNodeCount;
  ASSERT_GT(M, 4);
  for (int i = 0; i <= M; ++i) {
    const double expected = fp + rwfBelow(kThreeTapers, pointDepth(c, i), 1.0);
    EXPECT_NEAR(c.rodLoadMax[i], expected, 1e-6 * W) << "point " << i;
    EXPECT_NEAR(c.rodLoadMin[i], expected, 1e-6 * W) << "point " << i;
  }
  // The card at every depth: constant, at the load above, and displaced by the
  // stretch of the pump load over the string above the point.
  ASSERT_EQ(c.cards.rowCount, M + 1);
  ASSERT_EQ(c.cards.columnCount, n);
  for (int i = 0; i <= M; ++i) {
    const double d = pointDepth(c, i);
    double stretch = 0.0, top = 0.0;
    for (const Section& s : kThreeTapers) {
      const double len = std::clamp(d - top, 0.0, s.length);
      stretch += 12.0 * len / (area(s.diameter) * kE);
      top += s.length;
    }
    for (int p = 0; p < n; p += 37) {
      EXPECT_NEAR(c.cards.loads[i][p], fp + rwfBelow(kThreeTapers, d, 1.0), 1e-6 * W) << i;
      EXPECT_NEAR(c.cards.positions[i][p], X - fp * stretch, 1e-7) << i;
    }
  }
}

// The shortest cards: one point is a rod at rest; two and three points wrap
// round on themselves at every depth.
TEST(DiagnosticSolver, CardsOfOneToThreePointsAreSolved) {
  for (int n = 1; n <= 3; ++n) {
    auto v = engineWith(kThreeTapers);
    std::vector<double> pos(n, 12.0), load(n, 16000.0);
    ASSERT_TRUE(v->LoadDyn(8.0, pos.data(), load.data(), n));
    run(*v);
    const WaveConfig& c = v->measConfig;
    const double fp = 16000.0 - rwfBelow(kThreeTapers, 0.0, 1.0);
    for (int p = 0; p < n; ++p) {
      EXPECT_NEAR(c.pumpLoad[p], fp, 1e-6 * 16000.0) << n;
      EXPECT_NEAR(c.pumpPosition[p], 12.0 - fp * stretchPerLb(kThreeTapers), 1e-7) << n;
      EXPECT_NEAR(c.pumpVelocity[p], 0.0, 1e-6) << n;
    }
  }
}

TEST(DiagnosticSolver, HydrostaticTermChangesLoadsOnlyByTheDisplacedFluid) {
  auto v = engineWith(kThreeTapers);
  const int n = 200;
  std::vector<double> pos(n), load(n);
  for (int p = 0; p < n; ++p) {
    const double t = 2.0 * M_PI * p / n;
    pos[p] = 40.0 * (1.0 - std::cos(t));
    load[p] = 18000.0 + 3000.0 * std::sin(t);
  }
  ASSERT_TRUE(v->LoadDyn(8.0, pos.data(), load.data(), n));
  run(*v);
  const WaveConfig& c = v->measConfig;
  const std::vector<double> plainPos(c.pumpPosition, c.pumpPosition + n);
  const std::vector<double> plainLoad(c.pumpLoad, c.pumpLoad + n);

  setFlags(*v, true, false);
  run(*v);
  // The term is the fluid pressure at the pump on the rod's area there, not
  // the larger sections' areas carried down: 0.433 psi/ft x 8000 ft x
  // 0.441786 in2 = 1530.3 lb.
  const double h = 0.433 * 8000.0 * area(0.75);
  for (int p = 0; p < n; ++p) {
    EXPECT_DOUBLE_EQ(c.pumpPosition[p], plainPos[p]) << p;
    EXPECT_NEAR(c.pumpLoad[p], plainLoad[p] - h, 1e-6 * 18000.0) << p;
  }
}

// ---------------------------------------------------------------------------
// Analytic solutions of u_tt + c u_t = a^2 u_xx on a uniform rod of length L
// with a free lower end (no load on the pump): u = Re{B cos(kappa (L - x))
// e^(i w t)}, kappa^2 = (w^2 - i w c) / a^2. The surface card is the solution
// at x = 0 (position -12 u, load Rwf + EA du/dx); the solver must give back
// the pump motion -12 B cos(w t) with no load.

struct HarmonicRod {
  double length = 5000.0;  // ft of 1-in steel
  double pumpAmplitude = 2.0;  // ft, B
  double damping = 0.0;  // damping factor, both halves of the stroke
  int points = 2000;
  // w chosen so that (w / a) L = 1 rad: the rod is far from quasi-static
  // (the pump moves 1/cos(1) = 1.85 times the surface stroke undamped).
  double omega() const { return kSteelC / length; }
  double spm() const { return omega() * 60.0 / (2.0 * M_PI); }
  // Damping coefficient (1/s) the engine scales the factor to: pi a / (2 L).
  double coefficient() const { return damping * M_PI * kSteelC / (2.0 * length); }
};

struct RodRun {
  std::unique_ptr<vorn> v;
  std::vector<double> pumpPos, pumpLoadExpected, envelope;
};

RodRun runHarmonic(const HarmonicRod& rod) {
  const std::vector<Section> string = {{rod.length, 1.0, 2.904}};
  RodRun r;
  r.v = engineWith(string);
  setDamping(*r.v, rod.damping, rod.damping);
  const double ea = area(1.0) * kE;  // lb
  const double w = rod.omega();
  const std::complex<double> kappa = std::sqrt(std::complex<double>(w * w, -w * rod.coefficient())) / kSteelC;
  const std::complex<double> uTop = rod.pumpAmplitude * std::cos(kappa * rod.length);
  const std::complex<double> strainTop = rod.pumpAmplitude * kappa * std::sin(kappa * rod.length);
  const double rwf = 2.904 * kInWater * rod.length;
  const int n = rod.points;
  std::vector<double> pos(n), load(n);
  for (int p = 0; p < n; ++p) {
    const std::complex<double> e = std::exp(std::complex<double>(0.0, 2.0 * M_PI * p / n));
    pos[p] = -12.0 * (uTop * e).real();
    load[p] = rwf + ea * (strainTop * e).real();
    r.pumpPos.push_back(-12.0 * rod.pumpAmplitude * e.real());
  }
  EXPECT_TRUE(r.v->LoadDyn(rod.spm(), pos.data(), load.data(), n));
  EXPECT_EQ(r.v->RunDesign(), 1);
  EXPECT_FALSE(r.v->measFailed);
  return r;
}

TEST(DiagnosticSolver, UndampedRodWithFreePumpEndMatchesTheWaveEquation) {
  // A fine card, and a coarse one of 24 points where one time step moves the
  // pump by 26 degrees of the stroke: the pump position must be the
  // displacement the march computes at the pump, whatever the time step.
  for (const auto& [points, tolerance] : {std::pair{2000, 0.002}, std::pair{24, 0.01}}) {
    HarmonicRod rod;
    rod.points = points;
    RodRun r = runHarmonic(rod);
    const WaveConfig& c = r.v->measConfig;
    // Load amplitude at the surface: EA B k sin(kL) = 2.3955e7 x 2 / 5000 x
    // 0.8415 = 8063 lb; the pump must see none of it.
    for (int p = 0; p < rod.points; ++p) {
      EXPECT_NEAR(c.pumpPosition[p], r.pumpPos[p], tolerance * 24.0) << points << " " << p;
      EXPECT_NEAR(c.pumpLoad[p], 0.0, tolerance * 8063.0) << points << " " << p;
    }
    // Along the rod the load swings by EA B k sin(k (L - x)) about the weight
    // in fluid below x.
    const double ea = area(1.0) * kE;
    const double k = rod.omega() / kSteelC;
    for (int i = 0; i <= c.feaNodeCount; i += 7) {
      const double x = pointDepth(c, i);
      const double swing = ea * rod.pumpAmplitude * k * std::sin(k * (rod.length - x));
      const double weight = 2.904 * kInWater * (rod.length - x);
      EXPECT_NEAR(c.rodLoadMax[i], weight + swing, tolerance * 8063.0) << "point " << i;
      EXPECT_NEAR(c.rodLoadMin[i], weight - swing, tolerance * 8063.0) << "point " << i;
    }
  }
}

TEST(DiagnosticSolver, DampedHarmonicMotionMatchesTheWaveEquation) {
  HarmonicRod rod;
  rod.damping = 0.5;  // c = 2.66/s against w = 3.39 rad/s: heavily damped
  RodRun r = runHarmonic(rod);
  const WaveConfig& c = r.v->measConfig;
  EXPECT_NEAR(c.dampCoefUp, rod.coefficient(), 1e-9 * rod.coefficient());
  for (int p = 0; p < rod.points; ++p) {
    EXPECT_NEAR(c.pumpPosition[p], r.pumpPos[p], 0.005 * 24.0) << p;
    EXPECT_NEAR(c.pumpLoad[p], 0.0, 0.005 * 8063.0) << p;
  }
}

// ---------------------------------------------------------------------------
// Damping that differs between the upstroke and the downstroke: the same
// free-ended 5000-ft rod, driven at the surface by u(0, t) = A cos(w t), so
// that the polished rod (position -12 u) starts at the bottom, rises for half
// the period and falls for the other; c = cU while it rises, cD while it
// falls. No closed form spans the switch, so the reference is the modal
// solution of u_tt + c u_t = a^2 u_xx with u_x(L) = 0:
//   u = f + h (x^2/2 - L x) / a^2 + sum_n (q_n - q_n,qs) sin(l_n x),
// l_n = (n - 1/2) pi / L, h = f'' + c f' (continuous: f' = 0 where c
// switches), each mode a forced damped oscillator
//   q_n'' + c q_n' + (a l_n)^2 q_n = -b_n h,  b_n = 2 / (L l_n),
// and q_n,qs = -b_n h / (a l_n)^2 its quasi-static part, which the middle term
// sums in closed form (what is left converges as 1/n^3 in the strain). On
// each half c is constant, so a mode is a harmonic particular solution plus
// a free decay, the decay chosen so that the mode repeats every stroke. With
// equal halves the sum of 400 modes gives the closed form above to 1e-6 lb.

struct SwitchedDampingRod {
  double length = 5000.0;         // ft of 1-in steel
  double surfaceAmplitude = 2.0;  // ft, A
  double dampUp = 0.05, dampDn = 0.3;
  int points = 2000;
  double omega() const { return kSteelC / length; }  // 1 rad over the rod, as above
  double spm() const { return omega() * 60.0 / (2.0 * M_PI); }
  double coefficient(double factor) const { return factor * M_PI * kSteelC / (2.0 * length); }
};

struct ModalCard {
  std::vector<double> position, load;  // the surface card, in and lb
  std::vector<double> pumpPosition;    // in; the pump carries no load
};

ModalCard modalReference(const SwitchedDampingRod& rod, int modes) {
  using C = std::complex<double>;
  const double L = rod.length, a = kSteelC, A = rod.surfaceAmplitude, w = rod.omega();
  const double period = 2.0 * M_PI / w;
  const int n = rod.points;
  const double cHalf[2] = {rod.coefficient(rod.dampUp), rod.coefficient(rod.dampDn)};
  // h on a half: Re{H e^(i w t)} with H = -A w^2 + i c A w.
  auto forcing = [&](int half) { return C(-A * w * w, cHalf[half] * A * w); };
  auto h = [&](int half, double t) { return (forcing(half) * std::exp(C(0.0, w * t))).real(); };
  auto halfOf = [&](int k) { return 2 * k < n ? 0 : 1; };

  std::vector<double> strain(n), pump(n);
  for (int k = 0; k < n; ++k) {
    const double t = period * k / n;
    const double hk = h(halfOf(k), t);
    strain[k] = -hk * L / (a * a);
    pump[k] = A * std::cos(w * t) - hk * L * L / (2.0 * a * a);
  }
  using State = std::array<double, 2>;  // q, q'
  for (int m = 1; m <= modes; ++m) {
    const double l = (m - 0.5) * M_PI / L, wn = a * l, b = 2.0 / (L * l);
    // The harmonic solution on a half, and the free decay over tau from y.
    auto particular = [&](int half, double t) -> State {
      const double c = cHalf[half];
      const C p = -b * forcing(half) / C(wn * wn - w * w, c * w) * std::exp(C(0.0, w * t));
      return {p.real(), (C(0.0, w) * p).real()};
    };
    auto decay = [&](int half, double tau, const State& y) -> State {
      const double mu = 0.5 * cHalf[half], nu = std::sqrt(wn * wn - mu * mu);
      const double e = std::exp(-mu * tau), cs = std::cos(nu * tau), sn = std::sin(nu * tau);
      return {e * (y[0] * cs + (y[1] + mu * y[0]) / nu * sn), e * (y[1] * cs - (wn * wn * y[0] + mu * y[1]) / nu * sn)};
    };
    // The state s0 at t = 0 that comes back after a stroke:
    // s0 = pD(T) + PhiD (pU(T/2) + PhiU (s0 - pU(0)) - pD(T/2)), solved as
    // (I - PhiD PhiU) s0 = r, the maps applied to unit vectors.
    auto both = [&](const State& y) { return decay(1, 0.5 * period, decay(0, 0.5 * period, y)); };
    const State e0 = both({1.0, 0.0}), e1 = both({0.0, 1.0});
    const State pU0 = particular(0, 0.0), pUh = particular(0, 0.5 * period), pDh = particular(1, 0.5 * period);
    const State pDT = particular(1, period);
    const State fromU = decay(0, 0.5 * period, {-pU0[0], -pU0[1]});
    const State carried = decay(1, 0.5 * period, {pUh[0] - pDh[0] + fromU[0], pUh[1] - pDh[1] + fromU[1]});
    const State r = {pDT[0] + carried[0], pDT[1] + carried[1]};
    const double m00 = 1.0 - e0[0], m01 = -e1[0], m10 = -e0[1], m11 = 1.0 - e1[1];
    const double det = m00 * m11 - m01 * m10;
    const State s0 = {(r[0] * m11 - m01 * r[1]) / det, (m00 * r[1] - m10 * r[0]) / det};
    const State yU = {s0[0] - pU0[0], s0[1] - pU0[1]};
    const State sHalf = decay(0, 0.5 * period, yU);
    const State yD = {pUh[0] + sHalf[0] - pDh[0], pUh[1] + sHalf[1] - pDh[1]};

    const double sign = m % 2 == 1 ? 1.0 : -1.0;  // sin(l_n L)
    for (int k = 0; k < n; ++k) {
      const double t = period * k / n;
      const int half = halfOf(k);
      const State p = particular(half, t);
      const State y = half == 0 ? decay(0, t, yU) : decay(1, t - 0.5 * period, yD);
      const double q = p[0] + y[0];
      const double qs = -b * h(half, t) / (wn * wn);
      strain[k] += (q - qs) * l;
      pump[k] += (q - qs) * sign;
    }
  }
  ModalCard card;
  const double ea = area(1.0) * kE;
  const double rwf = 2.904 * kInWater * L;
  for (int k = 0; k < n; ++k) {
    card.position.push_back(-12.0 * A * std::cos(w * period * k / n));
    card.load.push_back(rwf + ea * strain[k]);
    card.pumpPosition.push_back(-12.0 * pump[k]);
  }
  return card;
}

double spread(const std::vector<double>& v) {
  const auto mm = std::minmax_element(v.begin(), v.end());
  return *mm.second - *mm.first;
}

// The damping of each half follows the polished rod: rising is the upstroke,
// whichever point of the stroke the card starts at. A card starting at the
// bottom (shift 0) gives the modal solution; the same stroke recorded from a
// quarter, a half, three quarters or an odd point later gives the same pump
// card, shifted with it, within 6 lb and 0.03 in. Split at half the card's
// time instead, the card begun a quarter stroke later would be damped 0.3
// over half its rise and 0.05 over half its fall, and give the free pump
// 3025 lb (a tenth of the surface load's range of 31,500 lb) and 4.6 in of
// misplaced travel; begun half a stroke later, with the halves swapped,
// 5149 lb and 6.2 in.
TEST(DiagnosticSolver, UnequalDampingFollowsThePolishedRodWhereverTheCardStarts) {
  const SwitchedDampingRod rod;
  const ModalCard ref = modalReference(rod, 400);
  const int n = rod.points;
  const double loadRange = spread(ref.load), stroke = spread(ref.pumpPosition);
  for (int shift : {0, n / 4, n / 2, 3 * n / 4, 777}) {
    auto v = engineWith({{rod.length, 1.0, 2.904}});
    setDamping(*v, rod.dampUp, rod.dampDn);
    std::vector<double> pos(n), load(n);
    for (int p = 0; p < n; ++p) {
      pos[p] = ref.position[(p + shift) % n];
      load[p] = ref.load[(p + shift) % n];
    }
    ASSERT_TRUE(v->LoadDyn(rod.spm(), pos.data(), load.data(), n));
    run(*v);
    const WaveConfig& c = v->measConfig;
    double posErr = 0.0, loadErr = 0.0;
    for (int p = 0; p < n; ++p) {
      posErr = std::max(posErr, std::fabs(c.pumpPosition[p] - ref.pumpPosition[(p + shift) % n]));
      loadErr = std::max(loadErr, std::fabs(c.pumpLoad[p]));
    }
    EXPECT_LT(posErr, 0.002 * stroke) << "shift " << shift;
    EXPECT_LT(loadErr, 0.002 * loadRange) << "shift " << shift;
  }
}

// Without damping no energy stays in the rod over a stroke: the work the
// polished rod puts in comes out at the pump.
TEST(DiagnosticSolver, UndampedSurfaceAndPumpCardsEncloseTheSameWork) {
  auto v = engineWith(kThreeTapers);
  const int n = 400;
  std::vector<double> pos(n), load(n);
  for (int p = 0; p < n; ++p) {
    const double t = 2.0 * M_PI * p / n;
    pos[p] = 60.0 * (1.0 - std::cos(t));
    load[p] = 17000.0 + 4000.0 * std::sin(t) + 1500.0 * std::cos(2.0 * t) + 800.0 * std::sin(3.0 * t);
  }
  ASSERT_TRUE(v->LoadDyn(9.0, pos.data(), load.data(), n));
  run(*v);
  const WaveConfig& c = v->measConfig;
  // Surface: 4000 lb x 60 in x pi = 754,000 in-lb from the first harmonic.
  const double surface = enclosedWork(c.surfacePosition, c.surfaceLoad, n);
  EXPECT_NEAR(surface, 4000.0 * 60.0 * M_PI, 0.001 * surface);
  const double pump = enclosedWork(c.pumpPosition, c.pumpLoad, n);
  EXPECT_NEAR(pump, surface, 0.005 * surface);

  // With damping the rod takes its share.
  setDamping(*v, 0.3, 0.3);
  run(*v);
  EXPECT_LT(enclosedWork(c.pumpPosition, c.pumpLoad, n), 0.97 * surface);
}

// ---------------------------------------------------------------------------
// The solver's rules.

// A uniform string of `length` ft cut into `elements` elements.
std::unique_ptr<vorn> shortString(double length, int elements) {
  auto v = engineWith({{length, 1.0, 2.904}});
  v->measConfig.nodesPerSection = elements;
  v->measConfig.targetElementLength = 25.0;
  return v;
}

TEST(DiagnosticSolver, NeedsFourGridNodes) {
  LogCapture log;
  const int n = 50;
  std::vector<double> pos(n, 10.0), load(n, 1000.0);
  auto three = shortString(60.0, 3);
  ASSERT_TRUE(three->LoadDyn(10.0, pos.data(), load.data(), n));
  ASSERT_EQ(three->RunDesign(), 1);
  EXPECT_TRUE(three->measFailed);
  EXPECT_TRUE(log.contains("ERROR: not enough taper nodes for diagnostic algorithm! (M=3)"));
  EXPECT_EQ(three->measConfig.feaNodeCount, 0);  // a failed run keeps no grid

  auto four = shortString(60.0, 4);
  ASSERT_TRUE(four->LoadDyn(10.0, pos.data(), load.data(), n));
  ASSERT_EQ(four->RunDesign(), 1);
  EXPECT_EQ(four->measConfig.feaNodeCount, 4);
  EXPECT_FALSE(four->measFailed);
  // 60 ft of 1-in rod weigh 2.904 x 60 x 0.873171 = 152.1 lb in water.
  EXPECT_NEAR(four->measConfig.pumpLoad[0], 1000.0 - 2.904 * 60.0 * kInWater, 1e-6);
}

TEST(DiagnosticSolver, RefusesWithoutFieldsAndLeavesOutputsAlone) {
  LogCapture log;
  vorn v;
  std::lock_guard<RunLock> lock(v.runLock);  // as the run driver holds it
  EXPECT_FALSE(v.CalcWaveDiag(&v.measConfig));
  EXPECT_FALSE(v.CalcWaveDiag(nullptr));
  EXPECT_TRUE(log.contains("Cannot run CalcWaveDiag() because all fields have not been set."));
}

// A node that cannot carry a wave would divide by zero; the run fails with a
// line that names it, before any output is touched.
TEST(DiagnosticSolver, NodeWithoutStiffnessFailsTheRun) {
  auto v = engineWith(kThreeTapers);
  const int n = 100;
  std::vector<double> pos(n, 20.0), load(n, 16000.0);
  ASSERT_TRUE(v->LoadDyn(8.0, pos.data(), load.data(), n));
  run(*v);
  WaveConfig& c = v->measConfig;
  const double before = c.pumpLoad[0];
  const double envelope = c.rodLoadMax[3];
  std::lock_guard<RunLock> lock(v->runLock);  // as the run driver holds it

  for (int field = 0; field < 3; ++field) {
    LogCapture log;
    FiniteElementNode saved = c.feaNodes[7];
    if (field == 0) c.feaNodes[7].stiffness = 0.0, c.feaNodes[7].invStiffness = 0.0;
    if (field == 1) c.feaNodes[7].area = 0.0;
    if (field == 2) c.feaNodes[7].massOverDt2 = 0.0;  // no mass: no wave speed
    EXPECT_FALSE(v->CalcWaveDiag(&c)) << field;
    EXPECT_TRUE(log.contains("grid node 7 cannot carry a wave")) << field;
    EXPECT_EQ(c.pumpLoad[0], before);
    EXPECT_EQ(c.rodLoadMax[3], envelope);
    c.feaNodes[7] = saved;
  }
  EXPECT_TRUE(v->CalcWaveDiag(&c));
}

// A damping a million times the usual on a 10000-ft string makes the pump
// card overflow. The run driver refuses such a damping before the solver
// starts; the solver, called on its own, still stops with a line.
TEST(DiagnosticSolver, CardGrowingWithoutBoundFailsTheRun) {
  auto v = engineWith({{10000.0, 0.875, 2.224}});
  setDamping(*v, 1e6, 1e6);
  const int n = 200;
  std::vector<double> pos(n), load(n);
  for (int i = 0; i < n; ++i) {
    pos[i] = 50.0 * (1.0 - std::cos(2.0 * M_PI * i / n));
    load[i] = 17000.0 + 3000.0 * std::sin(2.0 * M_PI * i / n);
  }
  ASSERT_TRUE(v->LoadDyn(8.0, pos.data(), load.data(), n));
  WaveConfig& c = v->measConfig;
  ASSERT_EQ(c.UpdateCalcdConfig(), 1);
  LogCapture log;
  std::lock_guard<RunLock> lock(v->runLock);  // as the run driver holds it
  EXPECT_FALSE(v->CalcWaveDiag(&c));
  EXPECT_TRUE(log.contains("grew without bound"));
}

TEST(DiagnosticSolver, CardOfNPointsWithColoursVelocityAndNormalisation) {
  auto v = engineWith(kThreeTapers);
  const int n = 180;
  std::vector<double> pos(n), load(n);
  for (int p = 0; p < n; ++p) {
    const double t = 2.0 * M_PI * p / n;
    pos[p] = 50.0 * (1.0 - std::cos(t));
    load[p] = 17000.0 + 3500.0 * std::sin(t);
  }
  ASSERT_TRUE(v->LoadDyn(7.0, pos.data(), load.data(), n));
  setDamping(*v, 0.1, 0.2);
  run(*v);
  const WaveConfig& c = v->measConfig;
  const std::vector<double> absolute(c.pumpPosition, c.pumpPosition + n);
  for (int p = 0; p < n; ++p) EXPECT_EQ(c.pumpColors[p], 0x00FF00FF) << p;
  // Velocity (in/s): backward difference over dt = 60 / 7 / 180 s, the first
  // point wrapping round to the last.
  const double dt = 60.0 / 7.0 / n;
  EXPECT_NEAR(c.pumpVelocity[0], (absolute[0] - absolute[n - 1]) / dt, 1e-9);
  EXPECT_NEAR(c.pumpVelocity[77], (absolute[77] - absolute[76]) / dt, 1e-9);
  EXPECT_LT(*std::min_element(absolute.begin(), absolute.end()), -1.0);  // below the polished rod's zero

  setFlags(*v, false, true);
  v->SetSaveIntermediateCards(true, false);
  run(*v);
  const double lo = *std::min_element(absolute.begin(), absolute.end());
  EXPECT_EQ(*std::min_element(c.pumpPosition, c.pumpPosition + n), 0.0);
  for (int p = 0; p < n; ++p) EXPECT_NEAR(c.pumpPosition[p], absolute[p] - lo, 1e-9) << p;
  for (int r = 0; r <= c.feaNodeCount; r += 50)
    EXPECT_EQ(*std::min_element(c.cards.positions[r], c.cards.positions[r] + n), 0.0) << r;
  EXPECT_NEAR(c.pumpVelocity[77], (absolute[77] - absolute[76]) / dt, 1e-9);
}

// Sections that change rod but keep the same stiffness per element length
// must not fool the one-sided formula: static loads stay exact when two
// sections of the same rod are cut into elements of different lengths.
TEST(DiagnosticSolver, EqualRodsWithUnequalElementsKeepStaticLoadsExact) {
  const std::vector<Section> sections = {{1010.0, 1.0, 2.904}, {130.0, 1.0, 2.904}, {2000.0, 0.875, 2.224}};
  auto v = engineWith(sections);
  const int n = 120;
  const double W = 12000.0;
  std::vector<double> pos(n, 30.0), load(n, W);
  ASSERT_TRUE(v->LoadDyn(8.0, pos.data(), load.data(), n));
  run(*v);
  const WaveConfig& c = v->measConfig;
  ASSERT_NE(c.feaNodes[0].elementLength, c.feaNodes[c.taperObj->items[0].elementCount].elementLength);
  const double fp = W - rwfBelow(sections, 0.0, 1.0);
  for (int i = 0; i <= c.feaNodeCount; ++i)
    EXPECT_NEAR(c.rodLoadMax[i], fp + rwfBelow(sections, pointDepth(c, i), 1.0), 1e-6 * W) << i;
  EXPECT_NEAR(c.pumpLoad[0], fp, 1e-6 * W);
}

TEST(DiagnosticSolver, SecondRunWithTheSameInputsGivesTheSameOutputs) {
  auto v = engineWith(kThreeTapers);
  const int n = 150;
  std::vector<double> pos(n), load(n);
  for (int p = 0; p < n; ++p) {
    pos[p] = 45.0 * (1.0 - std::cos(2.0 * M_PI * p / n));
    load[p] = 16000.0 + 2500.0 * std::sin(2.0 * M_PI * p / n);
  }
  ASSERT_TRUE(v->LoadDyn(8.0, pos.data(), load.data(), n));
  setDamping(*v, 0.15, 0.15);
  run(*v);
  WaveConfig& c = v->measConfig;
  const std::vector<double> first(c.pumpLoad, c.pumpLoad + n);
  const double top = c.rodLoadMax[0];
  std::lock_guard<RunLock> lock(v->runLock);  // as the run driver holds it
  ASSERT_TRUE(v->CalcWaveDiag(&c));
  for (int p = 0; p < n; ++p) EXPECT_EQ(c.pumpLoad[p], first[p]);
  EXPECT_EQ(c.rodLoadMax[0], top);  // the envelope was reset, not widened twice
}

}  // namespace
