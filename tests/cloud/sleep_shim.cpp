// Stands in for nanosleep in the test programs (see sleep_shim.h). The
// library's calls reach it because an executable's definition comes first in
// symbol lookup; the real nanosleep is the next definition after it.
#include "tests/cloud/sleep_shim.h"

#include <dlfcn.h>
#include <time.h>

#include <atomic>

namespace {
std::atomic<long> g_divisor{1};

using NanosleepFn = int (*)(const struct timespec*, struct timespec*);

NanosleepFn realNanosleep() {
  static NanosleepFn fn = reinterpret_cast<NanosleepFn>(dlsym(RTLD_NEXT, "nanosleep"));
  return fn;
}
}  // namespace

extern "C" void vorn_test_set_sleep_divisor(long divisor) { g_divisor = divisor > 1 ? divisor : 1; }

// Visible, so that the library's calls bind to it (the build hides symbols by
// default).
extern "C" __attribute__((visibility("default"))) int nanosleep(const struct timespec* req, struct timespec* rem) {
  long divisor = g_divisor.load();
  if (divisor <= 1 || !req) return realNanosleep()(req, rem);
  long long ns = (static_cast<long long>(req->tv_sec) * 1000000000LL + req->tv_nsec) / divisor;
  struct timespec shorter {
    static_cast<time_t>(ns / 1000000000LL), static_cast<long>(ns % 1000000000LL)
  };
  int rc = realNanosleep()(&shorter, nullptr);
  if (rem) *rem = timespec{0, 0};
  return rc;
}
