// The fixture of the cloud tests through the library: a fake service on
// 127.0.0.1 with the library's endpoints pointed at it, a private HOME, and
// the log and status lines captured. Routes: the identity service answers
// POST /cognito, the account service /account/..., the login service
// /login/..., the design service /design/....
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/cloud/fake_service.h"
#include "tests/cloud/status_capture.h"
#include "tests/log_capture.h"
#include "vorn.h"

namespace cloudtest {

// Credentials the tests hand out; distinctive, so a test can look for any
// piece of them in the log.
inline const std::string kPassword = "pw-Wt6Ys1Nq4CjR";
inline const std::string kAccess = "acc-7f3Q9zLmVw2RkT";
inline const std::string kRefresh = "ref-Hq8Kd2Lx9PzTbN";
inline const std::string kApiKey = "key-Zx81QmPe5Ud3";

inline nlohmann::json aliceClaims() { return {{"sub", "sub-1234"}, {"username", "alice"}}; }

// The identity service's answer to a successful login.
inline nlohmann::json authResult(const std::string& access, const std::string& id, const std::string& refresh) {
  return {{"AuthenticationResult",
           {{"AccessToken", access}, {"IdToken", id}, {"RefreshToken", refresh}, {"ExpiresIn", 3600},
            {"TokenType", "Bearer"}}}};
}

// A list answer of n designs whose identifiers say which list they belong
// to: "n<n>-<i>".
inline nlohmann::json listOf(int n) {
  nlohmann::json designs = nlohmann::json::array();
  for (int i = 0; i < n; ++i)
    designs.push_back({{"designId", "n" + std::to_string(n) + "-" + std::to_string(i)}, {"designTitle", "t"}});
  return {{"designs", designs}};
}

// The host's array for `count` records, followed by guard records that
// nothing may touch.
struct HostArray {
  static constexpr int kGuard = 32;
  explicit HostArray(int count) : n(count), records(static_cast<size_t>(count + kGuard)) {
    std::memset(records.data(), 0x5A, sizeof(DesignInfo_t) * records.size());
  }
  bool guardIntact() const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(records.data() + n);
    for (size_t i = 0; i < sizeof(DesignInfo_t) * kGuard; ++i)
      if (bytes[i] != 0x5A) return false;
    return true;
  }
  // Every record written, and each one of the list of `listCount` designs.
  bool holdsListOf(int listCount) const {
    const std::string prefix = "n" + std::to_string(listCount) + "-";
    for (int i = 0; i < n; ++i) {
      const std::string id(records[i].designId, strnlen(records[i].designId, sizeof records[i].designId));
      if (id != prefix + std::to_string(i)) return false;
    }
    return true;
  }
  int n;
  std::vector<DesignInfo_t> records;
};

// The text of one of the login strings, read through its export.
inline std::string current(int (*getter)(vorn_opaque*, char*, int), vorn_opaque* h) {
  std::vector<char> buf(8192, '\x7f');
  if (!getter(h, buf.data(), static_cast<int>(buf.size()))) return "<none>";
  return buf.data();
}

class CloudFixture : public ::testing::Test {
 protected:
  CloudFixture()
      : cognito(service.url() + "/cognito"),
        account(service.url() + "/account"),
        loginBase(service.url() + "/login"),
        design(service.url() + "/design") {}

  void SetUp() override {
    saved = {COGNITO_ENDPOINT, accountServiceBaseUrl, loginServiceBaseUrl, designServiceBaseUrl};
    COGNITO_ENDPOINT = &cognito[0];
    accountServiceBaseUrl = &account[0];
    loginServiceBaseUrl = &loginBase[0];
    designServiceBaseUrl = &design[0];
  }
  void TearDown() override {
    COGNITO_ENDPOINT = saved[0];
    accountServiceBaseUrl = saved[1];
    loginServiceBaseUrl = saved[2];
    designServiceBaseUrl = saved[3];
  }

  // Logs alice in with her password against an identity service that
  // accepts her.
  void loginAlice(vorn_opaque* h) {
    service.route("POST", "/cognito", Answer::Json(200, authResult(kAccess, aliceToken, kRefresh)));
    ASSERT_EQ(::Login(h, "alice", kPassword.c_str()), 1);
  }

  // Writes a stored login of alice that can be restored.
  void storeAliceLogin(const std::string& refreshToken = "ref-stored") {
    home.writeAuthFile(R"({"expiration": 99999999999, "refreshtoken": ")" + refreshToken +
                       R"(", "systemid": "s", "username": "alice"})");
  }

  const std::string aliceToken = idToken(aliceClaims());

  // Every log and status line so far.
  std::vector<std::string> allLines() {
    std::vector<std::string> out = log.take();
    for (const auto& s : status.all()) out.push_back(s.second);
    return out;
  }

  FakeService service;
  TempHome home;
  LogCapture log;
  StatusCapture status;
  std::string cognito, account, loginBase, design;
  std::array<char*, 4> saved{};
};

}  // namespace cloudtest
