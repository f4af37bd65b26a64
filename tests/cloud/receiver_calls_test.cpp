// Receivers that call into the library. From a log receiver on the host's
// thread, the calls that stop one of an engine object's own threads (the
// renewal, the access record, the asynchronous submissions) return; those
// that join it (Reset, DeleteVornObj) return too, although the thread they
// wait for logs on its way out while the receiver still runs; a host that
// installs another receiver meanwhile waits for that call of the old one. A
// receiver of a call that holds an object's run lock may make a cloud call
// on it beside another thread's. Reset and DeleteVornObj from the object's
// own threads, or from inside a cloud call of it, are refused. A call that
// does not return within a generous limit is a deadlock, and the test
// program then stops instead of hanging the suite.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/cloud/cloud_test_fixture.h"
#include "tests/waiting_thread.h"

using cloudtest::Answer;
using cloudtest::current;
using cloudtest::kAccess;
using cloudtest::kApiKey;
using cloudtest::kPassword;
using cloudtest::kRefresh;

namespace {

// Runs body on a thread of its own and waits for it; a body still running
// after 90 s (far more than any of these calls takes, also under
// the sanitizers) is a deadlock that nothing can end, so the program stops.
void returnsOrStop(const std::function<void()>& body) {
  auto done = std::async(std::launch::async, body);
  if (done.wait_for(std::chrono::seconds(90)) == std::future_status::timeout) {
    std::fprintf(stderr, "deadlock: a call made from a receiver did not return\n");
    std::fflush(stderr);
    std::_Exit(1);
  }
  done.get();
}

// The receiver under test: it keeps every line it is given and, on the
// trigger line (any line when there is none), runs the action once.
struct ActingReceiver {
  static inline std::mutex mu;
  static inline std::vector<std::string> lines;
  static inline std::function<void()> action;
  static inline const char* triggerLine = nullptr;
  static inline std::atomic<bool> armed{false};
  static inline std::atomic<bool> acted{false};

