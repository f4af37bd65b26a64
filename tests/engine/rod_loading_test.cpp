// The rod-loading and side-load getters through the exported interface: the
// frame, what an object reports before any run has filled an envelope or a
// profile, and where a predicted profile ends. (After a failed run:
// failed_run_getters_test.cpp.)
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/engine/results_well.h"
#include "tests/engine/rod_sections.h"
#include "tests/log_capture.h"
#include "vorn.h"

namespace {

using LoadingFn = int (*)(vorn_opaque*, double*, double*, double*, double*, double*);
using SideFn = int (*)(vorn_opaque*, double*, double*, double*);
using CountFn = int (*)(vorn_opaque*);

const LoadingFn kLoading[] = {GetMeasuredRodLoading, GetUpscaledRodLoading, GetPredRodLoading, GetPfricRodLoading};
const SideFn kSide[] = {GetMeasuredSideLoad, GetUpscaledSideLoad, GetPredSideLoad, GetPfricSideLoad};
const CountFn kCounts[] = {GetMeasuredRodLoadingCount, GetUpscaledRodLoadingCount, GetPredRodLoadingCount,
                           GetPfricRodLoadingCount,    GetMeasuredSideLoadCount,   GetUpscaledSideLoadCount,
                           GetPredSideLoadCount,       GetPfricSideLoadCount};

int count(const std::vector<std::string>& lines, const std::string& text) {
  int n = 0;
  for (const auto& l : lines) n += l == text;
  return n;
}

}  // namespace

TEST(RodLoadingApi, NullHandleAndNullPointers) {
  LogCapture log;
  Engine e;
  double a[1], b[1], c[1], d[1], f[1];
  for (LoadingFn g : kLoading) {
    EXPECT_EQ(g(nullptr, a, b, c, d, f), 0);
    EXPECT_EQ(g(e, a, b, c, d, nullptr), 0);
  }
  for (SideFn g : kSide) {
    EXPECT_EQ(g(nullptr, a, b, c), 0);
    EXPECT_EQ(g(e, nullptr, b, c), 0);
  }
  for (CountFn g : kCounts) EXPECT_EQ(g(nullptr), 0);
  const auto lines = log.take();
  EXPECT_EQ(count(lines, "FFI Error: null handle"), 16);
  EXPECT_EQ(count(lines, "FFI Error: null pointer"), 8);
}

TEST(RodLoadingApi, BeforeAnyRunThereIsNothingToRead) {
  Engine e;
  const TaperBase_t t = rod(4000.0, 0.875);
  ASSERT_EQ(SetDiagTapers(e, &t, 1, 1.0), 1);
  // No grid yet, so no envelope: no points on any side, as no getter writes
  // one.
  EXPECT_EQ(GetMeasuredRodLoadingCount(e), 0);
  EXPECT_EQ(GetUpscaledRodLoadingCount(e), 0);
  EXPECT_EQ(GetPredRodLoadingCount(e), 0);
  EXPECT_EQ(GetPfricRodLoadingCount(e), 0);
  double a[1] = {-1.0}, b[1], c[1], d[1], f[1];
  for (LoadingFn g : kLoading) EXPECT_EQ(g(e, a, b, c, d, f), 0);
  EXPECT_EQ(GetMeasuredSideLoadCount(e), 0);
  EXPECT_EQ(GetUpscaledSideLoadCount(e), 0);
  EXPECT_EQ(GetPredSideLoadCount(e), 0);
  EXPECT_EQ(GetPfricSideLoadCount(e), 0);
  for (SideFn g : kSide) EXPECT_EQ(g(e, a, b, c), 0);
  EXPECT_EQ(a[0], -1.0);
}

namespace {

constexpr double kUnwritten = -7.25e77;
constexpr size_t kRoom = 100000;  // more than any count here

struct Outputs {
  std::vector<double> a = std::vector<double>(kRoom, kUnwritten), b = a, c = a, d = a, f = a;
};

bool hasIssue(vorn_opaque* h, int code) {
  std::vector<ValidationIssue_t> issues(64);
  const int n = ValidateDesign(h, issues.data(), static_cast<int>(issues.size()));
  for (int i = 0; i < n; ++i)
    if (issues[i].code == code) return true;
  return false;
}

}  // namespace

namespace {

double range(const std::vector<double>& a) {
  const auto mm = std::minmax_element(a.begin(), a.end());
  return *mm.second - *mm.first;
}

}  // namespace

// The rod loading of a prediction runs from the surface down to the pump at
// 5000 ft, whatever the solver: no point below the string. The older solver's
// 22 equal elements put its points every 5000/22 = 227.3 ft. The surface
// point's envelope is the polished rod's peak and low load, the pump's the
// pump card's (taken over the one stroke recorded).
TEST(RodLoadingApi, ThePredictedProfileEndsAtThePump) {
  LogCapture quiet;
  for (int algorithm : {STANDARD, OLD, EXPERIMENTAL, STANDARD_LOADING_MODEL}) {
    SCOPED_TRACE(::testing::Message() << "algorithm " << algorithm);
    Engine h;
    resultswell::Design d;
    d.algorithm = algorithm;
    d.card = false;
    d.pfric = false;
    resultswell::apply(h, d);
    ASSERT_EQ(RunDesign(h), 1);
    ASSERT_FALSE(hasIssue(h, 8003));

    const int n = GetPredRodLoadingCount(h);
    ASSERT_GT(n, 2);
    Outputs o;
    ASSERT_EQ(GetPredRodLoading(h, o.a.data(), o.b.data(), o.c.data(), o.d.data(), o.f.data()), 1);
    EXPECT_EQ(o.a[n], kUnwritten);
    EXPECT_EQ(o.a[0], 0.0);
    EXPECT_NEAR(o.a[n - 1], 5000.0, 1e-6);
    for (int i = 1; i < n; ++i) ASSERT_GT(o.a[i], o.a[i - 1]) << i;
    if (algorithm == OLD) {
      ASSERT_EQ(n, 23);
      for (int i = 0; i < n; ++i) EXPECT_NEAR(o.a[i], i * 5000.0 / 22.0, 1e-6) << i;
    }

    const int points = GetPredDynoPointCount(h);
    std::vector<double> sp(points), sl(points), pp(points), pl(points);
    ASSERT_EQ(GetPredDyno(h, sp.data(), sl.data()), 1);
    ASSERT_EQ(GetPredPump(h, pp.data(), pl.data()), 1);
    // The envelope is taken at every time step, the card at its points: the
    // same loads for the marching solvers; the implicit solver's profile
    // comes from its own mesh, within a few pounds.
    const double tol = algorithm == EXPERIMENTAL ? 0.005 * range(sl) : 1e-6;
    EXPECT_NEAR(o.b[0], *std::max_element(sl.begin(), sl.end()), tol);
    EXPECT_NEAR(o.c[0], *std::min_element(sl.begin(), sl.end()), tol);
    EXPECT_NEAR(o.b[n - 1], *std::max_element(pl.begin(), pl.end()), tol);
    EXPECT_NEAR(o.c[n - 1], *std::min_element(pl.begin(), pl.end()), tol);
  }
}
