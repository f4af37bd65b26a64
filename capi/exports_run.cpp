// Exports of the run driver and the run summary. The summary crosses the
// interface by value, so its layout is pinned here.
#include <cstddef>
#include <cstring>
#include <mutex>

#include "capi/export_frame.h"

static_assert(sizeof(WaveResult_t) == 19 * sizeof(double), "WaveResult_t layout");
static_assert(sizeof(WaveResults_t) == 352, "WaveResults_t layout");
static_assert(offsetof(WaveResults_t, diag) == 8, "WaveResults_t layout");
static_assert(offsetof(WaveResults_t, pred) == 160, "WaveResults_t layout");
static_assert(offsetof(WaveResults_t, pumpStateSteps) == 312, "WaveResults_t layout");
static_assert(offsetof(WaveResults_t, foCalculated) == 328, "WaveResults_t layout");
static_assert(offsetof(WaveResults_t, pdp) == 344, "WaveResults_t layout");

extern "C" {

int RunDesign(vorn_opaque* h) {
  return exported(h, 0, [](vorn& v) { return requireOutsideCallsOf(v, "RunDesign") ? v.RunDesign() : 0; });
}

WaveResults_t GetWaveResults(vorn_opaque* h) {
  // Cleared here, padding included, so a failure hands back zero bytes.
  WaveResults_t out;
  std::memset(&out, 0, sizeof out);
  exportedVoid(h, [&](vorn& v) {
    if (!requireOutsideCallsOf(v, "GetWaveResults")) return;
    std::lock_guard lock(v.runLock);  // it refreshes the card extremes the run writes
    out = v.GetWaveResults();
  });
  return out;
}

}  // extern "C"
