// Exports of the rod loading along the string and the side loads along the
// well path, per side. Output arrays are the caller's, sized by the count
// getters; no count is checked here.
#include "capi/export_frame.h"

extern "C" {

// Each count getter gives the number of entries its array getter writes to every output. The
// caller sizes the arrays from it, and 0 comes back on failure.
int GetMeasuredRodLoadingCount(vorn_opaque* h) {
  return exported(h, 0, [&](vorn& v) { return v.GetMeasuredRodLoadingCount(); });
}

// All five pointers are tested before the engine is called, so one null array means nothing is
// written. The engine's result is folded to 1 or 0.
int GetMeasuredRodLoading(vorn_opaque* h, double* depth, double* maxLoad, double* minLoad, double* maxPct,
                          double* minPct) {
  return exported(h, 0, [&](vorn& v) {
    return requirePtrs(depth, maxLoad, minLoad, maxPct, minPct) &&
                   v.GetMeasuredRodLoading(depth, maxLoad, minLoad, maxPct, minPct)
               ? 1
               : 0;
  });
}

// Sizes the depth, side-load and drag arrays of GetMeasuredSideLoad.
int GetMeasuredSideLoadCount(vorn_opaque* h) {
  return exported(h, 0, [&](vorn& v) { return v.GetMeasuredSideLoadCount(); });
}

// As with the rod loading, a null array stops the call before the engine writes anything.
int GetMeasuredSideLoad(vorn_opaque* h, double* depth, double* sideLoad, double* drag) {
  return exported(h, 0, [&](vorn& v) {
    return requirePtrs(depth, sideLoad, drag) && v.GetMeasuredSideLoad(depth, sideLoad, drag) ? 1 : 0;
  });
}

// The upscaled, pred and Pfric families repeat the measured pair of count and fill exactly; only
// the engine member behind them differs.
int GetUpscaledRodLoadingCount(vorn_opaque* h) {
  return exported(h, 0, [&](vorn& v) { return v.GetUpscaledRodLoadingCount(); });
}

int GetUpscaledRodLoading(vorn_opaque* h, double* depth, double* maxLoad, double* minLoad, double* maxPct,
                          double* minPct) {
  return exported(h, 0, [&](vorn& v) {
    return requirePtrs(depth, maxLoad, minLoad, maxPct, minPct) &&
                   v.GetUpscaledRodLoading(depth, maxLoad, minLoad, maxPct, minPct)
               ? 1
               : 0;
  });
}

int GetUpscaledSideLoadCount(vorn_opaque* h) {
  return exported(h, 0, [&](vorn& v) { return v.GetUpscaledSideLoadCount(); });
}

// The three arrays each need GetUpscaledSideLoadCount doubles.
int GetUpscaledSideLoad(vorn_opaque* h, double* depth, double* sideLoad, double* drag) {
  return exported(h, 0, [&](vorn& v) {
    return requirePtrs(depth, sideLoad, drag) && v.GetUpscaledSideLoad(depth, sideLoad, drag) ? 1 : 0;
  });
}

int GetPredRodLoadingCount(vorn_opaque* h) {
  return exported(h, 0, [&](vorn& v) { return v.GetPredRodLoadingCount(); });
}

// The count that sizes these five arrays is GetPredRodLoadingCount, not the measured one.
int GetPredRodLoading(vorn_opaque* h, double* depth, double* maxLoad, double* minLoad, double* maxPct, double* minPct) {
  return exported(h, 0, [&](vorn& v) {
    return requirePtrs(depth, maxLoad, minLoad, maxPct, minPct) &&
                   v.GetPredRodLoading(depth, maxLoad, minLoad, maxPct, minPct)
               ? 1
               : 0;
  });
}

int GetPredSideLoadCount(vorn_opaque* h) {
  return exported(h, 0, [&](vorn& v) { return v.GetPredSideLoadCount(); });
}

// Each of the three arrays takes GetPredSideLoadCount doubles.
int GetPredSideLoad(vorn_opaque* h, double* depth, double* sideLoad, double* drag) {
  return exported(h, 0, [&](vorn& v) {
    return requirePtrs(depth, sideLoad, drag) && v.GetPredSideLoad(depth, sideLoad, drag) ? 1 : 0;
  });
}

int GetPfricRodLoadingCount(vorn_opaque* h) {
  return exported(h, 0, [&](vorn& v) { return v.GetPfricRodLoadingCount(); });
}

// Sized by GetPfricRodLoadingCount; the same folding to 1 or 0 applies.
int GetPfricRodLoading(vorn_opaque* h, double* depth, double* maxLoad, double* minLoad, double* maxPct,
                       double* minPct) {
  return exported(h, 0, [&](vorn& v) {
    return requirePtrs(depth, maxLoad, minLoad, maxPct, minPct) &&
                   v.GetPfricRodLoading(depth, maxLoad, minLoad, maxPct, minPct)
               ? 1
               : 0;
  });
}

int GetPfricSideLoadCount(vorn_opaque* h) {
  return exported(h, 0, [&](vorn& v) { return v.GetPfricSideLoadCount(); });
}

// Sized by GetPfricSideLoadCount; each of depth, sideLoad and drag needs that many doubles.
int GetPfricSideLoad(vorn_opaque* h, double* depth, double* sideLoad, double* drag) {
  return exported(h, 0, [&](vorn& v) {
    return requirePtrs(depth, sideLoad, drag) && v.GetPfricSideLoad(depth, sideLoad, drag) ? 1 : 0;
  });
}

}  // extern "C"
