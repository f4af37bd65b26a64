// What one call leaves behind for the next: the design list each thread was
// told of, the identifier a save keeps beside a design read, the renewal a
// login starts, the account an API-key answer names, the turn a waiting
// Reset or save gets, and what a Reset or the object's end does to a call
// in progress. Each test holds the window between two calls open with a
// receiver (inside a call on another object whose answer the service holds
// until the test lets it go, so that other threads' lines still reach the
// receivers) or an answer held so, the way the lock-order tests do, and
// waits for what marks each step, so that the calls meet in the same order
// every run however slowly the threads move.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/cloud/cloud_test_fixture.h"
#include "tests/cloud/scripted_receivers.h"
#include "tests/cloud/sleep_shim.h"
#include "tests/thread_watchdog.h"
#include "tests/waiting_thread.h"

using cloudtest::Answer;
using cloudtest::HostArray;
using cloudtest::listOf;
using cloudtest::current;
using cloudtest::kAccess;
using cloudtest::kApiKey;
using cloudtest::kPassword;
using nlohmann::json;
using receiverwindow::kRefusedDocument;
using receiverwindow::pause;
using receiverwindow::waitUntil;

namespace {

// Which of a test's threads runs the receiver.
thread_local int tRole = 0;

constexpr double kWatchdogS = 120;

std::string sampleDesign(const std::string& id, const std::string& title) {
  std::ifstream in(std::string(VORN_SOURCE_DIR) + "/examples/sample_well.vorn");
  json doc = json::parse(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  doc["designid"] = id;
  doc["designtitle"] = title;
  return doc.dump();
}

}  // namespace

class CloudStateBetweenCalls : public cloudtest::CloudFixture {
 protected:
  void SetUp() override {
    CloudFixture::SetUp();
    routeWhoAmI(0);
  }
  void routeWhoAmI(double delayS) {
    service.route("GET", "/account/api-keys/whoami",
                  Answer::Json(200, {{"userId", "u-1"}, {"username", "k"}}).after(delayS));
  }
  // The account service's answers held at `gate` until the test releases
  // them: an API-key login on another object that a receiver makes to hold
  // its own thread's call open for exactly as long as the test needs.
  void routeWhoAmIHeldAt(const std::string& gate) {
    service.hold(gate);
    service.route("GET", "/account/api-keys/whoami",
                  Answer::Json(200, {{"userId", "u-1"}, {"username", "k"}}).heldAt(gate));
  }
};

// Thread A is told of a list of one size, thread B's fetch then stores a
// list of another, and A copies into the array it sized: A gets exactly the
// records of the list it was told of, never B's, never more than its count.
// A thread that was told of no list gets nothing.
TEST_F(CloudStateBetweenCalls, EachThreadCopiesTheListItsOwnCountDescribed) {
  struct Case {
    const char* name;
    int first, second;
    bool askCountOnly;  // A sizes its array by FetchDesigns(h, false) before B's fetch
  };
  const std::vector<Case> cases = {
      {"the list grows after A's fetch", 3, 12, false},
      {"the list grows after A asked the count held", 12, 21, true},
      {"the list shrinks after A's fetch", 12, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engine e;
    ASSERT_EQ(LoginWithApiKey(e, kApiKey.c_str()), 1);
    service.route("GET", "/design/designs", Answer::Json(200, listOf(c.first)));
    ASSERT_EQ(FetchDesigns(e, true), c.first);  // this thread's list, when A only counts
    std::atomic<int> counted{-2};
    std::atomic<bool> told{false}, bFetched{false};
    std::thread a([&] {
      counted = c.askCountOnly ? FetchDesigns(e, false) : FetchDesigns(e, true);
      told = true;
      waitUntil(bFetched);
      HostArray array(counted.load());
      EXPECT_EQ(GetDesigns(e, array.records.data()), 1);
      EXPECT_TRUE(array.guardIntact()) << "records written past the count this thread was given";
      EXPECT_TRUE(array.holdsListOf(c.first)) << "not the list this thread's count described";
    });
    waitUntil(told);
    EXPECT_EQ(counted.load(), c.first);
    service.route("GET", "/design/designs", Answer::Json(200, listOf(c.second)));
    std::thread b([&] {
      EXPECT_EQ(FetchDesigns(e, true), c.second);
      HostArray array(c.second);
      EXPECT_EQ(GetDesigns(e, array.records.data()), 1);
      EXPECT_TRUE(array.guardIntact());
      EXPECT_TRUE(array.holdsListOf(c.second));
    });
    b.join();
    bFetched = true;
    a.join();
  }
  {
    SCOPED_TRACE("a receiver fetches a longer list inside this thread's fetch");
    Engine e;
    ASSERT_EQ(LoginWithApiKey(e, kApiKey.c_str()), 1);
    service.route("GET", "/design/designs", {Answer::Json(200, listOf(3)), Answer::Json(200, listOf(9))});
    std::atomic<int> nested{-2};
    int outer = -2;
    {
      ScriptedReceivers receivers([&](int code, const std::string& line) {
        if (code == -1 && line == "FetchDesigns: 3 designs" && nested == -2) nested = FetchDesigns(e, true);
      });
      outer = FetchDesigns(e, true);
    }
    EXPECT_EQ(nested.load(), 9);
    ASSERT_EQ(outer, 3);
    HostArray array(outer);
    EXPECT_EQ(GetDesigns(e, array.records.data()), 1);
    EXPECT_TRUE(array.guardIntact()) << "records written past the count this thread's call returned";
    EXPECT_TRUE(array.holdsListOf(3));
  }
  {
    SCOPED_TRACE("a thread told of no list");
    LogCapture lines;  // the receivers above took the fixture's away
    Engine e;
    ASSERT_EQ(LoginWithApiKey(e, kApiKey.c_str()), 1);
    service.route("GET", "/design/designs", Answer::Json(200, listOf(5)));
    ASSERT_EQ(FetchDesigns(e, true), 5);
    std::thread other([&] {
      HostArray array(0);
      EXPECT_EQ(GetDesigns(e, array.records.data()), 0);
      EXPECT_TRUE(array.guardIntact());
    });
    other.join();
    EXPECT_TRUE(lines.contains("GetDesigns: this thread has not asked for the list's count"));
  }
}

// After Logout the list of the login that ended is gone: the count reads
// -1 (no list asked for with a login) and nothing is copied.
TEST_F(CloudStateBetweenCalls, LogoutForgetsTheList) {
  Engine e;
  ASSERT_EQ(LoginWithApiKey(e, kApiKey.c_str()), 1);
  service.route("GET", "/design/designs", Answer::Json(200, listOf(3)));
  ASSERT_EQ(FetchDesigns(e, true), 3);
  EXPECT_EQ(Logout(e), 0);
  EXPECT_EQ(FetchDesigns(e, true), -1);  // not logged in: nothing sent, nothing held
  EXPECT_EQ(FetchDesigns(e, false), -1);
  HostArray array(0);
  EXPECT_EQ(GetDesigns(e, array.records.data()), 0);
  EXPECT_TRUE(array.guardIntact());
  EXPECT_EQ(service.requestsTo("/design/designs").size(), 1u);
}

// A save reads the design and its identifier under the run lock, then waits
// for the cloud calls while a design read replaces the design. Whatever the
// read sets meanwhile, the save sends the design it read under the
// identifier that design had, and the design read keeps its own identifier
// (a save as new gives it not the copy's). Each case keeps the read inside
// its apply step (its line "Setting Pred Taper:") while the save goes out.
TEST_F(CloudStateBetweenCalls, SaveBesideADesignReadKeepsIdentifierAndContentTogether) {
  const std::string oldDesign = sampleDesign("d-old", "Old well");
  const std::string newDesign = sampleDesign("d-new", "New well");
  enum class Read { File, Fetched };
  struct Case {
    const char* name;
    Read read;
    bool overwrite;
    const char* expectedMethod;
    const char* expectedPath;
    const char* idAfter;  // the design's identifier once both are done
  };
  const std::vector<Case> cases = {
      {"overwrite beside ParseDesignFileContents", Read::File, true, "PUT", "/design/designs/d-old", "d-new"},
      {"overwrite beside GetDesign", Read::Fetched, true, "PUT", "/design/designs/d-old", "d-new"},
      {"save as new beside ParseDesignFileContents", Read::File, false, "POST", "/design/designs", "d-new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    service.clear();
    routeWhoAmI(0);
    service.hold("list");
    service.hold("design");
    service.route("GET", "/design/designs", Answer::Json(200, listOf(1)).heldAt("list"));  // holds the cloud calls
    service.route("GET", "/design/designs/d-new",
                  Answer::Json(200, {{"design", json::parse(newDesign)}}).heldAt("design"));
    service.route("PUT", "/design/designs/d-old", Answer::Json(200, {{"ok", true}}));
    service.route("PUT", "/design/designs/d-new", Answer::Json(200, {{"ok", true}}));
    service.route("POST", "/design/designs", Answer::Json(201, {{"designId", "d-copy"}}));
    Engine e, other;
    ASSERT_EQ(ParseDesignFileContents(e, oldDesign.c_str(), 'V'), 1);
    ASSERT_EQ(LoginWithApiKey(e, kApiKey.c_str()), 1);
    ASSERT_EQ(LoginWithApiKey(other, kApiKey.c_str()), 1);
    routeWhoAmIHeldAt("apply");
    std::atomic<bool> inApply{false};
    std::atomic<int> saved{-2}, read{-2};
    std::atomic<pid_t> holderThread{0}, saveThread{0};
    // Every step waits on what marks it; a step that fails lets every held
    // answer go, so that the threads end and the checks below show it.
    bool reached = true;
    const auto step = [&](bool ok, const char* what) {
      if (!ok && reached) {
        ADD_FAILURE() << what;
        for (const char* gate : {"list", "design", "apply"}) service.release(gate);
      }
      reached = reached && ok;
    };
    {
      ScriptedReceivers receivers([&](int code, const std::string& line) {
        if (code == -1 && tRole == 1 && line == "Setting Pred Taper:" && !inApply.exchange(true))
          LoginWithApiKey(other, kApiKey.c_str());  // inside the read's apply step until released
      });
      std::thread holder, reader, save;
      const auto startSave = [&] {
        save = std::thread([&] {
          saveThread = waitingthread::self();
          saved = SaveCurrentDesign(e, c.overwrite);
        });
      };
      // Neither the list fetch nor the save logs a line before it waits for
      // the cloud calls, and the run lock is free when the save takes it: the
      // first wait each sleeps in is the cloud calls' turn.
      if (c.read == Read::File) {
        holder = std::thread([&] { FetchDesigns(e, true); });
        step(service.waitFor("/design/designs", 1).size() == 1u, "the list fetch holds the cloud calls");
        startSave();
        step(waitingthread::untilAsleep(saveThread), "the save has read the old design and waits for the cloud calls");
        reader = std::thread([&] {
          tRole = 1;
          read = ParseDesignFileContents(e, newDesign.c_str(), 'V');
        });
      } else {
        // GetDesign's fetch holds the cloud calls; the list fetch waits
        // behind it, the save behind the list fetch, which keeps the cloud
        // calls while GetDesign loads.
        reader = std::thread([&] {
          tRole = 1;
          read = GetDesign(e, "d-new");
        });
        step(service.waitFor("/design/designs/d-new", 1).size() == 1u, "GetDesign's fetch holds the cloud calls");
        holder = std::thread([&] {
          holderThread = waitingthread::self();
          FetchDesigns(e, true);
        });
        step(waitingthread::untilAsleep(holderThread), "the list fetch waits for GetDesign's");
        startSave();
        step(waitingthread::untilAsleep(saveThread), "the save has read the old design and waits for the cloud calls");
        service.release("design");
      }
      step(waitingthread::until([&] { return inApply.load(); }), "the read is inside its apply step");
      service.release("list");  // the save goes out while the read applies the new design
      step(waitingthread::until([&] { return saved.load() != -2; }), "the save has returned");
      for (const char* gate : {"list", "design", "apply"}) service.release(gate);
      returnsWithin(kWatchdogS, [&] {
        holder.join();
        save.join();
        reader.join();
      }, "a save beside a design read");
    }
    EXPECT_TRUE(inApply.load());
    EXPECT_EQ(read.load(), 1);
    EXPECT_EQ(saved.load(), 1);
    std::vector<cloudtest::Request> sent;
    for (const auto& r : service.requests())
      if (r.method == "PUT" || (r.method == "POST" && r.path == "/design/designs")) sent.push_back(r);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, c.expectedMethod);
    EXPECT_EQ(sent[0].path, c.expectedPath);
    EXPECT_EQ(sent[0].json().value("designTitle", ""), "Old well");  // the design the save read
    EXPECT_STREQ(GetDesignID(e), c.idAfter);
    EXPECT_STREQ(GetDesignTitle(e), "New well");
  }
}

// A receiver's logout or login on a login's own line (the restore's 12, the
// password login's 53) stays: the renewal belongs to the login that started
// it, which has already ended, so none starts, none renews, and nothing is
// stored again.
TEST_F(CloudStateBetweenCalls, ReceiversLogoutOrLoginOnALoginsLineStays) {
  service.route("POST", "/login/refresh-token", Answer::Json(200, {{"accessToken", kAccess}, {"idToken", aliceToken}}));
  service.route("POST", "/cognito", Answer::Json(200, cloudtest::authResult(kAccess, aliceToken, "ref-pw")));
  service.route("POST", "/login/access-log", Answer::Json(204, nullptr));
  struct Case {
    const char* name;
    bool restore;         // else a password login
    int line;             // the status line the receiver acts on
    bool apiKeyLogin;     // else a logout
    const char* userAfter;
    bool storedAfter;
  };
  const std::vector<Case> cases = {
      {"Logout on the restore's line", true, 12, false, "", false},
      {"Logout on the password login's line", false, 53, false, "", false},
      {"LoginWithApiKey on the restore's line", true, 12, true, "k", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    service.clear();
    routeWhoAmI(0);
    service.route("POST", "/login/refresh-token",
                  Answer::Json(200, {{"accessToken", kAccess}, {"idToken", aliceToken}}));
    service.route("POST", "/cognito", Answer::Json(200, cloudtest::authResult(kAccess, aliceToken, "ref-pw")));
    service.route("POST", "/login/access-log", Answer::Json(204, nullptr));
    std::remove(home.authFile().c_str());
    if (c.restore) storeAliceLogin();
    Engine e;
    std::atomic<bool> armed{true}, settled{false}, renewed{false}, renewalOver{false};
    std::atomic<int> acted{-2};
    {
      FasterSleep faster(10000000);  // a password login's 45 minutes pass at once
      ScriptedReceivers receivers([&](int code, const std::string& line) {
        if (code == c.line && armed.exchange(false)) acted = c.apiKeyLogin ? LoginWithApiKey(e, kApiKey.c_str()) : Logout(e);
        if (code == 63) renewed = true;
        if (code == -1 && line.find("not started; the login ended or was replaced meanwhile") != std::string::npos)
          settled = true;
        if (code == -1 && (line == "Token refresh for alice: ended" || line == "Token refresh for alice: stopped"))
          renewalOver = true;
      });
      ASSERT_EQ(::Login(e, "alice", c.restore ? "" : kPassword.c_str()), 1);
      // The renewal either never starts (a line says so), or starts and, its
      // waits cut short, renews or ends: after any of these nothing is left
      // to come.
      returnsWithin(kWatchdogS, [&] {
        while (!settled && !renewed && !renewalOver) pause(5);
      }, "the renewal's start or its refusal");
    }
    EXPECT_EQ(acted.load(), c.apiKeyLogin ? 1 : 0);
    EXPECT_FALSE(renewed.load()) << "a renewal of the login that ended";
    EXPECT_TRUE(service.requestsTo("/login/refresh-token").empty());
    EXPECT_EQ(current(GetCurrentUsername, e), c.userAfter);
    EXPECT_EQ(current(GetCurrentIdToken, e), "");
    EXPECT_EQ(current(GetCurrentAccessToken, e), "");
    // A restore leaves the file as it found it; a logout removes it.
    EXPECT_EQ(home.authFileExists(), c.storedAfter);
  }
}

// An account answer that cannot be read as the account's JSON object is no
// login: 0, status 54, and the password login held before stays whole.
TEST_F(CloudStateBetweenCalls, ApiKeyAnswerThatIsNoAccountKeepsThePreviousLogin) {
  const std::vector<std::pair<const char*, std::string>> answers = {
      {"an HTML page", "<html><body>Welcome</body></html>"},
      {"an empty body", ""},
      {"cut JSON", R"({"userId":"u-1","user)"},
      {"null", "null"},
      {"an array", "[]"},
      {"a string", "\"ok\""},
  };
  Engine e;
  loginAlice(e);
  for (const auto& a : answers) {
    SCOPED_TRACE(a.first);
    status.clear();
    service.route("GET", "/account/api-keys/whoami", Answer::Text(200, a.second));
    EXPECT_EQ(LoginWithApiKey(e, kApiKey.c_str()), 0);
    EXPECT_EQ(status.codes(), std::vector<int>{54});
    EXPECT_EQ(current(GetCurrentUsername, e), "alice");
    EXPECT_EQ(current(GetCurrentAccessToken, e), kAccess);
    EXPECT_EQ(current(GetCurrentIdToken, e), aliceToken);
    EXPECT_TRUE(home.authFileExists());
  }
  // Design calls still go out with the password login's tokens, not the key.
  service.route("GET", "/design/designs", Answer::Json(200, listOf(1)));
  EXPECT_EQ(FetchDesigns(e, true), 1);
  const auto fetches = service.requestsTo("/design/designs");
  ASSERT_EQ(fetches.size(), 1u);
  EXPECT_FALSE(fetches[0].has("X-API-Key"));
  EXPECT_EQ(fetches[0].header("Authorization"), "Bearer " + kAccess);
}

// Three threads call FetchDesigns again and again; a Reset waits for the
// call in flight and then goes first, not behind every call the threads ask
// for meanwhile.
TEST_F(CloudStateBetweenCalls, ResetWaitsOnlyForTheCloudCallInFlight) {
  Engine e;
  ASSERT_EQ(LoginWithApiKey(e, kApiKey.c_str()), 1);
  service.hold("list");
  service.route("GET", "/design/designs", Answer::Json(200, listOf(2)).heldAt("list"));
  std::atomic<bool> stop{false};
  std::vector<std::thread> loops;
  for (int i = 0; i < 3; ++i)
    loops.emplace_back([&] {
      while (!stop) FetchDesigns(e, true);
    });
  // One exchange under way, held until the Reset waits for it; the other
  // two threads wait for the cloud calls.
  EXPECT_EQ(service.waitFor("/design/designs", 1).size(), 1u);
  const size_t before = service.requestsTo("/design/designs").size();
  std::atomic<pid_t> resetThread{0};
  std::thread reset([&] {
    resetThread = waitingthread::self();
    Reset(e);
  });
  // A Reset of an object without submissions logs no line before it waits
  // for the cloud calls: the first wait it sleeps in is theirs.
  EXPECT_TRUE(waitingthread::untilAsleep(resetThread)) << "the Reset waits for the call in flight";
  service.release("list");
  returnsWithin(kWatchdogS, [&] { reset.join(); }, "a Reset beside looping fetches");
  const size_t during = service.requestsTo("/design/designs").size() - before;
  stop = true;
  for (auto& t : loops) t.join();
  // Nothing after the exchange that was under way when the Reset asked:
  // the Reset goes next, and then the calls find no login and send nothing.
  EXPECT_EQ(during, 0u);
  EXPECT_EQ(service.requestsTo("/design/designs").size(), before);
  EXPECT_EQ(current(GetCurrentUsername, e), "");
}

// A thread takes the run lock again and again (a design read that its
// receiver holds until the test lets it go); a save waiting for the lock is
// served next, before the reads that thread asks for later, and is not given
// up after its 60 s.
TEST_F(CloudStateBetweenCalls, SaveWaitingForTheRunLockIsServedBeforeLaterRuns) {
  service.route("POST", "/design/designs", Answer::Json(201, {{"designId", "d-1"}}));
  Engine e, other;
  ASSERT_EQ(LoginWithApiKey(e, kApiKey.c_str()), 1);
  ASSERT_EQ(LoginWithApiKey(other, kApiKey.c_str()), 1);
  routeWhoAmIHeldAt("read");
  std::atomic<bool> stop{false}, hasDocument{false};
  std::atomic<int> readsBegun{0}, readsAtDocument{-1};
  std::atomic<int> saved{-2};
  std::atomic<pid_t> saveThread{0};
  {
    ScriptedReceivers receivers([&](int code, const std::string& line) {
      if (code == -1 && tRole == 3 && line == "ParseDesignFileVorn()") {
        ++readsBegun;
        LoginWithApiKey(other, kApiKey.c_str());  // holds e's run lock until released
      } else if (code == -1 && line.rfind("SaveDesign(", 0) == 0) {
        readsAtDocument = readsBegun.load();  // the save has its document
        hasDocument = true;
      }
    });
    std::thread runs([&] {
      tRole = 3;
      while (!stop) ParseDesignFileContents(e, kRefusedDocument, 'V');
    });
    EXPECT_TRUE(waitingthread::until([&] { return readsBegun.load() == 1; }));
    std::thread save([&] {
      saveThread = waitingthread::self();
      saved = SaveCurrentDesign(e, false);
    });
    // The save logs no line before it waits for the run lock that the first
    // read holds: the first wait it sleeps in is that one.
    EXPECT_TRUE(waitingthread::untilAsleep(saveThread)) << "the save waits for the run lock";
    service.release("read", 1);  // the first read ends; its thread asks for the lock again at once
    // The second read is held until the save has its document: only a save
    // served before it gets there.
    EXPECT_TRUE(waitingthread::until([&] { return hasDocument.load(); }))
        << "the save waited behind a read asked for after it";
    stop = true;
    service.release("read");
    returnsWithin(kWatchdogS, [&] {
      save.join();
      runs.join();
    }, "a save beside a thread that keeps taking the run lock");
  }
  EXPECT_EQ(saved.load(), 1);
  // The read holding the lock when the save asked began before the save
  // read its design; of those that asked later, at most the next one began
  // (once the save had given the lock up) before the save's line.
  EXPECT_GE(readsAtDocument.load(), 1);
  EXPECT_LE(readsAtDocument.load(), 2);
  EXPECT_EQ(service.requestsTo("/design/designs").size(), 1u);
}

// A Reset that clears the login after GetDesign's fetch and before its
// load ends GetDesign: the design it fetched is not loaded, and the object
// holds the new design of the Reset.
TEST_F(CloudStateBetweenCalls, ResetBetweenGetDesignsFetchAndItsLoad) {
  service.route("GET", "/design/designs/d-1",
                Answer::Json(200, {{"design", json::parse(sampleDesign("", "Fetched"))}}));
  Engine e, other;
  ASSERT_EQ(LoginWithApiKey(e, kApiKey.c_str()), 1);
  ASSERT_EQ(LoginWithApiKey(other, kApiKey.c_str()), 1);
  routeWhoAmIHeldAt("run");
  std::atomic<bool> runHeld{false};
  std::atomic<int> got{-2};
  std::atomic<pid_t> getThread{0};
  {
    ScriptedReceivers receivers([&](int code, const std::string&) {
      if (code == -1 && tRole == 4 && !runHeld.exchange(true))
        LoginWithApiKey(other, kApiKey.c_str());  // holds e's run lock until released
    });
    std::thread run([&] {
      tRole = 4;
      ParseDesignFileContents(e, kRefusedDocument, 'V');
    });
    waitUntil(runHeld);
    std::thread get([&] {
      getThread = waitingthread::self();
      got = GetDesign(e, "d-1");
    });
    EXPECT_EQ(service.waitFor("/design/designs/d-1", 1).size(), 1u);
    // GetDesign's exchange waits on the network, not in such a wait: the
    // first it sleeps in, once the answer is in, is the run lock's.
    EXPECT_TRUE(waitingthread::untilAsleep(getThread)) << "GetDesign waits for the run lock";
    std::thread reset([&] { Reset(e); });
    // The Reset has counted itself and cleared the login; it then waits for
    // the run lock too.
    EXPECT_TRUE(waitingthread::until([&] { return current(GetCurrentUsername, e).empty(); }));
    service.release("run");
    returnsWithin(kWatchdogS, [&] {
      reset.join();
      get.join();
      run.join();
    }, "a Reset between a fetch and its load");
  }
  EXPECT_EQ(got.load(), 0);
  EXPECT_STREQ(GetDesignTitle(e), "New Design");
  EXPECT_EQ(current(GetCurrentUsername, e), "");
}

// While DeleteVornObj waits for a submission on its way, a receiver on the
// submission's thread is refused every cloud call on the object, the list
// calls included, as the header says; nothing is sent for it.
TEST_F(CloudStateBetweenCalls, CloudCallsAreRefusedWhileTheObjectEnds) {
  service.route("POST", "/design/designs/upload-external", Answer::Json(201, nullptr).after(1));
  service.route("GET", "/design/designs", Answer::Json(200, listOf(2)));
  vorn_opaque* h = CreateVornObj();
  ASSERT_EQ(LoginWithApiKey(h, kApiKey.c_str()), 1);
  ASSERT_EQ(FetchDesigns(h, true), 2);
  std::atomic<bool> armed{true}, inReceiver{false}, ending{false};
  std::atomic<int> fetched{-2}, counted{-2}, copied{-2}, loggedIn{-2};
  {
    ScriptedReceivers receivers([&](int code, const std::string&) {
      if (code != 70 || !armed.exchange(false)) return;
      inReceiver = true;
      waitUntil(ending);
      // DeleteVornObj refuses the calls first of all: the count held, which
      // needs nothing but the list, reads -1 from then on.
      waitingthread::until([&] { return FetchDesigns(h, false) == -1; });
      fetched = FetchDesigns(h, true);
      counted = FetchDesigns(h, false);
      DesignInfo_t list[2];
      copied = GetDesigns(h, list);
      loggedIn = LoginWithApiKey(h, kApiKey.c_str());
    });
    ASSERT_EQ(SubmitDesign(h, "a@example.com", true), 1);
    waitUntil(inReceiver);
    returnsWithin(kWatchdogS, [&] {
      ending = true;
      DeleteVornObj(h);
    }, "the end of an object whose submission's receiver makes cloud calls");
  }
  EXPECT_EQ(fetched.load(), -1);
  EXPECT_EQ(counted.load(), -1);
  EXPECT_EQ(copied.load(), 0);
  EXPECT_EQ(loggedIn.load(), 0);
  EXPECT_EQ(service.requestsTo("/design/designs").size(), 1u);  // the host's own fetch alone
  EXPECT_EQ(service.requestsTo("/account/api-keys/whoami").size(), 1u);
  EXPECT_EQ(service.requestsTo("/design/designs/upload-external").size(), 1u);  // still sent
}

// A receiver's API-key login on the status line 50 of the host's own Logout
// runs inside that Logout and stays: the Logout, which has its turn, no
// longer cuts it short.
TEST_F(CloudStateBetweenCalls, ReceiversLoginOnTheLogoutsOwnLineRuns) {
  Engine e;
  loginAlice(e);
  std::atomic<bool> armed{true};
  std::atomic<int> loggedIn{-2};
  {
    ScriptedReceivers receivers([&](int code, const std::string&) {
      if (code == 50 && armed.exchange(false)) loggedIn = LoginWithApiKey(e, kApiKey.c_str());
    });
    EXPECT_EQ(Logout(e), 0);
  }
  EXPECT_EQ(loggedIn.load(), 1);
  EXPECT_EQ(current(GetCurrentUsername, e), "k");
  EXPECT_EQ(current(GetCurrentAccessToken, e), "");
  EXPECT_FALSE(home.authFileExists());
}
