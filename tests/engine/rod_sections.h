// Rod-string sections as the engine tests describe their wells: a length and
// a diameter, with the weight in air only where a test checks loads against
// it; every other field is left at zero so that the engine's defaults for the
// diameter apply. Shared by the tests through the exported interface and the
// unit tests alike, since the record is the public one.
#pragma once

#include "vorn.h"

inline TaperBase_t rod(double lengthFt, double diameterIn, double weightLbPerFt = 0.0) {
  TaperBase_t t{};
  t.length = lengthFt;
  t.diameter = diameterIn;
  t.weight = weightLbPerFt;
  return t;
}
