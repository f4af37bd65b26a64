// The cloud calls of one link take turns: one holds callLock at a time, for
// its whole length. A receiver may call back into the link while a line is
// delivered; on the thread of the call in progress its call runs inside
// that one (the lock is that thread's already), on any other thread it
// waits. Waiting is safe because whoever holds the lock waits for nothing
// but the services, leaf locks and the receivers' turn (engine/locks.h).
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

awslink::CloudCall::CloudCall(awslink& link, const char* name) : link_(link) {
  if (link.closing.load()) {
    Logme("%s: not run; the design is being deleted", name);
    return;
  }
  if (link.HoldsCallLock()) {
    granted_ = true;  // a receiver's call inside the call in progress
    return;
  }
  link.callLock.lock();
  link.callOwner = std::this_thread::get_id();
  link.callDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(kCallTimeLimitS);
  owns_ = granted_ = true;
}

awslink::CloudCall::~CloudCall() {
  if (!owns_) return;
  link_.callOwner = std::thread::id();
  link_.callLock.unlock();
}
