// The fake identity and cloud service for the cloud-link tests: starts
// tests/cloud/fake_service.py on 127.0.0.1, scripts its answers per route and
// reads back the requests it recorded. Nothing here reaches beyond this
// machine. Also small helpers the cloud tests share: id tokens, a private
// HOME, the status receiver.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

extern char** environ;

namespace cloudtest {

struct Answer {
  int status = 200;
  std::string body;                   // sent as it is
  nlohmann::json json;                // sent as JSON when not null
  std::map<std::string, std::string> headers;
  double delayS = 0;
  std::string gate;                   // when set, held until the gate lets it through
  bool drop = false;                  // close the connection, no answer
  // When count > 0: the body is prefix + count x unit + suffix, made by the
  // service itself.
  std::string prefix, unit, suffix;
  long long count = 0;

  static Answer Json(int status, nlohmann::json value) {
    Answer a;
    a.status = status;
    a.json = std::move(value);
    return a;
  }
  static Answer Text(int status, std::string text) {
    Answer a;
    a.status = status;
    a.body = std::move(text);
    return a;
  }
  static Answer Repeated(int status, std::string prefix, std::string unit, long long count, std::string suffix) {
    Answer a;
    a.status = status;
    a.prefix = std::move(prefix);
    a.unit = std::move(unit);
    a.count = count;
    a.suffix = std::move(suffix);
    return a;
  }
  static Answer Dropped() {
    Answer a;
    a.drop = true;
    return a;
  }
  Answer& after(double seconds) {
    delayS = seconds;
    return *this;
  }
  // Held at the named gate until the test releases it (FakeService::release):
  // a window that stays open until the test has seen what it waits for,
  // however slowly the other threads reach it.
  Answer& heldAt(std::string name) {
    gate = std::move(name);
    return *this;
  }
};

struct Request {
  std::string method, path, body;
  std::vector<std::pair<std::string, std::string>> headers;
  bool tls = false;

  bool has(const std::string& name) const {
    for (const auto& h : headers)
      if (strcasecmp(h.first.c_str(), name.c_str()) == 0) return true;
    return false;
  }
  std::string header(const std::string& name) const {
    for (const auto& h : headers)
      if (strcasecmp(h.first.c_str(), name.c_str()) == 0) return h.second;
    return std::string();
  }
  nlohmann::json json() const { return nlohmann::json::parse(body, nullptr, false); }
};

class FakeService {
 public:
  explicit FakeService(bool tls = false) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string script = std::string(VORN_SOURCE_DIR) + "/tests/cloud/fake_service.py";
    std::vector<const char*> argv{VORN_PYTHON, script.c_str()};
    if (tls) argv.push_back("--tls");
    argv.push_back(nullptr);
    int rc = posix_spawn(&pid_, VORN_PYTHON, &actions, nullptr, const_cast<char* const*>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    if (rc != 0) throw std::runtime_error("cannot start the fake service");
    fcntl(in[1], F_SETFD, FD_CLOEXEC);
    fcntl(out[0], F_SETFD, FD_CLOEXEC);
    toService_ = fdopen(in[1], "w");
    fromService_ = fdopen(out[0], "r");
    nlohmann::json hello = readLine();
    httpPort_ = hello.at("http").get<int>();
    if (!hello.at("https").is_null()) httpsPort_ = hello.at("https").get<int>();
  }

  ~FakeService() {
    if (toService_) {
      std::fputs("{\"op\":\"quit\"}\n", toService_);
      std::fclose(toService_);
    }
    if (fromService_) std::fclose(fromService_);
    int status = 0;
    if (pid_ > 0) waitpid(pid_, &status, 0);
  }

  FakeService(const FakeService&) = delete;
  FakeService& operator=(const FakeService&) = delete;

  std::string url() const { return "http://127.0.0.1:" + std::to_string(httpPort_); }
  std::string tlsUrl() const { return "https://127.0.0.1:" + std::to_string(httpsPort_); }

