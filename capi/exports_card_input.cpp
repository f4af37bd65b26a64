// Exports of the measured card input: arrays, card text and card text files.
#include "capi/export_frame.h"

extern "C" {

// Checks stop at the first failure, each logging its own line: both arrays non-null, then count in
// 1..VORN_MAX_CARD_POINTS (0 or negative fails the unsigned test), then no nesting in another
// call; spm moves to the front for the engine.
int LoadDyn(vorn_opaque* h, const double* position, const double* load, int count, double spm) {
  return exported(h, 0, [&](vorn& v) {
    return requirePtrs(position, load) && requireCount(count, VORN_MAX_CARD_POINTS) &&
                   requireOutsideCallsOf(v, "LoadDyn")
               ? v.LoadDyn(spm, position, load, count)
               : 0;
  });
}

// The text takes no count here: its length and format are left to the engine.
int LoadDynFromFileContents(vorn_opaque* h, const char* text) {
  return exported(h, 0, [&](vorn& v) {
    return requirePtrs(text) && requireOutsideCallsOf(v, "LoadDynFromFileContents") ? v.LoadDynFromFileContents(text) : 0;
  });
}

int LoadDynFromFile(vorn_opaque* h, const char* path) {
  return exported(h, 0, [&](vorn& v) {
    return requirePtrs(path) && requireOutsideCallsOf(v, "LoadDynFromFile") ? v.LoadDynFromFile(path) : 0;
  });
}

}  // extern "C"
