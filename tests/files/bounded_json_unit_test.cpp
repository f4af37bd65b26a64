// The bounded JSON reader on its own: where its limits lie, that it builds
// the same tree as the JSON library within them, and that its lines never
// quote the text (answers carry tokens).
#include <gtest/gtest.h>

#include <string>

#include "files/bounded_json.h"
#include "tests/log_capture.h"

using nlohmann::json;

namespace {

std::string nested(int levels) { return std::string(levels, '[') + std::string(levels, ']'); }

TEST(BoundedJson, Limits) {
  LogCapture log;
  json v;
  EXPECT_TRUE(ParseBoundedJson(nested(64), kSmallJson, "t", &v));
  EXPECT_FALSE(ParseBoundedJson(nested(65), kSmallJson, "t", &v));
  EXPECT_EQ(log.last(), "t: arrays and objects nested deeper than 64 levels; not read");
  EXPECT_TRUE(v.is_null());

  const JsonBounds three{8, 3};
  EXPECT_TRUE(ParseBoundedJson("[1,2]", three, "t", &v));
  EXPECT_FALSE(ParseBoundedJson("[1,2,3]", three, "t", &v));
  EXPECT_EQ(log.last(), "t: more than 3 values; not read");

  // 1,000,000 empty arrays: a tree of about 100 MB from 3 MB of text.
  std::string wide = "[";
  for (int i = 0; i < 1000000; ++i) wide += "[],";
  wide += "0]";
  EXPECT_FALSE(ParseBoundedJson(wide, kDesignListJson, "t", &v));
  EXPECT_EQ(log.last().rfind("t: would take more than ", 0), 0u) << log.last();
}

TEST(BoundedJson, SameTreeAsTheLibrary) {
  const std::string text =
      R"({"a":[1,-2,3.5,1e300,18446744073709551615,true,false,null,"x\u00e9\n"],"b":{"c":{},"d":[]},"a2":"long text of more than fifteen bytes"})";
  json v;
  ASSERT_TRUE(ParseBoundedJson(text, kSmallJson, "t", &v));
  EXPECT_EQ(v, json::parse(text));
  EXPECT_EQ(v.dump(), json::parse(text).dump());
  // Duplicate keys: the last one counts, as in the library.
  ASSERT_TRUE(ParseBoundedJson(R"({"k":1,"k":2})", kSmallJson, "t", &v));
  EXPECT_EQ(v, json::parse(R"({"k":2})"));
}

TEST(BoundedJson, TrailingTextAndSyntaxErrors) {
  LogCapture log;
  json v;
  EXPECT_FALSE(ParseBoundedJson(R"({"a":1} tail)", kSmallJson, "t", &v));
  EXPECT_TRUE(ParseBoundedJson(R"({"a":1} tail)", kSmallJson, "t", &v, true));
  EXPECT_EQ(v, json::parse(R"({"a":1})"));
  EXPECT_FALSE(ParseBoundedJson("", kSmallJson, "t", &v));
  // A broken answer whose last token is a secret: the line names the place.
  EXPECT_FALSE(ParseBoundedJson(R"({"AccessToken":"acc-secret-123)", kSmallJson, "t", &v));
  EXPECT_EQ(log.last().find("acc-secret"), std::string::npos) << log.last();
  EXPECT_EQ(log.last().rfind("t: not JSON (syntax error at byte ", 0), 0u) << log.last();
}

}  // namespace
