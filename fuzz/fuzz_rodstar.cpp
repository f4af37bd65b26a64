// Feeds arbitrary bytes to the Rodstar design reader: it must refuse what is
// not XML, or what the setters would refuse in part, without touching the
// engine object, read anything else without reading out of bounds or storing
// a value that is not finite, and the design it leaves must write out into
// the built-in template.
#include <cstddef>
#include <cstdint>

#include "fuzz/design_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzzXmlDesign(data, size, &vorn::ParseDesignFileRodstar, DesignFileTemplateRodstar,
                       &vorn::WriteDesignFileRodstar, "design.rsdx");
}
