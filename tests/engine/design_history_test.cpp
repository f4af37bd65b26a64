// Results follow the design, not the history that led to it. One engine
// object is walked through a history of designs, RunDesign after each step;
// a fresh object is given the last design and run once. Every getter of the
// two must then answer alike, value for value: the card, rod-loading,
// side-load, drag and intermediate-card getters (their results and every
// entry they write, into arrays sized by their counts with guard entries
// behind), the counts, the run summary, the validation issues and the grid
// values. Anything that differs is a result of an earlier design served as
// this one's, or a result of this design that was not computed.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/engine/results_well.h"
#include "tests/log_capture.h"
#include "vorn.h"

namespace {

using resultswell::Design;

constexpr double kGuard = -7.25e77;
constexpr int kGuards = 64;

// Every answer of the getters, in a fixed order, each labelled.
struct Answer {
  std::string label;
  int result;
  std::vector<double> values;
};
using Snapshot = std::vector<Answer>;

class Recorder {
 public:
  explicit Recorder(vorn_opaque* h) : h_(h) {}

  void count(const char* label, int value) { out_.push_back({label, value, {}}); }

  // A getter of `arrays` arrays, each of n entries and the guards behind.
  void arrays(const std::string& label, int n, int arrays,
              const std::function<int(std::vector<std::vector<double>>&)>& call) {
    std::vector<std::vector<double>> a(arrays, std::vector<double>(std::max(n, 0) + kGuards, kGuard));
    const int result = call(a);
    Answer answer{label, result, {}};
    for (const auto& v : a) answer.values.insert(answer.values.end(), v.begin(), v.end());
    out_.push_back(std::move(answer));
  }

  void values(const char* label, const double* v, size_t n) { out_.push_back({label, 1, {v, v + n}}); }

  Snapshot take() { return std::move(out_); }
  vorn_opaque* h() const { return h_; }

