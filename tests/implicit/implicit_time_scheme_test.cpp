// The implicit solver's time scheme against the damped wave equation solved
// in closed form. A uniform string hangs with a constant force at its lower
// end (a pump whose intake and discharge pressures are equal: the fluid
// stands at the surface, so lifting and falling put the same load on the
// rods) and its top follows y(t) = U0 (1 - cos wt). The steady motion of
//   rho A u_tt + rho A d u_t = E A u_xx,   u(0, t) = y(t),  u_x(L, t) = 0
// is u = static + Re[-U0 cos(k (L - x)) / cos(k L) e^{iwt}], with
// k^2 = (w^2 - i d w) / a^2, so the polished rod's load swings by
//   Re[T e^{iwt}],  T = E A U0 k tan(k L),
// the rods take the work -pi U0 Im(T) per stroke from the polished rod (all
// of it lost to damping), and the lower end travels 2 U0 / |cos(k L)|.
// a = sqrt(E A g / w) is the wave speed of the rods' weight w per foot; the
// damping rate d = D pi c / (2 L) takes c = sqrt(E / rho) of the steel.
// This is the solver's own mass model run without any discretisation, so
// what it leaves is the error of the solver's space and time steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <numeric>
#include <vector>

#include "tests/log_capture.h"
#include "vorn.h"

