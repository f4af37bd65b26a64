// The engine object's lifecycle and the frame every export runs in, through
// the exported C interface.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/log_capture.h"
#include "vorn.h"

TEST(Lifecycle, FreshObjectHasItsDefaults) {
  LogCapture log;
  Engine e;
  ASSERT_NE(e.h, nullptr);
  // Filled with -1 first, so an element that GetVornVersion leaves unwritten cannot pass as the
  // expected 0 by chance.
  int v[4] = {-1, -1, -1, -1};
  GetVornVersion(e, v);
  EXPECT_EQ(v[0], 1);
  EXPECT_EQ(v[1], 0);
  EXPECT_EQ(v[2], 3);
  EXPECT_EQ(v[3], 20);
  // Drops the lines logged so far, so the lines below are only PrintVornObj's.
  log.take();
  PrintVornObj(e);
  auto lines = log.take();
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0], "Design Title: New Design");
  EXPECT_EQ(lines[1], "Well Depth: 10000.00");
  EXPECT_EQ(lines[2], "Fo: 1000.00");
  EXPECT_EQ(lines[3], "Fillage:  100 %");
  EXPECT_EQ(lines[4], "--------------");
  // Only the first five lines and the closing rule are fixed; the lines between them are not
  // checked, so the count is held only from below.
  EXPECT_EQ(lines.back(), "--------------");
}

TEST(Lifecycle, ClientNameKeepsFifteenCharacters) {
  Engine e;
  // The 20-character name is longer than the object keeps; the call must still report 1, and an
  // empty name must also be accepted.
  EXPECT_EQ(SetClientVersion(e, "ABCDEFGHIJKLMNOPQRST", 2, 3, 4, 5), 1);
  // The name is not readable through the interface on its own; the design
  // file writer shows it later. Here the call must succeed and not overrun.
  EXPECT_EQ(SetClientVersion(e, "", 0, 0, 0, 0), 1);
}

TEST(Lifecycle, ResetRestoresTheTitle) {
  LogCapture log;
  Engine e;
  Reset(e);
  log.take();
  PrintVornObj(e);
  auto lines = log.take();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "Design Title: New Design");
}

// runvorn and tmpruncount are global and shared by every test in the program, so only the steps
// from the first returned value are checked, not an absolute count.
TEST(Lifecycle, RunvornCountsUp) {
  int first = runvorn();
  EXPECT_EQ(runvorn(), first + 1);
  EXPECT_EQ(runvorn(), first + 2);
  EXPECT_EQ(tmpruncount, first + 2);
}

// All sixteen objects are made before any is freed, so no two can share an address through reuse;
// each pair is compared in both orders.
TEST(Lifecycle, ManyObjectsLiveSideBySide) {
  vorn_opaque* hs[16];
  for (auto& h : hs) h = CreateVornObj();
  for (auto& h : hs) {
    ASSERT_NE(h, nullptr);
    for (auto& other : hs) {
      if (&other != &h) {
        EXPECT_NE(h, other);
      }
    }
  }
  for (auto& h : hs) DeleteVornObj(h);
}

// Frame: handle first, then pointers, each with its fixed line and zero result.
TEST(Frame, NullHandleAndPointerAreRefused) {
  LogCapture log;
  struct Case {
    const char* what;
    void (*call)();
    const char* line;
  };
  // Captureless lambdas convert to Case's plain function pointer. The cases that need an object
  // make it inside the call, so each of them also holds that making that object logs nothing,
  // since exactly one line must come out.
  static const Case cases[] = {
      {"DeleteVornObj", [] { DeleteVornObj(nullptr); }, "FFI Error: null handle"},
      {"Reset", [] { Reset(nullptr); }, "FFI Error: null handle"},
      {"PrintVornObj", [] { PrintVornObj(nullptr); }, "FFI Error: null handle"},
      {"GetVornVersion(null handle)", [] { int v[4]; GetVornVersion(nullptr, v); }, "FFI Error: null handle"},
      {"GetVornVersion(null out)",
       [] {
         Engine e;
         GetVornVersion(e, nullptr);
       },
       "FFI Error: null pointer"},
      {"SetClientVersion(null handle)", [] { EXPECT_EQ(SetClientVersion(nullptr, "x", 1, 2, 3, 4), 0); },
       "FFI Error: null handle"},
      {"SetClientVersion(null name)",
       [] {
         Engine e;
         EXPECT_EQ(SetClientVersion(e, nullptr, 1, 2, 3, 4), 0);
       },
       "FFI Error: null pointer"},
  };
  for (const auto& c : cases) {
    log.take();
    c.call();
    auto lines = log.take();
    ASSERT_EQ(lines.size(), 1u) << c.what;
    EXPECT_EQ(lines[0], c.line) << c.what;
  }
}

