// Host threads calling into one engine object's cloud link at once: the
// calls take turns instead of tearing the link's state (or its access-record
// thread) apart, and a logout on one thread cuts short a call that waits on
// another for a slow renewal.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/cloud/cloud_test_fixture.h"

using cloudtest::Answer;
using cloudtest::current;
using cloudtest::kAccess;
using cloudtest::kApiKey;
using cloudtest::kPassword;
using cloudtest::kRefresh;

class CloudConcurrentCalls : public cloudtest::CloudFixture {};

TEST_F(CloudConcurrentCalls, LoginsLogoutsAndFetchesOnOneObject) {
  service.route("POST", "/cognito", Answer::Json(200, cloudtest::authResult(kAccess, aliceToken, kRefresh)));
  // A slow access record keeps each login's post in flight while the next
  // login starts its own.
  service.route("POST", "/login/access-log", Answer::Json(204, nullptr).after(0.05));
  service.route("GET", "/account/api-keys/whoami", Answer::Json(200, {{"userId", "u-1"}, {"username", "k"}}));
  service.route("GET", "/design/designs",
                Answer::Json(200, {{"designs", {{{"designId", "d-1"}}, {{"designId", "d-2"}}}}}));
  Engine e;
  std::atomic<int> badCounts{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 8; ++round) {
        switch ((t + round) % 4) {
          case 0:
            ::Login(e, "alice", kPassword.c_str());
            break;
          case 1:
            LoginWithApiKey(e, kApiKey.c_str());
            break;
          case 2:
            Logout(e);
            break;
          default: {
            const int n = FetchDesigns(e, true);
            if (n < -1 || n > 2) ++badCounts;
            DesignInfo_t list[2];
            GetDesigns(e, list);
          }
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(badCounts.load(), 0);
  // The object still works as one: a last login holds its user.
  ASSERT_EQ(::Login(e, "alice", kPassword.c_str()), 1);
  EXPECT_EQ(current(GetCurrentUsername, e), "alice");
}

// A design request refused with 401 whose renewal hangs: a logout from
// another thread ends the wait at once instead of after the routes' time-outs,
// and the renewal does not log anybody back in.
TEST_F(CloudConcurrentCalls, LogoutCutsShortARenewalOnTheHostsThread) {
  Engine e;
  loginAlice(e);
  service.route("GET", "/design/designs", Answer::Json(401, {{"message", "Unauthorized"}}));
  service.route("POST", "/login/refresh-token",
                Answer::Json(200, {{"accessToken", "acc-late"}, {"idToken", aliceToken}}).after(25));
  service.route("POST", "/cognito", Answer::Json(200, cloudtest::authResult("acc-late", aliceToken, kRefresh)).after(25));
  std::atomic<int> fetched{-2};
  auto t0 = std::chrono::steady_clock::now();
  std::thread fetch([&] { fetched = FetchDesigns(e, true); });
  ASSERT_EQ(service.waitFor("/login/refresh-token", 1).size(), 1u);
  EXPECT_EQ(Logout(e), 0);
  fetch.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_LT(seconds, 20.0);  // the renewal alone would take 25 s, then 25 s more
  EXPECT_EQ(fetched.load(), 0);
  EXPECT_EQ(current(GetCurrentAccessToken, e), "");
  EXPECT_TRUE(service.requestsTo("/cognito").size() <= 1u);  // the login's own
  EXPECT_EQ(service.requestsTo("/design/designs").size(), 1u);
}

namespace {
// A host's status receiver that calls back into the library.
std::atomic<vorn_opaque*> g_engine{nullptr};
std::atomic<int> g_fetched{-2};
std::atomic<int> g_loggedOut{-2};

void fetchOnLogin(int code, const char*) {
  if (code == 53) g_fetched = FetchDesigns(g_engine.load(), true);
}
void logoutWhenRefused(int code, const char*) {
  if (code == 10) g_loggedOut = Logout(g_engine.load());
}
}  // namespace

// A receiver called on the host's thread inside a login may run a design
// call on the same object: it runs within the login's turn.
TEST_F(CloudConcurrentCalls, ReceiverInsideALoginFetchesTheList) {
  service.route("POST", "/cognito", Answer::Json(200, cloudtest::authResult(kAccess, aliceToken, kRefresh)));
  service.route("GET", "/design/designs", Answer::Json(200, {{"designs", {{{"designId", "d-1"}}}}}));
  Engine e;
  g_engine = e;
  g_fetched = -2;
  SetStatusCallback(&fetchOnLogin);
  EXPECT_EQ(::Login(e, "alice", kPassword.c_str()), 1);
  SetStatusCallback(nullptr);
  EXPECT_EQ(g_fetched.load(), 1);
  EXPECT_EQ(FetchDesigns(e, false), 1);
}

// A receiver called on the renewal's own thread that logs out (the renewal
// was refused): refused with a line, instead of the thread joining itself.
TEST_F(CloudConcurrentCalls, ReceiverOnTheRenewalThreadCannotLogOut) {
  storeAliceLogin();
  service.route("POST", "/login/refresh-token",
                Answer::Json(401, {{"message", "NotAuthorizedException: Refresh Token has expired"}}));
  g_loggedOut = -2;
  {
    Engine e;
    g_engine = e;
    SetStatusCallback(&logoutWhenRefused);
    ASSERT_EQ(::Login(e, "alice", ""), 1);
    for (int i = 0; i < 200 && g_loggedOut.load() == -2; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(g_loggedOut.load(), 0);
  }
  SetStatusCallback(nullptr);
  EXPECT_TRUE(log.contains("Logout: not run from a receiver"));
  EXPECT_FALSE(home.authFileExists());  // the renewal's own logout ended the login
}
