// Receivers whose behaviour a test scripts as one function of the line they
// get (the log receiver passes code -1, the status receiver its code), for
// tests that make the library's calls meet through receivers. Installed for
// the life of the object; the script is copied out under a lock of its own
// and run outside it, so it may block or call into the library.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "vorn.h"

class ScriptedReceivers {
 public:
  using Script = std::function<void(int code, const std::string& line)>;
  explicit ScriptedReceivers(Script s) {
    {
      std::lock_guard<std::mutex> lock(mu());
      script() = std::move(s);
    }
    SetLoggingCallback(&ScriptedReceivers::log);
    SetStatusCallback(&ScriptedReceivers::status);
  }
  ~ScriptedReceivers() {
    SetLoggingCallback(nullptr);
    SetStatusCallback(nullptr);
    std::lock_guard<std::mutex> lock(mu());
    script() = nullptr;
  }
  ScriptedReceivers(const ScriptedReceivers&) = delete;
  ScriptedReceivers& operator=(const ScriptedReceivers&) = delete;

 private:
  static void log(const char* line) { run(-1, line); }
  static void status(int code, const char* line) { run(code, line); }
  static void run(int code, const char* line) {
    Script s;
    {
      std::lock_guard<std::mutex> lock(mu());
      s = script();
    }
    if (s) s(code, line);
  }
  static std::mutex& mu() {
    static std::mutex m;
    return m;
  }
  static Script& script() {
    static Script s;
    return s;
  }
};

// What the tests that hold a window open with a receiver share.
namespace receiverwindow {
// A document the own-format reader refuses after it has logged under the
// run lock: the call holds the lock for as long as its receiver runs.
inline constexpr const char* kRefusedDocument = "{\"designtitle\": 7}";

inline void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

inline void waitUntil(const std::atomic<bool>& flag) {
  while (!flag.load()) std::this_thread::yield();
}
}  // namespace receiverwindow