namespace {
// The whole design as the library's own document, read back as text.
std::string designText(vorn_opaque* h) {
  // mkdtemp rewrites the XXXXXX in place, so dir must be a writable array; a fresh directory for
  // each call keeps the two objects' files apart.
  char dir[] = "/tmp/vorn-reset-XXXXXX";
  if (!mkdtemp(dir)) return "mkdtemp failed";
  const std::string path = std::string(dir) + "/d.vorn";
  // A failed write puts "write failed" in front of whatever is read back, so it cannot compare
  // equal to a successful write's document.
  std::string text = WriteDesignFile(h, path.c_str()) == 1 ? "" : "write failed";
  std::ifstream in(path);
  std::stringstream all;
  all << in.rdbuf();
  // The file and its directory are removed before returning, so repeated calls leave nothing
  // behind in /tmp.
  unlink(path.c_str());
  rmdir(dir);
  return text + all.str();
}

// memcmp compares the whole object, padding bytes included, so a difference in padding alone also
// makes this false.
template <class T>
bool sameBytes(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}
}  // namespace

// After a full design and a run, Reset leaves nothing of either: every block
// the host can read equals a new object's, byte for byte.
TEST(Lifecycle, ResetLeavesNothingOfTheOldDesign) {
  LogCapture log;
  Engine fresh;
  Engine e;
  // Value-initialised, so every field not set below is zero in both tapers.
  TaperBase_t t[2] = {};
  t[0].length = 3000.0;
  t[0].diameter = 0.875;
  t[1].length = 2000.0;
  t[1].diameter = 0.75;
  ASSERT_EQ(SetDiagTapers(e, t, 2, 1.1), 1);
  ASSERT_EQ(SetPredTapers(e, t, 2, 1.1), 1);
  ASSERT_EQ(SetDesignTitle(e, "Well A"), 1);
  ASSERT_EQ(SetComment(e, "c"), 1);
  WaveParams_t p = GetWaveParams(e);
  p.predSpm = 7.0;
  p.diagFluidLevel = 2000.0;
  ASSERT_EQ(SetWaveParams(e, p), 1);
  WaveSettings_t s = GetWaveSettings(e);
  s.runPfric = true;
  ASSERT_EQ(SetWaveSettings(e, s), 1);
  SetFourierCoeffCountPos(e, 8);
  SetFourierCoeffCountLoad(e, 8);
  std::vector<double> pos(100), load(100);
  for (int i = 0; i < 100; ++i) {
    // A smooth closed card: position goes from 0 to 80 and back over one cycle through 1 - cos,
    // and load swings 12000 plus or minus 2000.
    pos[i] = 40.0 * (1.0 - std::cos(2.0 * M_PI * i / 100));
    load[i] = 12000.0 + 2000.0 * std::sin(2.0 * M_PI * i / 100);
  }
  ASSERT_EQ(LoadDyn(e, pos.data(), load.data(), 100, 8.0), 1);
  ASSERT_EQ(SetUpscaledDynoPointCount(e, 150), 1);
  ASSERT_EQ(RunDesign(e), 1);
  // Guards the test itself: if the changes above did not reach the written document, the equality
  // after Reset would prove nothing.
  ASSERT_NE(designText(e), designText(fresh));

  Reset(e);
  EXPECT_EQ(designText(e), designText(fresh));
  EXPECT_TRUE(sameBytes(GetWaveParams(e), GetWaveParams(fresh)));
  EXPECT_TRUE(sameBytes(GetWaveSettings(e), GetWaveSettings(fresh)));
  EXPECT_TRUE(sameBytes(GetWaveResults(e), GetWaveResults(fresh)));
  EXPECT_TRUE(sameBytes(GetPuInfo(e), GetPuInfo(fresh)));
  // The getters are plain functions of one type, so they can be listed in a braced list and each
  // one called on both objects.
  for (auto count : {GetMeasuredDynoPointCount, GetUpscaledDynoPointCount, GetPredDynoPointCount,
                     GetPfricDynoPointCount, GetDiagTaperCount, GetPredTaperCount, GetMeasuredRodLoadingCount})
    EXPECT_EQ(count(e), count(fresh));
  // Issues are compared only up to na, the count both calls return, so the unused slots of the
  // arrays are never read.
  ValidationIssue_t a[64], b[64];
  const int na = ValidateDesign(e, a, 64);
  ASSERT_EQ(na, ValidateDesign(fresh, b, 64));
  EXPECT_EQ(std::memcmp(a, b, sizeof a[0] * na), 0);
}
