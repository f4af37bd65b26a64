// A file path for a fuzz target's writers: saves are written whole and
// synced, so the directory is on a memory file system where there is one.
// Created once per process and removed when the process exits.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

inline const std::string& fuzzScratchDir() {
  static const std::string dir = [] {
    for (const char* base : {"/dev/shm", "/tmp"}) {
      std::string pattern = std::string(base) + "/vorn_fuzz_XXXXXX";
      if (mkdtemp(&pattern[0])) return pattern;
    }
    return std::string();
  }();
  return dir;
}

inline std::string fuzzScratchPath(const char* name) {
  static const bool cleanup = [] {
    if (fuzzScratchDir().empty()) return false;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(fuzzScratchDir(), ignored);
    });
    return true;
  }();
  return cleanup ? fuzzScratchDir() + "/" + name : std::string(name);
}
