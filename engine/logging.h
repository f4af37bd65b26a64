// Logging and status lines, and the small numeric and text helpers shared by
// every subsystem. Lines go to the host's receivers or, without one, to
// standard error; nothing here keeps state besides the two receivers.
#pragma once

#include <cstddef>

#include "vorn.h"

#if defined(__GNUC__)
#define VORN_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define VORN_PRINTF(f, a)
#endif

// Formats one line (at most 2047 characters, longer ones end in
// "...[TRUNCATED]") and hands it to the log receiver. Neither allocates nor
// throws, so both may log from a failure path, memory exhaustion included.
void Logme(const char* fmt, ...) noexcept VORN_PRINTF(1, 2);
// The same for a numbered status line and the status receiver.
void LogStatus(int code, const char* fmt, ...) noexcept VORN_PRINTF(2, 3);

// Installs a receiver; null sends lines to standard error again. Returns
// once no call of the receiver it replaced is still running on another
// thread (when called from a receiver itself: none that is running outside
// a call into the library), so the host may then release what the old
// receiver uses.
void installLogReceiver(LogCallback_t cb);
void installStatusReceiver(StatusCallback_t cb);

// The receiver calls in progress on the calling thread: 0 in the host's own
// code (and on the library's threads outside their receivers), 1 inside a
// receiver, 2 inside a receiver called from a call that a receiver made.
int receiverCallDepth() noexcept;

// Held by every export for the length of the call. On a thread that runs a
// receiver, it lends the receivers' turn to the other threads while the
// receiver's call into the library runs, and takes it back before the
// receiver goes on: whatever that call waits for (a thread it joins, a lock
// of a thread that logs) can deliver its lines meanwhile instead of waiting
// for the receiver. Elsewhere it does nothing.
struct ReceiverCall;
class ReceiverTurnLent {
 public:
  ReceiverTurnLent() noexcept;
  ~ReceiverTurnLent();
  ReceiverTurnLent(const ReceiverTurnLent&) = delete;
  ReceiverTurnLent& operator=(const ReceiverTurnLent&) = delete;

 private:
  ReceiverCall* lent_ = nullptr;
};

// Holds back the lines this thread logs while it holds a leaf lock
// (engine/locks.h): no receiver may run there, since one that called back
// into the library could wait for that lock. Declared before the lock's
// guard, it delivers the lines in order once the lock has been released.
// Nested, the outermost delivers. The few lines such sections log (a stored
// login that cannot be written) fit; beyond kCapacity a line goes to
// standard error at once rather than be lost.
class HeldLines {
 public:
  HeldLines() noexcept;
  ~HeldLines();
  HeldLines(const HeldLines&) = delete;
  HeldLines& operator=(const HeldLines&) = delete;

  static constexpr int kCapacity = 4;
  struct Line {
    int kind;  // 0 log, 1 status
    int code;
    char text[2048];
  };

 private:
  friend bool holdLine(int kind, int code, const char* line) noexcept;
  HeldLines* outer_;
  int count_ = 0;
  Line lines_[kCapacity];
};

// Circle area pi/4 d^2 (in^2 for a diameter in inches).
double CalcArea(double diameter);
double degreesToRadians(double degrees);
double radiansToDegrees(double radians);
// Trims spaces, tabs, line ends and double quotes at both ends, in place.
void trimString(char* text);

// Copies src into dst[size], always terminated, cutting a text that does not
// fit on a UTF-8 character boundary so no half character is left behind.
// A null src stores an empty text. Returns the number of bytes kept.
size_t copyText(char* dst, size_t size, const char* src);
