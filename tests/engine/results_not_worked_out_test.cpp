// What no run has worked out for the card an analysis holds is not handed
// out as numbers: a count of 0 and a getter's failure with nothing written,
// 0 in the run summary, an empty cell in the card export, as after a failed
// run. A card loaded into an object that ran leaves no prediction at its old
// point count with arrays of zeros (637 points of (0, 0) for the sample
// card), no rod loading or summary of the run before, no zeros written as
// data in the CSV export; a measured card not diagnosed (before a run, with
// skipMeas, after a refused run, after reloading the card) has no pump card
// of zeros; an upscaled card redrawn has no pump card of zeros either.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/engine/result_getters.h"
#include "tests/engine/results_well.h"
#include "tests/files/design_file_fixtures.h"
#include "tests/log_capture.h"
#include "vorn.h"

namespace {

using resultgetters::Getter;
using resultgetters::Outputs;
using resultgetters::resultGetters;
using resultswell::Design;

// Every analysis runs on it and has something of every kind to hand out:
// deviated for side loads, cards at depth recorded on every side.
Design full() {
  Design d;
  d.deviated = true;
  d.diagCards = d.predCards = true;
  return d;
}

const char* const kSide[] = {"measured", "upscaled", "predicted", "pump friction"};

// Side s hands out nothing it would compute: each getter fails and writes
// nothing, and its counts read 0.
void expectNothingOf(vorn_opaque* h, int s) {
  SCOPED_TRACE(kSide[s]);
  for (const Getter& g : resultGetters(s)) {
    SCOPED_TRACE(g.name);
    Outputs o;
    EXPECT_EQ(g.call(h, o), 0);
    EXPECT_TRUE(o.untouched());
  }
  using Count = int (*)(vorn_opaque*);
  const Count rodLoading[] = {GetMeasuredRodLoadingCount, GetUpscaledRodLoadingCount, GetPredRodLoadingCount,
                              GetPfricRodLoadingCount};
  const Count sideLoads[] = {GetMeasuredSideLoadCount, GetUpscaledSideLoadCount, GetPredSideLoadCount,
                             GetPfricSideLoadCount};
  EXPECT_EQ(rodLoading[s](h), 0);
  EXPECT_EQ(sideLoads[s](h), 0);
  if (s == 2) {
    EXPECT_EQ(GetPredDynoPointCount(h), 0);
    EXPECT_EQ(GetPredDragForceCount(h), 0);
    EXPECT_EQ(GetPredDragProfileCount(h), 0);
  }
  if (s == 3) {
    EXPECT_EQ(GetPfricDynoPointCount(h), 0);
  }
}

// Side s hands out what its run computed.
void expectResultsOf(vorn_opaque* h, int s) {
  SCOPED_TRACE(kSide[s]);
  Outputs o;
  const Getter pump = resultGetters(s)[s >= 2 ? 1 : 0];
  ASSERT_EQ(pump.name, "pump card");
  EXPECT_EQ(pump.call(h, o), 1);
  EXPECT_FALSE(o.untouched());
  using Count = int (*)(vorn_opaque*);
  const Count rodLoading[] = {GetMeasuredRodLoadingCount, GetUpscaledRodLoadingCount, GetPredRodLoadingCount,
                              GetPfricRodLoadingCount};
  EXPECT_GT(rodLoading[s](h), 1);
}

// The card export's rows after the header, each split at its commas.
std::vector<std::vector<std::string>> csvRows(vorn_opaque* h, const std::string& path) {
  std::vector<std::vector<std::string>> rows;
  if (WriteDesignFile(h, path.c_str()) != 1) return rows;
  std::istringstream in(readFile(path));
  std::string line;
  std::getline(in, line);  // the header
  while (std::getline(in, line)) {
    std::vector<std::string> cells(1);
    for (char c : line) {
      if (c == ',')
        cells.emplace_back();
      else
        cells.back() += c;
    }
    rows.push_back(cells);
  }
  return rows;
}

}  // namespace

