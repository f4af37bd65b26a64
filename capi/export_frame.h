// The frame every export runs in, written once: test the handle, then the
// pointers, then the count, each failure with its fixed log line; then run the
// body, and never let an exception cross the C interface.
//
//   int SetX(vorn_opaque* h, const T* p, int n) {
//     return exported(h, 0, [&](vorn& v) {
//       return requirePtrs(p) && requireCount(n, VORN_MAX_SECTIONS) ? v.SetX(p, n) : 0; });
//   }
#pragma once

#include <exception>
#include <type_traits>
#include <utility>

#include "engine/calls_in_progress.h"
#include "engine/logging.h"
#include "engine/engine.h"

namespace frame {

// Logs an exception that reached the frame. Logme neither allocates nor
// throws (a receiver's exception stops there), so this is safe with memory
// exhausted and never throws out of a handler. Most exports share the generic
// lines; the creation of an engine object names its failure itself (`line`:
// a format whose one %s takes the exception's text).
inline void reportException(const char* line, const char* what) noexcept {
  if (line)
    Logme(line, what ? what : "unknown exception");
  else if (what)
    Logme("FFI Error: exception - %s", what);
  else
    Logme("FFI Error: unknown exception");
}

// Runs body, turning any escaping exception into one log line and `fail`.
template <class R, class F>
R guarded(R fail, F&& body, const char* line = nullptr) {
  try {
    return body();
  } catch (const std::exception& e) {
    reportException(line, e.what());
  } catch (...) {
    reportException(line, nullptr);
  }
  return fail;
}

template <class F>
void guardedVoid(F&& body) {
  try {
    body();
  } catch (const std::exception& e) {
    reportException(nullptr, e.what());
  } catch (...) {
    reportException(nullptr, nullptr);
  }
}

inline bool requireHandle(vorn_opaque* h) {
  if (h) return true;
  Logme("FFI Error: null handle");
  return false;
}

}  // namespace frame

// True when every pointer is non-null; otherwise logs the frame message.
template <class... P>
bool requirePtrs(const P*... p) {
  if (((p != nullptr) && ...)) return true;
  Logme("FFI Error: null pointer");
  return false;
}

// Valid counts are 1..max; zero and negative counts fail through the unsigned
// comparison.
inline bool requireCount(int count, int max) {
  if (static_cast<unsigned>(count) - 1u <= static_cast<unsigned>(max) - 1u) return true;
  Logme("FFI Error: invalid count %d (max %d)", count, max);
  return false;
}

// The one rule for receivers (vorn.h, engine/locks.h): a call that takes the
// object's run lock, made by a receiver during another call on that object
// on the same thread, is refused with a log line. Inside a run-lock call the
// lock would let its own thread in again and change the design, or free
// what the outer call is still using, halfway through it; inside a cloud
// call it would wait for a run while holding the cloud calls, which that
// run's receiver may be waiting for; inside any other call it would run on
// a design that call is changing.
inline bool requireOutsideCallsOf(const vorn& v, const char* call) {
  if (!v.InsideCallOnThisThread()) return true;
  Logme("%s: not run from a receiver called during another call on this design", call);
  return false;
}

// Every export below runs with the receivers' turn lent when it is called
// from a receiver (engine/logging.h), so nothing it waits for can be waiting
// for that receiver.

// An export that takes a handle and returns a value. Its call is marked in
// progress on the object for its length (engine/calls_in_progress.h).
template <class R, class F>
R exported(vorn_opaque* h, R fail, F&& body) {
  const ReceiverTurnLent lent;
  if (!frame::requireHandle(h)) return fail;
  vorn& v = *toVorn(h);
  const CallInProgress call(&v);
  return frame::guarded(fail, [&]() -> R { return body(v); });
}

// An export that takes a handle and returns nothing.
template <class F>
void exportedVoid(vorn_opaque* h, F&& body) {
  const ReceiverTurnLent lent;
  if (!frame::requireHandle(h)) return;
  vorn& v = *toVorn(h);
  const CallInProgress call(&v);
  frame::guardedVoid([&] { body(v); });
}

// An export without a handle (the process-wide catalogues and receivers, and
// the creation of an engine object).
template <class R, class F>
R exportedNoHandle(R fail, F&& body, const char* failureLine = nullptr) {
  const ReceiverTurnLent lent;
  return frame::guarded(fail, std::forward<F>(body), failureLine);
}

template <class F>
void exportedNoHandleVoid(F&& body) {
  const ReceiverTurnLent lent;
  frame::guardedVoid(std::forward<F>(body));
}
