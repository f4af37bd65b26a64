// A file path for a fuzz target's writers: saves are written whole and
// synced, so the directory is on a memory file system where there is one.
// Created once per process and left to the system's temporary-file cleanup.
#pragma once

#include <stdlib.h>

#include <string>

inline std::string fuzzScratchPath(const char* name) {
  static const std::string dir = [] {
    for (const char* base : {"/dev/shm", "/tmp"}) {
      std::string pattern = std::string(base) + "/vorn_fuzz_XXXXXX";
      if (mkdtemp(&pattern[0])) return pattern;
    }
    return std::string(".");
  }();
  return dir + "/" + name;
}