// A design that ran, then a card loaded and, before the next run,
// everything read. Nothing of the earlier run is handed out: no predicted
// points, no pump card, rod loads, side loads, cards at depth or drag on
// any side, a summary without pump values, a card export of the measured
// surface card alone. The next run brings it all back.
TEST(ResultsNotWorkedOut, ALoadedCardLeavesNothingOfTheRunBeforeUntilTheNextRun) {
  LogCapture quiet;
  Engine h;
  resultswell::apply(h, full());
  ASSERT_EQ(RunDesign(h), 1);
  for (int s = 0; s < 4; ++s) expectResultsOf(h, s);
  const int predicted = GetPredDynoPointCount(h);
  ASSERT_GT(predicted, 100);
  const WaveResults_t ran = GetWaveResults(h);
  ASSERT_GT(ran.pred.pumpStroke, 10.0);
  ASSERT_GT(ran.diag.pumpStroke, 10.0);

  resultswell::loadCard(h);  // the same card again: no run has diagnosed it since
  for (int s = 0; s < 4; ++s) expectNothingOf(h, s);
  // The measured card and the upscaled card redrawn from it are inputs.
  EXPECT_EQ(GetMeasuredDynoPointCount(h), resultswell::kCardPoints);
  EXPECT_EQ(GetUpscaledDynoPointCount(h), resultswell::kUpscaledPoints);
  Outputs o;
  ASSERT_EQ(GetMeasuredDyno(h, o[0], o[1]), 1);
  EXPECT_EQ(o[0][50], resultswell::cardPosition(50));

  const WaveResults_t r = GetWaveResults(h);
  EXPECT_EQ(r.pred.pumpStroke, 0.0);
  EXPECT_EQ(r.pred.pumpPositionMax, 0.0);
  EXPECT_EQ(r.pred.dailyProduction, 0.0);
  EXPECT_EQ(r.pred.gallonsPerStroke, 0.0);
  EXPECT_EQ(r.diag.pumpStroke, 0.0);
  EXPECT_EQ(r.diag.dailyProduction, 0.0);
  EXPECT_NEAR(r.diag.stroke, 100.0, 1e-9);  // the surface card's, an input

  ValidationIssue_t issues[64];
  const int found = ValidateDesign(h, issues, 64);
  for (int i = 0; i < found; ++i) EXPECT_NE(issues[i].code, 8004);

  // One row per measured point: no predicted cells, the surface card, no
  // pump card.
  ScratchFile csv("loaded.csv");
  const auto rows = csvRows(h, csv.path);
  ASSERT_EQ(rows.size(), static_cast<size_t>(resultswell::kCardPoints));
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 9u);
    for (int c : {0, 1, 2, 3, 4, 7, 8}) EXPECT_EQ(row[c], "") << c;
    EXPECT_NE(row[5], "");
    EXPECT_NE(row[6], "");
  }

  ASSERT_EQ(RunDesign(h), 1);
  for (int s = 0; s < 4; ++s) expectResultsOf(h, s);
  EXPECT_EQ(GetPredDynoPointCount(h), predicted);
  EXPECT_DOUBLE_EQ(GetWaveResults(h).pred.pumpStroke, ran.pred.pumpStroke);
  EXPECT_DOUBLE_EQ(GetWaveResults(h).diag.pumpStroke, ran.diag.pumpStroke);
}

