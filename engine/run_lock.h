// The run lock of an engine object (engine/locks.h lists every lock and
// their order). Recursive, because the calls that take it use one another (a
// design file loads its card through LoadDyn); with a bounded wait, so that
// a design call can give up waiting for a long run; and it knows whether the
// calling thread holds it, so that a receiver's call during a call holding
// it can be refused, and a function can check what its caller holds. Built
// on a mutex and a condition variable, whose waits ThreadSanitizer follows.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class RunLock {
 public:
  void lock() {
    std::unique_lock<std::mutex> guard(mutex_);
    released_.wait(guard, [this] { return takeable(); });
    take();
  }
  bool try_lock() {
    std::lock_guard<std::mutex> guard(mutex_);
    if (!takeable()) return false;
    take();
    return true;
  }
  template <class Rep, class Period>
  bool try_lock_for(const std::chrono::duration<Rep, Period>& wait) {
    std::unique_lock<std::mutex> guard(mutex_);
    if (!released_.wait_for(guard, wait, [this] { return takeable(); })) return false;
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
  bool takeable() const {
    const std::thread::id owner = owner_.load();
    return owner == std::thread::id() || owner == std::this_thread::get_id();
  }
  void take() {
    owner_ = std::this_thread::get_id();
    ++depth_;
  }

  std::mutex mutex_;
  std::condition_variable released_;
  std::atomic<std::thread::id> owner_{};
  unsigned depth_ = 0;  // under mutex_
};
