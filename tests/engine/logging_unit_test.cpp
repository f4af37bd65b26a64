// The small shared helpers: trimming, geometry, the status line fallback,
// and the two receivers installing each other from two threads (the suite
// named *Threads also runs under ThreadSanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>

#include "engine/logging.h"
#include "vorn.h"

TEST(TrimString, Cases) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"  \"abc\" \r\n", "abc"},
      {" \t \t", ""},
      {"abc def", "abc def"},
      {"", ""},
      {"\"", ""},
      {"x", "x"},
  };
  for (const auto& c : cases) {
    char buf[64];
    std::strcpy(buf, c.in);
    trimString(buf);
    EXPECT_STREQ(buf, c.out) << "input [" << c.in << "]";
  }
  trimString(nullptr);  // left alone
}

TEST(Geometry, AreaAndAngles) {
  EXPECT_DOUBLE_EQ(CalcArea(1.0), M_PI / 4);
  EXPECT_NEAR(CalcArea(0.75), 0.441786, 1e-6);  // 3/4 in rod
  EXPECT_DOUBLE_EQ(degreesToRadians(180.0), M_PI);
  EXPECT_DOUBLE_EQ(radiansToDegrees(M_PI / 2), 90.0);
}

TEST(StatusLine, WithoutReceiverGoesToStandardErrorWithoutItsCode) {
  SetStatusCallback(nullptr);
  testing::internal::CaptureStderr();
  LogStatus(51, "status %s", "text");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "status text\n");
}

namespace {
int g_code = 0;
std::string g_line;
void statusReceiver(int code, const char* line) {
  g_code = code;
  g_line = line;
}
}  // namespace

TEST(StatusLine, ReceiverGetsCodeAndLine) {
  SetStatusCallback(statusReceiver);
  LogStatus(12, "logged in as %s", "someone");
  SetStatusCallback(nullptr);
  EXPECT_EQ(g_code, 12);
  EXPECT_EQ(g_line, "logged in as someone");
}

TEST(CopyText, CutsOnCharacterBoundary) {
  char buf[5];
  // "ab" then a three-byte character: 2 + 3 = 5 bytes do not fit in 4.
  EXPECT_EQ(copyText(buf, sizeof buf, "ab\xE2\x82\xAC"), 2u);
  EXPECT_STREQ(buf, "ab");
  EXPECT_EQ(copyText(buf, sizeof buf, "abcdefg"), 4u);
  EXPECT_STREQ(buf, "abcd");
  EXPECT_EQ(copyText(buf, sizeof buf, nullptr), 0u);
  EXPECT_STREQ(buf, "");
}

namespace {
void swappedLogReceiver(const char* line);
void swappedStatusReceiver(int code, const char* line);
std::atomic<int> g_swappedLines{0}, g_swappedStatuses{0};
// Each receiver installs the other kind, as a host that sets both up from
// whichever arrives first would.
void swappedLogReceiver(const char*) {
  ++g_swappedLines;
  SetStatusCallback(swappedStatusReceiver);
}
void swappedStatusReceiver(int, const char*) {
  ++g_swappedStatuses;
  SetLoggingCallback(swappedLogReceiver);
}
}  // namespace

// Log lines on one thread and status lines on another, each receiver
// installing the other: every line arrives and neither thread waits for ever.
TEST(ReceiverSwapThreads, ReceiversInstallingEachOtherFromTwoThreads) {
  g_swappedLines = g_swappedStatuses = 0;
  SetLoggingCallback(swappedLogReceiver);
  SetStatusCallback(swappedStatusReceiver);
  constexpr int kLines = 2000;
  auto logs = std::async(std::launch::async, [] {
    for (int i = 0; i < kLines; ++i) Logme("line %d", i);
  });
  auto statuses = std::async(std::launch::async, [] {
    for (int i = 0; i < kLines; ++i) LogStatus(7, "status %d", i);
  });
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  if (logs.wait_until(limit) == std::future_status::timeout ||
      statuses.wait_until(limit) == std::future_status::timeout) {
    std::fprintf(stderr, "deadlock: the two logging threads did not finish within 20 seconds\n");
    std::_Exit(1);
  }
  SetLoggingCallback(nullptr);
  SetStatusCallback(nullptr);
  EXPECT_EQ(g_swappedLines.load(), kLines);
  EXPECT_EQ(g_swappedStatuses.load(), kLines);
}
