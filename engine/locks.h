// Every lock of the library, what it guards, and who may wait for whom. The
// rest of the code points here; a change to any lock changes this list
// first. What a host may do is in vorn.h (the thread rules at its top and at
// SetLoggingCallback) and docs/failure-model.md.
//
// The hard part is the receivers: a log or status line is handed to the
// host's receiver on the thread that logs it, whatever that thread holds,
// and the receiver may call back into the library. So each lock says
// whether receivers may run while it is held, and the calls a receiver is
// refused follow from that.
//
// Process-wide
//   receivers' turn (engine/logging.cpp; turnMutex inside): one thread at a
//     time runs receiver code. Taken only to deliver a line and by the two
//     receiver setters; lent to other threads while a receiver is inside a
//     call into the library (ReceiverTurnLent, held by every export), so no
//     thread ever waits for it while its holder waits inside the library.
//
// Per engine object (vorn)
//   1. run lock (vorn::runLock, a RunLock; recursive, fair): the design and
//      its results as a whole. Held by RunDesign, GetWaveResults, ValidateDesign,
//      the card loaders, the two card point-count setters and the design-file
//      calls for their whole length; briefly by the design calls that read
//      or replace the design (SaveCurrentDesign's document, GetDesign's load),
//      SubmitDesign's document and Reset's exchange. Receivers run while it
//      is held. Waiters are served in the order they came, so a bounded wait
//      (SaveCurrentDesign's, GetDesign's) measures the runs ahead of it.
//   2. cloud calls (awslink::callLock, an awslink::CallTurn taken through
//      awslink::CloudCall): one cloud call of the link at a time (logins,
//      logout, the design exchanges, Reset's clearing of the link), for the
//      call's whole length (at most awslink::kCallTimeLimitS). Waiters are
//      served in the order they came, Logout and Reset before the others,
//      so those two wait for the call in flight alone. Receivers run while
//      it is held; a receiver's cloud call on the same link runs inside the
//      call holding it (nested).
//   leaf locks: held only for a few loads and stores, never while waiting
//   for anything but another leaf lock, never while a receiver runs (lines
//   logged meanwhile are held back: HeldLines, engine/logging.h):
//      vorn::designIdMutex   the design identifier, the design's
//                            generation (which changes when the design is
//                            replaced as a whole) and, while a design read
//                            is in progress, the identifier of the design
//                            it may replace
//      vorn::submitMutex     the newest submission thread and whether new
//                            ones may start
//      awslink::storedLoginMutex  the login's generation together with the
//                            stored login file: a renewal's check-and-write,
//                            a login's or logout's change and file
//      awslink::tokenMutex   the login's five texts
//      awslink::refreshMutex the renewal session and the newest renewal thread
//      awslink::accessLogMutex the newest access-record thread
//      awslink::listMutex    (DesignLists' own mutex, cloud/design_lists.h)
//                            the design list held and the list each caller
//                            (a thread at a depth of receiver calls) was
//                            last told the count of; also taken by a thread
//                            that ends, to take its own notes out
//   Nesting of leaf locks: storedLoginMutex, then tokenMutex; no other.
//   Inside the classes that build these (RunLock, awslink::CallTurn,
//   SharedThread, the receivers' turn) a private mutex guards only that object's own state and
//   is never held while its owner waits (a condition variable releases it).
//
// Order: the run lock, then the cloud calls, then a leaf lock. A thread may
// wait for a lock only if every lock it already holds comes before it in
// this order:
//   - A thread inside a cloud call never waits for the run lock of that
//     object. The design calls read the design under the run lock before
//     they take their cloud call (SaveCurrentDesign) and load what came back
//     after they gave it up (GetDesign); the identifier a save is given is
//     stored under designIdMutex, which no run holds. A receiver called
//     inside a cloud call is refused the calls that take the run lock.
//   - A thread that holds the run lock (a receiver of a run, say) may wait
//     for the cloud calls: whoever holds them waits for nothing but the
//     services (bounded), leaf locks and the receivers' turn (lent).
//   - Across objects there is no order: a receiver called during a call on
//     one object must not wait for another object's run lock, cloud calls
//     or threads (the host's rule, vorn.h), or two threads each inside a
//     call on one object could wait for each other's.
//
// Threads. No thread waits for or joins another while it holds any lock:
// what must be joined is taken out under its leaf lock, the lock released,
// then joined. The object's own threads (the renewal, the access record,
// the asynchronous submissions) run as chains of SharedThread
// (engine/shared_thread.h): each new one first joins the one before it, so
// joining the newest joins them all, and several callers may wait for the
// same one. Login, LoginWithApiKey and Logout stop the renewal (its own stop
// flag; it ends within about a second or once its receiver returns) but do
// not join it, because they may run on that very thread or on one that holds
// the run lock its receiver waits for; only Reset and DeleteVornObj join,
// holding nothing, and they are refused where that would wait for the
// caller itself (on the object's own threads, or from a receiver inside a
// run-lock or cloud call of the object: vorn::MayEndHere).
//
// Ending. DeleteVornObj first refuses every new cloud call (awslink's
// refusing flag) and closes the object to new work (vorn::submissionsClosed
// under submitMutex; awslink's closing flag, read under refreshMutex and
// accessLogMutex before a thread starts, once the submissions asked for
// before have gone out), then joins every thread of it, then frees it: a
// receiver's late call on one of those threads finds the object whole and
// starts nothing that would outlive it.
// Reset closes the submissions only while it waits for them and exchanges
// the design; the link's threads it stops and joins, and a login made
// meanwhile by a receiver stays as the state after the Reset.
//
// Receivers, in one rule (vorn.h): a receiver called during a call on an
// object, on the thread of that call, is refused the calls that take that
// object's run lock (frame::requireOutsideCallsOf) and its end (Reset,
// DeleteVornObj); on one of the object's own threads it is refused only the
// object's end. Everything else runs.
//
// Checked in code: VORN_EXPECT(condition, what) below states what a function
// needs of its caller (a lock held, a lock not held, not its own thread);
// in the sanitizer and debug builds a wrong caller stops the program with
// the text, in a release build it costs nothing.
#pragma once

#include <mutex>

namespace lockcheck {
// Prints what was expected and where, then aborts.
[[noreturn]] void failed(const char* what, const char* file, int line) noexcept;
// Leaf locks the calling thread holds (counted in checked builds only).
int leafLocksHeld() noexcept;
void noteLeafTaken() noexcept;
void noteLeafReleased() noexcept;
}  // namespace lockcheck

#if defined(VORN_LOCK_CHECKS)
#define VORN_EXPECT(condition, what) \
  ((condition) ? static_cast<void>(0) : ::lockcheck::failed(what, __FILE__, __LINE__))
#else
#define VORN_EXPECT(condition, what) static_cast<void>(0)
#endif

// A leaf lock: a std::mutex that, in checked builds, counts itself held by
// the calling thread, so that a receiver run under it is caught.
class LeafMutex {
 public:
  void lock() {
    mutex_.lock();
#if defined(VORN_LOCK_CHECKS)
    lockcheck::noteLeafTaken();
#endif
  }
  bool try_lock() {
    if (!mutex_.try_lock()) return false;
#if defined(VORN_LOCK_CHECKS)
    lockcheck::noteLeafTaken();
#endif
    return true;
  }
  void unlock() {
#if defined(VORN_LOCK_CHECKS)
    lockcheck::noteLeafReleased();
#endif
    mutex_.unlock();
  }

 private:
  std::mutex mutex_;
};
