// Feeds arbitrary bytes to the card-text reader: it must refuse or accept
// every input without reading out of bounds, and what it accepts must be a
// whole card of finite values.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "files/card_file.h"
#include "vorn.h"

namespace {
void quiet(const char*) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool once = (SetLoggingCallback(&quiet), true);
  (void)once;
  CardText card;
  if (!ParseCardText(reinterpret_cast<const char*>(data), size, &card)) return 0;
  if (card.position.empty() || card.position.size() != card.load.size() ||
      card.position.size() > static_cast<size_t>(kCardTextMaxPoints))
    std::abort();
  for (size_t i = 0; i < card.position.size(); ++i)
    if (!std::isfinite(card.position[i]) || !std::isfinite(card.load[i])) std::abort();
  if (card.hasSpeed && !(card.spm > 0.0 && std::isfinite(card.spm))) std::abort();
  if (card.title.size() > 63) std::abort();
  return 0;
}
