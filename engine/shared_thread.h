// A thread of an engine object that several threads may wait for: the first
// join() joins it, the others wait until that join is done, and none holds a
// lock of the library meanwhile (engine/locks.h). The object's own threads
// run as chains: a new thread is given the one before it and joins it first,
// so joining the newest waits for all of them, in order.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "engine/locks.h"

class SharedThread {
 public:
  // Starts body on a new thread. Throws what std::thread throws.
  template <class F>
  explicit SharedThread(F&& body) : thread_(std::forward<F>(body)) {
    id_ = thread_.get_id();
  }
  // Joins the thread if nobody has; never called on the thread itself
  // (the chain hands a thread only to its successor and to those who end
  // the object, never to the thread).
  ~SharedThread() { join(); }
  SharedThread(const SharedThread&) = delete;
  SharedThread& operator=(const SharedThread&) = delete;

  void join() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (state_ == State::Joined) return;
    // Only while the thread is not joined does its id name it alone: once
    // joined, a new thread may be given the same id.
    VORN_EXPECT(std::this_thread::get_id() != id_, "a thread never joins itself");
    if (state_ == State::Joining) joined_.wait(lock, [this] { return state_ == State::Joined; });
    if (state_ == State::Joined) return;
    state_ = State::Joining;
    lock.unlock();
    if (thread_.joinable()) thread_.join();
    lock.lock();
    state_ = State::Joined;
    lock.unlock();
    joined_.notify_all();
  }

  // Joins the one before in a chain, then lets it go: its end is this
  // thread's to wait for, not to keep.
  static void joinPredecessor(std::shared_ptr<SharedThread>& previous) {
    if (!previous) return;
    previous->join();
    previous.reset();
  }

 private:
  enum class State { Running, Joining, Joined };
  std::thread thread_;
  std::thread::id id_;
  std::mutex mutex_;
  std::condition_variable joined_;
  State state_ = State::Running;  // under mutex_
};
