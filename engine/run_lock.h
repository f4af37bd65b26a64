// The run lock of an engine object (engine/locks.h lists every lock and
// their order). Recursive, because the calls that take it use one another (a
// design file loads its card through LoadDyn); fair, so that a waiter is
// served before every thread that asks after it (a design call waiting with
// its bounded budget is not passed over by a thread that runs again and
// again); with a bounded wait, so that a design call can give up waiting for
// a long run; and it knows whether the calling thread holds it, so that a
// receiver's call during a call holding it can be refused, and a function
// can check what its caller holds. Built on a mutex and a condition
// variable, whose waits ThreadSanitizer follows.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

class RunLock {
 public:
  void lock() {
    std::unique_lock<std::mutex> guard(mutex_);
    if (reenter() || takeIfFree()) return;
    const uint64_t ticket = queue();
    released_.wait(guard, [&] { return firstInLine(ticket); });
    take();
  }
  // Takes the lock only when it is free and nobody waits for it.
  bool try_lock() {
    std::lock_guard<std::mutex> guard(mutex_);
    return reenter() || takeIfFree();
  }
  template <class Rep, class Period>
  bool try_lock_for(const std::chrono::duration<Rep, Period>& wait) {
    return try_lock_until(std::chrono::steady_clock::now() + wait, [] { return false; });
  }
  // Waits in line until `deadline`, looking at `giveUp` every 50 ms; false
  // (out of line again) when either ends the wait first.
  template <class GiveUp>
  bool try_lock_until(std::chrono::steady_clock::time_point deadline, GiveUp&& giveUp) {
    std::unique_lock<std::mutex> guard(mutex_);
    if (reenter() || takeIfFree()) return true;
    const uint64_t ticket = queue();
    while (!firstInLine(ticket)) {
      const auto now = std::chrono::steady_clock::now();
      if (now >= deadline || giveUp()) {
        waiting_.erase(std::find(waiting_.begin(), waiting_.end(), ticket));
        guard.unlock();
        released_.notify_all();  // the one behind may be first now
        return false;
      }
      released_.wait_until(guard, std::min(deadline, now + std::chrono::milliseconds(50)));
    }
    take();
    return true;
  }
  void unlock() {
    {
      std::lock_guard<std::mutex> guard(mutex_);
      if (--depth_ == 0) owner_ = std::thread::id();
    }
    released_.notify_all();
  }
  bool heldByThisThread() const { return owner_.load() == std::this_thread::get_id(); }

 private:
  // Under mutex_.
  bool reenter() {
    if (owner_.load() != std::this_thread::get_id()) return false;
    ++depth_;
    return true;
  }
  // Free and nobody in line: taken without queueing (no allocation).
  bool takeIfFree() {
    if (owner_.load() != std::thread::id() || !waiting_.empty()) return false;
    take(false);
    return true;
  }
  uint64_t queue() {
    const uint64_t ticket = nextTicket_++;
    waiting_.push_back(ticket);
    return ticket;
  }
  bool firstInLine(uint64_t ticket) const {
    return owner_.load() == std::thread::id() && waiting_.front() == ticket;
  }
  void take(bool queued = true) {
    if (queued) waiting_.pop_front();
    owner_ = std::this_thread::get_id();
    ++depth_;
  }

  std::mutex mutex_;
  std::condition_variable released_;
  std::atomic<std::thread::id> owner_{};
  unsigned depth_ = 0;              // under mutex_
  uint64_t nextTicket_ = 0;         // under mutex_
  std::deque<uint64_t> waiting_;    // under mutex_: tickets in the order they came
};
