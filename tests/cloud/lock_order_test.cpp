// Where an object's run lock, its cloud calls and its own threads meet
// through receivers. Each test makes the calls meet in an order that could
// leave two threads waiting for each other, or drop what the service gave,
// were the locks taken otherwise: a receiver that retries a submission
// while the object ends; a renewal's receiver that waits for a run whose
// receiver makes a cloud call while the host logs out; a cloud call's
// receiver and a run-lock call's receiver crossing on one object; a save
// whose answer arrives during a run; the count held read during a run; and
// the calls that a receiver of a renewal or of a cloud call may make on the
// object. A call that does not return within the watchdog's limit is a
// deadlock and stops the program.
//
// A receiver that must hold a lock for a while does so inside a call into
// the library on another object whose answer the service holds until the
// test lets it go, never by waiting in its own code: receivers run one at a
// time, and one that waits in its own code would hold up every other
// thread's lines. The test moves on when what marks the next step is seen
// (a line, a request, a thread asleep in the wait it means), however slowly
// the threads get there.
#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "tests/cloud/cloud_test_fixture.h"
#include "tests/cloud/scripted_receivers.h"
#include "tests/cloud/sleep_shim.h"
#include "tests/thread_watchdog.h"
#include "tests/waiting_thread.h"

using cloudtest::Answer;
using cloudtest::current;
using cloudtest::kAccess;
using cloudtest::kApiKey;
using nlohmann::json;
using receiverwindow::kRefusedDocument;
using receiverwindow::pause;
using receiverwindow::waitUntil;

namespace {

// Which of a test's threads runs the receiver: set at the start of a
// thread's body, so a script can tell its lines apart.
thread_local int tRole = 0;

constexpr double kWatchdogS = 90;


}  // namespace

class CloudLockOrder : public cloudtest::CloudFixture {
 protected:
  void SetUp() override {
    CloudFixture::SetUp();
    service.route("GET", "/account/api-keys/whoami", Answer::Json(200, {{"userId", "u-1"}, {"username", "k"}}));
  }
  // An object of its own, logged in with the API key, whose login the
  // service answers only once the test releases `gate`: the call a receiver
  // makes to keep its own thread's lock held, for exactly as long as the
  // test needs, while the receivers' turn goes to others.
  void routeWhoAmIHeldAt(const std::string& gate) {
    service.hold(gate);
    service.route("GET", "/account/api-keys/whoami",
                  Answer::Json(200, {{"userId", "u-1"}, {"username", "k"}}).heldAt(gate));
  }
};

// A status receiver on the submission thread retries the submission (on its
// line 70) while the host's thread resets or deletes the object, which waits
// for that thread: the retry is refused at once instead of waiting for the
// end that waits for it, and the end returns.
TEST_F(CloudLockOrder, ReceiverRetriesASubmissionWhileTheObjectEnds) {
  service.route("POST", "/design/designs/upload-external", Answer::Json(201, nullptr).after(0.5));
  for (bool reset : {true, false}) {
    SCOPED_TRACE(reset ? "Reset" : "DeleteVornObj");
    service.clear();
    service.route("GET", "/account/api-keys/whoami", Answer::Json(200, {{"userId", "u-1"}, {"username", "k"}}));
    service.route("POST", "/design/designs/upload-external", Answer::Json(201, nullptr).after(0.5));
    vorn_opaque* h = CreateVornObj();
    ASSERT_EQ(LoginWithApiKey(h, kApiKey.c_str()), 1);
    std::atomic<bool> armed{true}, inReceiver{false}, ending{false};
    std::atomic<int> retried{-2};
    std::atomic<pid_t> hostThread{0};
    {
      ScriptedReceivers receivers([&](int code, const std::string&) {
        if (code != 70 || !armed.exchange(false)) return;
        inReceiver = true;
        waitUntil(ending);
        // The end logs no line before it has closed the object to new
        // submissions and waits for this thread: the first wait the host's
        // thread sleeps in is that one.
        EXPECT_TRUE(waitingthread::untilAsleep(hostThread)) << "the end waits for the submission";
        retried = SubmitDesign(h, "a@example.com", true);
      });
      ASSERT_EQ(SubmitDesign(h, "a@example.com", true), 1);
      waitUntil(inReceiver);
      returnsWithin(kWatchdogS, [&] {
        hostThread = waitingthread::self();
        ending = true;
        if (reset)
          Reset(h);
        else
          DeleteVornObj(h);
      }, "the end of an object whose submission's receiver submits again");
    }
    EXPECT_EQ(retried.load(), 0);  // refused, and returned before the end did
    EXPECT_EQ(service.requestsTo("/design/designs/upload-external").size(), 1u);
    if (reset) {
      EXPECT_EQ(current(GetCurrentUsername, h), "");
      DeleteVornObj(h);
    }
  }
}

