// Reset under memory pressure: every allocation that building the new design
// makes is failed in turn, and each time the host's object must come back
// exactly as it was, still usable and still deletable. The allocator below
// passes everything through until a test arms it on its own thread.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "tests/log_capture.h"
#include "vorn.h"
#include "tests/engine/rod_sections.h"

namespace {
thread_local long g_allocationsBeforeFailure = -1;  // -1: never fail
}

// Kept out of line: inlined next to gtest's own new/delete pairs, GCC would
// take the free() below for a mismatch with the operator new it sees.
__attribute__((noinline)) void* operator new(std::size_t size) {
  if (g_allocationsBeforeFailure == 0) {
    g_allocationsBeforeFailure = -1;
    throw std::bad_alloc();
  }
  if (g_allocationsBeforeFailure > 0) --g_allocationsBeforeFailure;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

std::string title(vorn_opaque* h) {
  const char* t = GetDesignTitle(h);
  return t ? t : "";
}

void describe(vorn_opaque* h) {
  TaperBase_t t[2] = {rod(3000.0, 0.875), rod(2000.0, 0.75)};
  ASSERT_EQ(SetDiagTapers(h, t, 2, 1.0), 1);
  ASSERT_EQ(SetDesignTitle(h, "Well A"), 1);
  std::vector<double> pos(100), load(100);
  for (int i = 0; i < 100; ++i) {
    pos[i] = 40.0 * (1.0 - std::cos(2.0 * M_PI * i / 100));
    load[i] = 12000.0 + 2000.0 * std::sin(2.0 * M_PI * i / 100);
  }
  ASSERT_EQ(LoadDyn(h, pos.data(), load.data(), 100, 8.0), 1);
}

}  // namespace

TEST(Reset, AFailedRebuildLeavesTheOldDesignUsable) {
  vorn_opaque* h = CreateVornObj();
  ASSERT_NE(h, nullptr);
  describe(h);
  // 3000 x 2.224 + 2000 x 1.63 = 9932 lb in air.
  ASSERT_NEAR(GetWaveResults(h).diag.weightInAir, 9932.0, 1e-9);
  LogCapture log;
  int failures = 0;
  for (long k = 0; k < 64; ++k) {
    log.take();
    g_allocationsBeforeFailure = k;
    Reset(h);
    const bool failed = g_allocationsBeforeFailure == -1 && log.contains("Reset: the new design could not be built");
    g_allocationsBeforeFailure = -1;
    if (!failed) break;
    ++failures;
    EXPECT_EQ(title(h), "Well A") << k;
    EXPECT_EQ(GetDiagTaperCount(h), 2) << k;
    EXPECT_EQ(GetMeasuredDynoPointCount(h), 100) << k;
    EXPECT_NEAR(GetWaveResults(h).diag.weightInAir, 9932.0, 1e-9) << k;
  }
  EXPECT_GE(failures, 1);  // building the new design allocates
  // The last round went through: a new design.
  EXPECT_EQ(title(h), "New Design");
  EXPECT_EQ(GetDiagTaperCount(h), 0);
  EXPECT_EQ(GetMeasuredDynoPointCount(h), 0);
  // The object runs and deletes as any other.
  describe(h);
  EXPECT_EQ(RunDesign(h), 1);
  DeleteVornObj(h);
}
