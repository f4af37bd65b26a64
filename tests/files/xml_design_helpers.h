// Fixture files, scratch files and template documents for the tests of the
// Rodstar and Srod design files.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>
#include <string>

#include "engine/engine.h"

inline std::string designFixture(const std::string& name) {
  return std::string(VORN_TEST_DATA) + "/designs/" + name;
}

inline std::string readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A path in the test scratch directory, removed when the test ends.
struct ScratchFile {
  std::string path;
  explicit ScratchFile(const std::string& name)
      : path(::testing::TempDir() + "vorn_" + std::to_string(::getpid()) + "_" + name) {
    std::remove(path.c_str());
  }
  ~ScratchFile() { std::remove(path.c_str()); }
  std::string text() const { return readWhole(path); }
};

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
