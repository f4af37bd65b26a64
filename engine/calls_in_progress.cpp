// The list of engine/calls_in_progress.h: nodes on the stack of the calls,
// linked through a pointer of the thread; nothing is allocated.
#include "engine/calls_in_progress.h"

namespace {
thread_local CallInProgress* innermost = nullptr;
}

CallInProgress::CallInProgress(const vorn* object) noexcept : object_(object), outer_(innermost) { innermost = this; }

CallInProgress::~CallInProgress() { innermost = outer_; }

bool CallInProgress::outsideInnermost(const vorn* object) noexcept {
  for (const CallInProgress* c = innermost ? innermost->outer_ : nullptr; c; c = c->outer_)
    if (c->object_ == object) return true;
  return false;
}
