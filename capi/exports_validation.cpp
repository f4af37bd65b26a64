// Export of design validation. The capacity goes through unchecked: a
// capacity of zero or less is a valid request for nothing.
#include <cstddef>
#include <mutex>

#include "capi/export_frame.h"

static_assert(sizeof(ValidationIssue_t) == 24, "ValidationIssue_t layout");
static_assert(offsetof(ValidationIssue_t, valueA) == 8, "ValidationIssue_t layout");
static_assert(offsetof(ValidationIssue_t, valueB) == 16, "ValidationIssue_t layout");

extern "C" {

int ValidateDesign(vorn_opaque* h, ValidationIssue_t* out, int max) {
  return exported(h, 0, [&](vorn& v) {
    if (!requirePtrs(out) || !requireOutsideCallsOf(v, "ValidateDesign")) return 0;
    std::lock_guard lock(v.runLock);  // the outcome of a run in progress is not read half-written
    return v.ValidateDesign(out, max);
  });
}

}  // extern "C"
