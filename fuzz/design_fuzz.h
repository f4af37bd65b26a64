// What the design-file fuzz targets share: a silent log, the engine's own
// document as the measure of "changed nothing", the check that every value a
// reader stores in a run configuration is a finite number, and the whole run
// of an XML format's target (read, refuse without a trace or mark every
// analysis out of date, write into the built-in template a file that reads
// back). What each format must hold beyond that stays in its own target.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "fuzz/scratch_file.h"
#include "vorn.h"

// Installed once per process: a fuzzer runs millions of inputs, and the log
// lines would only slow it down.
inline void silenceLog() {
  static const bool once = (SetLoggingCallback([](const char*) {}), true);
  (void)once;
}

// The design as the own-format writer sees it; two equal texts are the same
// design.
inline std::string writtenDesign(vorn& v) {
  return v.BuildDesignJson().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

inline bool finiteInputs(const WaveConfig& c) {
  const double values[] = {c.spm,        c.dampUp,     c.dampDn,         c.sgFluid,        c.viscFluid,
                           c.plungerDia, c.plungerLen, c.plungerFit,     c.pressureTubing, c.pressureCasing,
                           c.fluidLevel, c.GetPumpDepth(), c.GetAnchorDepth()};
  for (double x : values)
    if (!std::isfinite(x)) return false;
  return true;
}

inline bool allFiniteInputs(const vorn& v) {
  return finiteInputs(v.measConfig) && finiteInputs(v.upscConfig) && finiteInputs(v.predConfig);
}

inline void clearRunFlags(vorn& v) { v.measDirty = v.upscDirty = v.predDirty = v.pfricDirty = false; }
inline bool anyOutOfDate(const vorn& v) { return v.measDirty || v.upscDirty || v.predDirty || v.pfricDirty; }
inline bool allOutOfDate(const vorn& v) { return v.measDirty && v.upscDirty && v.predDirty && v.pfricDirty; }

using XmlDesignReader = bool (vorn::*)(char*);
using XmlDesignWriter = bool (vorn::*)(const char*, pugi::xml_document&);

// The whole file a writer wrote, to be read back.
inline std::string fuzzWrittenFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// One input for an XML format: a refused file changes nothing at all; a read
// one marks every analysis out of date, stores only finite values, stays
// within the format's 99 tapers and the survey setter's limit, and writes
// out into the format's built-in template a file that reads back.
inline int fuzzXmlDesign(const uint8_t* data, size_t size, XmlDesignReader read, const char* templateText,
                         XmlDesignWriter write, const char* fileName) {
  silenceLog();
  std::vector<char> text(data, data + size);
  text.push_back('\0');

  vorn v;
  clearRunFlags(v);
  const std::string before = writtenDesign(v);
  if (!(v.*read)(text.data())) {
    if (anyOutOfDate(v) || writtenDesign(v) != before) std::abort();
    return 0;
  }
  if (!allOutOfDate(v) || !allFiniteInputs(v)) std::abort();
  if (v.GetPredTaperCount() > 99 || v.GetDeviationSurveyCount() > VORN_MAX_SURVEY_STATIONS) std::abort();

  pugi::xml_document document;
  if (!document.load_string(templateText)) std::abort();
  const std::string target = fuzzScratchPath(fileName);
  if (!(v.*write)(target.c_str(), document)) std::abort();
  std::string written = fuzzWrittenFile(target);
  vorn back;
  if (!(back.*read)(&written[0])) std::abort();
  return 0;
}
