// Feeds arbitrary bytes to the Srod design reader: it must refuse what is
// not XML, what the setters would refuse in part, a value that is no number
// or a list shorter than its count, without touching the engine object, read
// anything else (field or metric units, lists longer than their counts)
// without reading out of bounds or storing a value that is not finite, and
// the design it leaves must write out into the built-in template.
#include <cstddef>
#include <cstdint>

#include "fuzz/design_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzzXmlDesign(data, size, &vorn::ParseDesignFileSrod, DesignFileTemplateSrod, &vorn::WriteDesignFileSrod,
                       "design.inp");
}
