// The process-wide log and status receivers. Formatting happens before any
// lock is taken; only the delivery is serialised, both receivers under one
// lock. Two locks, one per receiver, deadlock as soon as a log receiver
// installs a status receiver on one thread while a status receiver installs a
// log receiver on another: each holds its own lock and waits for the other.
// A receiver may call back into the library: the lock is recursive, so it
// can install another receiver (taking effect from the next line), and a line
// logged from inside a receiver goes to standard error instead of into the
// receiver again, which could only recurse without end. Logging never throws:
// it runs in the exports' failure paths, where an escaping exception would end
// the process.
#include "engine/logging.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "vorn.h"

extern "C" {
LogCallback_t log_callback = nullptr;
StatusCallback_t status_callback = nullptr;
}

namespace {

std::recursive_mutex receiver_mutex;
thread_local bool insideLogReceiver = false;
thread_local bool insideStatusReceiver = false;

// Marks the calling thread as inside a receiver for the length of one call.
class InsideReceiver {
 public:
  explicit InsideReceiver(bool& flag) : flag_(flag) { flag_ = true; }
  ~InsideReceiver() { flag_ = false; }
  InsideReceiver(const InsideReceiver&) = delete;
  InsideReceiver& operator=(const InsideReceiver&) = delete;

 private:
  bool& flag_;
};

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

// A C++ host's receiver may throw (its own memory running out, say); the line
// is lost then, and the exception goes no further.
void deliverLog(const char* line) noexcept {
  if (insideLogReceiver) return toStandardError(line);
  try {
    std::lock_guard<std::recursive_mutex> lock(receiver_mutex);
    if (!log_callback) return toStandardError(line);
    InsideReceiver inside(insideLogReceiver);
    log_callback(line);
  } catch (...) {
  }
}

void deliverStatus(int code, const char* line) noexcept {
  if (insideStatusReceiver) return toStandardError(line);
  try {
    std::lock_guard<std::recursive_mutex> lock(receiver_mutex);
    if (!status_callback) return toStandardError(line);
    InsideReceiver inside(insideStatusReceiver);
    status_callback(code, line);
  } catch (...) {
  }
}

}  // namespace

void Logme(const char* fmt, ...) noexcept {
  char line[kLineSize];
  va_list ap;
  va_start(ap, fmt);
  formatLine(line, fmt, ap);
  va_end(ap);
  deliverLog(line);
}

void LogStatus(int code, const char* fmt, ...) noexcept {
  char line[kLineSize];
  va_list ap;
  va_start(ap, fmt);
  formatLine(line, fmt, ap);
  va_end(ap);
  deliverStatus(code, line);
}

void installLogReceiver(LogCallback_t cb) {
  std::lock_guard<std::recursive_mutex> lock(receiver_mutex);
  log_callback = cb;
}

void installStatusReceiver(StatusCallback_t cb) {
  std::lock_guard<std::recursive_mutex> lock(receiver_mutex);
  status_callback = cb;
}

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
