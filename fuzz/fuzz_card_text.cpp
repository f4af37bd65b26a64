// Feeds arbitrary bytes to the card-text reader: it must refuse or accept
// every input without reading out of bounds, what it accepts must be a whole
// card of finite values, and loading that text into an engine object (Fourier
// refit, upscaled card) must hold up as well, once the object has a speed
// for a card that gives none.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/engine.h"
#include "files/card_file.h"
#include "vorn.h"

namespace {
void quiet(const char*) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool once = (SetLoggingCallback(&quiet), true);
  (void)once;
  const char* text = reinterpret_cast<const char*>(data);
  CardText card;
  if (!ParseCardText(text, size, &card)) return 0;
  if (card.position.empty() || card.position.size() != card.load.size() ||
      card.position.size() > static_cast<size_t>(kCardTextMaxPoints))
    std::abort();
  for (size_t i = 0; i < card.position.size(); ++i)
    if (!std::isfinite(card.position[i]) || !std::isfinite(card.load[i])) std::abort();
  if (card.hasSpeed && !(card.spm > 0.0 && std::isfinite(card.spm))) std::abort();
  if (card.title.size() > 63) std::abort();

  vorn v;
  v.SetFourierCoeffCountPos(23);
  v.SetFourierCoeffCountLoad(50);
  v.upscConfig.SetPointCount(256);
  v.upscConfig.ClearAndReallocArrays();
  const std::string terminated(text, size);
  // A new object holds no speed: a card without one is refused, and taken
  // once the design holds one.
  if (v.LoadDynFromFileContents(terminated.c_str()) != card.hasSpeed) std::abort();
  if (!card.hasSpeed) {
    const double position[2] = {0.0, 1.0}, load[2] = {0.0, 1.0};
    if (!v.LoadDyn(5.0, position, load, 2)) std::abort();
    if (!v.LoadDynFromFileContents(terminated.c_str())) std::abort();
  }
  if (v.measConfig.pointCount != static_cast<int>(card.position.size())) std::abort();
  return 0;
}
