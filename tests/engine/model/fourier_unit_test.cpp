// The Fourier fit and evaluation against cards whose series is known in closed
// form.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/engine.h"
#include "engine/model/fourier.h"
#include "tests/log_capture.h"

namespace {

constexpr double kTwoPi = 2.0 * M_PI;

// 3 + 2 cos(w) - 1.5 sin(2w) + 0.5 sin(3w) + 0.25 cos(5w), w = 2 pi x.
// Sampled at N = 64 equal steps every harmonic lies below N/2, so the discrete
// sums are orthogonal: sum cos(i t) cos(j t) = N/2 for i = j > 0 and 0 for
// i != j, sum 1 = N. The fit therefore returns a0 = 2 * 3 (term 0 carries twice
// the mean), a1 = 2, b2 = -1.5, b3 = 0.5, a5 = 0.25 and zero everywhere else.
double sinusoid(double x) {
  const double w = kTwoPi * x;
  return 3.0 + 2.0 * std::cos(w) - 1.5 * std::sin(2 * w) + 0.5 * std::sin(3 * w) + 0.25 * std::cos(5 * w);
}

std::vector<double> sampled(int n, double (*f)(double)) {
  std::vector<double> y(n);
  for (int i = 0; i < n; ++i) y[i] = f(static_cast<double>(i) / n);
  return y;
}

}  // namespace

TEST(FourierFit, SampledSinusoidIsReproducedExactly) {
  Fourier f;
  const int n = 64;
  auto y = sampled(n, sinusoid);
  ASSERT_TRUE(f.CalculateCoefficients(&f.posCoeffs, y.data(), n, 8));
  EXPECT_EQ(f.posCoeffs.count, 8);
  EXPECT_EQ(f.sampleCount, n);
  EXPECT_DOUBLE_EQ(f.angularStep, kTwoPi / n);
  const double a[8] = {6.0, 2.0, 0.0, 0.0, 0.0, 0.25, 0.0, 0.0};
  const double b[8] = {0.0, 0.0, -1.5, 0.5, 0.0, 0.0, 0.0, 0.0};
  for (int i = 0; i < 8; ++i) {
    EXPECT_NEAR(f.posCoeffs.a[i], a[i], 1e-12) << "a" << i;
    EXPECT_NEAR(f.posCoeffs.b[i], b[i], 1e-12) << "b" << i;
  }
  // The series passes through every sample and equals the function between.
  for (int i = 0; i < n; ++i) EXPECT_NEAR(f.CalculateValueFromTimeAndPointCountPos(i, n), y[i], 1e-12);
  for (double x : {0.013, 0.25, 0.5077, 0.9})
    EXPECT_NEAR(f.CalculateValueFromStrokeTimePercentPos(x), sinusoid(x), 1e-12) << x;
}

TEST(FourierFit, HarmonicsAboveTheTermCountAreDropped) {
  Fourier f;
  const int n = 64;
  auto y = sampled(n, sinusoid);
  // Four terms: the mean and harmonics 1 to 3; the 0.25 cos(5w) term goes.
  ASSERT_TRUE(f.CalculateCoefficients(&f.loadCoeffs, y.data(), n, 4));
  EXPECT_EQ(f.loadCoeffs.count, 4);
  for (double x : {0.0, 0.1, 0.37, 0.5, 0.81}) {
    const double w = kTwoPi * x;
    EXPECT_NEAR(f.CalculateValueFromStrokeTimePercentLoad(x), sinusoid(x) - 0.25 * std::cos(5 * w), 1e-12) << x;
  }
  // One term is the card's mean, 3, at every x.
  ASSERT_TRUE(f.CalculateCoefficients(&f.loadCoeffs, y.data(), n, 1));
  for (double x : {0.0, 0.2, 0.6}) EXPECT_NEAR(f.CalculateValueFromStrokeTimePercentLoad(x), 3.0, 1e-12);
}

