// Stands in for rename in the test programs (see rename_shim.h). The
// library's calls reach it because an executable's definition comes first in
// symbol lookup; the real rename is the next definition after it.
#include "tests/cloud/rename_shim.h"

#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace {
std::mutex mu;
std::condition_variable changed;
bool holding = false;
int held = 0;

using RenameFn = int (*)(const char*, const char*);

RenameFn realRename() {
  static RenameFn fn = reinterpret_cast<RenameFn>(dlsym(RTLD_NEXT, "rename"));
  return fn;
}

bool storedLogin(const char* path) {
  static const char suffix[] = "/.vorn/auth.json";
  const size_t n = path ? std::strlen(path) : 0;
  return n >= sizeof suffix - 1 && std::strcmp(path + n - (sizeof suffix - 1), suffix) == 0;
}
}  // namespace

extern "C" void vorn_test_hold_stored_login_renames() {
  std::lock_guard<std::mutex> lock(mu);
  holding = true;
}

extern "C" bool vorn_test_wait_for_held_rename(double timeoutS) {
  std::unique_lock<std::mutex> lock(mu);
  return changed.wait_for(lock, std::chrono::duration<double>(timeoutS), [] { return held > 0; });
}

extern "C" void vorn_test_release_stored_login_renames() {
  {
    std::lock_guard<std::mutex> lock(mu);
    holding = false;
  }
  changed.notify_all();
}

// Visible, so that the library's calls bind to it (the build hides symbols by
// default).
extern "C" __attribute__((visibility("default"))) int rename(const char* from, const char* to) noexcept {
  if (storedLogin(to)) {
    std::unique_lock<std::mutex> lock(mu);
    if (holding) {
      ++held;
      changed.notify_all();
      changed.wait(lock, [] { return !holding; });
      --held;
    }
  }
  return realRename()(from, to);
}