 private:
  vorn_opaque* h_;
  Snapshot out_;
};

using CountFn = int (*)(vorn_opaque*);
using PairFn = int (*)(vorn_opaque*, double*, double*);
using OneFn = int (*)(vorn_opaque*, double*);
using ColorsFn = int (*)(vorn_opaque*, int32_t*);
using LoadingFn = int (*)(vorn_opaque*, double*, double*, double*, double*, double*);
using SideLoadFn = int (*)(vorn_opaque*, double*, double*, double*);

struct CardSide {
  const char* name;
  CountFn count;
  PairFn dyno, pump;
  ColorsFn colors;
  OneFn velocity, velocityNormalized, pressure, pressureNormalized;
  CountFn rodLoadingCount;
  LoadingFn rodLoading;
  CountFn sideLoadCount;
  SideLoadFn sideLoad;
};

#define VORN_SIDE(X)                                                                                           \
  CardSide {                                                                                                   \
    #X, Get##X##DynoPointCount, Get##X##Dyno, Get##X##Pump, Get##X##PumpColors, Get##X##PumpVelocity,          \
        Get##X##PumpVelocityNormalized, Get##X##PumpChamberPressure, Get##X##PumpChamberPressureNormalized,    \
        Get##X##RodLoadingCount, Get##X##RodLoading, Get##X##SideLoadCount, Get##X##SideLoad                   \
  }
const CardSide kSides[] = {VORN_SIDE(Measured), VORN_SIDE(Upscaled), VORN_SIDE(Pred), VORN_SIDE(Pfric)};
#undef VORN_SIDE

Snapshot snapshot(vorn_opaque* h) {
  Recorder r(h);
  const WaveParamsReadOnly_t ro = GetWaveParamsReadOnly(h);
  const int nodes[4] = {ro.measFeaNodeCount, ro.upscFeaNodeCount, ro.predFeaNodeCount,
                        GetPfricRodLoadingCount(h)};
  for (int s = 0; s < 4; ++s) {
    const CardSide& side = kSides[s];
    const std::string name = side.name;
    const int n = side.count(h);
    r.count((name + " points").c_str(), n);
    r.arrays(name + "Dyno", n, 2, [&](auto& a) { return side.dyno(h, a[0].data(), a[1].data()); });
    r.arrays(name + "Pump", n, 2, [&](auto& a) { return side.pump(h, a[0].data(), a[1].data()); });
    r.arrays(name + "PumpColors", n, 1, [&](auto& a) {
      // Colours are 32-bit: read into their own array, kept as numbers.
      std::vector<int32_t> c(std::max(n, 0) + kGuards, -7);
      const int result = side.colors(h, c.data());
      for (size_t i = 0; i < c.size(); ++i) a[0][i] = c[i];
      return result;
    });
    r.arrays(name + "PumpVelocity", n, 1, [&](auto& a) { return side.velocity(h, a[0].data()); });
    r.arrays(name + "PumpVelocityNormalized", n, 1,
             [&](auto& a) { return side.velocityNormalized(h, a[0].data()); });
    r.arrays(name + "PumpChamberPressure", n, 1, [&](auto& a) { return side.pressure(h, a[0].data()); });
    r.arrays(name + "PumpChamberPressureNormalized", n, 1,
             [&](auto& a) { return side.pressureNormalized(h, a[0].data()); });

    const int loading = side.rodLoadingCount(h);
    r.count((name + " rod-loading points").c_str(), loading);
    r.arrays(name + "RodLoading", loading, 5, [&](auto& a) {
      return side.rodLoading(h, a[0].data(), a[1].data(), a[2].data(), a[3].data(), a[4].data());
    });
    const int sideLoads = side.sideLoadCount(h);
    r.count((name + " side-load points").c_str(), sideLoads);
    r.arrays(name + "SideLoad", sideLoads, 3,
             [&](auto& a) { return side.sideLoad(h, a[0].data(), a[1].data(), a[2].data()); });

    // Cards at depth: the surface, rows inside, the pump of either grid and
    // rows below it; time slices over every depth of the grid.
    const int type = s + 1;
    const int rows[] = {-1, 0, 1, 7, nodes[s] - 2, nodes[s] - 1, nodes[s], nodes[s] + 1, 100000};
    for (int k = 0; k < 9; ++k)
      r.arrays(name + " card at row " + std::to_string(k < 4 || k == 8 ? rows[k] : k - 6) + (k < 4 || k == 8 ? "" : " from the grid's last point"), n, 2,
               [&](auto& a) { return GetIntermediateCard(h, rows[k], type, a[0].data(), a[1].data()); });
    const int columns[] = {0, 1, n - 1, n};
    for (int k = 0; k < 4; ++k)
      r.arrays(name + " time slice " + (k < 2 ? std::to_string(k) : k == 2 ? "at the last point" : "past it"),
               nodes[s] + 1, 2,
               [&](auto& a) { return GetIntermediateTimeSlice(h, columns[k], type, a[0].data(), a[1].data()); });
  }

  const int drag = GetPredDragForceCount(h);
  r.count("drag points", drag);
  r.arrays("PredPumpDragForce", drag, 1, [&](auto& a) { return GetPredPumpDragForce(h, a[0].data()); });
  r.arrays("PredRodDragForce", drag, 1, [&](auto& a) { return GetPredRodDragForce(h, a[0].data()); });
  const int profile = GetPredDragProfileCount(h);
  r.count("drag profile points", profile);
  r.arrays("PredDragProfile", profile, 2, [&](auto& a) { return GetPredDragProfile(h, a[0].data(), a[1].data()); });

  // The run summary but its wall time.
  WaveResults_t results = GetWaveResults(h);
  results.runTimeMs = 0;
  r.values("summary diag", &results.diag.weightInAir, sizeof results.diag / sizeof(double));
  r.values("summary pred", &results.pred.weightInAir, sizeof results.pred / sizeof(double));
  const double steps[4] = {double(results.pumpStateSteps[0]), double(results.pumpStateSteps[1]),
                           double(results.pumpStateSteps[2]), double(results.pumpStateSteps[3])};
  r.values("summary pump state steps", steps, 4);
  r.values("summary hydraulics", &results.foCalculated, 3);

  ValidationIssue_t issues[128];
  const int found = ValidateDesign(h, issues, 128);
  std::vector<double> list;
  for (int i = 0; i < found; ++i)
    list.insert(list.end(), {double(issues[i].code), double(issues[i].severity), issues[i].valueA, issues[i].valueB});
  r.values("validation", list.data(), list.size());

  const double grid[] = {double(ro.measFeaNodeCount), double(ro.upscFeaNodeCount), double(ro.predFeaNodeCount),
                         ro.measDt, ro.upscDt, ro.predDt, double(ro.measPointCount), double(ro.upscPointCount),
                         double(ro.predPointCount), ro.measPeriod, ro.predPeriod, ro.measPumpBuoyancy,
                         ro.predPumpBuoyancy};
  r.values("grid values", grid, sizeof grid / sizeof grid[0]);
  return r.take();
}

// Bit for bit: the same design run the same way gives the same numbers.
bool same(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

void expectAlike(const Snapshot& history, const Snapshot& fresh) {
  ASSERT_EQ(history.size(), fresh.size());
  int differing = 0;
  for (size_t i = 0; i < history.size(); ++i) {
    const Answer& a = history[i];
    const Answer& b = fresh[i];
    ASSERT_EQ(a.label, b.label);
    EXPECT_EQ(a.result, b.result) << a.label;
    if (!same(a.values, b.values)) {
      ++differing;
      size_t at = 0;
      while (at < std::min(a.values.size(), b.values.size()) && a.values[at] == b.values[at]) ++at;
      ADD_FAILURE() << a.label << ": " << a.values.size() << " and " << b.values.size()
                    << " values, first differing at " << at;
    }
  }
  EXPECT_EQ(differing, 0);
}

// One step of a history: what changes in the design and how a host makes
// that change, through the setters it touches.
struct Step {
  std::function<void(Design&)> change;
  std::function<void(vorn_opaque*, const Design&)> set;
};

const char* const kClearCard = R"({"diag": {"dyn": []}})";

struct History {
  const char* name;
  Design start;
  std::vector<Step> steps;
  bool clearsCard = false;  // the last design has its card cleared by a document
};

Step params(std::function<void(Design&)> change) { return {std::move(change), resultswell::applyParams}; }
Step settings(std::function<void(Design&)> change) { return {std::move(change), resultswell::applySettings}; }

Design with(std::function<void(Design&)> change) {
  Design d;
  change(d);
  return d;
}

std::vector<History> histories() {
  const auto noCard = [](Design& d) { d.card = false; };
  return {
      // A prediction that fails after one that succeeded: the older
      // solver cannot take up a partly filled pump's load with the tubing
      // anchored at it. The pass has nothing to diagnose.
      {"PredictionFailsAfterOneThatRan", with([](Design& d) { d.fillage = 0.6; }),
       {settings([](Design& d) { d.algorithm = OLD; })}},
      {"PredictionFailsWithoutACard", with([&](Design& d) { noCard(d); d.fillage = 0.6; }),
       {settings([](Design& d) { d.algorithm = OLD; })}},
      // Without a measured card the prediction has no motion once the
      // unit's is switched off: it is not run, and nothing of it is left.
      {"UnitMotionOffWithoutACard", with(noCard), {params([](Design& d) { d.unit = false; })}},
      {"UnitMotionOffWithoutACardOlderSolver", with([&](Design& d) { noCard(d); d.algorithm = OLD; }),
       {params([](Design& d) { d.unit = false; })}},
      {"UnitMotionOffAfterAFailedPrediction",
       with([&](Design& d) { noCard(d); d.algorithm = OLD; d.fillage = 0.6; }),
       {params([](Design& d) { d.unit = false; })}},
      // Without a measured card the pass still runs on the diagnostic well:
      // a change to that well is a change to the pass.
      {"DiagnosticDampingWithoutACard", with(noCard), {params([](Design& d) { d.diagDamping = 0.3; })}},
      {"DiagnosticFluidWithoutACard", with(noCard), {params([](Design& d) { d.diagSg = 1.1; })}},
      {"DiagnosticRodSectionWithoutACard", with(noCard),
       {{[](Design& d) { d.diagTopDiameter = 1.0; }, resultswell::applyDiagTapers}}},
      {"DiagnosticDampingWithoutACardImplicit", with([&](Design& d) { noCard(d); d.algorithm = EXPERIMENTAL; }),
       {params([](Design& d) { d.diagDamping = 0.3; })}},
      // A design document that clears the measured card: nothing diagnosed
      // from it is left, not even the failure of a diagnosis.
      {"CardClearedByADocument", with([](Design& d) { d.diagCards = d.predCards = true; }),
       {{noCard, [](vorn_opaque* h, const Design&) { ASSERT_EQ(ParseDesignFileContents(h, kClearCard, 'V'), 1); }}},
       true},
      {"CardClearedAfterAFailedDiagnosis", with([](Design& d) { d.diagSg = 5.0; }),
       {{noCard, [](vorn_opaque* h, const Design&) { ASSERT_EQ(ParseDesignFileContents(h, kClearCard, 'V'), 1); }}},
       true},
      // The pass switched off, which releases it, and on again.
      {"PassOffAndOnAgain", Design{},
       {settings([](Design& d) { d.pfric = false; }), settings([](Design& d) { d.pfric = true; })}},
      // An analysis refused for an input out of range after one that ran:
      // it builds no grid, so nothing of the earlier run's grid, points or
      // envelope may be left to count. The implicit solver refuses a crank
      // rotation sign of 3 (the sample well's history in a host: type 0 with
      // the pass, then rotate 3 and type 2).
      {"PredictionRefusedAfterOneThatRan", Design{},
       {{[](Design& d) {
           d.algorithm = EXPERIMENTAL;
           d.rotate = 3;
         },
         [](vorn_opaque* h, const Design& d) {
           resultswell::applyUnit(h, d);
           resultswell::applySettings(h, d);
         }}}},
      // A fluid heavier than any: neither diagnosis is run, nor the pass.
      {"DiagnosisRefusedAfterOneThatRan", with([](Design& d) { d.diagCards = true; }),
       {{[](Design& d) { d.diagSg = 5.0; },
         [](vorn_opaque* h, const Design& d) {
           resultswell::applyParams(h, d);
           resultswell::applyDiagTapers(h, d);
         }}}},
      // The thinning of the predicted card changed after the run.
      {"ThinnedAfterTheRun", with([](Design& d) { d.predCards = true; }),
       {settings([](Design& d) { d.maxOutputPoints = 1001; })}},
  };
}

class DesignHistory : public ::testing::TestWithParam<History> {};

TEST_P(DesignHistory, EveryGetterAnswersAsAFreshObjectGivenTheLastDesign) {
  LogCapture quiet;
  const History& history = GetParam();
  Design d = history.start;
  Engine walked;
  resultswell::apply(walked, d);
  ASSERT_EQ(RunDesign(walked), 1);
  for (const Step& step : history.steps) {
    step.change(d);
    step.set(walked, d);
    ASSERT_EQ(RunDesign(walked), 1);
  }

  Engine fresh;
  resultswell::apply(fresh, d);
  if (history.clearsCard) {
    ASSERT_EQ(ParseDesignFileContents(fresh, kClearCard, 'V'), 1);
  }
  ASSERT_EQ(RunDesign(fresh), 1);
  expectAlike(snapshot(walked), snapshot(fresh));

  // Nothing changed: a second run of each changes nothing either.
  ASSERT_EQ(RunDesign(walked), 1);
  ASSERT_EQ(RunDesign(fresh), 1);
  expectAlike(snapshot(walked), snapshot(fresh));
}

INSTANTIATE_TEST_SUITE_P(Histories, DesignHistory, ::testing::ValuesIn(histories()),
                         [](const ::testing::TestParamInfo<History>& info) { return info.param.name; });

}  // namespace
