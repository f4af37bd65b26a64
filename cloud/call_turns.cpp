// Host calls on one cloud link take turns. The hard part is the receivers:
// a line is delivered on the thread that logs it, and a receiver may call
// back into the library, on the host's thread inside a call that holds the
// turn, or on one of the link's own threads that a call holding the turn may
// be waiting for. Neither may wait for the turn for ever.
#include <chrono>

#include "cloud/awslink.h"
#include "engine/logging.h"

namespace {
// The link whose own thread this is, and what ends that thread.
thread_local const awslink* ownLink = nullptr;
thread_local const std::atomic<bool>* ownStop = nullptr;
}  // namespace

void awslink::MarkOwnThread(const std::atomic<bool>* stop) const {
  ownLink = this;
  ownStop = stop;
}

awslink::CallTurn::CallTurn(awslink& link, const char* name, bool changesLogin) : link_(link) {
  const std::thread::id self = std::this_thread::get_id();
  const bool nested = link.callOwner.load() == self;
  const bool ownThread = ownLink == &link;
  if (!nested && !ownThread) {
    link.callMutex.lock();
    link.callOwner = self;
    owns_ = granted_ = true;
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
  while (!link.callMutex.try_lock_for(std::chrono::milliseconds(100))) {
    if ((ownStop && ownStop->load()) || std::chrono::steady_clock::now() >= giveUp) {
      Logme("%s: not run; called on the cloud link's own thread while another cloud call runs", name);
      return;
    }
  }
  link.callOwner = self;
  owns_ = granted_ = true;
}

awslink::CallTurn::~CallTurn() {
  if (!owns_) return;
  link_.callOwner = std::thread::id();
  link_.callMutex.unlock();
}
