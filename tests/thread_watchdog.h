// A bound on calls that could deadlock: the body runs on a thread of its own,
// and a body still running after the limit is a deadlock that nothing can
// end, so the test program stops (exit 1, with a line naming what hung)
// instead of hanging the suite.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>

inline void returnsWithin(double seconds, const std::function<void()>& body, const char* what = "a call") {
  auto done = std::async(std::launch::async, body);
  if (done.wait_for(std::chrono::duration<double>(seconds)) == std::future_status::timeout) {
    std::fprintf(stderr, "deadlock: %s did not return within %.0f s\n", what, seconds);
    std::fflush(stderr);
    std::_Exit(1);
  }
  done.get();
}
