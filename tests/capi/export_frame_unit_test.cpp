// The shared argument checks of the export frame: the valid count range is
// 1..max, tested so that zero, negative and INT_MIN counts all fail with the
// same line, and exceptions never leave an export.
#include <gtest/gtest.h>

#include <climits>
#include <new>
#include <stdexcept>
#include <string>

#include "capi/export_frame.h"
#include "tests/log_capture.h"

TEST(ExportFrame, CountRange) {
  LogCapture log;
  struct Case {
    int count, max;
    bool ok;
  } cases[] = {
      {1, 100, true},       {100, 100, true},      {50, 100, true},   {0, 100, false},
      {-1, 100, false},     {INT_MIN, 100, false}, {101, 100, false}, {20000, 20000, true},
      {20001, 20000, false}, {INT_MAX, 30000, false},
  };
  for (const auto& c : cases) {
    log.take();
    EXPECT_EQ(requireCount(c.count, c.max), c.ok) << c.count;
    auto lines = log.take();
    if (c.ok) {
      EXPECT_TRUE(lines.empty());
    } else {
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(lines[0], "FFI Error: invalid count " + std::to_string(c.count) + " (max " + std::to_string(c.max) + ")");
    }
  }
}

TEST(ExportFrame, PointersAndHandle) {
  LogCapture log;
  int a = 0;
  double b = 0;
  EXPECT_TRUE(requirePtrs(&a, &b));
  EXPECT_FALSE(requirePtrs(&a, static_cast<const double*>(nullptr)));
  EXPECT_EQ(log.last(), "FFI Error: null pointer");
  EXPECT_EQ(exported(nullptr, 7, [](vorn&) { return 1; }), 7);
  EXPECT_EQ(log.last(), "FFI Error: null handle");
}

TEST(ExportFrame, ExceptionBecomesFailureValueAndOneLine) {
  LogCapture log;
  vorn v;
  auto h = toHandle(&v);
  EXPECT_EQ(exported(h, -1, [](vorn&) -> int { throw std::runtime_error("boom"); }), -1);
  EXPECT_EQ(log.last(), "FFI Error: exception - boom");
  exportedVoid(h, [](vorn&) { throw 42; });
  EXPECT_EQ(log.last(), "FFI Error: unknown exception");
}

// Creation names its own failure: the host reads that no engine object was
// made, and a bad_alloc's text is kept.
TEST(ExportFrame, NamedFailureLineTakesTheExceptionText) {
  LogCapture log;
  const char* line = "Failed to allocate vorn object - %s";
  EXPECT_EQ(exportedNoHandle<vorn_opaque*>(nullptr, []() -> vorn_opaque* { throw std::bad_alloc(); }, line), nullptr);
  EXPECT_EQ(log.last(), std::string("Failed to allocate vorn object - ") + std::bad_alloc().what());
  EXPECT_EQ(exportedNoHandle(0, []() -> int { throw 3; }, line), 0);
  EXPECT_EQ(log.last(), "Failed to allocate vorn object - unknown exception");
}
