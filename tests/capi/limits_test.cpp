// The limits named in the public header are the ones the exports enforce: a
// host that sizes its arrays from VORN_MAX_* gets every count accepted, and
// one past the limit is refused with the frame's line naming that limit.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tests/log_capture.h"
#include "vorn.h"

TEST(PublicLimits, HeaderNamesTheDocumentedValues) {
  EXPECT_EQ(VORN_MAX_CARD_POINTS, 30000);
  EXPECT_EQ(VORN_MAX_SURVEY_STATIONS, 20000);
  EXPECT_EQ(VORN_MAX_SECTIONS, 100);
  EXPECT_EQ(VORN_MAX_FOURIER_TERMS, 100);
}

TEST(PublicLimits, OnePastTheLimitIsRefusedWithThatLimit) {
  LogCapture log;
  Engine e;
  // Never read: the count is refused before any array is touched.
  double d[1] = {0.0};
  TaperBase_t taper{};
  TubingBase_t tubing{};
  CasingBase_t casing{};
  struct Case {
    const char* name;
    int limit;
    std::function<int(int)> call;
  } cases[] = {
      {"LoadDyn", VORN_MAX_CARD_POINTS, [&](int n) { return LoadDyn(e, d, d, n, 5.0); }},
      {"GetPermissibleLoads", VORN_MAX_CARD_POINTS, [&](int n) { return GetPermissibleLoads(e, d, d, n, 0.0, 0.0); }},
      {"SetUpscaledDynoPointCount", VORN_MAX_CARD_POINTS, [&](int n) { return SetUpscaledDynoPointCount(e, n); }},
      {"SetPredDynoPointCount", VORN_MAX_CARD_POINTS, [&](int n) { return SetPredDynoPointCount(e, n); }},
      {"SetDeviationSurvey", VORN_MAX_SURVEY_STATIONS, [&](int n) { return SetDeviationSurvey(e, n, d, d, d); }},
      {"SetDeviationSurveyWithMIA", VORN_MAX_SURVEY_STATIONS, [&](int n) { return SetDeviationSurveyWithMIA(e, n, d); }},
      {"SetDiagTapers", VORN_MAX_SECTIONS, [&](int n) { return SetDiagTapers(e, &taper, n, 1.0); }},
      {"SetPredTapers", VORN_MAX_SECTIONS, [&](int n) { return SetPredTapers(e, &taper, n, 1.0); }},
      {"SetDiagTubings", VORN_MAX_SECTIONS, [&](int n) { return SetDiagTubings(e, &tubing, n); }},
      {"SetPredTubings", VORN_MAX_SECTIONS, [&](int n) { return SetPredTubings(e, &tubing, n); }},
      {"SetCasings", VORN_MAX_SECTIONS, [&](int n) { return SetCasings(e, &casing, n); }},
  };
  for (const auto& c : cases) {
    log.take();
    EXPECT_EQ(c.call(c.limit + 1), 0) << c.name;
    EXPECT_EQ(log.last(), "FFI Error: invalid count " + std::to_string(c.limit + 1) + " (max " +
                              std::to_string(c.limit) + ")")
        << c.name;
  }
}

// The largest card the header allows goes in whole and comes back whole.
TEST(PublicLimits, ACardOfTheLargestCountIsTaken) {
  LogCapture log;
  Engine e;
  std::vector<double> position(VORN_MAX_CARD_POINTS), load(VORN_MAX_CARD_POINTS);
  for (int i = 0; i < VORN_MAX_CARD_POINTS; ++i) {
    const double phase = 2.0 * 3.141592653589793 * i / VORN_MAX_CARD_POINTS;
    position[i] = 50.0 * (1.0 - std::cos(phase));  // in
    load[i] = 10000.0 + 3000.0 * std::sin(phase);  // lb
  }
  ASSERT_EQ(LoadDyn(e, position.data(), load.data(), VORN_MAX_CARD_POINTS, 6.0), 1);
  EXPECT_EQ(GetMeasuredDynoPointCount(e), VORN_MAX_CARD_POINTS);
}