namespace {

constexpr double kLength = 5000.0;     // ft
constexpr double kDia = 0.875;         // in
constexpr double kWeight = 2.224;      // lb/ft
constexpr double kE = 30.5e6;          // psi
constexpr double kDensity = 490.0;     // lb/ft3
constexpr double kGravity = 32.17405;  // ft/s2
constexpr double kHalfStroke = 50.0;   // in

struct Card {
  bool ok = false;
  int n = 0;
  double dt = 0.0;  // s, the solver's step
  std::vector<double> surfacePos, surfaceLoad, pumpPos;
};

Card predict(double spm, double damping) {
  LogCapture quiet;
  Engine h;
  Card c;
  TaperBase_t t = BuildTaperBase_t("Steel", kLength, kDia, kWeight, 115000.0, kE, kDensity, 25.0);
  EXPECT_EQ(SetPredTapers(h, &t, 1, 1.0), 1);
  const int m = 360;
  std::vector<double> pos(m), load(m);
  for (int i = 0; i < m; ++i) {
    pos[i] = kHalfStroke - kHalfStroke * std::cos(2.0 * M_PI * i / m);
    load[i] = 9000.0;
  }
  SetFourierCoeffCountPos(h, 5);
  SetFourierCoeffCountLoad(h, 5);
  EXPECT_EQ(LoadDyn(h, pos.data(), load.data(), m, spm), 1);
  WaveParams_t p = GetWaveParams(h);
  p.predSpm = spm;
  p.predDampUp = p.predDampDn = damping;
  p.predPlungerDia = 1.5;
  p.predSgFluid = 1.0;
  p.predFluidLevel = 0.0;
  p.predPressureTubing = 0.0;
  p.predPressureCasing = 0.0;
  p.predPumpDepth = kLength;
  p.fo = 0.0;
  p.fillage = 1.0;
  p.usePumpingUnitForPosition = false;
  EXPECT_EQ(SetWaveParams(h, p), 1);
  WaveSettings_t s = GetWaveSettings(h);
  s.predAlgorithmType = 2;
  s.maxOutputPoints = -1;
  EXPECT_EQ(SetWaveSettings(h, s), 1);
  EXPECT_EQ(RunDesign(h), 1);
  c.n = GetPredDynoPointCount(h);
  if (c.n <= 0) return c;
  c.surfacePos.resize(c.n);
  c.surfaceLoad.resize(c.n);
  c.pumpPos.resize(c.n);
  std::vector<double> pumpLoad(c.n);
  EXPECT_EQ(GetPredDyno(h, c.surfacePos.data(), c.surfaceLoad.data()), 1);
  EXPECT_EQ(GetPredPump(h, c.pumpPos.data(), pumpLoad.data()), 1);
  c.dt = GetWaveParamsReadOnly(h).predDt;
  c.ok = c.dt > 0.0;
  return c;
}

struct Exact {
  std::complex<double> swing;  // lb, T
  double work;                 // ft lb per stroke
  double pumpStroke;           // in
};

// The closed form at the solver's own stroke period (n steps of dt).
Exact exact(double period, double damping) {
  const double area = M_PI / 4.0 * kDia * kDia;
  const double a = std::sqrt(kE * area * kGravity / kWeight);
  const double c = std::sqrt(kE / kDensity * 144.0 * kGravity);
  const double d = damping * M_PI * c / (2.0 * kLength);
  const double w = 2.0 * M_PI / period;
  const double u0 = kHalfStroke / 12.0;
  const std::complex<double> k = std::sqrt(std::complex<double>(w * w, -d * w)) / a;
  Exact e;
  e.swing = kE * area * u0 * k * std::tan(k * kLength);
  e.work = -M_PI * u0 * e.swing.imag();
  e.pumpStroke = 2.0 * kHalfStroke / std::abs(std::cos(k * kLength));
  return e;
}

double speedFor(double ratio) {
  const double a = std::sqrt(kE * M_PI / 4.0 * kDia * kDia * kGravity / kWeight);
  return ratio * 15.0 * a / kLength;  // N/No = spm L / (15 a)
}

// Over N/No 0.1 to 0.4 and damping 0.05 and 0.1: the solver's card and the
// closed form at its stroke period, for check to compare.
void overTheSpeedsAndDampings(const std::function<void(const Card&, const Exact&)>& check) {
  for (double damping : {0.05, 0.1}) {
    for (double ratio : {0.1, 0.2, 0.3, 0.4}) {
      SCOPED_TRACE(testing::Message() << "damping " << damping << ", N/No " << ratio);
      const Card k = predict(speedFor(ratio), damping);
      ASSERT_TRUE(k.ok);
      check(k, exact(k.n * k.dt, damping));
    }
  }
}

// At each speed and damping: the polished-rod load follows the closed form
// point by point within 1 % of its swing, its extremes within 1 %, and the
// pump travels the closed form's stroke within 0.5 %. Lightly damped at speed, the start from rest rings for many
// strokes; what is compared is the steady stroke.
TEST(ImplicitTimeScheme, SteadyStrokeFollowsTheDampedWaveEquation) {
  overTheSpeedsAndDampings([](const Card& k, const Exact& e) {
    const double swing = std::abs(e.swing);
    const double mean = std::accumulate(k.surfaceLoad.begin(), k.surfaceLoad.end(), 0.0) / k.n;
    const double w = 2.0 * M_PI / (k.n * k.dt);
    double worst = 0.0;
    for (int i = 0; i < k.n; ++i) {
      // Point i is the end of step i + 1.
      const double want = (e.swing * std::exp(std::complex<double>(0.0, w * (i + 1) * k.dt))).real();
      worst = std::max(worst, std::fabs(k.surfaceLoad[i] - mean - want));
    }
    EXPECT_LT(worst, 0.01 * swing);
    const auto load = std::minmax_element(k.surfaceLoad.begin(), k.surfaceLoad.end());
    EXPECT_NEAR(*load.second - mean, swing, 0.01 * swing);
    EXPECT_NEAR(*load.first - mean, -swing, 0.01 * swing);
    const auto pump = std::minmax_element(k.pumpPos.begin(), k.pumpPos.end());
    EXPECT_NEAR(*pump.second - *pump.first, e.pumpStroke, 0.005 * e.pumpStroke);
  });
}

// The polished rod's work over the stroke (the surface card's area) is what
// the damping takes out of the rods: the closed form's -pi U0 Im(T), within
// 1 %. A scheme that damps the stroke numerically takes more.
TEST(ImplicitTimeScheme, SurfaceWorkIsTheViscousLoss) {
  overTheSpeedsAndDampings([](const Card& k, const Exact& e) {
    double area = 0.0;  // in lb: the load times the polished rod's rise, point to point
    for (int i = 0; i < k.n; ++i) {
      const int j = (i + 1) % k.n;
      area += 0.5 * (k.surfaceLoad[i] + k.surfaceLoad[j]) * (k.surfacePos[j] - k.surfacePos[i]);
    }
    EXPECT_NEAR(area / 12.0, e.work, 0.01 * e.work);
  });
}

}  // namespace
