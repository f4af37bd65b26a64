// The small shared helpers: trimming, geometry and the status line fallback.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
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
