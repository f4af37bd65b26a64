// Loading the measured card into the engine object: what each loader changes,
// and that a refused card leaves the one loaded before it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "tests/log_capture.h"

namespace {

// Fixture cards are looked up in the cards folder under VORN_TEST_DATA; a missing name shows up
// only as a failed load.
std::string fixturePath(const char* name) { return std::string(VORN_TEST_DATA) + "/cards/" + name; }

// Copies the first pointCount values of one of v's measured arrays, so a whole card compares in
// one EXPECT_EQ; the array must hold at least that many values.
std::vector<double> meas(const double* a, const vorn& v) { return std::vector<double>(a, a + v.measConfig.pointCount); }

// A loaded object with every run flag cleared, as after a run.
struct Loaded {
  vorn v;
  // Gives the Fourier fit 3 terms per side and sizes the upscaled (20) and predicted (10) cards
  // before loading, so a later load meets arrays it must release or keep.
  Loaded() {
    v.SetFourierCoeffCountPos(3);
    v.SetFourierCoeffCountLoad(3);
    v.upscConfig.SetPointCount(20);
    v.upscConfig.ClearAndReallocArrays();
    v.predConfig.SetPointCount(10);
    v.predConfig.ClearAndReallocArrays();
    EXPECT_TRUE(v.LoadDynFromFile(fixturePath("card_lf.txt").c_str()));
    // The load itself sets the dirty flags, so they are cleared here and each test sees only what
    // its own load changes.
    clearFlags();
  }
  void clearFlags() { v.measDirty = v.upscDirty = v.predDirty = v.pfricDirty = false; }
  // The state card_lf.txt leaves: 4 points, 7.5 strokes/min on both the measured and upscaled
  // sides, and the title "Well 7". A refused load must leave exactly this, dirty flags included.
  void expectFirstCard() {
    EXPECT_EQ(v.measConfig.pointCount, 4);
    EXPECT_EQ(meas(v.measConfig.surfacePosition, v), (std::vector<double>{0.0, 24.0, 48.0, 24.0}));
    EXPECT_EQ(meas(v.measConfig.surfaceLoad, v), (std::vector<double>{10000.0, 15000.0, 12000.0, 8000.0}));
    EXPECT_EQ(v.measConfig.spm, 7.5);
    EXPECT_EQ(v.upscConfig.spm, 7.5);
    EXPECT_STREQ(v.designTitle, "Well 7");
    EXPECT_FALSE(v.measDirty || v.upscDirty || v.predDirty || v.pfricDirty);
  }
};

}  // namespace

TEST(CardLoad, CardTextFillsTheMeasuredCardSpeedAndTitle) {
  Loaded l;
  l.expectFirstCard();
  // 7.5 strokes/min: a period of 60 / 7.5 = 8 s on both diagnostic sides.
  EXPECT_DOUBLE_EQ(l.v.measConfig.period, 8.0);
  EXPECT_DOUBLE_EQ(l.v.upscConfig.period, 8.0);
  // Mean position (0 + 24 + 48 + 24) / 4 = 24 in, so a0 = 48.
  EXPECT_NEAR(l.v.fourier->posCoeffs.a[0], 48.0, 1e-9);
  // The upscaled card is sampled from the fitted series: its first position is the series at 0% of
  // the stroke.
  EXPECT_NEAR(l.v.upscConfig.surfacePosition[0], l.v.fourier->CalculateValueFromStrokeTimePercentPos(0.0), 1e-12);
}

TEST(CardLoad, LfAndCrLfFilesLoadTheSameCard) {
  vorn a, b;
  ASSERT_TRUE(a.LoadDynFromFile(fixturePath("card_lf.txt").c_str()));
  ASSERT_TRUE(b.LoadDynFromFile(fixturePath("card_crlf.txt").c_str()));
  // Values are compared rather than bytes, so any carriage return left in a field would show as a
  // different number or title.
  EXPECT_EQ(meas(a.measConfig.surfacePosition, a), meas(b.measConfig.surfacePosition, b));
  EXPECT_EQ(meas(a.measConfig.surfaceLoad, a), meas(b.measConfig.surfaceLoad, b));
  EXPECT_EQ(a.measConfig.spm, b.measConfig.spm);
  EXPECT_STREQ(a.designTitle, b.designTitle);
}

