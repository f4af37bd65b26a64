// The pump-friction pass as a host drives it: switched on in the settings,
// run by RunDesign after the prediction (current or older solver), read back
// through the Pfric getters. The well: 4000 ft of 7/8-in rod in water, the
// engine's default beam unit, Fo = 3000 lb, the same rods on the diagnostic
// side. Diagnosing the predicted surface card with the same rods must give
// back the predicted pump card, in a deviated well as in a vertical one: that
// is what makes the comparison of the two pump cards meaningful.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "tests/log_capture.h"
#include "vorn.h"
#include "tests/engine/rod_sections.h"

namespace {

// predSpm 0 leaves the prediction's speed unset (a new object has none).
void describeWell(vorn_opaque* h, double predLength = 4000.0, double predSpm = 4.0) {
  const TaperBase_t diag = rod(4000.0, 0.875);
  const TaperBase_t pred = rod(predLength, 0.875);
  ASSERT_EQ(SetDiagTapers(h, &diag, 1, 1.0), 1);
  ASSERT_EQ(SetPredTapers(h, &pred, 1, 1.0), 1);
  WaveParams_t p = GetWaveParams(h);
  if (predSpm > 0.0) p.predSpm = predSpm;
  p.diagSpm = 4.0;
  p.predDampUp = p.predDampDn = p.diagDampUp = p.diagDampDn = 0.1;
  p.fo = 3000.0;
  p.usePumpingUnitForPosition = true;
  ASSERT_EQ(SetWaveParams(h, p), 1);
}

void settings(vorn_opaque* h, int algorithm, bool pfric) {
  WaveSettings_t s = GetWaveSettings(h);
  s.predAlgorithmType = algorithm;
  s.runPfric = pfric;
  ASSERT_EQ(SetWaveSettings(h, s), 1);
}

bool hasIssue(vorn_opaque* h, int code) {
  std::vector<ValidationIssue_t> issues(64);
  const int n = ValidateDesign(h, issues.data(), static_cast<int>(issues.size()));
  for (int i = 0; i < n; ++i)
    if (issues[i].code == code) return true;
  return false;
}

struct Card {
  std::vector<double> position, load;
  explicit Card(int n) : position(n), load(n) {}
};

double range(const std::vector<double>& a) {
  const auto mm = std::minmax_element(a.begin(), a.end());
  return *mm.second - *mm.first;
}

// The same well in a 30-degree slant: vertical to 1000 ft, built to 30
// degrees by 2000 ft, straight to the pump (vertical depth 3686 ft). The rods
// hang there by their weight along the hole, 607 lb less than hanging
// straight (0.2 Fo); a pass whose prediction and diagnosis disagreed on that
// would show the difference as pump friction.
void deviate(vorn_opaque* h) {
  const double md[] = {0.0, 1000.0, 2000.0, 4000.0}, inc[] = {0.0, 0.0, 30.0, 30.0}, azi[] = {0.0, 0.0, 0.0, 0.0};
  ASSERT_EQ(SetDeviationSurvey(h, 4, md, inc, azi), 1);
}

class PumpFrictionPass : public ::testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(PumpFrictionPass, DiagnosesTheAveragedPredictedCardBackToThePredictedPumpCard) {
  LogCapture quiet;
  Engine h;
  describeWell(h);
  if (std::get<1>(GetParam())) deviate(h);
  settings(h, std::get<0>(GetParam()), true);
  ASSERT_EQ(RunDesign(h), 1);
  EXPECT_FALSE(hasIssue(h, 8003));  // prediction failed
  EXPECT_FALSE(hasIssue(h, 8005));  // pump-friction pass failed

  const int b = GetPredDynoPointCount(h);  // one recorded stroke
  ASSERT_GT(b, 300);
  const int n = GetPfricDynoPointCount(h);
  ASSERT_EQ(n, 300);
  Card predSurface(b), predPump(b), surface(n), pump(n);
  ASSERT_EQ(GetPredDyno(h, predSurface.position.data(), predSurface.load.data()), 1);
  ASSERT_EQ(GetPredPump(h, predPump.position.data(), predPump.load.data()), 1);
  ASSERT_EQ(GetPfricDyno(h, surface.position.data(), surface.load.data()), 1);
  ASSERT_EQ(GetPfricPump(h, pump.position.data(), pump.load.data()), 1);

