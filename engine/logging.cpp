// The process-wide log and status receivers. Formatting happens before any
// lock is taken; only the delivery is serialised, both receivers taking one
// turn. Two turns, one per receiver, deadlock as soon as a log receiver
// installs a status receiver on one thread while a status receiver installs a
// log receiver on another: each holds its own and waits for the other.
//
// A receiver may call back into the library, and such a call may wait for
// another thread that logs: a join of one of an engine object's own threads,
// a lock that a thread holds while it logs. If the receiver kept the turn
// meanwhile, that thread would wait for the turn and the receiver for that
// thread, for ever. So the turn is held only while receiver code runs: every
// export lends it to the other threads while a receiver's call into the
// library runs, and takes it back before the receiver goes on (see
// ReceiverTurnLent). No two threads run receiver code at the same time, and
// no thread waits for the turn while the thread holding it waits inside the
// library. A line logged from inside a receiver, by the calls it makes, goes
// to standard error instead of into the receiver again, which could only
// recurse without end.
//
// Installing a receiver waits until no other thread runs a call of the one it
// replaces, so the host may release what that receiver uses once the install
// returns. Logging never throws: it runs in the exports' failure paths, where
// an escaping exception would end the process.
#include "engine/logging.h"

#include <cmath>
#include <condition_variable>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "engine/locks.h"
#include "vorn.h"

extern "C" {
LogCallback_t log_callback = nullptr;
StatusCallback_t status_callback = nullptr;
}

enum ReceiverKind { kLogReceiver = 0, kStatusReceiver = 1 };

// One call of a receiver in progress, on the stack of the thread that runs it.
struct ReceiverCall {
  ReceiverKind kind = kLogReceiver;
  uint64_t installation = 0;  // of the receiver called
  std::thread::id thread;
  bool lent = false;              // the receiver is inside a call into the library
  ReceiverCall* next = nullptr;   // the other calls in progress
  ReceiverCall* outer = nullptr;  // the call this thread runs around this one
};

namespace {

std::mutex turnMutex;
std::condition_variable turnChanged;
// Under turnMutex: whether a thread runs receiver code, the calls in
// progress (running or lent) and how many times each receiver was installed.
bool turnTaken = false;
ReceiverCall* callsInProgress = nullptr;
uint64_t installations[2] = {0, 0};

thread_local ReceiverCall* innermostCall = nullptr;
thread_local bool insideReceiver[2] = {false, false};
thread_local HeldLines* heldLines = nullptr;

constexpr size_t kLineSize = 2048;
constexpr char kTruncated[] = "...[TRUNCATED]";

// Formats into line[kLineSize]; a text that does not fit keeps its head and
// ends in the truncation mark so the reader knows it was cut.
void formatLine(char (&line)[kLineSize], const char* fmt, va_list ap) {
  int n = std::vsnprintf(line, kLineSize, fmt ? fmt : "", ap);
  if (n < 0) {
    line[0] = '\0';
    return;
  }
  if (static_cast<size_t>(n) > kLineSize - 1) {
    constexpr size_t markLen = sizeof(kTruncated) - 1;
    std::memcpy(line + (kLineSize - 1 - markLen), kTruncated, markLen + 1);
  }
}

void toStandardError(const char* line) { std::fprintf(stderr, "%s\n", line); }

bool receiverInstalled(ReceiverKind kind) {
  return kind == kLogReceiver ? log_callback != nullptr : status_callback != nullptr;
}

void unlinkCall(ReceiverCall* call) {
  for (ReceiverCall** c = &callsInProgress; *c; c = &(*c)->next) {
    if (*c == call) {
      *c = call->next;
      return;
    }
  }
}

// Hands the line to the receiver installed when the turn comes, or to
// standard error without one. A thread that runs receiver code already holds
// the turn (a status line of a call that a log receiver makes outside the
// exports' frame): it delivers at once rather than wait for itself. A C++
// host's receiver may throw (its own memory running out, say); the line is
// lost then, and the exception goes no further.
void deliver(ReceiverKind kind, int code, const char* line) noexcept {
  if (insideReceiver[kind]) return toStandardError(line);
  VORN_EXPECT(lockcheck::leafLocksHeld() == 0, "no receiver runs while this thread holds a leaf lock");
  try {
    const bool holding = innermostCall && !innermostCall->lent;
    ReceiverCall call;
    LogCallback_t logReceiver = nullptr;
    StatusCallback_t statusReceiver = nullptr;
    {
      std::unique_lock<std::mutex> lock(turnMutex);
      if (!holding) turnChanged.wait(lock, [kind] { return !turnTaken || !receiverInstalled(kind); });
      if (!receiverInstalled(kind)) {
        lock.unlock();
        return toStandardError(line);
      }
      logReceiver = log_callback;
      statusReceiver = status_callback;
      turnTaken = true;
      call.kind = kind;
      call.installation = installations[kind];
      call.thread = std::this_thread::get_id();
      call.next = callsInProgress;
      callsInProgress = &call;
    }
    call.outer = innermostCall;
    innermostCall = &call;
    insideReceiver[kind] = true;
    try {
      if (kind == kLogReceiver)
        logReceiver(line);
      else
        statusReceiver(code, line);
    } catch (...) {
    }
    insideReceiver[kind] = false;
    innermostCall = call.outer;
    {
      std::lock_guard<std::mutex> lock(turnMutex);
      unlinkCall(&call);
      if (!holding) turnTaken = false;
    }
    if (!holding) turnChanged.notify_all();
  } catch (...) {
  }
}

template <class Receiver>
void install(ReceiverKind kind, Receiver& slot, Receiver receiver) {
  const std::thread::id self = std::this_thread::get_id();
  // A receiver that installs another waits only for calls that run receiver
  // code: one lent inside the library may be waiting for a lock that this
  // thread's own caller holds.
  const bool fromReceiver = innermostCall != nullptr;
  std::unique_lock<std::mutex> lock(turnMutex);
  slot = receiver;
  const uint64_t installation = ++installations[kind];
  turnChanged.notify_all();  // a line waiting for the turn may go to standard error now
  turnChanged.wait(lock, [&] {
    for (const ReceiverCall* c = callsInProgress; c; c = c->next) {
      if (c->kind == kind && c->installation < installation && c->thread != self && !(fromReceiver && c->lent))
        return false;
    }
    return true;
  });
}

}  // namespace

