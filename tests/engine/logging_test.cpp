// Log and status receivers: exact truncation boundary, the standard-error
// fallback and delivery from several threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/log_capture.h"
#include "vorn.h"

TEST(Logging, LineOf2047CharactersArrivesWhole) {
  LogCapture log;
  std::string text(2047, 'a');
  LogmeStr(text);
  auto lines = log.take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], text);
}

TEST(Logging, LineOf2048CharactersIsTruncated) {
  LogCapture log;
  std::string text(2048, 'b');
  LogmeStr(text);
  auto lines = log.take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].size(), 2047u);
  EXPECT_EQ(lines[0], std::string(2033, 'b') + "...[TRUNCATED]");
}

TEST(Logging, PercentSignPassesUnchanged) {
  LogCapture log;
  LogmeStr("100% %s %d");
  EXPECT_EQ(log.last(), "100% %s %d");
}

TEST(Logging, WithoutReceiverLinesGoToStandardError) {
  SetLoggingCallback(nullptr);
  testing::internal::CaptureStderr();
  LogmeStr("to stderr");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "to stderr\n");
}

TEST(Logging, ReceiverRemovedSendsLinesBackToStandardError) {
  {
    LogCapture log;
    LogmeStr("captured");
    EXPECT_EQ(log.last(), "captured");
  }
  testing::internal::CaptureStderr();
  LogmeStr("after");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "after\n");
}

namespace {
std::atomic<int> g_received{0};
std::atomic<int> g_bad{0};
void countingReceiver(const char* line) {
  if (std::string(line).rfind("thread line ", 0) != 0) ++g_bad;
  ++g_received;
}
}  // namespace

TEST(Logging, ReceiverCalledFromManyThreads) {
  g_received = 0;
  g_bad = 0;
  SetLoggingCallback(countingReceiver);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 500; ++i) LogmeStr("thread line " + std::to_string(t * 1000 + i));
    });
  for (auto& th : threads) th.join();
  SetLoggingCallback(nullptr);
  EXPECT_EQ(g_received.load(), 8 * 500);
  EXPECT_EQ(g_bad.load(), 0);
}
