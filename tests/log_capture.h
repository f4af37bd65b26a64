// Captures the lines that the library logs through its receiver, for tests
// that check a message word for word.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "vorn.h"

class LogCapture {
 public:
  // The receiver is installed outside the capture's own lock: delivery takes
  // the library's receiver lock first and this one inside it.
  LogCapture() {
    {
      std::lock_guard<std::mutex> lock(mu());
      lines().clear();
    }
    SetLoggingCallback(&LogCapture::receive);
  }
  ~LogCapture() { SetLoggingCallback(nullptr); }

  std::vector<std::string> take() {
    std::lock_guard<std::mutex> lock(mu());
    std::vector<std::string> out;
    out.swap(lines());
    return out;
  }
  bool contains(const std::string& text) {
    std::lock_guard<std::mutex> lock(mu());
    for (const auto& l : lines())
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  std::string last() {
    std::lock_guard<std::mutex> lock(mu());
    return lines().empty() ? std::string() : lines().back();
  }

 private:
  static void receive(const char* line) {
    std::lock_guard<std::mutex> lock(mu());
    lines().emplace_back(line);
  }
  static std::mutex& mu() {
    static std::mutex m;
    return m;
  }
  static std::vector<std::string>& lines() {
    static std::vector<std::string> l;
    return l;
  }
};

// An engine object for the length of one test.
struct Engine {
  vorn_opaque* h = CreateVornObj();
  ~Engine() { DeleteVornObj(h); }
  operator vorn_opaque*() const { return h; }
};
