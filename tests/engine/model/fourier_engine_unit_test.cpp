// The engine object's Fourier series of the measured card and the upscaled
// card re-sampled from it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/engine.h"
#include "tests/log_capture.h"

namespace {

constexpr double kTwoPi = 2.0 * M_PI;

// Position 24 - 24 cos(w) in (a 48 in stroke starting at the bottom) plus a
// 3 in third harmonic; load 10000 + 4000 sin(w) lb plus 500 cos(7w) lb.
double position(double x) { return 24.0 - 24.0 * std::cos(kTwoPi * x) + 3.0 * std::sin(3 * kTwoPi * x); }
double load(double x) { return 10000.0 + 4000.0 * std::sin(kTwoPi * x) + 500.0 * std::cos(7 * kTwoPi * x); }

void loadCard(vorn& v, int n, double spm = 8.0) {
  std::vector<double> p(n), l(n);
  for (int i = 0; i < n; ++i) {
    p[i] = position(static_cast<double>(i) / n);
    l[i] = load(static_cast<double>(i) / n);
  }
  ASSERT_TRUE(v.LoadDyn(spm, p.data(), l.data(), n));
}

void giveUpscaledCard(vorn& v, int n) {
  v.upscConfig.SetPointCount(n);
  ASSERT_EQ(v.upscConfig.ClearAndReallocArrays(), 1);
}

}  // namespace

TEST(UpscaledCard, IsTheCardRedrawnFromItsSeries) {
  vorn v;
  giveUpscaledCard(v, 200);
  v.SetFourierCoeffCountPos(4);   // mean and harmonics 1..3: position whole
  v.SetFourierCoeffCountLoad(5);  // harmonics 1..4: the 7th of the load goes
  loadCard(v, 64);
  EXPECT_EQ(v.fourier->posCoeffs.count, 4);
  EXPECT_EQ(v.fourier->loadCoeffs.count, 5);
  for (int i = 0; i < 200; i += 7) {
    const double x = i / 200.0;
    EXPECT_NEAR(v.upscConfig.surfacePosition[i], position(x), 1e-9) << i;
    EXPECT_NEAR(v.upscConfig.surfaceLoad[i], load(x) - 500.0 * std::cos(7 * kTwoPi * x), 1e-9) << i;
  }
}

TEST(UpscaledCard, TermCountsBeforeTheFirstCardAreKept) {
  // Setting the counts on a fresh object has no card to fit yet; the first
  // card is fitted with them, whatever order the host chose.
  LogCapture log;
  vorn v;
  EXPECT_FALSE(v.SetFourierCoeffCountPos(23));
  EXPECT_FALSE(v.SetFourierCoeffCountLoad(50));
  EXPECT_TRUE(log.take().empty());
  EXPECT_EQ(v.fourier->posTerms, 23);
  EXPECT_EQ(v.fourier->posCoeffs.count, 0);
  loadCard(v, 100);
  EXPECT_EQ(v.fourier->posCoeffs.count, 23);
  EXPECT_EQ(v.fourier->loadCoeffs.count, 50);
}

TEST(UpscaledCard, FreshObjectLoadingACardReportsTheMissingCounts) {
  LogCapture log;
  vorn v;
  giveUpscaledCard(v, 50);
  loadCard(v, 40);
  int invalid = 0;
  for (const auto& line : log.take()) invalid += line == "Invalid Fourier coefficent value";
  EXPECT_EQ(invalid, 2);
  // No terms: the upscaled card is all zeros.
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(v.upscConfig.surfacePosition[i], 0.0);
    EXPECT_EQ(v.upscConfig.surfaceLoad[i], 0.0);
  }
}

TEST(UpscaledCard, RefusedCountKeepsTheSeries) {
  LogCapture log;
  vorn v;
  v.SetFourierCoeffCountPos(10);
  loadCard(v, 64);
  const double a1 = v.fourier->posCoeffs.a[1];
  for (int bad : {0, -1, 101}) {
    v.SetFourierCoeffCountPos(bad);
    EXPECT_EQ(v.fourier->posCoeffs.count, 10) << bad;
    EXPECT_EQ(v.fourier->posTerms, 10) << bad;
    EXPECT_EQ(v.fourier->posCoeffs.a[1], a1) << bad;
  }
  EXPECT_TRUE(log.contains("Coefficient array too large"));
  EXPECT_TRUE(log.contains("Invalid Fourier coefficent value"));
  // a1 of 24 - 24 cos(w): -24.
  EXPECT_NEAR(a1, -24.0, 1e-9);
}

// A redrawn card is no card a run diagnosed: its diagnosis is released
// whole, velocity included, as after a failed run.
TEST(UpscaledCard, RedrawReleasesItsDiagnosisAndMarksTheRuns) {
  vorn v;
  v.SetFourierCoeffCountPos(5);
  v.SetFourierCoeffCountLoad(5);
  loadCard(v, 64);
  // Without upscaled arrays there is nothing to redraw.
  v.upscDirty = v.predDirty = false;
  EXPECT_FALSE(v.RecalculateUpscaledPoints());
  EXPECT_FALSE(v.upscDirty);
  EXPECT_FALSE(v.predDirty);

  giveUpscaledCard(v, 30);
  for (int i = 0; i < 30; ++i) {
    v.upscConfig.pumpPosition[i] = 1.0;
    v.upscConfig.pumpLoad[i] = 2.0;
    v.upscConfig.pumpColors[i] = 3;
    v.upscConfig.pumpVelocity[i] = 4.0;
  }
  v.upscConfig.resultsHeld = true;
  ASSERT_TRUE(v.RecalculateUpscaledPoints());
  EXPECT_TRUE(v.upscDirty);
  EXPECT_TRUE(v.predDirty);
  EXPECT_FALSE(v.upscConfig.resultsHeld);
  for (int i = 0; i < 30; ++i) {
    EXPECT_EQ(v.upscConfig.pumpPosition[i], 0.0);
    EXPECT_EQ(v.upscConfig.pumpLoad[i], 0.0);
    EXPECT_EQ(v.upscConfig.pumpColors[i], 0);
    EXPECT_EQ(v.upscConfig.pumpVelocity[i], 0.0);
  }
  EXPECT_NEAR(v.upscConfig.surfacePosition[0], position(0.0), 1e-9);
}
