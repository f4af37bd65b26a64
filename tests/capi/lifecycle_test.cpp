// The engine object's lifecycle and the frame every export runs in, through
// the exported C interface.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "tests/log_capture.h"
#include "vorn.h"

TEST(Lifecycle, FreshObjectHasItsDefaults) {
  LogCapture log;
  Engine e;
  ASSERT_NE(e.h, nullptr);
  int v[4] = {-1, -1, -1, -1};
  GetVornVersion(e, v);
  EXPECT_EQ(v[0], 1);
  EXPECT_EQ(v[1], 0);
  EXPECT_EQ(v[2], 3);
  EXPECT_EQ(v[3], 20);
  log.take();
  PrintVornObj(e);
  auto lines = log.take();
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0], "Design Title: New Design");
  EXPECT_EQ(lines[1], "Well Depth: 10000.00");
  EXPECT_EQ(lines[2], "Fo: 1000.00");
  EXPECT_EQ(lines[3], "Fillage:  100 %");
  EXPECT_EQ(lines[4], "--------------");
  EXPECT_EQ(lines.back(), "--------------");
}

TEST(Lifecycle, ClientNameKeepsFifteenCharacters) {
  Engine e;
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

TEST(Lifecycle, RunvornCountsUp) {
  int first = runvorn();
  EXPECT_EQ(runvorn(), first + 1);
  EXPECT_EQ(runvorn(), first + 2);
  EXPECT_EQ(tmpruncount, first + 2);
}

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
