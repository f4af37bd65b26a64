// The deviation survey and the design texts through the exported interface.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/log_capture.h"
#include "vorn.h"

namespace {

// The well depth is visible to a host in the design summary.
std::string wellDepthLine(vorn_opaque* h, LogCapture& log) {
  // Pending log lines are drained first, so only the summary's lines are searched. The first line
  // starting with the prefix is returned, or an empty string if none does.
  log.take();
  PrintVornObj(h);
  for (const auto& l : log.take())
    if (l.rfind("Well Depth: ", 0) == 0) return l;
  return "";
}

}  // namespace

TEST(Survey, StationsComeBackInOrderWithZeroDerivedValues) {
  // The host reads this struct directly, so its size is pinned at compile time.
  static_assert(sizeof(DeviationSurveyPoint_t) == 64, "public layout");
  LogCapture log;
  Engine e;
  const double md[] = {0.0, 2500.0, 7500.0};
  const double inc[] = {0.0, 12.5, 30.0};
  const double azi[] = {0.0, 350.0, 10.0};
  // The three-array form stores the stations but leaves the well depth at its default.
  ASSERT_EQ(SetDeviationSurvey(e, 3, md, inc, azi), 1);
  EXPECT_EQ(wellDepthLine(e, log), "Well Depth: 10000.00");  // left alone
  ASSERT_EQ(GetDeviationSurveyCount(e), 3);
  DeviationSurveyPoint_t out[3];
  ASSERT_EQ(GetDeviationSurvey(e, out), 1);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(out[i].index, i);
    EXPECT_EQ(out[i].measuredDepth, md[i]);
    EXPECT_EQ(out[i].inclination, inc[i]);
    EXPECT_EQ(out[i].azimuth, azi[i]);
    // Reading back works out nothing: every derived value is zero.
    for (double d : out[i].derived) EXPECT_EQ(d, 0.0);
  }

  // The MIA form takes one flat array of (depth, inclination, azimuth) triples. It does set the
  // well depth, to the last station's 7500 ft.
  const double mia[] = {0.0, 0.0, 0.0, 2500.0, 12.5, 350.0, 7500.0, 30.0, 10.0};
  ASSERT_EQ(SetDeviationSurveyWithMIA(e, 3, mia), 1);
  EXPECT_EQ(wellDepthLine(e, log), "Well Depth: 7500.00");
  DeviationSurveyPoint_t again[3];
  ASSERT_EQ(GetDeviationSurvey(e, again), 1);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(again[i].measuredDepth, md[i]);
    EXPECT_EQ(again[i].azimuth, azi[i]);
  }

  // Stations are kept as given: not sorted, not checked for increasing depth.
  const double md2[] = {500.0, 100.0};
  const double zero[] = {0.0, 0.0};
  ASSERT_EQ(SetDeviationSurvey(e, 2, md2, zero, zero), 1);
  ASSERT_EQ(GetDeviationSurvey(e, out), 1);
  EXPECT_EQ(out[0].measuredDepth, 500.0);
  EXPECT_EQ(out[1].measuredDepth, 100.0);
}

TEST(Survey, TheLargestSurveyIsAccepted) {
  Engine e;
  std::vector<double> mia(3 * 20000);
  // The stations run 0, 0.5, 1.0 ft and so on, with zero inclination and azimuth.
  for (int i = 0; i < 20000; ++i) mia[3 * i] = i * 0.5;
  ASSERT_EQ(SetDeviationSurveyWithMIA(e, 20000, mia.data()), 1);
  EXPECT_EQ(GetDeviationSurveyCount(e), 20000);
  // 20001 stations are refused, and the stored survey of 20000 stays.
  EXPECT_EQ(SetDeviationSurveyWithMIA(e, 20001, mia.data()), 0);
  EXPECT_EQ(GetDeviationSurveyCount(e), 20000);
}

