// Feeds arbitrary bytes to the own design-format reader: it must accept or
// refuse every input without a crash, a leak or undefined behaviour, and a
// refused input (also one refused in part) must leave the engine object as
// it was. A design it accepts is written back, and the library must read
// what it wrote (or, for the two designs below, refuse to write it).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "files/design_files.h"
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
  // The writer refuses to save a design the reader would not take back. Two
  // such designs can be read: a card at a speed that the writer's four
  // decimals round to 0.0, and rods whose lengths add up past the largest
  // double, whose foot (the pump depth without tubing) is then infinite.
  // Every other design is saved and must read back.
  std::string why;
  if (!DesignTextReadsBack(v, document, why)) {
    if (why == "diag.spm: a speed above 0 for the measured card" || why == "diag.pump_depth: a number" ||
        why == "pred.pump_depth: a number")
      return 0;
    std::abort();
  }
  vorn again;
  if (!again.ParseDesignFileVorn(document.c_str())) std::abort();
  return 0;
}
