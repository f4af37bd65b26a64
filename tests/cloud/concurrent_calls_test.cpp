// Host threads calling into one engine object's cloud link at once: the
// calls take turns instead of tearing the link's state (or its access-record
// thread) apart, a Reset on another thread waits for them instead of freeing
// what they use, the design calls read and write the design under the same
// lock as the calls that run or load it, a renewal never stores a login that
// has ended meanwhile, and a logout on one thread cuts short a call that
// waits on another for a slow renewal.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/cloud/cloud_test_fixture.h"
#include "tests/cloud/rename_shim.h"
#include "tests/cloud/sleep_shim.h"
#include "tests/thread_watchdog.h"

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

// Reset on one thread while another loops over cloud calls on the same
// object, without any service: each Reset waits for the call in flight, and
// no call runs inside a link that a Reset has freed (AddressSanitizer) or
// beside one that a Reset rewrites (ThreadSanitizer).
TEST_F(CloudConcurrentCalls, ResetBesideCloudCallsWithoutAService) {
  Engine e;
  constexpr int kResets = 3000;
  std::atomic<bool> resetting{true};
  std::atomic<int> unexpected{0}, rounds{0};
  std::thread resetter([&] {
    // The Resets begin once the calls are going and last until the other
    // thread has made a whole round beside them, however the two threads
    // are scheduled.
    while (rounds.load() == 0) std::this_thread::yield();
    const int roundsBefore = rounds.load();
    for (int i = 0; i < kResets || rounds.load() <= roundsBefore + 1; ++i) Reset(e);
    resetting = false;
  });
  std::thread caller([&] {
    DesignInfo_t list[2];
    while (resetting) {
      unexpected += Logout(e) != 0;
      unexpected += FetchDesigns(e, false) != -1;  // nothing was ever fetched
      unexpected += GetDesigns(e, list) != 0;
      ++rounds;
    }
  });
  resetter.join();
  caller.join();
  EXPECT_EQ(unexpected.load(), 0);
  EXPECT_GT(rounds.load(), 0);
}

namespace {
std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
}  // namespace

// Two threads make every design call on one object against the service while
// a third loads and resets the design through the run lock. The identifiers
// the service hands out are of different lengths, each one's overwrite
// route exists, and every call is answered as it should be: an identifier
// torn by a save on the other thread would name no route and fail its
// overwrite.
TEST_F(CloudConcurrentCalls, DesignCallsFromTwoThreadsBesideRunLockCalls) {
  constexpr int kRounds = 8;
  service.route("GET", "/account/api-keys/whoami", Answer::Json(200, {{"userId", "u-1"}, {"username", "k"}}));
  service.route("GET", "/design/designs",
                Answer::Json(200, {{"designs", {{{"designId", "d-1"}}, {{"designId", "d-2"}}}}}));
  std::vector<Answer> newIds;
  std::set<std::string> ids{"d-1"};
  for (int i = 0; i < 4 * kRounds + 1; ++i) {
    const std::string id = i % 2 ? "long-design-identifier-" + std::to_string(i) : "s" + std::to_string(i);
    newIds.push_back(Answer::Json(201, {{"designId", id}}));
    ids.insert(id);
  }
  service.route("POST", "/design/designs", newIds);
  for (const auto& id : ids) service.route("PUT", "/design/designs/" + id, Answer::Json(200, {{"ok", true}}));
  service.route("GET", "/design/designs/d-1",
                Answer::Json(200, {{"design", {{"designTitle", "Fetched"}, {"design", {{"pred", {{"spm", 6.5}}}}}}}}));
  service.route("DELETE", "/design/designs/d-1", Answer::Text(204, ""));
  const std::string sample = readText(std::string(VORN_SOURCE_DIR) + "/examples/sample_well.vorn");
  ASSERT_FALSE(sample.empty());

  Engine e;
  std::atomic<int> failed{0};
  auto cloudCalls = [&] {
    DesignInfo_t list[2];
    for (int i = 0; i < kRounds; ++i) {
      failed += LoginWithApiKey(e, kApiKey.c_str()) != 1;
      failed += FetchDesigns(e, true) != 2;
      failed += GetDesigns(e, list) != 1;
      failed += SaveCurrentDesign(e, false) != 1;
      failed += SaveCurrentDesign(e, true) != 1;
      failed += GetDesign(e, "d-1") != 1;
      failed += DeleteDesign(e, "d-1") != 1;
    }
  };
  std::atomic<int> runLockFailures{0};
  std::thread first(cloudCalls), second(cloudCalls);
  std::thread loader([&] {
    for (int i = 0; i < kRounds; ++i) {
      runLockFailures += ParseDesignFileContents(e, sample.c_str(), 'V') != 1;
      ValidationIssue_t issues[16];
      runLockFailures += ValidateDesign(e, issues, 16) < 0;
    }
  });
  first.join();
  second.join();
  loader.join();
  EXPECT_EQ(failed.load(), 0);
  EXPECT_EQ(runLockFailures.load(), 0);
  // Every overwrite went to an identifier the service gave.
  for (const auto& r : service.requests()) {
    if (r.method != "PUT") continue;
    EXPECT_EQ(ids.count(r.path.substr(std::string("/design/designs/").size())), 1u) << r.path;
  }
  // The design holds the identifier of its last save or fetch, or none after
  // the sample (which has none) was loaded last.
  const std::string held = GetDesignID(e);
  EXPECT_TRUE(held.empty() || ids.count(held) == 1) << held;
}