ReceiverTurnLent::ReceiverTurnLent() noexcept {
  ReceiverCall* call = innermostCall;
  if (!call || call->lent) return;
  try {
    {
      std::lock_guard<std::mutex> lock(turnMutex);
      call->lent = true;
      turnTaken = false;
    }
    turnChanged.notify_all();
    lent_ = call;
  } catch (...) {
  }
}

ReceiverTurnLent::~ReceiverTurnLent() {
  if (!lent_) return;
  std::unique_lock<std::mutex> lock(turnMutex);
  turnChanged.wait(lock, [] { return !turnTaken; });
  turnTaken = true;
  lent_->lent = false;
}

int receiverCallDepth() noexcept {
  int depth = 0;
  for (const ReceiverCall* c = innermostCall; c; c = c->outer) ++depth;
  return depth;
}

bool holdLine(int kind, int code, const char* line) noexcept {
  HeldLines* held = heldLines;
  if (!held) return false;
  if (held->count_ == HeldLines::kCapacity) {
    toStandardError(line);
    return true;
  }
  HeldLines::Line& kept = held->lines_[held->count_++];
  kept.kind = kind;
  kept.code = code;
  copyText(kept.text, sizeof kept.text, line);
  return true;
}

HeldLines::HeldLines() noexcept : outer_(heldLines) {
  if (!outer_) heldLines = this;
}

HeldLines::~HeldLines() {
  if (outer_) return;
  heldLines = nullptr;
  for (int i = 0; i < count_; ++i)
    deliver(lines_[i].kind == kLogReceiver ? kLogReceiver : kStatusReceiver, lines_[i].code, lines_[i].text);
}

void Logme(const char* fmt, ...) noexcept {
  char line[kLineSize];
  va_list ap;
  va_start(ap, fmt);
  formatLine(line, fmt, ap);
  va_end(ap);
  if (!holdLine(kLogReceiver, 0, line)) deliver(kLogReceiver, 0, line);
}

void LogStatus(int code, const char* fmt, ...) noexcept {
  char line[kLineSize];
  va_list ap;
  va_start(ap, fmt);
  formatLine(line, fmt, ap);
  va_end(ap);
  if (!holdLine(kStatusReceiver, code, line)) deliver(kStatusReceiver, code, line);
}

void installLogReceiver(LogCallback_t cb) { install(kLogReceiver, log_callback, cb); }

void installStatusReceiver(StatusCallback_t cb) { install(kStatusReceiver, status_callback, cb); }

double CalcArea(double diameter) { return diameter * diameter * M_PI * 0.25; }
double degreesToRadians(double degrees) { return degrees * M_PI / 180.0; }
double radiansToDegrees(double radians) { return radians * 180.0 / M_PI; }

void trimString(char* text) {
  if (!text || !*text) return;
  auto trimmed = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '"'; };
  char* start = text;
  while (*start && trimmed(*start)) ++start;
  if (!*start) {
    text[0] = '\0';
    return;
  }
  char* end = start + std::strlen(start);
  while (end > start && trimmed(end[-1])) --end;
  *end = '\0';
  if (start != text) std::memmove(text, start, static_cast<size_t>(end - start) + 1);
}

size_t copyText(char* dst, size_t size, const char* src) {
  if (!dst || size == 0) return 0;
  if (!src) src = "";
  size_t n = std::strlen(src);
  if (n >= size) {
    n = size - 1;
    // Step back over UTF-8 continuation bytes so the cut lands before the
    // lead byte of a character that would not fit whole.
    size_t lead = n;
    while (lead > 0 && (static_cast<unsigned char>(src[lead]) & 0xC0) == 0x80) --lead;
    n = lead;
  }
  std::memcpy(dst, src, n);
  dst[n] = '\0';
  return n;
}
