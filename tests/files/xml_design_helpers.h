// Template documents, the two formats' readers and writers side by side, and
// engine-side helpers for the unit tests of the Rodstar and Srod design
// files; files and scratch paths come from the file tests' shared fixtures.
#pragma once

#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "tests/files/design_file_fixtures.h"

inline pugi::xml_document parsedTemplate(const char* text) {
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_string(text));
  return doc;
}

// Reads a design text into v the way the dispatcher does: from a writable
// copy, which the reader changes.
template <class Reader>
bool readText(vorn& v, Reader reader, std::string text) {
  return (v.*reader)(&text[0]);
}

inline void clearRunFlags(vorn& v) { v.measDirty = v.upscDirty = v.predDirty = v.pfricDirty = false; }
inline bool allOutOfDate(const vorn& v) { return v.measDirty && v.upscDirty && v.predDirty && v.pfricDirty; }
inline bool anyOutOfDate(const vorn& v) { return v.measDirty || v.upscDirty || v.predDirty || v.pfricDirty; }

inline std::vector<TaperBase_t> predTapers(vorn& v) {
  std::vector<TaperBase_t> t(v.GetPredTaperCount());
  v.GetPredTapers(t.data());
  return t;
}

inline std::vector<TubingBase_t> tubings(vorn& v, bool pred) {
  std::vector<TubingBase_t> t(pred ? v.GetPredTubingCount() : v.GetDiagTubingCount());
  pred ? v.GetPredTubings(t.data()) : v.GetDiagTubings(t.data());
  return t;
}

// Whether any of the lines taken from a log capture holds `text`.
inline bool hasLine(const std::vector<std::string>& lines, const std::string& text) {
  for (const auto& l : lines)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

// Each format's reader, writer, built-in template and hand-written files, for
// the tests that hold for both formats alike.
struct RodstarFormat {
  static constexpr const char* kName = "Rodstar";
  static constexpr const char* kExtension = ".rsdx";
  static constexpr const char* kWellFixture = "rodstar/well.rsdx";
  static constexpr const char* kWellTitle = "Smith 4-12";
  static constexpr const char* kBrokenFixture = "rodstar/broken.rsdx";
  // A template without the element that holds the values.
  static constexpr const char* kNoValuesTemplate = "<x><input/></x>";
  static constexpr const char* kNoValuesLine = "The Rodstar template has no r:input element; nothing written";
  static const char* templateText() { return DesignFileTemplateRodstar; }
  static bool read(vorn& v, const std::string& text) { return readText(v, &vorn::ParseDesignFileRodstar, text); }
  static bool readNothing(vorn& v) { return v.ParseDesignFileRodstar(nullptr); }
  static bool write(vorn& v, const std::string& path, pugi::xml_document& doc) {
    return v.WriteDesignFileRodstar(path.c_str(), doc);
  }
};

struct SrodFormat {
  static constexpr const char* kName = "Srod";
  static constexpr const char* kExtension = ".inp";
  static constexpr const char* kWellFixture = "srod/well.inp";
  static constexpr const char* kWellTitle = "Brown 2";
  static constexpr const char* kBrokenFixture = "srod/broken.inp";
  static constexpr const char* kNoValuesTemplate = "<x><case/></x>";
  static constexpr const char* kNoValuesLine = "The Srod template has no Case element; nothing written";
  static const char* templateText() { return DesignFileTemplateSrod; }
  static bool read(vorn& v, const std::string& text) { return readText(v, &vorn::ParseDesignFileSrod, text); }
  static bool readNothing(vorn& v) { return v.ParseDesignFileSrod(nullptr); }
  static bool write(vorn& v, const std::string& path, pugi::xml_document& doc) {
    return v.WriteDesignFileSrod(path.c_str(), doc);
  }
};

// Names the typed tests' instances by format ("Rodstar", "Srod").
struct XmlFormatName {
  template <class F>
  static std::string GetName(int) {
    return F::kName;
  }
};