TEST(FourierFit, ConstantCardHasOnlyItsMean) {
  Fourier f;
  std::vector<double> y(50, 12500.0);
  ASSERT_TRUE(f.CalculateCoefficients(&f.loadCoeffs, y.data(), 50, 10));
  EXPECT_NEAR(f.loadCoeffs.a[0], 25000.0, 1e-9);
  for (int i = 1; i < 10; ++i) {
    EXPECT_NEAR(f.loadCoeffs.a[i], 0.0, 1e-9);
    EXPECT_NEAR(f.loadCoeffs.b[i], 0.0, 1e-9);
  }
  EXPECT_NEAR(f.CalculateValueFromStrokeTimePercentLoad(0.42), 12500.0, 1e-9);
}

TEST(FourierFit, SeriesRepeatsEveryStroke) {
  Fourier f;
  auto y = sampled(100, sinusoid);
  ASSERT_TRUE(f.CalculateCoefficients(&f.posCoeffs, y.data(), 100, 10));
  for (double x : {0.0, 0.3, 0.77})
    for (double shift : {1.0, -1.0, 5.0})
      EXPECT_NEAR(f.CalculateValueFromStrokeTimePercentPos(x + shift), f.CalculateValueFromStrokeTimePercentPos(x),
                  1e-12);
}

TEST(FourierFit, HundredTermsOnALongCardKeepHighHarmonics) {
  // Harmonic 99 on 30000 samples: the phase is reduced in integers, so the
  // coefficient comes back to rounding even where i * n runs into millions.
  Fourier f;
  const int n = 30000;
  std::vector<double> y(n);
  for (int i = 0; i < n; ++i) y[i] = 7.0 * std::sin(kTwoPi * 99.0 * i / n);
  ASSERT_TRUE(f.CalculateCoefficients(&f.posCoeffs, y.data(), n, 100));
  EXPECT_NEAR(f.posCoeffs.b[99], 7.0, 1e-9);
  EXPECT_NEAR(f.posCoeffs.a[99], 0.0, 1e-9);
  EXPECT_NEAR(f.posCoeffs.b[98], 0.0, 1e-9);
}

// N samples determine N/2 + 1 terms. For N = 8 and the samples
// y = 5 + 2 cos(w) + 3 (-1)^n (a Nyquist component, harmonic 4) the fit
// gives a0 = 10, a1 = 2 and, at half weight, a4 = (1/8) sum 3 (-1)^n (-1)^n
// = 3, b4 = 0: five terms, not the 30 asked. For N = 7 the samples are
// passed through by the mean and harmonics 1 to 3.
TEST(FourierFit, TermsStopAtWhatTheSamplesDetermine) {
  LogCapture log;
  Fourier f;
  std::vector<double> y(8);
  for (int n = 0; n < 8; ++n) y[n] = 5.0 + 2.0 * std::cos(kTwoPi * n / 8.0) + (n % 2 ? -3.0 : 3.0);
  ASSERT_TRUE(f.CalculateCoefficients(&f.posCoeffs, y.data(), 8, 30));
  ASSERT_EQ(f.posCoeffs.count, 5);
  const double a[5] = {10.0, 2.0, 0.0, 0.0, 3.0};
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(f.posCoeffs.a[i], a[i], 1e-12) << i;
    EXPECT_NEAR(f.posCoeffs.b[i], 0.0, 1e-12) << i;
  }
  EXPECT_EQ(f.posCoeffs.b[4], 0.0);
  for (int n = 0; n < 8; ++n) EXPECT_NEAR(f.CalculateValueFromTimeAndPointCountPos(n, 8), y[n], 1e-12) << n;
  EXPECT_EQ(log.last(),
            "Fourier fit: 30 terms asked, but a card of 8 points determines only 5 (the mean and harmonics up to 4; "
            "higher ones alias onto them): 5 fitted");

  const double odd[7] = {3.0, -1.0, 4.0, 1.0, -5.0, 9.0, 2.0};
  ASSERT_TRUE(f.CalculateCoefficients(&f.loadCoeffs, odd, 7, 4));  // exactly what 7 samples determine
  EXPECT_EQ(f.loadCoeffs.count, 4);
  for (int n = 0; n < 7; ++n) EXPECT_NEAR(f.CalculateValueFromTimeAndPointCountLoad(n, 7), odd[n], 1e-12) << n;
}

