// After a run in which an analysis failed, every getter of what that
// analysis computes returns 0 and writes nothing: pump card, colours,
// velocity, chamber pressure, rod loading, side loads, drag, cards at depth
// and time slices, and the pump-friction pass's surface card, which the pass
// averages from the prediction. Only the measured and upscaled surface
// cards, the host's inputs, still read back. Each case first runs a design on
// which every analysis succeeds (deviated, so that every side has a
// side-load profile, with cards at depth recorded), so that the arrays hold
// an earlier run's results when the failing run comes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "tests/engine/result_getters.h"
#include "tests/engine/results_well.h"
#include "tests/log_capture.h"
#include "vorn.h"

namespace {

using resultswell::Design;

using resultgetters::Getter;
using resultgetters::Outputs;
using resultgetters::resultGetters;

std::vector<int> failures(vorn_opaque* h) {
  ValidationIssue_t issues[64];
  const int n = ValidateDesign(h, issues, 64);
  std::vector<int> codes;
  for (int i = 0; i < n; ++i)
    if (issues[i].code >= 8001 && issues[i].code <= 8009 && issues[i].code != 8004) codes.push_back(issues[i].code);
  return codes;
}

struct Case {
  const char* what;
  Design start;
  std::function<void(Design&)> change;
  std::vector<int> codes;  // the failures the change brings
};

Design with(std::function<void(Design&)> change) {
  Design d;
  d.deviated = true;
  d.diagCards = d.predCards = true;
  change(d);
  return d;
}

std::vector<Case> cases() {
  const auto nothing = [](Design&) {};
  return {
      // A fluid heavier than any: the diagnostic well is not run, nor the
      // pass on it.
      {"diagnostic fluid of SG 5", with(nothing), [](Design& d) { d.diagSg = 5.0; }, {8001, 8002, 8005}},
      {"predictive fluid of SG 5", with(nothing), [](Design& d) { d.predSg = 5.0; }, {8003, 8005}},
      {"predictive fluid of SG 5, implicit solver", with([](Design& d) { d.algorithm = EXPERIMENTAL; }),
       [](Design& d) { d.predSg = 5.0; },
       {8003, 8005}},
      // The older pump boundary cannot take up a partly filled pump's load
      // with the tubing anchored at it: the march stops part way, its grid
      // built and its envelope begun.
      {"older solver, partly filled pump", with([](Design& d) { d.algorithm = OLD; }),
       [](Design& d) { d.fillage = 0.6; },
       {8003, 8005}},
      // Without a measured card, 4-in rods on the diagnostic side: the pass
      // diagnoses the predicted card to a pump load of some -110,000 lb,
      // beyond any well, and fails after its solver ran.
      {"the pass's well far too heavy", with([](Design& d) { d.card = false; }),
       [](Design& d) { d.diagTopDiameter = 4.0; },
       {8005, 8009}},
  };
}

class FailedRunGetters : public ::testing::TestWithParam<Case> {};

TEST_P(FailedRunGetters, HandOutNothingOfWhatTheFailedAnalysesComputed) {
  LogCapture quiet;
  const Case& c = GetParam();
  Design d = c.start;
  Engine h;
  resultswell::apply(h, d);
  ASSERT_EQ(RunDesign(h), 1);
  ASSERT_TRUE(failures(h).empty());
  ASSERT_GT(GetPfricSideLoadCount(h), 2);

  c.change(d);
  resultswell::applyParams(h, d);
  resultswell::applyDiagTapers(h, d);
  ASSERT_EQ(RunDesign(h), 1);
  ASSERT_EQ(failures(h), c.codes);
  const bool failed[4] = {
      std::count(c.codes.begin(), c.codes.end(), 8001) > 0, std::count(c.codes.begin(), c.codes.end(), 8002) > 0,
      std::count(c.codes.begin(), c.codes.end(), 8003) > 0, std::count(c.codes.begin(), c.codes.end(), 8005) > 0};
  for (int s = 0; s < 4; ++s) {
    for (const Getter& g : resultGetters(s)) {
      SCOPED_TRACE(::testing::Message() << "side " << s << ", " << g.name);
      Outputs o;
      const int result = g.call(h, o);
      if (failed[s]) {
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(o.untouched());
      } else if (g.name == "rod loading" && (s >= 2 || d.card)) {
        EXPECT_EQ(result, 1);  // a side that ran keeps its results
      }
    }
  }
  // No count announces points that no getter writes: the counts of what a
  // failed analysis computes read 0. The measured and upscaled point counts
  // stay, their surface cards (the inputs) still being read.
  using Count = int (*)(vorn_opaque*);
  const Count rodLoading[] = {GetMeasuredRodLoadingCount, GetUpscaledRodLoadingCount, GetPredRodLoadingCount,
                              GetPfricRodLoadingCount};
  const Count sideLoads[] = {GetMeasuredSideLoadCount, GetUpscaledSideLoadCount, GetPredSideLoadCount,
                             GetPfricSideLoadCount};
  for (int s = 0; s < 4; ++s) {
    if (!failed[s]) continue;
    SCOPED_TRACE(::testing::Message() << "side " << s);
    EXPECT_EQ(rodLoading[s](h), 0);
    EXPECT_EQ(sideLoads[s](h), 0);
  }
  if (failed[2]) {
    EXPECT_EQ(GetPredDynoPointCount(h), 0);
    EXPECT_EQ(GetPredDragForceCount(h), 0);
    EXPECT_EQ(GetPredDragProfileCount(h), 0);
    const WaveParamsReadOnly_t ro = GetWaveParamsReadOnly(h);
    EXPECT_EQ(ro.predPointCount, 0);
    EXPECT_EQ(ro.predFeaNodeCount, 0);
  }
  if (failed[3]) {
    EXPECT_EQ(GetPfricDynoPointCount(h), 0);
  }
  if (failed[0] && d.card) {
    EXPECT_EQ(GetMeasuredDynoPointCount(h), resultswell::kCardPoints);
  }
  // The inputs still read back.
  if (d.card) {
    Outputs o;
    EXPECT_EQ(GetMeasuredDyno(h, o[0], o[1]), 1);
    EXPECT_EQ(o[0][50], resultswell::cardPosition(50));
    EXPECT_EQ(GetUpscaledDyno(h, o[0], o[1]), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FailedRunGetters, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string name;
                           for (const char* p = info.param.what; *p; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

}  // namespace
