// Captures the numbered status lines of the cloud link, also those sent from
// the link's own threads, and lets a test wait for one to arrive.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "vorn.h"

class StatusCapture {
 public:
  StatusCapture() {
    {
      std::lock_guard<std::mutex> lock(mu());
      lines().clear();
    }
    SetStatusCallback(&StatusCapture::receive);
  }
  ~StatusCapture() { SetStatusCallback(nullptr); }

  std::vector<int> codes() {
    std::lock_guard<std::mutex> lock(mu());
    std::vector<int> out;
    for (const auto& l : lines()) out.push_back(l.first);
    return out;
  }
  std::vector<std::pair<int, std::string>> all() {
    std::lock_guard<std::mutex> lock(mu());
    return lines();
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mu());
    lines().clear();
  }
  // Waits until `code` has arrived `count` times; false after the time-out.
  bool waitFor(int code, int count = 1, double timeoutS = 20) {
    std::unique_lock<std::mutex> lock(mu());
    return cv().wait_for(lock, std::chrono::duration<double>(timeoutS), [&] {
      int n = 0;
      for (const auto& l : lines()) n += l.first == code;
      return n >= count;
    });
  }

 private:
  static void receive(int code, const char* line) {
    {
      std::lock_guard<std::mutex> lock(mu());
      lines().emplace_back(code, line);
    }
    cv().notify_all();
  }
  static std::mutex& mu() {
    static std::mutex m;
    return m;
  }
  static std::condition_variable& cv() {
    static std::condition_variable c;
    return c;
  }
  static std::vector<std::pair<int, std::string>>& lines() {
    static std::vector<std::pair<int, std::string>> l;
    return l;
  }
};
