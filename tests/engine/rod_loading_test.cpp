// The rod-loading and side-load getters through the exported interface: the
// frame, and what an object reports before any run has filled an envelope
// or a profile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/log_capture.h"
#include "vorn.h"
#include "tests/engine/rod_sections.h"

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
  // No grid yet: one point (the surface) for the three grid sides, none for
  // the pump-friction pass, whose results are released with it.
  EXPECT_EQ(GetMeasuredRodLoadingCount(e), 1);
  EXPECT_EQ(GetUpscaledRodLoadingCount(e), 1);
  EXPECT_EQ(GetPredRodLoadingCount(e), 1);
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
