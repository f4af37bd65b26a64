// The checks of engine/locks.h: a failed expectation names itself and where,
// on standard error (not through a receiver, which may be what went wrong),
// and stops the program.
#include "engine/locks.h"

#include <cstdio>
#include <cstdlib>

namespace lockcheck {

namespace {
thread_local int leafHeld = 0;
}

void failed(const char* what, const char* file, int line) noexcept {
  std::fprintf(stderr, "vorn lock check failed at %s:%d: %s\n", file, line, what);
  std::fflush(stderr);
  std::abort();
}

int leafLocksHeld() noexcept { return leafHeld; }
void noteLeafTaken() noexcept { ++leafHeld; }
void noteLeafReleased() noexcept { --leafHeld; }

}  // namespace lockcheck
