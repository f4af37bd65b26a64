// The measured card's Fourier series through the exported interface: the
// upscaled card redrawn from it, on cards long enough for every term asked
// and on cards too short for them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/log_capture.h"
#include "vorn.h"

namespace {

constexpr double kTwoPi = 6.28318530717958647692;

const char* const kSampleWell = VORN_SOURCE_DIR "/examples/sample_well.vorn";

struct Card {
  std::vector<double> position, load;
};

Card upscaled(vorn_opaque* h) {
  const int n = GetUpscaledDynoPointCount(h);
  Card c{std::vector<double>(n > 0 ? n : 0), std::vector<double>(n > 0 ? n : 0)};
  if (n > 0) {
    EXPECT_EQ(GetUpscaledDyno(h, c.position.data(), c.load.data()), 1);
  }
  return c;
}

// A card with corners, as a measured one has: a 48-in stroke and a load that
// steps up when the pump's valves change over, plus a little noise of its
// own at every point, so that no short series holds it exactly.
Card cornered(int n) {
  Card c;
  for (int i = 0; i < n; ++i) {
    const double x = static_cast<double>(i) / n;
    c.position.push_back(24.0 - 24.0 * std::cos(kTwoPi * x) + 0.37 * ((i * 7) % 5));
    c.load.push_back((x < 0.5 ? 14000.0 : 7000.0) + 900.0 * std::sin(3 * kTwoPi * x) + 61.0 * ((i * 3) % 7));
  }
  return c;
}

void loadWithTerms(vorn_opaque* h, const Card& card, int terms, int upscaledPoints) {
  SetFourierCoeffCountPos(h, terms);
  SetFourierCoeffCountLoad(h, terms);
  ASSERT_EQ(LoadDyn(h, card.position.data(), card.load.data(), static_cast<int>(card.position.size()), 8.0), 1);
  ASSERT_EQ(SetUpscaledDynoPointCount(h, upscaledPoints), 1);
}

}  // namespace

// N samples determine N/2 + 1 terms: the mean, the harmonics below N/2 and,
// for an even N, the cosine of harmonic N/2 at half weight. With those the
// series is the trigonometric interpolant and passes through every sample.
// Fitting every term asked would let harmonics at or above N/2 fall onto
// lower ones and count twice: 30 terms would redraw a 16-point card up to
// 172 in and 24,000 lb off its own points. The upscaled card of 3N points
// holds the measured point i at 3i; the log says what was cut and why.
TEST(FourierSeries, ShortCardsAreRedrawnThroughTheirOwnPoints) {
  const struct {
    int points, fitted;
  } cases[] = {{16, 9}, {12, 7}, {7, 4}, {2, 2}, {1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.points);
    Engine e;
    LogCapture log;
    const Card card = cornered(c.points);
    loadWithTerms(e, card, 30, 3 * c.points);
    const Card drawn = upscaled(e);
    ASSERT_EQ(drawn.position.size(), static_cast<size_t>(3 * c.points));
    for (int i = 0; i < c.points; ++i) {
      EXPECT_NEAR(drawn.position[3 * i], card.position[i], 1e-9) << i;
      EXPECT_NEAR(drawn.load[3 * i], card.load[i], 1e-7) << i;
    }
    const std::string cut = "Fourier fit: 30 terms asked, but a card of " + std::to_string(c.points) +
                            " points determines only " + std::to_string(c.fitted) +
                            " (the mean and harmonics up to " + std::to_string(c.points / 2) +
                            "; higher ones alias onto them): " + std::to_string(c.fitted) + " fitted";
    EXPECT_TRUE(log.contains(cut)) << cut;
  }
}

// By hand, the four samples 1, 0, 0, 0 (N = 4, three terms): the mean 1/4,
// harmonic 1 with a1 = (2/4) x 1 = 1/2 and b1 = 0, and the Nyquist harmonic
// 2 at half weight, (1/4) x 1 = 1/4. The series 1/4 + 1/2 cos(w) +
// 1/4 cos(2w) gives 1, 0, 0, 0 at the samples and, between them, at x = 1/8
// 1/4 + 1/2 cos(pi/4) + 1/4 cos(pi/2) = 1/4 + sqrt(2)/4, at x = 3/8
// 1/4 - sqrt(2)/4. Counting the Nyquist term at full weight would give
// 1.25 at the first sample.
TEST(FourierSeries, TheNyquistTermTakesHalfWeight) {
  Engine e;
  const Card card{{1.0, 0.0, 0.0, 0.0}, {1.0, 0.0, 0.0, 0.0}};
  loadWithTerms(e, card, 30, 8);
  const Card drawn = upscaled(e);
  const double expected[8] = {1.0, 0.25 + std::sqrt(2.0) / 4.0, 0.0, 0.25 - std::sqrt(2.0) / 4.0,
                              0.0, 0.25 - std::sqrt(2.0) / 4.0, 0.0, 0.25 + std::sqrt(2.0) / 4.0};
  ASSERT_EQ(drawn.load.size(), 8u);
  for (int i = 0; i < 8; ++i) {
    EXPECT_NEAR(drawn.load[i], expected[i], 1e-12) << i;
    EXPECT_NEAR(drawn.position[i], expected[i], 1e-12) << i;
  }
}