TEST(CardLoad, EveryLoadMarksEveryAnalysisAndEmptiesThePrediction) {
  // Whatever the upscaled point count: a card loaded after a run must never
  // leave the first card's results standing. The prediction, as a run left
  // it, is released: no points, no arrays, no results held; no analysis
  // holds results of the card before.
  for (int upscPoints : {0, 20}) {
    SCOPED_TRACE(upscPoints);
    Loaded l;
    l.v.upscConfig.SetPointCount(upscPoints);
    l.v.upscConfig.ClearAndReallocArrays();
    l.v.predConfig.SetPointCount(4);
    // Four points and a nonzero load give the prediction real arrays, so the test can tell a
    // released prediction from one only marked dirty.
    ASSERT_EQ(l.v.predConfig.ClearAndReallocArrays(), 1);
    l.v.predConfig.pumpLoad[3] = 1234.0;
    for (WaveConfig* c : {&l.v.measConfig, &l.v.upscConfig, &l.v.predConfig, &l.v.pfricConfig})
      c->resultsHeld = true;
    // Clearing after the setup means any dirty flag seen below was set by LoadDyn.
    l.clearFlags();
    const double p[3] = {0.0, 10.0, 5.0}, q[3] = {9000.0, 11000.0, 10000.0};
    // Three points and 6 strokes/min differ from the first card in count, values and speed, so
    // leftovers would show.
    ASSERT_TRUE(l.v.LoadDyn(6.0, p, q, 3));
    EXPECT_TRUE(l.v.measDirty);
    EXPECT_TRUE(l.v.upscDirty);
    EXPECT_TRUE(l.v.predDirty);
    EXPECT_TRUE(l.v.pfricDirty);
    EXPECT_FALSE(l.v.predConfig.HasValidArrays());
    EXPECT_EQ(l.v.predConfig.pointCount, 0);
    for (WaveConfig* c : {&l.v.measConfig, &l.v.upscConfig, &l.v.predConfig, &l.v.pfricConfig})
      EXPECT_FALSE(c->resultsHeld) << c->name;
    EXPECT_EQ(l.v.measConfig.pointCount, 3);
    EXPECT_EQ(l.v.measConfig.surfaceLoad[1], 11000.0);
    EXPECT_EQ(l.v.upscConfig.spm, 6.0);
  }
}