TEST(Survey, CountIsCheckedBeforeTheArrays) {
  LogCapture log;
  Engine e;
  // The count is checked before the pointers, so null arrays with a bad count give the count
  // message and not the null-pointer one.
  for (int count : {0, -1, 20001}) {
    log.take();
    EXPECT_EQ(SetDeviationSurvey(e, count, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(log.last(), "FFI Error: invalid count " + std::to_string(count) + " (max 20000)");
    EXPECT_EQ(SetDeviationSurveyWithMIA(e, count, nullptr), 0);
    EXPECT_EQ(log.last(), "FFI Error: invalid count " + std::to_string(count) + " (max 20000)");
  }
  const double a[] = {1.0};
  // With a valid count, one null array is enough to refuse the call; here it is the inclination
  // array.
  EXPECT_EQ(SetDeviationSurvey(e, 1, a, nullptr, a), 0);
  EXPECT_EQ(log.last(), "FFI Error: null pointer");
  EXPECT_EQ(SetDeviationSurveyWithMIA(e, 1, nullptr), 0);
  EXPECT_EQ(log.last(), "FFI Error: null pointer");
  EXPECT_EQ(SetDeviationSurvey(nullptr, 1, a, a, a), 0);
  EXPECT_EQ(log.last(), "FFI Error: null handle");
  EXPECT_EQ(GetDeviationSurvey(e, nullptr), 0);
  EXPECT_EQ(GetDeviationSurveyCount(nullptr), 0);
}

TEST(Survey, BadStationsAreRefusedAndTheOldSurveyStays) {
  LogCapture log;
  Engine e;
  const double mia[] = {0.0, 0.0, 0.0, 5000.0, 20.0, 45.0};
  ASSERT_EQ(SetDeviationSurveyWithMIA(e, 2, mia), 1);
  // Each row puts a negative or non-finite value in one column. Both forms refuse the whole survey
  // and log "refused", and the stored stations and their 5000 ft well depth stay.
  const double bad[][3] = {{-1.0, 0.0, 0.0}, {NAN, 0.0, 0.0}, {INFINITY, 0.0, 0.0}, {100.0, NAN, 0.0},
                           {100.0, 0.0, INFINITY}};
  for (const auto& b : bad) {
    const double two[] = {0.0, 0.0, 0.0, b[0], b[1], b[2]};
    log.take();
    EXPECT_EQ(SetDeviationSurveyWithMIA(e, 2, two), 0);
    const double md[] = {0.0, b[0]}, inc[] = {0.0, b[1]}, azi[] = {0.0, b[2]};
    EXPECT_EQ(SetDeviationSurvey(e, 2, md, inc, azi), 0);
    EXPECT_TRUE(log.contains("refused"));
  }
  ASSERT_EQ(GetDeviationSurveyCount(e), 2);
  DeviationSurveyPoint_t out[2];
  GetDeviationSurvey(e, out);
  EXPECT_EQ(out[1].measuredDepth, 5000.0);
  EXPECT_EQ(wellDepthLine(e, log), "Well Depth: 5000.00");
}

TEST(DesignText, TitleAndCommentAreCutToTheirFields) {
  LogCapture log;
  Engine e;
  EXPECT_STREQ(GetDesignTitle(e), "New Design");
  EXPECT_STREQ(GetComment(e), "");
  EXPECT_STREQ(GetDesignID(e), "");
  // The title keeps at most 63 bytes, so 100 bytes come back as 63.
  ASSERT_EQ(SetDesignTitle(e, std::string(100, 'T').c_str()), 1);
  EXPECT_EQ(std::string(GetDesignTitle(e)), std::string(63, 'T'));
  // A two-byte character that would straddle the end is left out whole.
  ASSERT_EQ(SetDesignTitle(e, (std::string(62, 'a') + "\xc3\xa9").c_str()), 1);
  EXPECT_EQ(std::string(GetDesignTitle(e)), std::string(62, 'a'));
  ASSERT_EQ(SetComment(e, std::string(9000, 'c').c_str()), 1);
  // The comment keeps at most 8191 bytes.
  EXPECT_EQ(std::string(GetComment(e)).size(), 8191u);
  // Newlines in a comment are kept.
  ASSERT_EQ(SetComment(e, "line one\nline two"), 1);
  EXPECT_STREQ(GetComment(e), "line one\nline two");

  EXPECT_EQ(SetDesignTitle(e, nullptr), 0);
  EXPECT_EQ(log.last(), "FFI Error: null pointer");
  // A null comment is refused, and the earlier comment stays.
  EXPECT_EQ(SetComment(e, nullptr), 0);
  EXPECT_STREQ(GetComment(e), "line one\nline two");
  EXPECT_EQ(SetDesignTitle(nullptr, "x"), 0);
  EXPECT_EQ(log.last(), "FFI Error: null handle");
  // With a null handle each text getter returns null.
  EXPECT_EQ(GetDesignTitle(nullptr), nullptr);
  EXPECT_EQ(GetComment(nullptr), nullptr);
  EXPECT_EQ(GetDesignID(nullptr), nullptr);
}
