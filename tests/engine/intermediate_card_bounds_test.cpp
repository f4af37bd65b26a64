// The cards at depth as a host reads them: arrays sized exactly by the
// side's point count (GetXDynoPointCount), once with guard entries behind
// them that no call may touch and once with nothing behind them (for the
// AddressSanitizer build). Every side (1 measured, 2 upscaled, 3 predicted,
// 4 pump friction), every row from above the surface to below the pump,
// after every predictive algorithm, with the predicted card thinned and not,
// and again after the host has resized the cards the rows were recorded
// from. The rows the run recorded are the cards themselves at the surface
// and at the pump, so those two rows must read back as the side's surface
// and pump cards. (The upscaled analysis records none: no switch turns its
// recording on, and its rows must fit all the same.)
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "tests/engine/results_well.h"
#include "tests/log_capture.h"
#include "vorn.h"

namespace {

constexpr double kGuard = -7.25e77;  // no card holds this

// Guard entries behind an array of n: room for a getter that wrote a few
// times too many to show as a failure rather than corrupt the heap.
int guards(int n) { return 64 + 4 * n; }

int pointCount(vorn_opaque* h, int type) {
  switch (type) {
    case 1:
      return GetMeasuredDynoPointCount(h);
    case 2:
      return GetUpscaledDynoPointCount(h);
    case 3:
      return GetPredDynoPointCount(h);
    default:
      return GetPfricDynoPointCount(h);
  }
}

int surfaceAndPump(vorn_opaque* h, int type, std::vector<double>* out) {
  switch (type) {
    case 1:
      return GetMeasuredDyno(h, out[0].data(), out[1].data()) && GetMeasuredPump(h, out[2].data(), out[3].data());
    case 2:
      return GetUpscaledDyno(h, out[0].data(), out[1].data()) && GetUpscaledPump(h, out[2].data(), out[3].data());
    case 3:
      return GetPredDyno(h, out[0].data(), out[1].data()) && GetPredPump(h, out[2].data(), out[3].data());
    default:
      return GetPfricDyno(h, out[0].data(), out[1].data()) && GetPfricPump(h, out[2].data(), out[3].data());
  }
}

// Depth points of the side's grid, an upper bound of its rows: the rows of
// the cards are the grid's points, surface to pump.
int rowBound(vorn_opaque* h, int type) {
  const WaveParamsReadOnly_t r = GetWaveParamsReadOnly(h);
  switch (type) {
    case 1:
      return r.measFeaNodeCount + 1;
    case 2:
      return r.upscFeaNodeCount + 1;
    case 3:
      return std::max(r.predFeaNodeCount + 1, GetPredRodLoadingCount(h));
    default:
      return GetPfricRodLoadingCount(h);
  }
}

struct Row {
  int result;
  std::vector<double> position, load;  // the entries written, guards cut off
};

// One row read into arrays of exactly n entries and the guards behind them.
Row readRow(vorn_opaque* h, int row, int type, int n) {
  const int end = n + guards(n);
  std::vector<double> position(end, kGuard), load(end, kGuard);
  Row r;
  r.result = GetIntermediateCard(h, row, type, position.data(), load.data());
  for (int i = n; i < end; ++i) {
    EXPECT_EQ(position[i], kGuard) << "row " << row << " wrote position entry " << i << " of " << n;
    EXPECT_EQ(load[i], kGuard) << "row " << row << " wrote load entry " << i << " of " << n;
    if (position[i] != kGuard || load[i] != kGuard) break;
  }
  r.position.assign(position.begin(), position.begin() + n);
  r.load.assign(load.begin(), load.begin() + n);
  return r;
}

// The same row into arrays of exactly n entries, nothing behind them: the
// AddressSanitizer build stops any write past them.
void readExact(vorn_opaque* h, int row, int type, int n) {
  std::vector<double> position(n), load(n);
  GetIntermediateCard(h, row, type, position.data(), load.data());
}

bool written(const std::vector<double>& a) { return std::count(a.begin(), a.end(), kGuard) == 0; }
bool untouched(const std::vector<double>& a) {
  return std::count(a.begin(), a.end(), kGuard) == static_cast<long>(a.size());
}

// Every row of a side: none writes past n entries; a recorded row writes all
// n, one outside the grid zeros or nothing. Returns the rows recorded.
std::vector<Row> checkRows(vorn_opaque* h, int type, int n) {
  std::vector<Row> recorded;
  const int bound = rowBound(h, type);
  for (int row : {-1000000, -1}) {
    readExact(h, row, type, n);
    const Row r = readRow(h, row, type, n);
    EXPECT_EQ(r.result, 0) << "row " << row;
  }
  for (int row = 0; row <= bound + 2; ++row) {
    readExact(h, row, type, n);
    Row r = readRow(h, row, type, n);
    if (r.result == 1 && written(r.position) && written(r.load)) {
      recorded.push_back(std::move(r));
      continue;
    }
    // Outside the rows recorded: zeros, or nothing at all.
    for (const std::vector<double>* a : {&r.position, &r.load})
      for (double x : *a) EXPECT_TRUE(x == 0.0 || x == kGuard) << "row " << row << " result " << r.result;
  }
  readExact(h, 1000000, type, n);
  const Row far = readRow(h, 1000000, type, n);
  EXPECT_EQ(far.result, 0);
  return recorded;
}

class IntermediateCardBounds : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(IntermediateCardBounds, EveryRowOfEverySideFitsTheSidesPointCount) {
  LogCapture quiet;
  Engine h;
  resultswell::Design d;
  d.algorithm = std::get<0>(GetParam());
  d.maxOutputPoints = std::get<1>(GetParam());
  d.diagCards = d.predCards = true;
  resultswell::apply(h, d);
  ASSERT_EQ(RunDesign(h), 1);
  ValidationIssue_t issues[64];
  const int found = ValidateDesign(h, issues, 64);
  for (int i = 0; i < found; ++i) ASSERT_NE(issues[i].severity, RunFailed) << issues[i].code;
  // The prediction has more points than the host's maximum: thinned, every
  // third or so point.
  const WaveParamsReadOnly_t ro = GetWaveParamsReadOnly(h);
  ASSERT_GT(ro.predPointCount, 1001);
  if (d.maxOutputPoints > 0) {
    ASSERT_LE(GetPredDynoPointCount(h), 1001);
  }

