// The calls on engine objects in progress on the calling thread, innermost
// first: every export that takes a handle marks its call for its length
// (capi/export_frame.h). A receiver runs on the thread that logs, inside the
// call that logged; this list is how a call the receiver makes tells that
// it was made during another call on the same object, which the one rule
// for receivers refuses it (engine/locks.h, vorn.h). Lists nothing on the
// library's own threads outside the calls their receivers make.
#pragma once

class vorn;

class CallInProgress {
 public:
  explicit CallInProgress(const vorn* object) noexcept;
  ~CallInProgress();
  CallInProgress(const CallInProgress&) = delete;
  CallInProgress& operator=(const CallInProgress&) = delete;

  // Whether a call on `object` is in progress on this thread outside the
  // innermost one (the call asking).
  static bool outsideInnermost(const vorn* object) noexcept;

 private:
  const vorn* object_;
  CallInProgress* outer_;
};
