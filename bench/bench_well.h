// The well the engine benchmarks run, set through the exported interface the
// way a host sets it: 2000 ft of 1 in, 2500 ft of 7/8 in and 3500 ft of
// 3/4 in steel rods in 8000 ft of 2 7/8-in tubing. What each benchmark adds
// (card, survey, run parameters) stays with it; the implicit solver's
// benchmark builds the same well in that solver's own records.
#pragma once

#include "vorn.h"

namespace benchwell {

// A log receiver that drops every line: a benchmark measures the runs, not
// the log.
inline void quiet(const char*) {}

inline constexpr double kDepthFt = 8000.0;

inline TaperBase_t rod(double lengthFt, double diameterIn, double weightLbPerFt) {
  TaperBase_t t{};
  t.length = lengthFt;
  t.diameter = diameterIn;
  t.weight = weightLbPerFt;
  return t;
}

// The rod string (in fluid of specific gravity 1) and the tubing, on the
// predictive side or the diagnostic one.
inline void setThreeTaperWell(vorn_opaque* h, bool pred) {
  const TaperBase_t tapers[3] = {rod(2000.0, 1.0, 2.904), rod(2500.0, 0.875, 2.224), rod(3500.0, 0.75, 1.63)};
  TubingBase_t tubing{};
  tubing.length = kDepthFt;
  tubing.innerDiameter = 2.441;
  tubing.outerDiameter = 2.875;
  tubing.weight = 6.5;
  if (pred) {
    SetPredTapers(h, tapers, 3, 1.0);
    SetPredTubings(h, &tubing, 1);
  } else {
    SetDiagTapers(h, tapers, 3, 1.0);
    SetDiagTubings(h, &tubing, 1);
  }
}

}  // namespace benchwell
