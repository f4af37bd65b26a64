// Log and status receivers: exact truncation boundary, the standard-error
// fallback, receivers that call back into the library, and delivery from
// several threads at once while receivers are swapped. Suites named
// *Threads also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <functional>
#include <new>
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

TEST(LoggingThreads, ReceiverCalledFromManyThreads) {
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

namespace {
std::vector<std::string> g_first, g_second;
void secondReceiver(const char* line) { g_second.emplace_back(line); }
// Installs its successor and logs from inside itself on its first line.
void handingOverReceiver(const char* line) {
  g_first.emplace_back(line);
  SetLoggingCallback(secondReceiver);
  LogmeStr("said inside the receiver");
}

// Runs body on a thread of its own; a body that has not returned after ten
// seconds is a deadlock, and the test program stops rather than hang.
void withinTenSeconds(std::function<void()> body) {
  auto done = std::async(std::launch::async, std::move(body));
  if (done.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
    std::fprintf(stderr, "deadlock: the call did not return within ten seconds\n");
    std::_Exit(1);
  }
  done.get();
}
}  // namespace

TEST(Logging, ReceiverMayInstallItsSuccessorAndLog) {
  g_first.clear();
  g_second.clear();
  std::string err;
  withinTenSeconds([&] {
    SetLoggingCallback(handingOverReceiver);
    testing::internal::CaptureStderr();
    LogmeStr("one");
    err = testing::internal::GetCapturedStderr();
    LogmeStr("two");
    SetLoggingCallback(nullptr);
  });
  EXPECT_EQ(g_first, std::vector<std::string>{"one"});
  EXPECT_EQ(g_second, std::vector<std::string>{"two"});
  EXPECT_EQ(err, "said inside the receiver\n");
}

namespace {
std::atomic<int> g_swapA{0}, g_swapB{0}, g_swapBad{0};
void swapReceiverA(const char* line) {
  if (std::string(line).rfind("swap line ", 0) != 0) ++g_swapBad;
  ++g_swapA;
}
void swapReceiverB(const char* line) {
  if (std::string(line).rfind("swap line ", 0) != 0) ++g_swapBad;
  ++g_swapB;
}
}  // namespace

// Four threads log while a fifth swaps the receiver back and forth: every
// line reaches exactly one receiver, whole.
TEST(LoggingThreads, ReceiversSwappedWhileThreadsLog) {
  g_swapA = g_swapB = g_swapBad = 0;
  SetLoggingCallback(swapReceiverA);
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    for (int i = 0; !stop; ++i) SetLoggingCallback(i % 2 ? swapReceiverA : swapReceiverB);
  });
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 400; ++i) LogmeStr("swap line " + std::to_string(t * 1000 + i));
    });
  for (auto& th : threads) th.join();
  stop = true;
  swapper.join();
  SetLoggingCallback(nullptr);
  EXPECT_EQ(g_swapA + g_swapB, 4 * 400);
  EXPECT_EQ(g_swapBad.load(), 0);
}

namespace {
std::atomic<int> g_thrown{0};
// A C++ host's receiver whose own memory ran out.
void throwingReceiver(const char*) {
  ++g_thrown;
  throw std::bad_alloc();
}
}  // namespace

// The failure path of an export logs; a receiver that throws there must not
// carry its exception out through the C interface.
TEST(Logging, AReceiverThatThrowsLosesItsLineAndTheCallStillFails) {
  g_thrown = 0;
  SetLoggingCallback(throwingReceiver);
  int result = -1;
  bool escaped = false;
  try {
    result = SetDiagTapers(nullptr, nullptr, 1, 1.0);
    vorn_opaque* h = CreateVornObj();
    EXPECT_EQ(SetDiagTapers(h, nullptr, 1, 1.0), 0);
    DeleteVornObj(h);
  } catch (...) {
    escaped = true;
  }
  SetLoggingCallback(nullptr);
  EXPECT_FALSE(escaped);
  EXPECT_EQ(result, 0);
  EXPECT_GE(g_thrown.load(), 2);
}