  // The answers in order, the last one repeating; with `cycle`, round and
  // round from the first.
  void route(const std::string& method, const std::string& path, const std::vector<Answer>& answers,
             bool cycle = false) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& a : answers) {
      nlohmann::json j = {{"status", a.status}, {"headers", a.headers}, {"delay", a.delayS}, {"drop", a.drop}};
      if (!a.gate.empty()) j["gate"] = a.gate;
      if (!a.json.is_null())
        j["json"] = a.json;
      else if (a.count > 0)
        j["repeat"] = {a.prefix, a.unit, a.count, a.suffix};
      else
        j["body"] = a.body;
      list.push_back(j);
    }
    command({{"op", "route"}, {"method", method}, {"path", path}, {"answers", list}, {"cycle", cycle}});
  }
  void route(const std::string& method, const std::string& path, const Answer& answer) {
    route(method, path, std::vector<Answer>{answer});
  }

  std::vector<Request> requests() { return toRequests(command({{"op", "requests"}})); }
  std::vector<Request> requestsTo(const std::string& path) {
    std::vector<Request> out;
    for (auto& r : requests())
      if (r.path.substr(0, r.path.find('?')) == path) out.push_back(r);
    return out;
  }
  // The requests to path once there are count of them (or fewer after the
  // time-out, which the caller's assertion then shows).
  std::vector<Request> waitFor(const std::string& path, int count, double timeoutS = 20) {
    return toRequests(command({{"op", "wait"}, {"path", path}, {"count", count}, {"timeout", timeoutS}}));
  }
  void clear() { command({{"op", "clear"}}); }
  // Lets `count` more answers held at the gate through; with no count,
  // every one from now on. A gate is held until it is first released.
  void release(const std::string& gate, int count = -1) {
    nlohmann::json c = {{"op", "release"}, {"gate", gate}};
    if (count >= 0) c["count"] = count;
    command(c);
  }
  // Holds the answers at the gate again.
  void hold(const std::string& gate) { command({{"op", "hold"}, {"gate", gate}}); }

 private:
  nlohmann::json command(const nlohmann::json& c) {
    std::lock_guard<std::mutex> lock(mu_);
    std::string line = c.dump() + "\n";
    std::fputs(line.c_str(), toService_);
    std::fflush(toService_);
    return readLine();
  }
  nlohmann::json readLine() {
    std::string line;
    int ch;
    while ((ch = std::fgetc(fromService_)) != EOF && ch != '\n') line.push_back(static_cast<char>(ch));
    if (line.empty()) throw std::runtime_error("the fake service did not answer");
    return nlohmann::json::parse(line);
  }
  static std::vector<Request> toRequests(const nlohmann::json& reply) {
    std::vector<Request> out;
    for (const auto& r : reply.at("requests")) {
      Request q;
      q.method = r.at("method").get<std::string>();
      q.path = r.at("path").get<std::string>();
      q.body = r.at("body").get<std::string>();
      q.tls = r.at("tls").get<bool>();
      for (const auto& h : r.at("headers")) q.headers.emplace_back(h.at(0).get<std::string>(), h.at(1).get<std::string>());
      out.push_back(std::move(q));
    }
    return out;
  }

  pid_t pid_ = -1;
  FILE* toService_ = nullptr;
  FILE* fromService_ = nullptr;
  int httpPort_ = 0;
  int httpsPort_ = 0;
  std::mutex mu_;
};

inline std::string base64Url(const std::string& in) {
  static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8 | (unsigned char)in[i + 2];
    for (int s = 18; s >= 0; s -= 6) out.push_back(table[(v >> s) & 63]);
  }
  if (in.size() - i == 1) {
    unsigned v = (unsigned char)in[i] << 16;
    out.push_back(table[(v >> 18) & 63]);
    out.push_back(table[(v >> 12) & 63]);
  } else if (in.size() - i == 2) {
    unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8;
    out.push_back(table[(v >> 18) & 63]);
    out.push_back(table[(v >> 12) & 63]);
    out.push_back(table[(v >> 6) & 63]);
  }
  return out;
}

// An id token as the identity service issues one: header, claims, and a
// signature that nothing checks.
inline std::string idToken(const nlohmann::json& claims) {
  return base64Url(R"({"alg":"RS256","typ":"JWT"})") + "." + base64Url(claims.dump()) + "." +
         base64Url("signature");
}

// A private HOME for one test (the stored login lives there), removed after.
class TempHome {
 public:
  TempHome() {
    char tmpl[] = "/tmp/vorn-home-XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
    path_ = tmpl;
    const char* old = std::getenv("HOME");
    hadHome_ = old != nullptr;
    if (old) oldHome_ = old;
    setenv("HOME", path_.c_str(), 1);
  }
  ~TempHome() {
    if (hadHome_)
      setenv("HOME", oldHome_.c_str(), 1);
    else
      unsetenv("HOME");
    std::string cmd = "rm -rf '" + path_ + "'";
    if (std::system(cmd.c_str()) != 0) {
    }
  }
  const std::string& path() const { return path_; }
  std::string authFile() const { return path_ + "/.vorn/auth.json"; }
  bool authFileExists() const {
    struct stat st;
    return lstat(authFile().c_str(), &st) == 0;
  }
  std::string readAuthFile() const {
    std::ifstream in(authFile());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void writeAuthFile(const std::string& text) const {
    mkdir((path_ + "/.vorn").c_str(), 0700);
    std::ofstream out(authFile());
    out << text;
  }

 private:
  std::string path_, oldHome_;
  bool hadHome_ = false;
};

}  // namespace cloudtest