  static void receive(const char* line) {
    {
      std::lock_guard<std::mutex> lock(mu);
      lines.emplace_back(line);
    }
    if ((!triggerLine || std::strcmp(line, triggerLine) == 0) && armed.exchange(false)) {
      action();
      acted = true;
    }
  }
  static void arm(std::function<void()> act, const char* trigger) {
    {
      std::lock_guard<std::mutex> lock(mu);
      lines.clear();
    }
    action = std::move(act);
    triggerLine = trigger;
    acted = false;
    armed = true;
  }
  static bool received(const std::string& text) {
    std::lock_guard<std::mutex> lock(mu);
    for (const auto& l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  // Installs the receiver with its action and logs the trigger line on the
  // host's thread through another engine object; returns when the action
  // has returned.
  static void trigger(std::function<void()> act) {
    arm(std::move(act), "Design Title: Trigger");
    vorn_opaque* other = CreateVornObj();
    SetDesignTitle(other, "Trigger");
    SetLoggingCallback(&ActingReceiver::receive);
    returnsOrStop([other] { PrintVornObj(other); });
    SetLoggingCallback(nullptr);
    DeleteVornObj(other);
  }
};

}  // namespace

class CloudReceiverCalls : public cloudtest::CloudFixture {
 protected:
  // An object whose restored login has been renewed once: its renewal
  // thread waits out its 45 minutes.
  vorn_opaque* restoredLogin() {
    storeAliceLogin();
    service.route("POST", "/login/refresh-token", Answer::Json(200, {{"accessToken", kAccess}, {"idToken", aliceToken}}));
    vorn_opaque* h = CreateVornObj();
    EXPECT_EQ(::Login(h, "alice", ""), 1);
    EXPECT_TRUE(status.waitFor(63));
    return h;
  }
};

// Each call that stops the renewal thread, made by the receiver while it
// handles a line of another object: the call returns. Reset and
// DeleteVornObj join the renewal, and its last line reaches the receiver
// rather than being lost or waiting for ever; the logins and the logout
// only stop it, and it ends on its own a moment later.
TEST_F(CloudReceiverCalls, CallsThatStopTheRenewalReturn) {
  service.route("POST", "/cognito", Answer::Json(200, cloudtest::authResult(kAccess, aliceToken, kRefresh)));
  service.route("POST", "/login/access-log", Answer::Json(204, nullptr));
  service.route("GET", "/account/api-keys/whoami", Answer::Json(200, {{"userId", "u-1"}, {"username", "k"}}));
  struct Case {
    const char* name;
    std::function<int(vorn_opaque*)> call;
    int result;
    std::string user;  // after the call; "<gone>" when the object was deleted
    bool renewsAgain;  // a new renewal thread renews at once
    bool joins;        // the call waits for the renewal thread's end
  };
  const std::vector<Case> cases = {
      {"Logout", [](vorn_opaque* h) { return Logout(h); }, 0, "", false, false},
      {"Login restoring the stored login", [](vorn_opaque* h) { return ::Login(h, "alice", ""); }, 1, "alice", true,
       false},
      {"Login with a password", [](vorn_opaque* h) { return ::Login(h, "alice", kPassword.c_str()); }, 1, "alice",
       false, false},
      {"LoginWithApiKey", [](vorn_opaque* h) { return LoginWithApiKey(h, kApiKey.c_str()); }, 1, "k", false, false},
      {"Reset",
       [](vorn_opaque* h) {
         Reset(h);
         return 7;
       },
       7, "", false, true},
      {"DeleteVornObj",
       [](vorn_opaque* h) {
         DeleteVornObj(h);
         return 7;
       },
       7, "<gone>", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    status.clear();
    vorn_opaque* h = restoredLogin();
    std::atomic<int> result{-1};
    ActingReceiver::trigger([&] { result = c.call(h); });
    EXPECT_TRUE(ActingReceiver::acted.load());
    EXPECT_EQ(result.load(), c.result);
    if (c.joins) {
      EXPECT_TRUE(ActingReceiver::received("Token refresh for alice: ended"));
    }
    if (c.user == "<gone>") continue;
    if (c.renewsAgain) {
      EXPECT_TRUE(status.waitFor(63, 2));
    }
    EXPECT_EQ(current(GetCurrentUsername, h), c.user);
    DeleteVornObj(h);
  }
}

// Reset and DeleteVornObj wait for the object's asynchronous submission and
// for its access record; both log as they end, while the receiver that
// called runs.
TEST_F(CloudReceiverCalls, CallsThatWaitForSubmissionsAndAccessRecordsReturn) {
  struct Case {
    const char* name;
    bool submission;  // else an access record
    bool reset;       // else DeleteVornObj
    const char* lastLine;
  };
  const std::vector<Case> cases = {
      {"Reset waits for a submission", true, true, "SubmitDesign: submitted"},
      {"DeleteVornObj waits for a submission", true, false, "SubmitDesign: submitted"},
      {"Reset ends an access record", false, true, "LogAccess: the access record was not sent"},
      {"DeleteVornObj ends an access record", false, false, "LogAccess: the access record was not sent"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.clear();
    service.route("POST", "/cognito", Answer::Json(200, cloudtest::authResult(kAccess, aliceToken, kRefresh)));
    service.route("GET", "/account/api-keys/whoami", Answer::Json(200, {{"userId", "u-1"}, {"username", "k"}}));
    // Answered once the Reset or DeleteVornObj waits for it, while the
    // receiver that called runs.
    service.hold("upload");
    service.route("POST", "/design/designs/upload-external", Answer::Json(201, nullptr).heldAt("upload"));
    service.route("POST", "/login/access-log", Answer::Json(204, nullptr).after(25));
    vorn_opaque* h = CreateVornObj();
    if (c.submission) {
      ASSERT_EQ(LoginWithApiKey(h, kApiKey.c_str()), 1);
      ASSERT_EQ(SubmitDesign(h, "a@example.com", true), 1);
      ASSERT_EQ(service.waitFor("/design/designs/upload-external", 1).size(), 1u);
    } else {
      loginAlice(h);
      ASSERT_EQ(service.waitFor("/login/access-log", 1).size(), 1u);
    }
    std::atomic<pid_t> endingThread{0};
    std::thread releaser;
    if (c.submission) {
      releaser = std::thread([&] {
        // The end logs no line before it waits for the submission: the
        // first wait its thread sleeps in is that one.
        EXPECT_TRUE(waitingthread::untilAsleep(endingThread)) << "the end waits for the submission";
        service.release("upload");
      });
    }
    ActingReceiver::trigger([&] {
      endingThread = waitingthread::self();
      if (c.reset)
        Reset(h);
      else
        DeleteVornObj(h);
    });
    if (releaser.joinable()) releaser.join();
    EXPECT_TRUE(ActingReceiver::acted.load());
    EXPECT_TRUE(ActingReceiver::received(c.lastLine));
    if (c.reset) {
      EXPECT_EQ(current(GetCurrentUsername, h), "");
      DeleteVornObj(h);
    }
  }
}

// A receiver of a line that a call holding an object's run lock logs makes a
// cloud call on that object while another thread's cloud call on it waits
// for that run lock: the receiver's call either runs first or is refused
// with a log line, and every call returns.
TEST_F(CloudReceiverCalls, ReceiverOfARunLockCallCallsTheCloudBesideAnotherThread) {
  service.route("GET", "/account/api-keys/whoami", Answer::Json(200, {{"userId", "u-1"}, {"username", "k"}}));
  service.route("GET", "/design/designs", Answer::Json(200, {{"designs", {{{"designId", "d-1"}}}}}));
  service.route("POST", "/design/designs", Answer::Json(201, {{"designId", "d-7"}}));
  Engine e;
  ASSERT_EQ(LoginWithApiKey(e, kApiKey.c_str()), 1);
  struct Case {
    const char* name;
    bool afterOtherWaits;  // else the receiver's call goes at once
  };
  const std::vector<Case> cases = {
      {"the receiver's call at once", false},
      {"the receiver's call once the other call waits for the run lock", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<int> saved{-2}, fetched{-2};
    std::atomic<pid_t> otherThread{0};
    std::thread other;
    ActingReceiver::arm(
        [&] {
          other = std::thread([&] {
            otherThread = waitingthread::self();
            saved = SaveCurrentDesign(e, false);
          });
          // The save logs no line before it waits for the run lock that
          // this thread holds: the first wait it sleeps in is that one.
          if (c.afterOtherWaits) {
            EXPECT_TRUE(waitingthread::untilAsleep(otherThread)) << "the save waits for the run lock";
          }
          fetched = FetchDesigns(e, true);
        },
        nullptr);
    SetLoggingCallback(&ActingReceiver::receive);
    // A document that is refused, with a log line, under the run lock.
    returnsOrStop([&] { EXPECT_EQ(ParseDesignFileContents(e, "{\"designtitle\": 7}", 'V'), 0); });
    SetLoggingCallback(nullptr);
    other.join();
    EXPECT_TRUE(ActingReceiver::acted.load());
    EXPECT_EQ(saved.load(), 1);
    EXPECT_TRUE(fetched.load() == 1 || fetched.load() == -1) << fetched.load();
  }
}

namespace {
// A receiver that, on the line "go", logs out the object and notes when it
// starts and ends; it counts every call.
struct LoggingOut {
  static inline std::atomic<vorn_opaque*> h{nullptr};
  static inline std::atomic<int> calls{0};
  static inline std::atomic<bool> started{false}, finished{false};
  static void receive(const char* line) {
    ++calls;
    if (std::strcmp(line, "go") != 0) return;
    started = true;
    Logout(h.load());
    finished = true;
  }
};
}  // namespace

// While a receiver waits inside a call into the library (a Logout that stops
// a renewal waiting for its answer), the host installs another receiver:
// the install returns only once that call of the old receiver has ended, and
// the old receiver gets no line after it.
TEST_F(CloudReceiverCalls, InstallWaitsForTheReplacedReceiverInsideACall) {
  storeAliceLogin();
  service.route("POST", "/login/refresh-token",
                Answer::Json(200, {{"accessToken", kAccess}, {"idToken", aliceToken}}).after(20));
  Engine e;
  ASSERT_EQ(::Login(e, "alice", ""), 1);
  ASSERT_EQ(service.waitFor("/login/refresh-token", 1).size(), 1u);
  LoggingOut::h = e;
  LoggingOut::calls = 0;
  LoggingOut::started = LoggingOut::finished = false;
  SetLoggingCallback(&LoggingOut::receive);
  std::thread host([] { LogmeStr("go"); });
  while (!LoggingOut::started) std::this_thread::yield();
  returnsOrStop([] { SetLoggingCallback(nullptr); });
  EXPECT_TRUE(LoggingOut::finished.load());
  const int callsWhenInstalled = LoggingOut::calls.load();
  host.join();
  EXPECT_EQ(LoggingOut::calls.load(), callsWhenInstalled);
  EXPECT_EQ(current(GetCurrentUsername, e), "");
}

namespace {
// A status receiver that, on one status code, ends its object once (Reset or
// DeleteVornObj) and notes on which thread.
struct EndingOnStatus {
  static inline std::atomic<vorn_opaque*> h{nullptr};
  static inline std::atomic<int> code{0};
  static inline std::atomic<bool> reset{true};
  static inline std::atomic<bool> armed{false}, acted{false};
  static void receive(int c, const char*) {
    if (c != code.load() || !armed.exchange(false)) return;
    if (reset)
      Reset(h.load());
    else
      DeleteVornObj(h.load());
    acted = true;
  }
};
}  // namespace

// Reset and DeleteVornObj from a receiver that runs on one of the object's
// own threads (its renewal, its asynchronous submission) or inside a cloud
// call of it on the host's thread would join the thread they run on or free
// the call under them: they are refused with a line, and the object goes on.
TEST_F(CloudReceiverCalls, EndingTheObjectFromItsOwnCallsIsRefused) {
  service.route("POST", "/cognito", Answer::Json(200, cloudtest::authResult(kAccess, aliceToken, kRefresh)));
  service.route("POST", "/login/access-log", Answer::Json(204, nullptr));
  service.route("POST", "/login/refresh-token", Answer::Json(200, {{"accessToken", kAccess}, {"idToken", aliceToken}}));
  service.route("POST", "/design/designs/upload-external", Answer::Json(201, nullptr));
  enum class Where { Renewal, Submission, InsideLogin };
  struct Case {
    const char* name;
    Where where;
    int code;
    bool reset;
  };
  const std::vector<Case> cases = {
      {"Reset on the renewal thread", Where::Renewal, 63, true},
      {"DeleteVornObj on the renewal thread", Where::Renewal, 63, false},
      {"Reset on the submission thread", Where::Submission, 73, true},
      {"DeleteVornObj on the submission thread", Where::Submission, 73, false},
      {"Reset inside a login", Where::InsideLogin, 53, true},
      {"DeleteVornObj inside a login", Where::InsideLogin, 53, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log.take();
    status.clear();
    vorn_opaque* h = CreateVornObj();
    ASSERT_EQ(SetDesignTitle(h, "Kept"), 1);
    EndingOnStatus::h = h;
    EndingOnStatus::code = c.code;
    EndingOnStatus::reset = c.reset;
    EndingOnStatus::acted = false;
    EndingOnStatus::armed = true;
    const StatusCallback_t capture = status_callback;
    SetStatusCallback(&EndingOnStatus::receive);
    returnsOrStop([&] {
      switch (c.where) {
        case Where::Renewal:
          storeAliceLogin();
          EXPECT_EQ(::Login(h, "alice", ""), 1);
          break;
        case Where::Submission:
          EXPECT_EQ(SubmitDesign(h, "a@example.com", true), 1);
          break;
        case Where::InsideLogin:
          EXPECT_EQ(::Login(h, "alice", kPassword.c_str()), 1);
          break;
      }
      while (!EndingOnStatus::acted) std::this_thread::yield();
    });
    SetStatusCallback(capture);
    EXPECT_TRUE(log.contains(std::string(c.reset ? "Reset" : "DeleteVornObj") +
                             ": not run from a receiver called during a call on this design or on one of its own "
                             "threads"));
    EXPECT_STREQ(GetDesignTitle(h), "Kept");
    DeleteVornObj(h);
  }
}
