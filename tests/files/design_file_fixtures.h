// What the file tests share, through the library or against its archive: the
// hand-written files under tests/data and the examples, whole files read and
// written byte for byte, a scratch file removed when the test ends, and a
// fixture that gives each test a scratch directory of its own. Knows nothing
// of the engine: what a format's tests need of it stays with them.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// A file under tests/data/designs ("rodstar/well.rsdx").
inline std::string designFixture(const std::string& name) {
  return std::string(VORN_TEST_DATA) + "/designs/" + name;
}

// A file under examples/ ("sample_well.vorn").
inline std::string examplePath(const std::string& name) {
  return std::string(VORN_SOURCE_DIR) + "/examples/" + name;
}

// The sample well every format's tests start from.
inline std::string sampleWellPath() { return examplePath("sample_well.vorn"); }

// The whole file as bytes; empty when it cannot be read.
inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// A path in the test scratch directory, free when the test starts and
// removed when it ends.
struct ScratchFile {
  std::string path;
  explicit ScratchFile(const std::string& name)
      : path(::testing::TempDir() + "vorn_" + std::to_string(::getpid()) + "_" + name) {
    std::remove(path.c_str());
  }
  ~ScratchFile() { std::remove(path.c_str()); }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  const char* c_str() const { return path.c_str(); }
  std::string text() const { return readFile(path); }
};

// A directory of its own for each test, removed with all it holds.
class ScratchDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "vorn_test_XXXXXX";
    ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  std::string dir_;
};
