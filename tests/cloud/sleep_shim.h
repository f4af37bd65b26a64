// The cloud link waits in one-second steps for minutes (renewal every 45
// minutes, retries after five). Tests link this shim, which stands in for
// nanosleep and divides every requested sleep by a factor while a test asks
// for it; the library itself is unchanged.
#pragma once

extern "C" void vorn_test_set_sleep_divisor(long divisor);

struct FasterSleep {
  explicit FasterSleep(long divisor) { vorn_test_set_sleep_divisor(divisor); }
  ~FasterSleep() { vorn_test_set_sleep_divisor(1); }
};
