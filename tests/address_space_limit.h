// A call under an address-space limit, run in a child process so that the
// limit (and an abort, were the call to end that way) stays there: the test
// sees how the child ended. The limit lies a given number of bytes above what
// the process maps when the child starts, so that it is the call's own
// appetite that meets it. Sanitizers reserve address space of their own;
// VORN_NO_ADDRESS_LIMIT is defined under them, and a test skips.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include "vorn.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VORN_NO_ADDRESS_LIMIT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VORN_NO_ADDRESS_LIMIT 1
#endif
#endif

// Runs call in a child with `headroom` bytes of address space above what it
// maps, the library's log silenced; the child exits with what call returns.
// Expects the child to end by itself with 0. Exit codes 3 and 4: the limit
// could not be set.
inline void expectExitsCleanlyUnderAddressLimit(unsigned long long headroom, const std::function<int()>& call) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    long pages = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm || std::fscanf(statm, "%ld", &pages) != 1) _exit(3);
    std::fclose(statm);
    const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + headroom;
    struct rlimit rl{limit, limit};
    if (setrlimit(RLIMIT_AS, &rl) != 0) _exit(4);
    SetLoggingCallback([](const char*) {});
    _exit(call());
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
