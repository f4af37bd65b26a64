// The card-text reader against hand-written card files and small texts that
// each show one rule of the format.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "files/card_file.h"
#include "tests/log_capture.h"

namespace {

std::string fixture(const char* name) {
  std::ifstream in(std::string(VORN_TEST_DATA) + "/cards/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool parse(const std::string& text, CardText* out) { return ParseCardText(text.data(), text.size(), out); }

// A card whose points are taken from `points` (one line each), followed by the
// ignored line and the speed.
std::string card(int n, const std::string& points, const char* speed = "7.5") {
  return std::to_string(n) + "\n" + points + "END\n" + speed + "\n";
}

}  // namespace

TEST(CardText, LfAndCrLfFilesReadTheSame) {
  for (const char* name : {"card_lf.txt", "card_crlf.txt"}) {
    SCOPED_TRACE(name);
    CardText c;
    ASSERT_TRUE(parse(fixture(name), &c));
    ASSERT_EQ(c.position.size(), 4u);
    const double pos[4] = {0.0, 24.0, 48.0, 24.0};
    const double load[4] = {10000.0, 15000.0, 12000.0, 8000.0};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(c.position[i], pos[i]);
      EXPECT_EQ(c.load[i], load[i]);
    }
    EXPECT_TRUE(c.hasSpeed);
    EXPECT_EQ(c.spm, 7.5);
    // The title line holds "Well 7" in quotes with spaces around; the CR of
    // the CR LF file goes with the trimming.
    EXPECT_TRUE(c.hasTitle);
    EXPECT_EQ(c.title, "Well 7");
  }
}

TEST(CardText, LongestTitleKeepsItsFirst63Characters) {
  CardText c;
  ASSERT_TRUE(parse(fixture("long_title.txt"), &c));
  std::string expected;
  for (int i = 0; i < 63; ++i) expected += static_cast<char>('A' + i % 26);
  EXPECT_EQ(c.title, expected);
}

TEST(CardText, TitleCutNeverSplitsACharacter) {
  // 62 ASCII bytes and a two-byte character: byte 63 would be half of it.
  std::string title(62, 'x');
  title += "\xC3\xA9";
  std::string text = card(1, "1,2\n") + "1\n2\n3\n4\n5\n6\n7\n" + title + "\n";
  CardText c;
  ASSERT_TRUE(parse(text, &c));
  EXPECT_EQ(c.title, std::string(62, 'x'));
}

TEST(CardText, PointCountLimits) {
  LogCapture log;
  CardText c;
  ASSERT_TRUE(parse(fixture("count_one.txt"), &c));
  ASSERT_EQ(c.position.size(), 1u);
  EXPECT_EQ(c.position[0], 3.5);
  EXPECT_EQ(c.load[0], 4200.0);
  EXPECT_EQ(c.spm, 10.0);

  // 19999 points, position i / 100 in and load 1000 + i lb.
  std::string points;
  for (int i = 0; i < 19999; ++i) points += std::to_string(i / 100.0) + "," + std::to_string(1000 + i) + "\n";
  ASSERT_TRUE(parse(card(19999, points), &c));
  ASSERT_EQ(c.position.size(), 19999u);
  EXPECT_DOUBLE_EQ(c.position[19998], 199.98);
  EXPECT_EQ(c.load[19998], 20998.0);

  for (const char* name : {"count_zero.txt", "count_over.txt"}) {
    log.take();
    CardText kept = c;
    EXPECT_FALSE(parse(fixture(name), &c)) << name;
    EXPECT_EQ(log.take(), std::vector<std::string>{"Invalid file point count"}) << name;
    EXPECT_EQ(c.position, kept.position);
  }
  for (const char* text : {"-5\n1,2\n", "abc\n1,2\n", "99999999999999999999\n1,2\n"}) {
    log.take();
    EXPECT_FALSE(parse(text, &c)) << text;
    EXPECT_EQ(log.last(), "Invalid file point count");
  }
}

TEST(CardText, TruncatedTextIsRefusedWhole) {
  LogCapture log;
  CardText c;
  ASSERT_TRUE(parse(fixture("card_lf.txt"), &c));
  log.take();
  EXPECT_FALSE(parse(fixture("truncated.txt"), &c));
  EXPECT_EQ(log.take(), std::vector<std::string>{"Invalid file contents: card ends after 3 of 5 points"});
  // What was there stays: the earlier card, speed and title.
  EXPECT_EQ(c.position.size(), 4u);
  EXPECT_EQ(c.spm, 7.5);
  EXPECT_EQ(c.title, "Well 7");
}

TEST(CardText, TextWithoutSpeedLineHasPointsOnly) {
  CardText c;
  ASSERT_TRUE(parse(fixture("no_speed.txt"), &c));
  EXPECT_EQ(c.position.size(), 3u);
  EXPECT_EQ(c.load[2], 12000.0);
  EXPECT_FALSE(c.hasSpeed);
  EXPECT_FALSE(c.hasTitle);
  // Ending right after the last point line is the same.
  ASSERT_TRUE(parse("2\n1,2\n3,4", &c));
  EXPECT_FALSE(c.hasSpeed);
  EXPECT_EQ(c.load[1], 4.0);
}

TEST(CardText, PointLines) {
  LogCapture log;
  struct Case {
    const char* line;
    bool ok;
    double position, load;
  } cases[] = {
      {"12.5,3000", true, 12.5, 3000.0},
      {"  12.5 ,\t3000  \r", true, 12.5, 3000.0},
      {"-12.345678901,+3.5e3", true, -12.345678901, 3500.0},  // no 10-character cut
      {"1,2,extra column", true, 1.0, 2.0},
      {"12.5;3000", false, 0, 0},
      {"abc,3000", false, 0, 0},
      {",3000", false, 0, 0},
      {"'12.5,3000", false, 0, 0},
      {"12.5,", false, 0, 0},
      {"12.5", false, 0, 0},
      {"12.5,3000 lb", false, 0, 0},
      {"+-1,2", false, 0, 0},
      {"0x10,2", false, 0, 0},
  };
  for (const auto& k : cases) {
    CardText c;
    log.take();
    const bool ok = parse(card(2, std::string("1,1\n") + k.line + "\n"), &c);
    EXPECT_EQ(ok, k.ok) << k.line;
    if (k.ok && ok) {
      EXPECT_EQ(c.position[1], k.position) << k.line;
      EXPECT_EQ(c.load[1], k.load) << k.line;
    } else if (!k.ok) {
      EXPECT_EQ(log.last(), "Invalid file contents: point 2 is not a position,load pair") << k.line;
    }
  }
}

TEST(CardText, ValuesThatAreNotFiniteAreRefused) {
  LogCapture log;
  for (const char* line : {"inf,1", "1,nan", "1e999,1", "1,-infinity"}) {
    CardText c;
    log.take();
    EXPECT_FALSE(parse(card(1, std::string(line) + "\n"), &c)) << line;
    EXPECT_EQ(log.last(), "Invalid file contents: point 1 is not a finite number") << line;
  }
  for (const char* speed : {"0", "-3", "nan", "inf", "fast"}) {
    CardText c;
    log.take();
    EXPECT_FALSE(parse(card(1, "1,2\n", speed), &c)) << speed;
    EXPECT_EQ(log.last(), "Invalid file contents: pumping speed must be a positive number") << speed;
    EXPECT_TRUE(c.position.empty());
  }
  // Text after the speed's number does not matter.
  CardText c;
  ASSERT_TRUE(parse(card(1, "1,2\n", "  8.25 SPM"), &c));
  EXPECT_EQ(c.spm, 8.25);
}

TEST(CardText, EmptyLinesCountOnlyWithCarriageReturns) {
  // With LF ends an empty line is no line at all, so the points read on.
  CardText c;
  ASSERT_TRUE(parse("2\n\n1,2\n\n\n3,4\n", &c));
  EXPECT_EQ(c.load[1], 4.0);
  // With CR LF ends the empty line is a line that holds a CR: not a point.
  EXPECT_FALSE(parse("2\r\n\r\n1,2\r\n3,4\r\n", &c));
  // Before the first line any run of CR and LF is skipped.
  ASSERT_TRUE(parse("\r\n\r\n1\r\n5,6\r\n", &c));
  EXPECT_EQ(c.position[0], 5.0);
}

TEST(CardText, TextWithoutLinesOrContents) {
  LogCapture log;
  CardText c;
  EXPECT_FALSE(ParseCardText(nullptr, 10, &c));
  EXPECT_EQ(log.last(), "Invalid file contents: null or empty");
  EXPECT_FALSE(ParseCardText("", 0, &c));
  EXPECT_EQ(log.last(), "Invalid file contents: null or empty");
  EXPECT_FALSE(parse("\r\n\n\r", &c));
  EXPECT_EQ(log.last(), "Invalid file contents");
}

TEST(CardText, NulByteEndsTheText) {
  const std::string text("2\n1,2\n3,4\n\0" "9,9\n", 15);
  CardText c;
  ASSERT_TRUE(parse(text, &c));
  EXPECT_FALSE(c.hasSpeed);
  EXPECT_FALSE(parse(std::string("3\n1,2\n3,4\n\0" "9,9\n", 15), &c));
}

TEST(CardText, CallerTextIsOnlyRead) {
  const std::string original = fixture("card_crlf.txt");
  std::string text = original;
  CardText c;
  ASSERT_TRUE(parse(text, &c));
  EXPECT_EQ(text, original);
}