// The renewal thread's receiver waits for a run of the object (GetWaveResults)
// while that run's receiver makes a cloud call on it, and the host's thread
// logs out or resets the object meanwhile: neither holds the cloud calls
// while it waits for the renewal thread, so every call returns.
TEST_F(CloudLockOrder, RenewalReceiverWaitsForARunWhoseReceiverMakesACloudCall) {
  for (bool reset : {false, true}) {
    SCOPED_TRACE(reset ? "Reset" : "Logout");
    service.clear();
    routeWhoAmIHeldAt("run");
    service.route("POST", "/login/refresh-token", Answer::Json(200, {{"accessToken", kAccess}, {"idToken", aliceToken}}));
    service.route("GET", "/design/designs", Answer::Json(200, {{"designs", json::array()}}));
    storeAliceLogin();
    vorn_opaque* h = CreateVornObj();
    Engine other;
    std::atomic<bool> runHeld{false}, renewalWaits{false}, ending{false}, ended{false};
    std::atomic<int> fetched{-2}, resultsRead{-2};
    std::atomic<pid_t> renewalThread{0}, hostThread{0};
    {
      ScriptedReceivers receivers([&](int code, const std::string&) {
        if (code == -1 && tRole == 1 && !runHeld.exchange(true)) {
          // This thread holds h's run lock for the login of another object,
          // which the service answers once the renewal waits for this run,
          // then makes a cloud call on h while the host ends it.
          LoginWithApiKey(other, kApiKey.c_str());
          waitUntil(ending);
          // The host's Logout or Reset either has returned or waits inside
          // (for the renewal thread, or for the receivers' turn that this
          // receiver holds): it logs no line before it holds the cloud
          // calls, so the first wait its thread sleeps in is inside.
          EXPECT_TRUE(waitingthread::until([&] {
            return ended.load() || waitingthread::asleepInWait(hostThread.load());
          })) << "the host's thread is inside the end";
          fetched = FetchDesigns(h, true);
        } else if (code == 61 && !renewalWaits.exchange(true)) {
          renewalThread = waitingthread::self();
          GetWaveResults(h);  // waits for the run
          resultsRead = 1;
        }
      });
      std::thread run([&] {
        tRole = 1;
        EXPECT_EQ(ParseDesignFileContents(h, kRefusedDocument, 'V'), 0);
      });
      waitUntil(runHeld);
      ASSERT_EQ(::Login(h, "alice", ""), 1);  // the renewal starts at once
      waitUntil(renewalWaits);
      EXPECT_TRUE(waitingthread::untilAsleep(renewalThread)) << "the renewal's receiver waits for the run";
      service.release("run");
      returnsWithin(kWatchdogS, [&] {
        hostThread = waitingthread::self();
        ending = true;
        if (reset)
          Reset(h);
        else
          EXPECT_EQ(Logout(h), 0);
        ended = true;
      }, "a logout or reset beside a renewal that waits for a run");
      returnsWithin(kWatchdogS, [&] { run.join(); }, "the run whose receiver made a cloud call");
    }
    EXPECT_NE(fetched.load(), -2);
    EXPECT_EQ(current(GetCurrentUsername, h), "");
    returnsWithin(kWatchdogS, [&] { DeleteVornObj(h); }, "the end of the object");
    EXPECT_EQ(resultsRead.load(), 1);
  }
}

