// A steel rod taper as the implicit solver's tests and benchmarks describe
// their strings: the material fixed at 30.5e6 psi and 491 lb/ft3, so that the
// checks do not depend on the grade table, and the area from the diameter.
// Damping and friction stay at zero for a test to set.
#pragma once

#include <cmath>
#include <cstdint>

#include "implicit/rod_taper.h"

inline mxc::RodTaper steelTaper(int32_t gradeCode, double lengthFt, double diameterIn, double weightLbPerFt,
                                double bottomDepthFt) {
  mxc::RodTaper t;
  t.gradeCode = gradeCode;
  t.length = lengthFt;
  t.diameter = diameterIn;
  t.area = M_PI / 4.0 * diameterIn * diameterIn;
  t.weight = weightLbPerFt;
  t.modulus = 30.5e6;
  t.density = 491.0;
  t.bottomDepth = bottomDepthFt;
  return t;
}