  // Point i of the pass averages the predicted points trunc(i b / n) up to
  // trunc((i + 1) b / n) - 1.
  Card predPumpMeans(n);
  for (int i = 0; i < n; ++i) {
    const int lo = static_cast<int>(static_cast<double>(i) * b / n);
    const int hi = static_cast<int>(static_cast<double>(i + 1) * b / n);
    double sp = 0.0, sl = 0.0, pl = 0.0;
    for (int j = lo; j < hi; ++j) {
      sp += predSurface.position[j];
      sl += predSurface.load[j];
      pl += predPump.load[j];
    }
    ASSERT_NEAR(surface.position[i], sp / (hi - lo), 1e-9) << i;
    ASSERT_NEAR(surface.load[i], sl / (hi - lo), 1e-9) << i;
    predPumpMeans.load[i] = pl / (hi - lo);
  }

  // The same rods diagnosed: the plunger travels as predicted and carries the
  // predicted load; corners of the card, where the load changes within a few
  // points, may overshoot by a few percent of Fo.
  EXPECT_NEAR(range(pump.position), range(predPump.position), 0.25);
  double misfit = 0.0;
  for (int i = 0; i < n; ++i) misfit += std::fabs(pump.load[i] - predPumpMeans.load[i]);
  EXPECT_LT(misfit / n, 0.02 * 3000.0);