// Thread A's cloud call on S logs, and its receiver makes a call that takes
// S's run lock; meanwhile thread B holds S's run lock (a refused document)
// and its receiver makes a cloud call on S. A's receiver is refused (it
// would wait for B's run lock while holding S's cloud calls, for which B
// waits); B's call runs once A's is done; every call returns.
TEST_F(CloudLockOrder, CloudCallReceiverAndRunLockCallReceiverCross) {
  const std::string path = home.path() + "/crossing.vorn";
  struct Case {
    const char* name;
    std::function<int(vorn_opaque*)> fromCloudCall;    // A's receiver, refused
    std::function<int(vorn_opaque*)> fromRunLockCall;  // B's receiver, runs
    int runLockCallResult;
  };
  const std::vector<Case> cases = {
      {"RunDesign / FetchDesigns", [](vorn_opaque* s) { return RunDesign(s); },
       [](vorn_opaque* s) { return FetchDesigns(s, true); }, 1},
      {"ValidateDesign / DeleteDesign",
       [](vorn_opaque* s) {
         ValidationIssue_t issues[8];
         return ValidateDesign(s, issues, 8);
       },
       [](vorn_opaque* s) { return DeleteDesign(s, "d-1"); }, 1},
      {"WriteDesignFile / LoginWithApiKey", [&](vorn_opaque* s) { return WriteDesignFile(s, path.c_str()); },
       [](vorn_opaque* s) { return LoginWithApiKey(s, kApiKey.c_str()); }, 1},
      {"RunDesign / Logout", [](vorn_opaque* s) { return RunDesign(s); }, [](vorn_opaque* s) { return Logout(s); },
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.clear();
    service.route("GET", "/account/api-keys/whoami", Answer::Json(200, {{"userId", "u-1"}, {"username", "k"}}));
    service.route("DELETE", "/design/designs/d-1", Answer::Text(204, ""));
    // The list is answered once B's receiver waits for A's cloud call.
    service.hold("list");
    service.route("GET", "/design/designs", Answer::Json(200, {{"designs", {{{"designId", "d-1"}}}}}).heldAt("list"));
    Engine s, other;
    ASSERT_EQ(LoginWithApiKey(s, kApiKey.c_str()), 1);
    ASSERT_EQ(LoginWithApiKey(other, kApiKey.c_str()), 1);
    std::atomic<bool> aInReceiver{false}, bHolds{false};
    std::atomic<int> aResult{-2}, bResult{-2};
    std::atomic<pid_t> bThread{0};
    {
      ScriptedReceivers receivers([&](int code, const std::string& line) {
        if (code == -1 && tRole == 3 && line == "FetchDesigns()" && !aInReceiver.exchange(true)) {
          FetchDesigns(other, true);  // held while B takes the run lock
          aResult = c.fromCloudCall(s);
        } else if (code == -1 && tRole == 2 && !bHolds.exchange(true)) {
          bResult = c.fromRunLockCall(s);
        }
      });
      std::thread a([&] {
        tRole = 3;
        FetchDesigns(s, true);
      });
      waitUntil(aInReceiver);
      // A's receiver waits for the list of the other object, its lines all
      // delivered.
      EXPECT_EQ(service.waitFor("/design/designs", 1).size(), 1u);
      std::thread b([&] {
        tRole = 2;
        bThread = waitingthread::self();
        EXPECT_EQ(ParseDesignFileContents(s, kRefusedDocument, 'V'), 0);
      });
      // B takes the free run lock and its receiver's cloud call waits for
      // A's: the first wait B sleeps in, since no other line is on its way
      // for B's to wait behind.
      EXPECT_TRUE(waitingthread::untilAsleep(bThread)) << "B's receiver waits for A's cloud call";
      service.release("list");
      returnsWithin(kWatchdogS, [&] {
        a.join();
        b.join();
      }, "two receivers crossing on one object");
    }
    EXPECT_TRUE(bHolds.load());
    EXPECT_EQ(aResult.load(), 0);
    EXPECT_EQ(bResult.load(), c.runLockCallResult);
  }
}

// A save of a design without an identifier whose answer comes while a run
// of the object holds its run lock: the identifier the service gave is kept
// at once, without waiting for the run, and the next overwrite replaces
// that stored design instead of storing a second one.
TEST_F(CloudLockOrder, SaveKeepsItsIdentifierWhileARunHoldsTheDesign) {
  service.hold("save");
  service.route("POST", "/design/designs", Answer::Json(201, {{"designId", "d-new"}}).heldAt("save"));
  service.route("PUT", "/design/designs/d-new", Answer::Json(200, {{"ok", true}}));
  Engine e, other;
  ASSERT_EQ(LoginWithApiKey(e, kApiKey.c_str()), 1);
  routeWhoAmIHeldAt("run");
  std::atomic<bool> runHeld{false}, runEnded{false}, savedDuringRun{false};
  std::atomic<int> saved{-2};
  {
    ScriptedReceivers receivers([&](int code, const std::string&) {
      if (code == -1 && tRole == 4 && !runHeld.exchange(true)) {
        LoginWithApiKey(other, kApiKey.c_str());  // holds the run lock until released
        runEnded = true;
      }
    });
    std::thread save([&] {
      saved = SaveCurrentDesign(e, false);
      savedDuringRun = runHeld && !runEnded;
    });
    EXPECT_EQ(service.waitFor("/design/designs", 1).size(), 1u);  // the document is on its way
    std::thread run([&] {
      tRole = 4;
      EXPECT_EQ(ParseDesignFileContents(e, kRefusedDocument, 'V'), 0);
    });
    waitUntil(runHeld);
    service.release("save");  // the answer comes while the run holds the design
    EXPECT_TRUE(waitingthread::until([&] { return saved.load() != -2; })) << "the save waited for the run";
    service.release("run");
    returnsWithin(kWatchdogS, [&] {
      save.join();
      run.join();
    }, "a save beside a run");
  }
  EXPECT_EQ(saved.load(), 1);
  EXPECT_TRUE(savedDuringRun.load()) << "the save waited for the run";
  EXPECT_STREQ(GetDesignID(e), "d-new");
  EXPECT_EQ(SaveCurrentDesign(e, true), 1);
  EXPECT_EQ(service.requestsTo("/design/designs").size(), 1u);  // one new design
  EXPECT_EQ(service.requestsTo("/design/designs/d-new").size(), 1u);
}

// A save whose design is replaced by another thread while the service
// stores it: the identifier belongs to the design that was saved, so the
// design read meanwhile does not take it (a later overwrite would replace
// the stored design with another), and the call, which the service
// accepted, still returns 1.
TEST_F(CloudLockOrder, DesignReplacedDuringASaveDoesNotTakeItsIdentifier) {
  service.hold("save");
  service.route("POST", "/design/designs", Answer::Json(201, {{"designId", "d-new"}}).heldAt("save"));
  std::ifstream in(std::string(VORN_SOURCE_DIR) + "/examples/sample_well.vorn");
  const std::string sample((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(sample.empty());
  Engine e;
  ASSERT_EQ(LoginWithApiKey(e, kApiKey.c_str()), 1);
  std::atomic<int> saved{-2};
  std::thread save([&] { saved = SaveCurrentDesign(e, false); });
  EXPECT_EQ(service.waitFor("/design/designs", 1).size(), 1u);
  EXPECT_EQ(ParseDesignFileContents(e, sample.c_str(), 'V'), 1);  // has no identifier
  service.release("save");  // the service stores the design the save sent after it was replaced
  returnsWithin(kWatchdogS, [&] { save.join(); }, "a save beside a design read");
  EXPECT_EQ(saved.load(), 1);
  EXPECT_STREQ(GetDesignID(e), "");
  EXPECT_TRUE(log.contains("SaveCurrentDesign: stored as d-new; the design was replaced meanwhile"));
}

// The count of the list held needs no run lock: FetchDesigns(h, false)
// answers during a run of the object, with the count of the last fetch.
TEST_F(CloudLockOrder, CountHeldIsReadDuringARun) {
  service.route("GET", "/design/designs", Answer::Json(200, {{"designs", {{{"designId", "d-1"}}}}}));
  Engine e, other;
  service.route("GET", "/account/api-keys/whoami", Answer::Json(200, {{"userId", "u-1"}, {"username", "k"}}));
  ASSERT_EQ(LoginWithApiKey(e, kApiKey.c_str()), 1);
  ASSERT_EQ(FetchDesigns(e, true), 1);
  routeWhoAmIHeldAt("run");
  std::atomic<bool> runHeld{false}, runEnded{false};
  std::atomic<int> count{-2};
  std::atomic<bool> countedDuringRun{false};
  {
    ScriptedReceivers receivers([&](int code, const std::string&) {
      if (code == -1 && tRole == 5 && !runHeld.exchange(true)) {
        LoginWithApiKey(other, kApiKey.c_str());  // holds the run lock until released
        runEnded = true;
      }
    });
    std::thread run([&] {
      tRole = 5;
      EXPECT_EQ(ParseDesignFileContents(e, kRefusedDocument, 'V'), 0);
    });
    waitUntil(runHeld);
    // The run is let go once the count has come back, or, if the count
    // waits for it, after the limit that only a failing count reaches.
    std::thread counter([&] {
      count = FetchDesigns(e, false);
      countedDuringRun = !runEnded;
    });
    waitingthread::until([&] { return count.load() != -2; });
    service.release("run");
    returnsWithin(kWatchdogS, [&] {
      counter.join();
      run.join();
    }, "the count beside a run");
  }
  EXPECT_EQ(count.load(), 1);
  EXPECT_TRUE(countedDuringRun.load()) << "the count waited for the run";
}

// Calls a receiver makes on the object whose line it gets, on the renewal
// thread or inside a cloud call of the object: each runs as it would from
// the host's thread, none is refused.
TEST_F(CloudLockOrder, RenewalAndCloudCallReceiversMayChangeTheLogin) {
  service.route("POST", "/login/refresh-token", Answer::Json(200, {{"accessToken", kAccess}, {"idToken", aliceToken}}));
  service.route("GET", "/design/designs", Answer::Json(200, {{"designs", {{{"designId", "d-1"}}}}}));

  {
    SCOPED_TRACE("Logout from the renewal's receiver");
    storeAliceLogin();
    Engine e;
    std::atomic<bool> armed{true};
    std::atomic<int> loggedOut{-2};
    {
      ScriptedReceivers receivers([&](int code, const std::string&) {
        if (code == 63 && armed.exchange(false)) loggedOut = Logout(e);
      });
      ASSERT_EQ(::Login(e, "alice", ""), 1);
      returnsWithin(kWatchdogS, [&] {
        while (loggedOut.load() == -2) pause(10);
      }, "a logout from the renewal's receiver");
    }
    EXPECT_EQ(loggedOut.load(), 0);
    EXPECT_EQ(current(GetCurrentUsername, e), "");
    EXPECT_FALSE(home.authFileExists());
  }
  {
    SCOPED_TRACE("LoginWithApiKey, then Logout, from receivers of the object's own list fetches");
    Engine e;
    ASSERT_EQ(LoginWithApiKey(e, kApiKey.c_str()), 1);
    service.route("GET", "/account/api-keys/whoami", Answer::Json(200, {{"userId", "u-2"}, {"username", "bob"}}));
    std::atomic<int> step{0}, loggedIn{-2}, loggedOut{-2};
    {
      ScriptedReceivers receivers([&](int code, const std::string& line) {
        if (code != -1 || line != "FetchDesigns()") return;
        if (step == 0) {
          step = 1;
          loggedIn = LoginWithApiKey(e, "key-other");
        } else if (step == 2) {
          step = 3;
          loggedOut = Logout(e);
        }
      });
      returnsWithin(kWatchdogS, [&] { FetchDesigns(e, true); }, "a fetch whose receiver logs in");
      EXPECT_EQ(loggedIn.load(), 1);
      EXPECT_EQ(current(GetCurrentUsername, e), "bob");
      step = 2;
      returnsWithin(kWatchdogS, [&] { FetchDesigns(e, true); }, "a fetch whose receiver logs out");
    }
    EXPECT_EQ(loggedOut.load(), 0);
    EXPECT_EQ(current(GetCurrentUsername, e), "");
  }
  {
    SCOPED_TRACE("FetchDesigns from the renewal's receiver while a slow fetch runs");
    storeAliceLogin();
    Engine e;
    StatusCapture renewals;  // the scripts above took the fixture's receiver away
    ASSERT_EQ(::Login(e, "alice", ""), 1);
    ASSERT_TRUE(renewals.waitFor(63));  // the next renewal is 45 minutes away
    service.hold("list");
    service.route("GET", "/design/designs",
                  Answer::Json(200, {{"designs", {{{"designId", "d-1"}}}}}).heldAt("list"));
    std::atomic<bool> armed{true};
    std::atomic<int> fetchedOnRenewal{-2};
    std::atomic<pid_t> renewalThread{0};
    {
      ScriptedReceivers receivers([&](int code, const std::string&) {
        if (code == 63 && armed.exchange(false)) {
          renewalThread = waitingthread::self();
          fetchedOnRenewal = FetchDesigns(e, true);
        }
      });
      // The fetches above are in the service's record too: wait for one more.
      const size_t before = service.requestsTo("/design/designs").size();
      std::thread slow([&] { FetchDesigns(e, true); });
      returnsWithin(kWatchdogS, [&] {
        while (service.requestsTo("/design/designs").size() == before) pause(10);
      }, "the slow fetch's request");
      {
        FasterSleep faster(10000000);  // the 45 minutes pass at once
        // The receiver's fetch waits for the cloud calls that the slow
        // fetch holds: the first wait the renewal thread sleeps in after
        // its line.
        EXPECT_TRUE(waitingthread::untilAsleep(renewalThread)) << "the receiver's fetch waits for the slow one";
        service.release("list");
        returnsWithin(kWatchdogS, [&] {
          while (fetchedOnRenewal.load() == -2) pause(10);
        }, "a fetch from the renewal's receiver");
      }
      slow.join();
    }
    EXPECT_EQ(fetchedOnRenewal.load(), 1);
  }
}