// A renewal on the host's thread (after a design request answered 401) that
// is about to store its login, while the renewal thread finds the login
// refused and ends it: the end waits for the store and then removes it, so
// no stored login of the ended login is left behind for a later restore.
TEST_F(CloudConcurrentCalls, RenewalNeverStoresALoginThatEndedMeanwhile) {
  storeAliceLogin();
  const nlohmann::json renewed = {{"accessToken", kAccess}, {"idToken", aliceToken}};
  service.route("POST", "/login/refresh-token",
                {Answer::Json(200, renewed), Answer::Json(200, renewed),
                 Answer::Json(401, {{"message", "NotAuthorizedException: Refresh Token has been revoked"}})});
  service.route("GET", "/design/designs",
                {Answer::Json(401, {{"message", "Unauthorized"}}), Answer::Json(200, {{"designs", nlohmann::json::array()}})});
  Engine e;
  ASSERT_EQ(::Login(e, "alice", ""), 1);
  ASSERT_TRUE(status.waitFor(63));  // the restore's renewal; the next is 45 minutes away

  std::thread fetch;
  {
    HeldStoredLoginRenames hold;
    fetch = std::thread([&] { FetchDesigns(e, true); });
    ASSERT_TRUE(vorn_test_wait_for_held_rename(20)) << "the renewal after the 401 stored nothing";
    // The renewal thread's 45 minutes pass at once; its renewal is refused.
    FasterSleep faster(10000000);
    ASSERT_TRUE(status.waitFor(10));
    // Given time to end the login before the store lands (which, sound, it
    // cannot: it waits for the store).
    status.waitFor(50, 1, 3);
  }
  fetch.join();
  ASSERT_TRUE(status.waitFor(50));
  EXPECT_FALSE(home.authFileExists()) << home.readAuthFile();
  EXPECT_EQ(current(GetCurrentAccessToken, e), "");
}

// A design request refused with 401 whose renewal gets no answer: a logout
// from another thread cuts the renewal short and the fetch returns, while
// neither renewal route has answered (their answers are held until then),
// and the renewal does not log anybody back in.
TEST_F(CloudConcurrentCalls, LogoutCutsShortARenewalOnTheHostsThread) {
  Engine e;
  loginAlice(e);
  service.hold("renewal");
  service.route("GET", "/design/designs", Answer::Json(401, {{"message", "Unauthorized"}}));
  service.route("POST", "/login/refresh-token",
                Answer::Json(200, {{"accessToken", "acc-late"}, {"idToken", aliceToken}}).heldAt("renewal"));
  service.route("POST", "/cognito",
                Answer::Json(200, cloudtest::authResult("acc-late", aliceToken, kRefresh)).heldAt("renewal"));
  std::atomic<int> fetched{-2};
  std::thread fetch([&] { fetched = FetchDesigns(e, true); });
  ASSERT_EQ(service.waitFor("/login/refresh-token", 1).size(), 1u);
  returnsWithin(120, [&] {
    EXPECT_EQ(Logout(e), 0);
    fetch.join();
  }, "a logout beside a renewal that gets no answer");
  service.release("renewal");  // only now
  // The count held: the failed fetch's empty list (0), or none once the
  // logout has ended its login (-1), whichever came first.
  EXPECT_TRUE(fetched.load() == 0 || fetched.load() == -1) << fetched.load();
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
// was refused): the logout runs there like anywhere else, without waiting
// for the thread it runs on, and the login ends.
TEST_F(CloudConcurrentCalls, ReceiverOnTheRenewalThreadLogsOut) {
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
    EXPECT_EQ(current(GetCurrentUsername, e), "");
  }
  SetStatusCallback(nullptr);
  EXPECT_FALSE(log.contains("not run from a receiver"));
  EXPECT_FALSE(home.authFileExists());
}