TEST(FourierFit, NanSampleAddsNothing) {
  Fourier withNan, withZero;
  auto y = sampled(32, sinusoid);
  y[7] = std::numeric_limits<double>::quiet_NaN();
  ASSERT_TRUE(withNan.CalculateCoefficients(&withNan.posCoeffs, y.data(), 32, 6));
  y[7] = 0.0;
  ASSERT_TRUE(withZero.CalculateCoefficients(&withZero.posCoeffs, y.data(), 32, 6));
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(withNan.posCoeffs.a[i], withZero.posCoeffs.a[i]);
    EXPECT_EQ(withNan.posCoeffs.b[i], withZero.posCoeffs.b[i]);
  }
}

TEST(FourierFit, RefusedFitsKeepTheSet) {
  LogCapture log;
  Fourier f;
  auto y = sampled(200, sinusoid);
  ASSERT_TRUE(f.CalculateCoefficients(&f.posCoeffs, y.data(), 200, 100));  // the largest count
  const double a0 = f.posCoeffs.a[0];
  struct Case {
    const double* samples;
    int n, terms;
    const char* line;
  } cases[] = {
      {y.data(), 200, 0, "Invalid Fourier coefficent value"},
      {y.data(), 200, -3, "Invalid Fourier coefficent value"},
      {y.data(), 200, 101, "Coefficient array too large"},
      // A card without points: nothing to divide by.
      {y.data(), 0, 5, "Fourier fit: no card samples (0)"},
      {nullptr, 200, 5, "Fourier fit: no card samples (200)"},
  };
  for (const auto& c : cases) {
    log.take();
    EXPECT_FALSE(f.CalculateCoefficients(&f.posCoeffs, c.samples, c.n, c.terms)) << c.terms;
    auto lines = log.take();
    ASSERT_EQ(lines.size(), 1u) << c.line;
    EXPECT_EQ(lines[0], c.line);
    EXPECT_EQ(f.posCoeffs.count, 100);
    EXPECT_EQ(f.posCoeffs.a[0], a0);
  }
  // Refused sets leave the step of the last fit alone when there were no
  // samples; a refused term count still records the samples it was given.
  EXPECT_EQ(f.sampleCount, 200);
  EXPECT_GT(f.angularStep, 0.0);
}

TEST(FourierFit, EmptySetEvaluatesToZero) {
  Fourier f;
  EXPECT_EQ(f.posCoeffs.count, 0);
  EXPECT_EQ(f.loadCoeffs.count, 0);
  EXPECT_EQ(f.CalculateValueFromStrokeTimePercentPos(0.3), 0.0);
  EXPECT_EQ(f.CalculateValueFromTimeAndPointCountLoad(3, 10), 0.0);
  EXPECT_EQ(f.CalculateValueFromTimeAndPointCountLoad(3, 0), 0.0);
}

TEST(FourierFit, DumpsGoToTheLog) {
  LogCapture log;
  Fourier f;
  const double y[4] = {1.0, 1.0, 1.0, 1.0};
  ASSERT_TRUE(f.CalculateCoefficients(&f.posCoeffs, y, 4, 2));
  log.take();
  Fourier::DumpCoeffs(f.posCoeffs);
  f.DumpPositionsCalculated(2);
  auto lines = log.take();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "\tA[0]:2.000000\tB[0]:0.000000");
  EXPECT_EQ(lines[1].rfind("\tA[1]:", 0), 0u);
  EXPECT_EQ(lines[2], "\n\n\nEstimated Position:");
  EXPECT_EQ(lines[3], "1.000000");
  EXPECT_EQ(lines[5], "Done");
}

TEST(FourierFit, EngineObjectOwnsAnEmptySeries) {
  vorn v;
  ASSERT_NE(v.fourier, nullptr);
  EXPECT_EQ(v.fourier->posCoeffs.count, 0);
  EXPECT_EQ(v.fourier->loadCoeffs.count, 0);
  EXPECT_EQ(v.fourier->posCoeffs.a, nullptr);
}