// The measured card as loaded, never diagnosed: before any run, with the
// diagnosis skipped, and with a diagnostic damping of 3 (beyond the 2 of a
// critically damped string), which the run refuses. No pump card, pump
// stroke or displacement is handed out, and the export's two measured pump
// cells are empty.
TEST(ResultsNotWorkedOut, AMeasuredCardNotDiagnosedHasNoPumpCard) {
  LogCapture quiet;
  const struct {
    const char* what;
    bool run, skipMeas;
    double damping;
  } cases[] = {
      {"before any run", false, false, 0.1},
      {"diagnosis skipped", true, true, 0.1},
      {"damping refused", true, false, 3.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Engine h;
    Design d = full();
    d.diagDamping = c.damping;
    resultswell::apply(h, d);
    WaveSettings_t s = GetWaveSettings(h);
    s.skipMeas = c.skipMeas;
    ASSERT_EQ(SetWaveSettings(h, s), 1);
    if (c.run) {
      ASSERT_EQ(RunDesign(h), 1);
    }

    Outputs o;
    EXPECT_EQ(GetMeasuredPump(h, o[0], o[1]), 0);
    EXPECT_EQ(GetMeasuredPumpVelocity(h, o[2]), 0);
    EXPECT_TRUE(o.untouched());
    EXPECT_EQ(GetMeasuredRodLoadingCount(h), 0);
    EXPECT_EQ(GetWaveResults(h).diag.pumpStroke, 0.0);
    EXPECT_EQ(GetWaveResults(h).diag.dailyProduction, 0.0);

    ScratchFile csv("undiagnosed.csv");
    const auto rows = csvRows(h, csv.path);
    ASSERT_GE(rows.size(), static_cast<size_t>(resultswell::kCardPoints));
    for (int i = 0; i < resultswell::kCardPoints; ++i) {
      ASSERT_EQ(rows[i].size(), 9u);
      EXPECT_NE(rows[i][5], "") << i;
      EXPECT_EQ(rows[i][7], "") << i;
      EXPECT_EQ(rows[i][8], "") << i;
    }
  }
}

// A predicted card resized by the host (SetPredDynoPointCount) holds no
// prediction until the next run: no points (not n points of zeros), and
// the pump-friction pass, which diagnosed the prediction gone, none either.
TEST(ResultsNotWorkedOut, AResizedPredictedCardHoldsNoPrediction) {
  LogCapture quiet;
  Engine h;
  resultswell::apply(h, full());
  ASSERT_EQ(RunDesign(h), 1);
  expectResultsOf(h, 2);
  ASSERT_EQ(SetPredDynoPointCount(h, 637), 1);
  expectNothingOf(h, 2);
  expectNothingOf(h, 3);
  EXPECT_EQ(GetWaveResults(h).pred.pumpStroke, 0.0);
  // The diagnosis of the measured card stands: its inputs did not change.
  expectResultsOf(h, 0);
  ASSERT_EQ(RunDesign(h), 1);
  expectResultsOf(h, 2);
  expectResultsOf(h, 3);
}

// Every path that redraws the upscaled card from the series releases its
// diagnosis until the next run: the pump card, velocity, rod loading and
// cards at depth of the card it replaced belong to no card the side holds
// (the series of the band-limited card draws the same card again, and
// still no run has diagnosed this one). The redrawn surface card, an
// input, reads back; the other sides keep their results, their cards being
// unchanged. A term count the fit refuses changes nothing: the diagnosis
// stays, pump card and all.
TEST(ResultsNotWorkedOut, ARedrawnUpscaledCardHoldsNoDiagnosis) {
  LogCapture quiet;
  const struct {
    const char* what;
    std::function<void(vorn_opaque*)> redraw;
    int points;  // of the redrawn card
  } redraws[] = {
      {"position terms", [](vorn_opaque* h) { SetFourierCoeffCountPos(h, 12); }, resultswell::kUpscaledPoints},
      {"load terms", [](vorn_opaque* h) { SetFourierCoeffCountLoad(h, 12); }, resultswell::kUpscaledPoints},
      {"the term count held", [](vorn_opaque* h) { SetFourierCoeffCountPos(h, 3); }, resultswell::kUpscaledPoints},
      {"a design's term counts, its card kept",
       [](vorn_opaque* h) {
         ASSERT_EQ(ParseDesignFileContents(h, R"({"pred": {"fourier": {"p": 12, "l": 12}}})", 'V'), 1);
       },
       resultswell::kUpscaledPoints},
      {"a design's point count",
       [](vorn_opaque* h) { ASSERT_EQ(ParseDesignFileContents(h, R"({"pred": {"upsc_count": 500}})", 'V'), 1); },
       500},
      {"the point count", [](vorn_opaque* h) { ASSERT_EQ(SetUpscaledDynoPointCount(h, 300), 1); }, 300},
  };
  for (const auto& c : redraws) {
    SCOPED_TRACE(c.what);
    Engine h;
    resultswell::apply(h, full());
    ASSERT_EQ(RunDesign(h), 1);
    for (int s = 0; s < 4; ++s) expectResultsOf(h, s);

    c.redraw(h);
    expectNothingOf(h, 1);
    ASSERT_EQ(GetUpscaledDynoPointCount(h), c.points);
    Outputs o;
    ASSERT_EQ(GetUpscaledDyno(h, o[0], o[1]), 1);
    // 50 (1 - cos w) in, 11500 + 4500 sin w lb at a quarter of the stroke.
    EXPECT_NEAR(o[0][c.points / 4], 50.0, 1e-9);
    EXPECT_NEAR(o[1][c.points / 4], 16000.0, 1e-6);
    EXPECT_EQ(GetWaveParamsReadOnly(h).upscFeaNodeCount, 0);
    for (int s : {0, 2, 3}) expectResultsOf(h, s);

    ASSERT_EQ(RunDesign(h), 1);
    expectResultsOf(h, 1);
  }

  for (int refused : {0, 101}) {
    SCOPED_TRACE(refused);
    Engine h;
    resultswell::apply(h, full());
    ASSERT_EQ(RunDesign(h), 1);
    const int n = GetUpscaledDynoPointCount(h);
    std::vector<double> position(n), load(n);
    ASSERT_EQ(GetUpscaledPump(h, position.data(), load.data()), 1);
    SetFourierCoeffCountPos(h, refused);
    SetFourierCoeffCountLoad(h, refused);
    for (int s = 0; s < 4; ++s) expectResultsOf(h, s);
    std::vector<double> after(n), afterLoad(n);
    ASSERT_EQ(GetUpscaledPump(h, after.data(), afterLoad.data()), 1);
    EXPECT_EQ(after, position);
    EXPECT_EQ(afterLoad, load);
  }
}