TEST(CardLoad, RefusedCardsLeaveThePreviousOne) {
  LogCapture log;
  Loaded l;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const double good[2] = {1.0, 2.0}, withNan[2] = {1.0, nan}, withInf[2] = {-inf, 2.0};
  // Array loads.
  struct ArrayCase {
    double spm;
    const double* p;
    const double* q;
    const char* line;
  } arrays[] = {
      {0.0, good, good, "LoadDyn: pumping speed 0 is not a positive number; card not loaded"},
      {-5.0, good, good, "LoadDyn: pumping speed -5 is not a positive number; card not loaded"},
      {nan, good, good, "LoadDyn: pumping speed nan is not a positive number; card not loaded"},
      {inf, good, good, "LoadDyn: pumping speed inf is not a positive number; card not loaded"},
      {7.0, withNan, good, "LoadDyn: point 2 is not a finite number; card not loaded"},
      {7.0, good, withInf, "LoadDyn: point 1 is not a finite number; card not loaded"},
  };
  for (const auto& c : arrays) {
    // Empties the captured lines so each case checks only the line its own load wrote.
    log.take();
    // Points are counted from 1 in either array: the NaN in the second position value reports
    // point 2, the infinity in the first load value point 1.
    EXPECT_FALSE(l.v.LoadDyn(c.spm, c.p, c.q, 2)) << c.line;
    EXPECT_EQ(log.take(), std::vector<std::string>{c.line});
    l.expectFirstCard();
  }
  // Card texts and files.
  const std::string texts[] = {
      "",
      "0\n",
      "3\n1,2\n3,4\n",                 // ends early
      "2\n1,2\nx,4\nEND\n7\n",         // unreadable point
      "2\n1,2\n3,inf\nEND\n7\n",       // not finite
      "2\n1,2\n3,4\nEND\n0\n",         // speed 0
  };
  for (const auto& t : texts) {
    log.take();
    EXPECT_FALSE(l.v.LoadDynFromFileContents(t.c_str())) << t;
    // Every refused text writes exactly one line, whatever the reason.
    EXPECT_EQ(log.take().size(), 1u) << t;
    l.expectFirstCard();
  }
  // A file that cannot be opened is refused like a bad card and also keeps the first card.
  for (const char* name : {"truncated.txt", "count_zero.txt", "count_over.txt", "no_such_file.txt"}) {
    EXPECT_FALSE(l.v.LoadDynFromFile(fixturePath(name).c_str())) << name;
    l.expectFirstCard();
  }
}

TEST(CardLoad, TextWithoutSpeedKeepsSpeedAndTitle) {
  Loaded l;
  // no_speed.txt holds three points and no speed line, so the speed and title of the first card
  // stay while the new points still mark the analyses dirty.
  ASSERT_TRUE(l.v.LoadDynFromFile(fixturePath("no_speed.txt").c_str()));
  EXPECT_EQ(l.v.measConfig.pointCount, 3);
  EXPECT_EQ(l.v.measConfig.surfaceLoad[2], 12000.0);
  EXPECT_EQ(l.v.measConfig.spm, 7.5);
  EXPECT_STREQ(l.v.designTitle, "Well 7");
  EXPECT_TRUE(l.v.measDirty && l.v.upscDirty && l.v.predDirty);
}

TEST(CardLoad, FileMessages) {
  LogCapture log;
  vorn v;
  const std::string missing = fixturePath("no_such_file.txt");
  EXPECT_FALSE(v.LoadDynFromFile(missing.c_str()));
  // A missing file gives two lines: the open attempt and errno 2, the C library's code for a file
  // that does not exist.
  EXPECT_EQ(log.take(), (std::vector<std::string>{"Opening dyno file: " + missing, "Error opening dyno file! errno:2"}));

  const std::string empty = ::testing::TempDir() + "vorn_empty_card.txt";
  // Opening for writing and closing at once leaves a zero-byte file: the open succeeds and the
  // read fails.
  std::fclose(std::fopen(empty.c_str(), "w"));
  EXPECT_FALSE(v.LoadDynFromFile(empty.c_str()));
  auto lines = log.take();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].rfind("Error reading dyno file! errno:", 0), 0u);
  std::remove(empty.c_str());

  // A one-point file is accepted by the file loader, and its second line reports the count read.
  ASSERT_TRUE(v.LoadDynFromFile(fixturePath("count_one.txt").c_str()));
  lines = log.take();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1], "LoadDynFromFileContents() PointCount: 1");
}

TEST(CardLoad, FileWithoutFinalLineEndReadsItsLastLine) {
  const std::string path = ::testing::TempDir() + "vorn_card_no_eol.txt";
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  // The speed is the last line and has no line end after it, so the reader must take a final line
  // cut off at end of file.
  std::fputs("2\n1,2\n3,4\nEND\n9.5", f);
  std::fclose(f);
  vorn v;
  EXPECT_TRUE(v.LoadDynFromFile(path.c_str()));
  EXPECT_EQ(v.measConfig.spm, 9.5);
  std::remove(path.c_str());
}
