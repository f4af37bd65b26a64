// Host calls on one cloud link take turns. The hard part is the receivers:
// a line is delivered on the thread that logs it, and a receiver may call
// back into the library, on the host's thread inside a call that holds the
// turn or the engine object's run lock, or on one of the link's own threads
// that a call holding the turn may be waiting for. None may wait for the turn
// for ever.
#include <chrono>
#include <thread>

#include "cloud/awslink.h"
#include "engine/logging.h"
#include "engine/run_lock.h"

namespace {
// Tries the turn for up to 100 ms. Polled rather than a timed lock, whose
// waits ThreadSanitizer does not follow.
bool tryTurnForAWhile(std::timed_mutex& turn) {
  for (int i = 0; i < 20; ++i) {
    if (turn.try_lock()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// The link whose own thread this is, and what ends that thread.
thread_local const awslink* ownLink = nullptr;
thread_local const std::atomic<bool>* ownStop = nullptr;
// The link whose asynchronous submission this thread sends.
thread_local const awslink* submissionLink = nullptr;
}  // namespace

void awslink::MarkOwnThread(const std::atomic<bool>* stop) const {
  ownLink = this;
  ownStop = stop;
}

void awslink::MarkSubmissionThread() const { submissionLink = this; }

bool awslink::OnOwnThread() const { return ownLink == this || submissionLink == this; }

StopCheck awslink::HostCallStop() const {
  const auto deadline = callDeadline;
  return [this, deadline] {
    return closing.load() || stopRequests.load() > 0 || std::chrono::steady_clock::now() >= deadline;
  };
}

void awslink::CallTurn::take() {
  link_.callOwner = std::this_thread::get_id();
  link_.callDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(kCallTimeLimitS);
  owns_ = granted_ = true;
}

awslink::CallTurn::CallTurn(awslink& link, const char* name, bool changesLogin) : link_(link) {
  const std::thread::id self = std::this_thread::get_id();
  const bool nested = link.callOwner.load() == self;
  const bool ownThread = ownLink == &link;
  if (!nested && !ownThread) {
    if (link.runLock && link.runLock->heldByThisThread()) {
      // A receiver of a run of this object: the call that has the turn may
      // be waiting for this very run, which waits for the receiver.
      while (!tryTurnForAWhile(link.callMutex)) {
        if (link.runLockWaits.load() > 0) {
          Logme("%s: not run; called from a receiver during a call that holds this design's run lock while another "
                "cloud call waits for that lock",
                name);
          return;
        }
      }
    } else {
      link.callMutex.lock();
    }
    take();
    return;
  }
  if (changesLogin) {
    // It would replace or stop the login under the call in progress, or
    // join the very thread it runs on.
    Logme("%s: not run from a receiver called during a cloud call or on the cloud link's own thread", name);
    return;
  }
  if (nested) {
    granted_ = true;  // the turn is this thread's already
    return;
  }
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(kOwnThreadWaitS);
  while (!tryTurnForAWhile(link.callMutex)) {
    if ((ownStop && ownStop->load()) || std::chrono::steady_clock::now() >= giveUp) {
      Logme("%s: not run; called on the cloud link's own thread while another cloud call runs", name);
      return;
    }
  }
  take();
}

awslink::CallTurn::~CallTurn() {
  if (!owns_) return;
  link_.callOwner = std::thread::id();
  link_.callMutex.unlock();
}
