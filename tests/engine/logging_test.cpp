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
#include "tests/thread_watchdog.h"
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
}  // namespace

TEST(Logging, ReceiverMayInstallItsSuccessorAndLog) {
  g_first.clear();
  g_second.clear();
  std::string err;
  returnsWithin(120, [&] {
    SetLoggingCallback(handingOverReceiver);
    testing::internal::CaptureStderr();
    LogmeStr("one");
    err = testing::internal::GetCapturedStderr();
    LogmeStr("two");
    SetLoggingCallback(nullptr);
  }, "a receiver that installs its successor");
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

namespace {
// A receiver that, at the first line of the upscaled analysis, makes every
// call that takes the run lock on the object being run: they would change or
// free the design midway through the run on the thread that holds its lock.
vorn_opaque* g_running = nullptr;
std::vector<int> g_nested;
void nestingReceiver(const char* line) {
  const std::string l(line);
  if (!g_running || l.rfind("UPSC:", 0) != 0 || !g_nested.empty()) return;
  vorn_opaque* h = g_running;
  const double position[] = {0.0, 40.0, 80.0, 40.0, 0.0}, load[] = {9000.0, 12000.0, 11000.0, 8000.0, 9000.0};
  WaveResults_t r = GetWaveResults(h);
  std::vector<ValidationIssue_t> issues(8);
  const std::string path = testing::TempDir() + "vorn_nested_write.vorn";
  g_nested = {LoadDyn(h, position, load, 5, 6.0),
              LoadDynFromFileContents(h, "4\n0,9000\n40,12000\n80,11000\n40,8000\nEND\n6\n"),
              LoadDynFromFile(h, VORN_TEST_DATA "/cards/card_lf.txt"),
              SetUpscaledDynoPointCount(h, 17),
              SetPredDynoPointCount(h, 17),
              ParseDesignFileContents(h, "{}", 'V'),
              ParseDesignFile(h, VORN_SOURCE_DIR "/examples/sample_well.vorn"),
              WriteDesignFile(h, path.c_str()),
              ValidateDesign(h, issues.data(), 8),
              RunDesign(h),
              GetDesign(h, "a-design"),
              r.runTimeMs};
}

std::vector<double> measuredPump(vorn_opaque* h) {
  const int n = GetMeasuredDynoPointCount(h);
  std::vector<double> position(n), load(n), both;
  if (n > 0 && GetMeasuredPump(h, position.data(), load.data()) == 1) {
    both = position;
    both.insert(both.end(), load.begin(), load.end());
  }
  return both;
}
}  // namespace

// A receiver may call into the library, but a call that takes an object's
// run lock, made during a call that holds it on the same thread, would find
// the design half-way through that call (the lock lets its own thread in
// again) and could free what the run still uses. Each is refused with a log
// line, and the run goes on to the result it gives undisturbed.
TEST(Logging, RunLockCallsFromAReceiverDuringARunOfTheSameObjectAreRefused) {
  const char* const sample = VORN_SOURCE_DIR "/examples/sample_well.vorn";
  Engine undisturbed;
  {
    LogCapture quiet;
    ASSERT_EQ(ParseDesignFile(undisturbed, sample), 1);
    ASSERT_EQ(RunDesign(undisturbed), 1);
  }
  const std::vector<double> expected = measuredPump(undisturbed);
  ASSERT_FALSE(expected.empty());

  Engine h;
  {
    LogCapture quiet;
    ASSERT_EQ(ParseDesignFile(h, sample), 1);
  }
  g_nested.clear();
  g_running = h;
  SetLoggingCallback(nestingReceiver);
  testing::internal::CaptureStderr();  // where the receiver's own calls log
  const int ran = RunDesign(h);
  const std::string err = testing::internal::GetCapturedStderr();
  SetLoggingCallback(nullptr);
  g_running = nullptr;
  EXPECT_EQ(ran, 1);
  ASSERT_EQ(g_nested.size(), 12u) << "the upscaled analysis logged no line to act on";
  for (size_t i = 0; i < g_nested.size(); ++i) EXPECT_EQ(g_nested[i], 0) << "call " << i;
  for (const char* call : {"LoadDyn", "LoadDynFromFileContents", "LoadDynFromFile", "SetUpscaledDynoPointCount",
                           "SetPredDynoPointCount", "ParseDesignFileContents", "ParseDesignFile", "WriteDesignFile",
                           "ValidateDesign", "RunDesign", "GetDesign", "GetWaveResults"}) {
    EXPECT_NE(err.find(std::string(call) +
                       ": not run from a receiver called during another call on this design\n"),
              std::string::npos)
        << call;
  }
  EXPECT_EQ(measuredPump(h), expected);
  EXPECT_EQ(GetMeasuredDynoPointCount(h), GetMeasuredDynoPointCount(undisturbed));
}