  for (int type = 1; type <= 4; ++type) {
    SCOPED_TRACE(::testing::Message() << "type " << type);
    const int n = pointCount(h, type);
    ASSERT_GT(n, 1);
    const std::vector<Row> rows = checkRows(h, type, n);
    // No switch records the upscaled analysis's cards.
    if (type == 2) {
      EXPECT_TRUE(rows.empty());
      continue;
    }
    ASSERT_GE(rows.size(), 2u);

    // The surface row is the surface card, the deepest the pump card, as the
    // side's card getters give them (thinned alike).
    std::vector<double> cards[4] = {std::vector<double>(n), std::vector<double>(n), std::vector<double>(n),
                                    std::vector<double>(n)};
    ASSERT_EQ(surfaceAndPump(h, type, cards), 1);
    for (int i = 0; i < n; ++i) {
      ASSERT_NEAR(rows.front().position[i], cards[0][i], 1e-9) << i;
      ASSERT_NEAR(rows.front().load[i], cards[1][i], 1e-6) << i;
      ASSERT_NEAR(rows.back().position[i], cards[2][i], 1e-9) << i;
      ASSERT_NEAR(rows.back().load[i], cards[3][i], 1e-6) << i;
    }

    // A time slice holds one value per depth: at most the grid's points.
    const int depths = rowBound(h, type);
    std::vector<double> position(depths + guards(depths), kGuard), load(depths + guards(depths), kGuard);
    ASSERT_EQ(GetIntermediateTimeSlice(h, 0, type, position.data(), load.data()), 1);
    EXPECT_TRUE(untouched(std::vector<double>(position.begin() + depths, position.end())));
    EXPECT_TRUE(untouched(std::vector<double>(load.begin() + depths, load.end())));
  }

  // The host redraws the upscaled card and resizes the predicted one: the
  // cards recorded from the old ones no longer fit, and none is handed out.
  // The upscaled card, an input, counts its new points; the predicted card
  // holds no prediction until the next run and counts none.
  ASSERT_EQ(SetUpscaledDynoPointCount(h, 150), 1);
  ASSERT_EQ(SetPredDynoPointCount(h, 500), 1);
  for (int type : {2, 3}) {
    SCOPED_TRACE(::testing::Message() << "resized, type " << type);
    const int n = pointCount(h, type);
    ASSERT_EQ(n, type == 2 ? 150 : 0);
    EXPECT_TRUE(checkRows(h, type, std::max(n, 500)).empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Algorithms, IntermediateCardBounds,
                         ::testing::Combine(::testing::Values(STANDARD, OLD, EXPERIMENTAL, STANDARD_LOADING_MODEL),
                                            ::testing::Values(-1, 1001)),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
                           return "Type" + std::to_string(std::get<0>(info.param)) +
                                  (std::get<1>(info.param) > 0 ? "Thinned" : "Whole");
                         });

}  // namespace
