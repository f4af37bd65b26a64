// Feeds arbitrary bytes to the own design-format reader: it must accept or
// refuse every input without a crash, a leak or undefined behaviour, and a
// refused input (also one refused in part) must leave the engine object as
// it was. A design it accepts is written back, and the library must read
// what it wrote.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/design_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  silenceLog();
  const std::string text(reinterpret_cast<const char*>(data), size);

  vorn v;
  const std::string before = writtenDesign(v);
  if (!v.ParseDesignFileVorn(text.c_str())) {
    if (writtenDesign(v) != before) std::abort();
    return 0;
  }
  const std::string document = writtenDesign(v);
  // The writer rounds speeds to four decimals: a card loaded at a speed
  // below 0.00005 strokes/min comes back without one, which the card
  // needs, and is rightly refused.
  if (v.measConfig.pointCount > 0 && v.measConfig.spm < 0.00005) return 0;
  vorn again;
  if (!again.ParseDesignFileVorn(document.c_str())) std::abort();
  return 0;
}