// A card of at least twice as many points as terms is fitted as it always
// was: a card made of a mean and harmonics 1, 3 and 5 comes back whole at
// every upscaled point, between its samples too, and nothing is cut.
TEST(FourierSeries, LongCardsAreRedrawnAsTheirHarmonics) {
  const auto position = [](double x) { return 24.0 - 24.0 * std::cos(kTwoPi * x) + 3.0 * std::sin(3 * kTwoPi * x); };
  const auto load = [](double x) {
    return 10000.0 + 4000.0 * std::sin(kTwoPi * x) + 500.0 * std::cos(5 * kTwoPi * x);
  };
  for (int points : {60, 64}) {
    SCOPED_TRACE(points);
    Card card;
    for (int i = 0; i < points; ++i) {
      card.position.push_back(position(static_cast<double>(i) / points));
      card.load.push_back(load(static_cast<double>(i) / points));
    }
    Engine e;
    LogCapture log;
    loadWithTerms(e, card, 30, 400);
    const Card drawn = upscaled(e);
    ASSERT_EQ(drawn.load.size(), 400u);
    for (int i = 0; i < 400; ++i) {
      EXPECT_NEAR(drawn.position[i], position(i / 400.0), 1e-9) << i;
      EXPECT_NEAR(drawn.load[i], load(i / 400.0), 1e-7) << i;
    }
    EXPECT_FALSE(log.contains("Fourier fit:"));
  }
}

// The sample well with its card cut to 12 points and the 30 terms its design
// asks for (30 terms fitted to 12 points would redraw the card up to
// 944,000 lb, a load beyond any well's). The upscaled analysis runs, its
// surface card within the measured card's loads (the interpolant of a card
// with corners swings past its points by a fraction of its range), and the
// design keeps the 30 terms it asked for, for a longer card.
TEST(FourierSeries, AShortCardOfTheSampleWellRunsItsUpscaledAnalysis) {
  Engine e;
  ASSERT_EQ(ParseDesignFile(e, kSampleWell), 1);
  const int n = GetMeasuredDynoPointCount(e);
  ASSERT_GT(n, 12);
  std::vector<double> position(n), load(n);
  ASSERT_EQ(GetMeasuredDyno(e, position.data(), load.data()), 1);
  Card card;
  for (int i = 0; i < 12; ++i) {
    card.position.push_back(position[i * n / 12]);
    card.load.push_back(load[i * n / 12]);
  }
  WaveSettings_t s = GetWaveSettings(e);
  s.skipPred = true;
  ASSERT_EQ(SetWaveSettings(e, s), 1);
  ASSERT_EQ(LoadDyn(e, card.position.data(), card.load.data(), 12, GetWaveParams(e).diagSpm), 1);
  LogCapture log;
  RunDesign(e);
  std::vector<ValidationIssue_t> issues(64);
  issues.resize(static_cast<size_t>(ValidateDesign(e, issues.data(), 64)));
  for (const ValidationIssue_t& i : issues) {
    EXPECT_NE(i.code, 8002) << i.valueA;
    EXPECT_NE(i.code, 8007) << i.valueA;
  }
  // The upscaled analysis says nothing but its note on friction (the sample
  // well is deviated): no refusal, no failure.
  for (const std::string& line : log.take())
    if (line.rfind("UPSC:", 0) == 0) {
      EXPECT_NE(line.find("leaves it out"), std::string::npos) << line;
    }

  const Card drawn = upscaled(e);
  ASSERT_FALSE(drawn.load.empty());
  const auto [low, high] = std::minmax_element(card.load.begin(), card.load.end());
  const double range = *high - *low;
  for (double l : drawn.load) {
    EXPECT_GT(l, *low - 0.5 * range);
    EXPECT_LT(l, *high + 0.5 * range);
  }
  std::vector<double> pumpPosition(drawn.load.size()), pumpLoad(drawn.load.size());
  EXPECT_EQ(GetUpscaledPump(e, pumpPosition.data(), pumpLoad.data()), 1);

  // The design still asks for 30 terms: a written document says so.
  const std::string saved = ::testing::TempDir() + "fourier_short_card.vorn";
  ASSERT_EQ(WriteDesignFile(e, saved.c_str()), 1);
  Engine back;
  LogCapture quiet;
  ASSERT_EQ(ParseDesignFile(back, saved.c_str()), 1);
  EXPECT_TRUE(quiet.contains("Fourier fit: 30 terms asked, but a card of 12 points determines only 7"));
  std::remove(saved.c_str());
}
