// Whether another thread of this process has gone to sleep until some other
// thread lets it go, for the states that the library marks with no line: a
// call queued for an object's run lock or its cloud calls, or one that joins
// a thread. Such a thread sleeps in a condition variable's wait or in a join,
// which the kernel shows in /proc/self/task/<id>/syscall as the futex
// operation FUTEX_WAIT_BITSET; a thread that is running, in another system
// call, or waiting a moment for a plain mutex (FUTEX_WAIT) reads otherwise.
// A test waits on it only where the thread it watches has no such wait
// before the one it means (no line it logs meanwhile can wait for the
// receivers' turn, say), and says why there.
#pragma once

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace waitingthread {

// The calling thread's id in the kernel: a thread that is to be watched
// stores its own before its call.
inline pid_t self() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

inline bool asleepInWait(pid_t thread) {
  std::ifstream in("/proc/self/task/" + std::to_string(thread) + "/syscall");
  long number = -1;
  std::string address, operation;
  // "running", or no system call: not waiting.
  if (!(in >> number >> address >> operation) || number != SYS_futex) return false;
  return (std::stoul(operation, nullptr, 16) & FUTEX_CMD_MASK) == FUTEX_WAIT_BITSET;
}

// Waits until the thread whose id `thread` holds (0 until it has stored it)
// sleeps in such a wait. false after `limitS`, which only a failing test
// reaches: what decides is the thread's own progress, however slow.
inline bool untilAsleep(const std::atomic<pid_t>& thread, double limitS = 60) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitS);
  while (std::chrono::steady_clock::now() < giveUp) {
    const pid_t id = thread.load();
    if (id != 0 && asleepInWait(id)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));  // paces the polling
  }
  return false;
}

// Polls `done` until it holds; false after `limitS`, which, as above, only a
// failing test reaches.
template <class Done>
bool until(Done&& done, double limitS = 60) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitS);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace waitingthread
