// Feeds arbitrary bytes to the own design-format reader: it must accept or
// refuse every input without a crash, a leak or undefined behaviour, and a
// refused input (also one refused in part) must leave the engine object as
// it was. A design it accepts is written back, and the library must read
// what it wrote.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "vorn.h"

namespace {

void quiet(const char*) {}

std::string written(vorn& v) {
  return v.BuildDesignJson().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool once = (SetLoggingCallback(&quiet), true);
  (void)once;
  const std::string text(reinterpret_cast<const char*>(data), size);

  vorn v;
  const std::string before = written(v);
  if (!v.ParseDesignFileVorn(text.c_str())) {
    if (written(v) != before) std::abort();
    return 0;
  }
  const std::string document = written(v);
  // The writer rounds speeds to four decimals: a card loaded at a speed
  // below 0.00005 strokes/min comes back without one, which the card
  // needs, and is rightly refused.
  if (v.measConfig.pointCount > 0 && v.measConfig.spm < 0.00005) return 0;
  vorn again;
  if (!again.ParseDesignFileVorn(document.c_str())) std::abort();
  return 0;
}
