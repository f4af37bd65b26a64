// The cloud calls of one link take turns: one holds callLock at a time, for
// its whole length, and the waiters are served in the order they came
// (Logout and Reset before the plain calls still waiting), so no caller is
// overtaken by callers that came after it. A receiver may call back into
// the link while a line is delivered; on the thread of the call in progress
// its call runs inside that one (the turn is that thread's already), on any
// other thread it waits. Waiting is safe because whoever holds the turn
// waits for nothing but the services, leaf locks and the receivers' turn
// (engine/locks.h).
#include <chrono>
#include <thread>

#include "cloud/awslink.h"
#include "engine/logging.h"

namespace {
// The link whose own thread (renewal, access record) this is.
thread_local const awslink* ownLink = nullptr;
// The link whose asynchronous submission this thread sends.
thread_local const awslink* submissionLink = nullptr;
}  // namespace

void awslink::MarkOwnThread() const { ownLink = this; }

void awslink::MarkSubmissionThread() const { submissionLink = this; }

bool awslink::OnOwnThread() const { return ownLink == this || submissionLink == this; }

StopCheck awslink::HostCallStop() const {
  const auto deadline = callDeadline;
  return [this, deadline] {
    return closing.load() || stopRequests.load() > 0 || std::chrono::steady_clock::now() >= deadline;
  };
}

const char* awslink::HostCallStopReason() const {
  if (closing.load()) return "the design is being deleted";
  if (stopRequests.load() > 0) return "a logout waits for the cloud calls";
  // The deadline is the call's, read only by the thread inside it.
  if (HoldsCallLock() && std::chrono::steady_clock::now() >= callDeadline)
    return "the call's time ran out";
  return "stopped";
}

void awslink::CallTurn::lock(bool ahead) {
  std::unique_lock<std::mutex> guard(mutex_);
  if (ahead) {
    const uint64_t ticket = nextAhead_++;
    released_.wait(guard, [&] { return !held_ && servingAhead_ == ticket; });
    ++servingAhead_;
  } else {
    const uint64_t ticket = nextPlain_++;
    released_.wait(guard, [&] { return !held_ && servingPlain_ == ticket && servingAhead_ == nextAhead_; });
    ++servingPlain_;
  }
  held_ = true;
}

void awslink::CallTurn::unlock() {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    held_ = false;
  }
  released_.notify_all();
}

bool awslink::RefusedForEnd(const char* call) const {
  if (!Closing()) return false;
  Logme("%s: not run; the design is being deleted", call);
  return true;
}

awslink::CloudCall::CloudCall(awslink& link, const char* name, bool ahead) : link_(link) {
  if (link.RefusedForEnd(name)) return;
  if (link.HoldsCallLock()) {
    granted_ = true;  // a receiver's call inside the call in progress
    return;
  }
  link.callLock.lock(ahead);
  link.callOwner = std::this_thread::get_id();
  link.callDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(kCallTimeLimitS);
  owns_ = granted_ = true;
}

awslink::CloudCall::~CloudCall() {
  if (!owns_) return;
  link_.callOwner = std::thread::id();
  link_.callLock.unlock();
}
