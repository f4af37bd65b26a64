// Feeds arbitrary bytes to the Srod design reader: it must refuse what is
// not XML, or what the setters would refuse in part, without touching the
// engine object, read anything else without
// reading out of bounds or storing a value that is not finite, and the
// design it leaves must write out into the built-in template.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "fuzz/scratch_file.h"
#include "vorn.h"

namespace {
void quiet(const char*) {}

std::string written(vorn& v) {
  return v.BuildDesignJson().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool finiteInputs(const WaveConfig& c) {
  return std::isfinite(c.fluidLevel) && std::isfinite(c.sgFluid) && std::isfinite(c.plungerDia) &&
         std::isfinite(c.pressureTubing) && std::isfinite(c.pressureCasing) && std::isfinite(c.GetPumpDepth()) &&
         std::isfinite(c.GetAnchorDepth());
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool once = (SetLoggingCallback(&quiet), true);
  (void)once;
  std::vector<char> text(data, data + size);
  text.push_back('\0');

  vorn v;
  v.measDirty = v.upscDirty = v.predDirty = v.pfricDirty = false;
  const std::string before = written(v);
  if (!v.ParseDesignFileSrod(text.data())) {
    // A refused file changes nothing at all.
    if (v.measDirty || v.upscDirty || v.predDirty || v.pfricDirty || written(v) != before) std::abort();
    return 0;
  }
  if (!(v.measDirty && v.upscDirty && v.predDirty && v.pfricDirty)) std::abort();
  for (const WaveConfig* c : {&v.measConfig, &v.upscConfig, &v.predConfig})
    if (!finiteInputs(*c)) std::abort();
  if (v.GetPredTaperCount() > 99 || v.GetDeviationSurveyCount() > 20000) std::abort();

  pugi::xml_document document;
  if (!document.load_string(DesignFileTemplateSrod)) std::abort();
  static const std::string target = fuzzScratchPath("design.inp");
  if (!v.WriteDesignFileSrod(target.c_str(), document)) std::abort();
  return 0;
}
