// The measured-card exports as a host calls them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/log_capture.h"
#include "vorn.h"

namespace {
std::string fixturePath(const char* name) { return std::string(VORN_TEST_DATA) + "/cards/" + name; }
}  // namespace

TEST(CardInput, FrameChecksComeFirst) {
  LogCapture log;
  Engine e;
  struct Case {
    int (*call)(vorn_opaque*);
    bool handle;
    const char* line;
  } cases[] = {
      {[](vorn_opaque*) { return LoadDyn(nullptr, nullptr, nullptr, 0, 0.0); }, false, "FFI Error: null handle"},
      {[](vorn_opaque* h) { return LoadDyn(h, nullptr, nullptr, 0, 5.0); }, true, "FFI Error: null pointer"},
      {[](vorn_opaque* h) {
         const double x[1] = {1.0};
         return LoadDyn(h, x, nullptr, 1, 5.0);
       },
       true, "FFI Error: null pointer"},
      {[](vorn_opaque* h) {
         const double x[1] = {1.0};
         return LoadDyn(h, x, x, 0, 5.0);
       },
       true, "FFI Error: invalid count 0 (max 30000)"},
      {[](vorn_opaque* h) {
         const double x[1] = {1.0};
         return LoadDyn(h, x, x, 30001, 5.0);
       },
       true, "FFI Error: invalid count 30001 (max 30000)"},
      {[](vorn_opaque*) { return LoadDynFromFileContents(nullptr, "1\n1,2\n"); }, false, "FFI Error: null handle"},
      {[](vorn_opaque* h) { return LoadDynFromFileContents(h, nullptr); }, true, "FFI Error: null pointer"},
      {[](vorn_opaque*) { return LoadDynFromFile(nullptr, "x"); }, false, "FFI Error: null handle"},
      {[](vorn_opaque* h) { return LoadDynFromFile(h, nullptr); }, true, "FFI Error: null pointer"},
  };
  for (const auto& c : cases) {
    log.take();
    EXPECT_EQ(c.call(e), 0) << c.line;
    EXPECT_EQ(log.take(), std::vector<std::string>{c.line});
  }
}

TEST(CardInput, ArraysOfTheLargestCount) {
  Engine e;
  std::vector<double> p(30000), l(30000);
  for (int i = 0; i < 30000; ++i) {
    p[i] = (i < 15000 ? i : 30000 - i) * 0.004;  // a 60 in triangular stroke
    l[i] = 10000.0 + (i < 15000 ? 2000.0 : -2000.0);
  }
  EXPECT_EQ(LoadDyn(e, p.data(), l.data(), 30000, 6.5), 1);
}

TEST(CardInput, CardFilesAndTexts) {
  LogCapture log;
  Engine e;
  SetFourierCoeffCountPos(e, 10);
  SetFourierCoeffCountLoad(e, 10);
  EXPECT_EQ(LoadDynFromFile(e, fixturePath("card_crlf.txt").c_str()), 1);
  EXPECT_TRUE(log.contains("LoadDynFromFileContents() PointCount: 4"));
  EXPECT_EQ(LoadDynFromFile(e, fixturePath("truncated.txt").c_str()), 0);
  EXPECT_EQ(log.last(), "Invalid file contents: card ends after 3 of 5 points");
  EXPECT_EQ(LoadDynFromFileContents(e, "2\n1,2\n3,4\nEND\n7\n"), 1);
  EXPECT_EQ(LoadDynFromFileContents(e, "20000\n"), 0);
  EXPECT_EQ(log.last(), "Invalid file point count");
}

TEST(CardInput, FourierCountsWithoutHandleAreRefused) {
  LogCapture log;
  SetFourierCoeffCountPos(nullptr, 10);
  SetFourierCoeffCountLoad(nullptr, 10);
  EXPECT_EQ(log.take(), (std::vector<std::string>{"FFI Error: null handle", "FFI Error: null handle"}));
  Engine e;
  log.take();
  SetFourierCoeffCountPos(e, 101);
  EXPECT_EQ(log.last(), "Coefficient array too large");
}

// A card text may leave its speed out and take the one the design holds; a
// design that holds none either cannot run the card, and a card kept at
// speed 0 would make a design that does not save. Such a text is refused like
// LoadDyn with speed 0, with a line of the same kind, and changes nothing.
TEST(CardInput, ACardWithoutItsSpeedNeedsOneFromTheDesign) {
  LogCapture log;
  const char* speedless = "3\n1,2\n2,3\n3,4\n";
  const std::string file = fixturePath("no_speed.txt");
  const std::string saved = ::testing::TempDir() + "vorn_speedless_card.vorn";
  Engine e;
  EXPECT_EQ(LoadDynFromFileContents(e, speedless), 0);
  EXPECT_EQ(log.last(), "LoadDynFromFileContents: the card gives no pumping speed and the design holds none; card "
                        "not loaded");
  EXPECT_EQ(LoadDynFromFile(e, file.c_str()), 0);
  EXPECT_EQ(log.last(), "LoadDynFromFile: the card gives no pumping speed and the design holds none; card not loaded");
  EXPECT_EQ(GetMeasuredDynoPointCount(e), 0);
  EXPECT_STREQ(GetDesignTitle(e), "New Design");  // the title of the text is not taken either
  EXPECT_EQ(WriteDesignFile(e, saved.c_str()), 1);

  // With a speed held the text takes it.
  const double x[2] = {0.0, 50.0}, f[2] = {9000.0, 12000.0};
  ASSERT_EQ(LoadDyn(e, x, f, 2, 7.0), 1);
  EXPECT_EQ(LoadDynFromFileContents(e, speedless), 1);
  EXPECT_EQ(GetMeasuredDynoPointCount(e), 3);
  EXPECT_EQ(GetWaveParams(e).diagSpm, 7.0);
  EXPECT_EQ(WriteDesignFile(e, saved.c_str()), 1);

  // A reset object holds no speed again.
  Reset(e);
  EXPECT_EQ(LoadDynFromFileContents(e, speedless), 0);
  EXPECT_EQ(GetMeasuredDynoPointCount(e), 0);
  std::remove(saved.c_str());
}
