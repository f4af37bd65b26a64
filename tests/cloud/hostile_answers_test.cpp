// Answers made to hurt, from every route whose answer the link reads: nested
// far deeper than any message (100,000 arrays, 40,000 objects), or MiB of
// empty objects. Each is refused with a log line before anything walks or
// copies it, and the call fails as it does for any unusable answer.
#include <string>
#include <vector>

#include "tests/address_space_limit.h"
#include "tests/cloud/cloud_test_fixture.h"
#include "tests/cloud/sleep_shim.h"

using cloudtest::Answer;
using cloudtest::current;
using cloudtest::kAccess;
using cloudtest::kApiKey;
using cloudtest::kPassword;
using cloudtest::kRefresh;
using nlohmann::json;

namespace {

// A value of one hostile shape: opened `count` times by `unit`, then closed.
struct Shape {
  const char* name;
  std::string unit;
  long long count;
  std::string closing;
};

const std::vector<Shape>& shapes() {
  static const std::vector<Shape> s = {
      {"100,000 arrays deep", "[", 100000, std::string(100000, ']')},
      {"40,000 objects deep", "{\"a\":", 40000, "1" + std::string(40000, '}')},
      {"3 MiB of empty objects", "{},", 1000000, "{}"},
  };
  return s;
}

// The shape as an array element where the link looks for its content.
Answer around(const std::string& before, const Shape& s, const std::string& after) {
  return Answer::Repeated(200, before + "[", s.unit, s.count, s.closing + "]" + after);
}

// The shape written out whole (for an id token, which carries its claims).
std::string whole(const Shape& s) {
  std::string text = "[";
  for (long long i = 0; i < s.count; ++i) text += s.unit;
  return text + s.closing + "]";
}

}  // namespace

class CloudHostileAnswers : public cloudtest::CloudFixture {
 protected:
  // One of the refusals of the bounded reader, and nothing of the answer.
  void expectRefusedWithALine() {
    bool refused = false;
    for (const auto& line : log.take()) {
      if (line.find("nested deeper than 64 levels") != std::string::npos ||
          line.find("values; not read") != std::string::npos ||
          line.find("bytes of memory for") != std::string::npos)
        refused = true;
      EXPECT_EQ(line.find("{},{}"), std::string::npos) << line.substr(0, 200);
      EXPECT_EQ(line.find("[[[["), std::string::npos) << line.substr(0, 200);
    }
    EXPECT_TRUE(refused);
  }
  void loginWithKey(vorn_opaque* h) {
    service.route("GET", "/account/api-keys/whoami", Answer::Json(200, {{"userId", "u-1"}, {"username", "k"}}));
    ASSERT_EQ(LoginWithApiKey(h, kApiKey.c_str()), 1);
  }
};

TEST_F(CloudHostileAnswers, DesignListAndDesign) {
  Engine e;
  loginWithKey(e);
  for (const auto& s : shapes()) {
    SCOPED_TRACE(s.name);
    log.take();
    service.route("GET", "/design/designs", around(R"({"designs":)", s, "}"));
    EXPECT_EQ(FetchDesigns(e, true), 0);
    expectRefusedWithALine();
    service.route("GET", "/design/designs/d-1", around(R"({"design":{"design":{"pred":)", s, "}}}"));
    EXPECT_EQ(GetDesign(e, "d-1"), 0);
    expectRefusedWithALine();
    EXPECT_STREQ(GetDesignID(e), "");
  }
}

TEST_F(CloudHostileAnswers, LoginAnswerAndIdToken) {
  for (const auto& s : shapes()) {
    SCOPED_TRACE(s.name);
    status.clear();
    log.take();
    service.route("POST", "/cognito", around(R"({"AuthenticationResult":)", s, "}"));
    {
      Engine e;
      EXPECT_EQ(::Login(e, "alice", kPassword.c_str()), 0);
      EXPECT_EQ(status.codes(), (std::vector<int>{51, 54}));
      expectRefusedWithALine();
    }
    status.clear();
    const std::string token = cloudtest::idToken(json::parse(R"({"sub":"s"})")) ;
    const std::string header = token.substr(0, token.find('.'));
    const std::string deepToken = header + "." + cloudtest::base64Url(whole(s)) + ".c2ln";
    service.route("POST", "/cognito", Answer::Json(200, cloudtest::authResult(kAccess, deepToken, kRefresh)));
    {
      Engine e;
      EXPECT_EQ(::Login(e, "alice", kPassword.c_str()), 0);
      EXPECT_EQ(status.codes(), (std::vector<int>{51, 54}));
      expectRefusedWithALine();
      EXPECT_EQ(current(GetCurrentAccessToken, e), "");
    }
  }
}

// A refused answer is an unusable answer: the restore's first renewal is
// tried again later, the login is not ended.
TEST_F(CloudHostileAnswers, RenewalAnswers) {
  FasterSleep faster(100000);
  for (const auto& s : shapes()) {
    SCOPED_TRACE(s.name);
    service.clear();
    status.clear();
    log.take();
    storeAliceLogin();
    service.route("POST", "/login/refresh-token", around(R"({"accessToken":"a","idToken":)", s, "}"));
    service.route("POST", "/cognito", around(R"({"AuthenticationResult":)", s, "}"));
    {
      Engine e;
      ASSERT_EQ(::Login(e, "alice", ""), 1);
      ASSERT_TRUE(status.waitFor(12, 2));
      EXPECT_EQ(current(GetCurrentAccessToken, e), "");
    }
    EXPECT_TRUE(home.authFileExists());
    expectRefusedWithALine();
  }
}

// An answer about the key that cannot be read is no account: the login
// fails.
TEST_F(CloudHostileAnswers, ApiKeyAnswer) {
  for (const auto& s : shapes()) {
    SCOPED_TRACE(s.name);
    log.take();
    service.route("GET", "/account/api-keys/whoami", around(R"({"username":"k","userId":)", s, "}"));
    Engine e;
    EXPECT_EQ(LoginWithApiKey(e, kApiKey.c_str()), 0);  // no account answered for the key
    EXPECT_EQ(current(GetCurrentUsername, e), "");
    expectRefusedWithALine();
  }
}

// 63 MiB of empty objects as the design list: unbounded, a tree of several
// GB. Under an address-space limit of 800 MB above what the process uses,
// the fetch fails like any unusable answer and the process does not abort.
// Sanitizers reserve address space of their own, so they skip it.
TEST_F(CloudHostileAnswers, HugeListUnderAnAddressSpaceLimit) {
#ifdef VORN_NO_ADDRESS_LIMIT
  GTEST_SKIP() << "sanitizers reserve address space";
#else
  service.route("GET", "/account/api-keys/whoami", Answer::Json(200, {{"userId", "u-1"}}));
  service.route("GET", "/design/designs", Answer::Repeated(200, R"({"designs":[)", "{},", 22000000, "{}]}"));
  expectExitsCleanlyUnderAddressLimit(800ull << 20, [] {
    SetStatusCallback(nullptr);
    vorn_opaque* h = CreateVornObj();
    if (LoginWithApiKey(h, kApiKey.c_str()) != 1) return 5;
    const int count = FetchDesigns(h, true);
    DeleteVornObj(h);
    return count == 0 ? 0 : 1;
  });
  EXPECT_EQ(service.requestsTo("/design/designs").size(), 1u);
#endif
}