  // Rod loading along the diagnosed string, surface first.
  const int rows = GetPfricRodLoadingCount(h);
  ASSERT_GT(rows, 2);
  std::vector<double> depth(rows), maxLoad(rows), minLoad(rows), maxPct(rows), minPct(rows);
  ASSERT_EQ(GetPfricRodLoading(h, depth.data(), maxLoad.data(), minLoad.data(), maxPct.data(), minPct.data()), 1);
  EXPECT_EQ(depth[0], 0.0);
  EXPECT_NEAR(depth[rows - 1], 4000.0, 1e-6);
  EXPECT_NEAR(maxLoad[0], *std::max_element(surface.load.begin(), surface.load.end()), 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Algorithms, PumpFrictionPass,
                         ::testing::Combine(::testing::Values(STANDARD, OLD, STANDARD_LOADING_MODEL),
                                            ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<int, bool>>& info) {
                           return "Type" + std::to_string(std::get<0>(info.param)) +
                                  (std::get<1>(info.param) ? "Deviated" : "Vertical");
                         });

TEST(PumpFrictionPassApi, AFailedPredictionIsNotDiagnosed) {
  Engine h;
  describeWell(h, 150.0);  // too short a string for the predictive grid
  settings(h, STANDARD, true);
  LogCapture log;
  ASSERT_EQ(RunDesign(h), 1);
  EXPECT_TRUE(hasIssue(h, 8003));
  EXPECT_TRUE(hasIssue(h, 8005));
  EXPECT_TRUE(log.contains("PFRIC: the prediction failed; pump-friction pass not run"));
  EXPECT_EQ(GetPfricDynoPointCount(h), 0);
  EXPECT_EQ(GetPfricRodLoadingCount(h), 0);

  // Once the prediction runs again and succeeds, so does the pass.
  const TaperBase_t pred = rod(4000.0, 0.875);
  ASSERT_EQ(SetPredTapers(h, &pred, 1, 1.0), 1);
  ASSERT_EQ(RunDesign(h), 1);
  EXPECT_FALSE(hasIssue(h, 8003));
  EXPECT_FALSE(hasIssue(h, 8005));
  EXPECT_EQ(GetPfricDynoPointCount(h), 300);
}

TEST(PumpFrictionPassApi, SwitchingThePassOffReleasesIt) {
  Engine h;
  describeWell(h);
  settings(h, OLD, true);
  ASSERT_EQ(RunDesign(h), 1);
  ASSERT_EQ(GetPfricDynoPointCount(h), 300);
  settings(h, OLD, false);
  EXPECT_EQ(GetPfricDynoPointCount(h), 0);
  EXPECT_EQ(GetPfricRodLoadingCount(h), 0);
  // Off, a run leaves it empty.
  ASSERT_EQ(RunDesign(h), 1);
  EXPECT_EQ(GetPfricDynoPointCount(h), 0);
}

TEST(PumpFrictionPassApi, OnlyTheLastRecordedStrokeIsAveraged) {
  Engine h;
  describeWell(h);
  WaveParams_t p = GetWaveParams(h);
  p.strokesSimulated = 5;
  p.strokesRecorded = 3;
  ASSERT_EQ(SetWaveParams(h, p), 1);
  settings(h, OLD, true);
  ASSERT_EQ(RunDesign(h), 1);
  const int total = GetPredDynoPointCount(h);
  ASSERT_EQ(total % 3, 0);
  const int b = total / 3;
  ASSERT_GT(b, 300);
  Card pred(total), pass(300);
  ASSERT_EQ(GetPfricDynoPointCount(h), 300);
  ASSERT_EQ(GetPredDyno(h, pred.position.data(), pred.load.data()), 1);
  ASSERT_EQ(GetPfricDyno(h, pass.position.data(), pass.load.data()), 1);
  for (int i = 0; i < 300; ++i) {
    const int lo = static_cast<int>(static_cast<double>(i) * b / 300);
    const int hi = static_cast<int>(static_cast<double>(i + 1) * b / 300);
    double sl = 0.0;
    for (int j = lo; j < hi; ++j) sl += pred.load[2 * b + j];
    ASSERT_NEAR(pass.load[i], sl / (hi - lo), 1e-9) << i;
  }
}

}  // namespace

namespace {

// The default conventional unit's polished-rod stroke, from its four-bar
// dimensions (A 129, C 111.07205, K 175.55, P 132, R 42 in): the beam swings
// between the two positions where crank and pitman lie in line, the pitman
// bearing then P + R = 174 in and P - R = 90 in from the crank shaft. The
// angle at the beam pivot between crank shaft and pitman bearing follows
// from the cosine rule, cos a = (C^2 + K^2 - J^2) / (2 C K): 70.716 and
// 25.986 degrees, so the horsehead travels A x 44.730 deg = 100.71 in.
double defaultUnitStroke() {
  const double A = 129.0, C = 111.07205, K = 175.55, P = 132.0, R = 42.0;
  const auto beamAngle = [&](double j) { return std::acos((C * C + K * K - j * j) / (2.0 * C * K)); };
  return A * (beamAngle(P + R) - beamAngle(P - R));
}

struct StrokeCase {
  int algorithm;
  int strokesRecorded;
};

}  // namespace

// The pass diagnoses one whole recorded stroke of whichever solver ran: the
// marching solvers (0, 1, 3) record the last strokesRecorded strokes, the
// implicit one (2) the single cycle its stroke settled into. Either way the
// pass's polished rod travels the unit's whole stroke; a pass that took a
// fifth of the implicit solver's cycle for a stroke travelled 40 in of it.
TEST(PumpFrictionPassApi, DiagnosesOneWholeStrokeOfEverySolver) {
  LogCapture quiet;
  const double stroke = defaultUnitStroke();
  ASSERT_NEAR(stroke, 100.71, 0.01);
  for (const StrokeCase c : {StrokeCase{STANDARD, 1}, StrokeCase{STANDARD, 5}, StrokeCase{OLD, 1},
                             StrokeCase{OLD, 5}, StrokeCase{EXPERIMENTAL, 1}, StrokeCase{EXPERIMENTAL, 5},
                             StrokeCase{STANDARD_LOADING_MODEL, 5}}) {
    SCOPED_TRACE(::testing::Message() << "algorithm " << c.algorithm << ", " << c.strokesRecorded << " recorded");
    Engine h;
    describeWell(h);
    WaveParams_t p = GetWaveParams(h);
    p.strokesSimulated = 5;
    p.strokesRecorded = c.strokesRecorded;
    ASSERT_EQ(SetWaveParams(h, p), 1);
    settings(h, c.algorithm, true);
    ASSERT_EQ(RunDesign(h), 1);
    ASSERT_FALSE(hasIssue(h, 8003));
    ASSERT_FALSE(hasIssue(h, 8005));

    // The predicted card holds its strokes one after another; the implicit
    // solver's holds one.
    const int total = GetPredDynoPointCount(h);
    const int strokes = c.algorithm == EXPERIMENTAL ? 1 : c.strokesRecorded;
    ASSERT_EQ(total % strokes, 0);
    const int b = total / strokes;
    Card pred(total);
    ASSERT_EQ(GetPredDyno(h, pred.position.data(), pred.load.data()), 1);
    EXPECT_NEAR(range(pred.position), stroke, 0.05);

    const int n = GetPfricDynoPointCount(h);
    ASSERT_EQ(n, std::min(b, 300));
    Card pass(n);
    ASSERT_EQ(GetPfricDyno(h, pass.position.data(), pass.load.data()), 1);
    // Averaging b / n neighbours shaves the turning points by far less than
    // a tenth of an inch.
    EXPECT_NEAR(range(pass.position), stroke, 0.1);
    // The last recorded stroke, averaged: its mean load over the stroke.
    double mean = 0.0;
    for (int j = total - b; j < total; ++j) mean += pred.load[j] / b;
    double passMean = 0.0;
    for (double l : pass.load) passMean += l / n;
    EXPECT_NEAR(passMean, mean, 0.01 * 3000.0);
  }
}

// Without a speed the implicit solver chooses one and its card turns at that
// speed, so the pass diagnoses it at that speed: just as it diagnoses the
// card of the same well given that speed outright, rather than refuse a
// pass at no speed at all.
TEST(PumpFrictionPassApi, DiagnosesTheImplicitStrokeAtTheSpeedTheSolverChose) {
  LogCapture log;
  Engine chosen;
  describeWell(chosen, 4000.0, 0.0);
  ASSERT_EQ(GetWaveParams(chosen).predSpm, 0.0);
  settings(chosen, EXPERIMENTAL, true);
  ASSERT_EQ(RunDesign(chosen), 1);
  ASSERT_FALSE(hasIssue(chosen, 8003));
  ASSERT_FALSE(hasIssue(chosen, 8005));
  double spm = 0.0;
  for (const std::string& line : log.take()) {
    const size_t at = line.find("the solver chose ");
    if (at != std::string::npos) spm = std::stod(line.substr(at + 17));
  }
  ASSERT_GT(spm, 0.0);

  Engine given;
  describeWell(given, 4000.0, spm);
  settings(given, EXPERIMENTAL, true);
  ASSERT_EQ(RunDesign(given), 1);
  ASSERT_FALSE(hasIssue(given, 8005));

  const int n = GetPfricDynoPointCount(chosen);
  ASSERT_EQ(n, 300);
  ASSERT_EQ(GetPfricDynoPointCount(given), n);
  Card a(n), b(n);
  ASSERT_EQ(GetPfricPump(chosen, a.position.data(), a.load.data()), 1);
  ASSERT_EQ(GetPfricPump(given, b.position.data(), b.load.data()), 1);
  // The logged speed carries six digits.
  for (int i = 0; i < n; ++i) {
    ASSERT_NEAR(a.position[i], b.position[i], 1e-3) << i;
    ASSERT_NEAR(a.load[i], b.load[i], 1e-3 * 3000.0) << i;
  }
}

// The pass diagnoses on a grid of its own, which GetWaveParamsReadOnly does
// not report (its record has no field for it, and its layout is the ABI):
// the host takes the pass's node count as GetPfricRodLoadingCount() - 1, as
// the header says. Its cards at depth are the rows 0 (the surface) to that
// count (the pump), each of the pass's point count; a time slice has one
// entry per row. The diagnostic grid cuts the 4000 ft of rod into short
// elements (some 25 ft): well over 40 nodes.
TEST(PumpFrictionPassApi, CardsAtDepthAreSizedByTheRodLoadingCount) {
  LogCapture quiet;
  Engine h;
  describeWell(h);
  settings(h, STANDARD, true);
  ASSERT_EQ(SetSaveIntermediateCards(h, true, true), 1);
  ASSERT_EQ(RunDesign(h), 1);
  const int nodes = GetPfricRodLoadingCount(h) - 1;
  ASSERT_GE(nodes, 40);
  const int n = GetPfricDynoPointCount(h);
  ASSERT_GT(n, 0);
  Card pump(n), row(n);
  ASSERT_EQ(GetPfricPump(h, pump.position.data(), pump.load.data()), 1);
  ASSERT_EQ(GetIntermediateCard(h, 0, 4, row.position.data(), row.load.data()), 1);
  ASSERT_EQ(GetIntermediateCard(h, nodes, 4, row.position.data(), row.load.data()), 1);
  // The last row is the pump's: the pass's pump card.
  for (int i = 0; i < n; i += 37) {
    EXPECT_NEAR(row.position[i], pump.position[i], 1e-9) << i;
    EXPECT_NEAR(row.load[i], pump.load[i], 1e-6) << i;
  }
  EXPECT_EQ(GetIntermediateCard(h, nodes + 1, 4, row.position.data(), row.load.data()), 0);
  std::vector<double> depthPosition(nodes + 1), depthLoad(nodes + 1);
  ASSERT_EQ(GetIntermediateTimeSlice(h, 0, 4, depthPosition.data(), depthLoad.data()), 1);
  EXPECT_NEAR(depthPosition[nodes], pump.position[0], 1e-9);
}
