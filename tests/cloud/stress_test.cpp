// Every call pattern the header allows at once, for a bounded time: several
// engine objects, two host threads on each running every call that may
// overlap on one object (runs, summaries, validation, card loads, design
// files read and written, Reset, logins by password, restore and API key,
// logouts, the design calls, submissions), one thread creating, using and
// deleting objects of its own, the service answering late or with 401 now
// and then, renewals several times a second, the log and status receivers
// replaced while lines flow, and receivers that, on every kind of line (a
// run-lock call's, a cloud call's, a renewal's, an access record's, a
// submission's), make the calls the header lets them make on the object
// whose line it is and on the others, and the calls it refuses them, which
// must fail at once.
//
// Done when every thread has stopped: a call that never returns shows as a
// watchdog line naming how long nothing returned, and the program stops.
// Under ThreadSanitizer and AddressSanitizer every report fails it as well.
// VORN_STRESS_SECONDS sets the time (40 s by default).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/cloud/cloud_test_fixture.h"
#include "tests/cloud/sleep_shim.h"
#include "tests/thread_watchdog.h"

using cloudtest::Answer;
using cloudtest::listOf;
using cloudtest::kAccess;
using cloudtest::kApiKey;
using cloudtest::kPassword;
using cloudtest::kRefresh;
using nlohmann::json;

namespace {

// The object whose call this host thread is inside, and what kind of call:
// set around every call the stress makes, read by the receivers.
enum class Kind { RunLock, Cloud, Other };
thread_local vorn_opaque* tObject = nullptr;
thread_local Kind tKind = Kind::Other;

std::mt19937& rng() {
  static thread_local std::mt19937 r(std::random_device{}());
  return r;
}
int pick(int n) { return static_cast<int>(rng()() % static_cast<unsigned>(n)); }

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct World {
  vorn_opaque* renewing = nullptr;    // password logins: renewals, access records
  vorn_opaque* submitting = nullptr;  // asynchronous submissions
  vorn_opaque* plain = nullptr;       // API-key logins only
  std::vector<vorn_opaque*> shared;   // the three, used by several threads
  std::string sample, card, scratch;
  std::atomic<long> progress{0};
  std::atomic<long> refusedRightly{0}, ranAlthoughRefused{0};
  // Lists copied out, and those that were not the list the copying
  // thread's count described (or went past it).
  std::atomic<long> listsCopied{0}, listsWrong{0};
  // Lines the receivers acted on, by kind.
  std::atomic<long> onRunLockCall{0}, onCloudCall{0}, onRenewal{0}, onSubmission{0}, onOtherThread{0};
  std::atomic<bool> stopping{false};
};
std::atomic<World*> g_world{nullptr};

// A call made around which the receivers know the object and thread.
template <class F>
auto on(vorn_opaque* h, Kind kind, F&& call) {
  vorn_opaque* outer = tObject;
  const Kind outerKind = tKind;
  tObject = h;
  tKind = kind;
  auto result = call();
  tObject = outer;
  tKind = outerKind;
  if (World* w = g_world.load()) ++w->progress;
  return result;
}

// The service lists a number of designs that changes from one fetch to
// the next, each identifier naming its list: "n<count>-<index>".
const int kListSizes[] = {2, 7, 1, 12, 4};

// Copies the list out as a host does, into an array sized by the count this
// thread was given, with guard records behind it: every record copied must
// belong to the list of that count, and nothing may land past it.
void copyList(vorn_opaque* h, int count) {
  World* w = g_world.load();
  if (count <= 0 || !w) return;
  cloudtest::HostArray array(count);
  if (GetDesigns(h, array.records.data()) != 1) return;  // the login ended meanwhile
  ++w->listsCopied;
  if (!array.guardIntact() || !array.holdsListOf(count)) ++w->listsWrong;
}

// The calls on another object that wait for nothing: all a receiver called
// during a call may make on an object that other threads use.
void nonWaitingCallFromReceiver(vorn_opaque* h) { copyList(h, FetchDesigns(h, false)); }

// Cloud calls, which wait for nothing but another cloud call of the object:
// allowed from any receiver on the object whose call or thread logged the
// line, and on other objects from the objects' own threads.
void cloudCallFromReceiver(World& w, vorn_opaque* h) {
  switch (pick(5)) {
    case 0:
      copyList(h, FetchDesigns(h, pick(2) == 0));
      break;
    case 1:
      copyList(h, FetchDesigns(h, false));
      break;
    case 2:
      DeleteDesign(h, "d-1");
      break;
    case 3:
      if (h != w.renewing) LoginWithApiKey(h, kApiKey.c_str());
      break;
    default:
      if (h != w.renewing) Logout(h);
      break;
  }
}

// The calls a receiver is refused on the object whose call on its thread
// logged the line: each must fail at once.
void refusedCallFromReceiver(World& w, vorn_opaque* h) {
  int r = 0;
  ValidationIssue_t issues[8];
  switch (pick(8)) {
    case 0:
      r = RunDesign(h);
      break;
    case 1:
      r = ValidateDesign(h, issues, 8);
      break;
    case 2:
      r = LoadDynFromFileContents(h, w.card.c_str());
      break;
    case 3:
      r = WriteDesignFile(h, (w.scratch + "/refused.vorn").c_str());
      break;
    case 4:
      r = GetDesign(h, "d-1");
      break;
    case 5:
      r = SaveCurrentDesign(h, false);
      break;
    case 6:
      r = SubmitDesign(h, "a@example.com", false);
      break;
    default:
      r = GetWaveResults(h).runTimeMs;  // zero-filled when refused
      break;
  }
  if (r == 0)
    ++w.refusedRightly;
  else
    ++w.ranAlthoughRefused;
}

bool renewalLine(int code) {
  return code == 61 || code == 63 || code == 64 || code == 65 || code == 12 || code == 10;
}

// The receivers: one line in six is acted on, and every line of a renewal,
// which comes only when no login, logout or Reset of the renewing object
// has restarted its clock for a while.
void act(int code) {
  World* w = g_world.load();
  if (!w || w->stopping || (pick(6) != 0 && !(tObject == nullptr && renewalLine(code)))) return;
  vorn_opaque* other = w->shared[static_cast<size_t>(pick(static_cast<int>(w->shared.size())))];
  if (vorn_opaque* own = tObject) {
    // Inside a call on `own` on this thread.
    if (tKind == Kind::RunLock) ++w->onRunLockCall;
    if (tKind == Kind::Cloud) ++w->onCloudCall;
    if (pick(2))
      refusedCallFromReceiver(*w, own);
    else
      cloudCallFromReceiver(*w, own);
    nonWaitingCallFromReceiver(other);
    return;
  }
  if (renewalLine(code)) {
    // The renewal thread of the renewing object: its run-lock calls wait
    // for a run of another thread.
    ++w->onRenewal;
    ValidationIssue_t issues[8];
    if (pick(2))
      GetWaveResults(w->renewing);
    else
      ValidateDesign(w->renewing, issues, 8);
  } else if (code >= 70 && code <= 77) {
    // A submission thread of the submitting object.
    ++w->onSubmission;
    if (pick(2))
      GetWaveResults(w->submitting);
    else
      SubmitDesign(w->submitting, "again@example.com", true);
  } else {
    // An access record, or a line outside any call.
    ++w->onOtherThread;
  }
  // An object's own thread holds nothing: it may wait for other objects.
  if (pick(2))
    cloudCallFromReceiver(*w, other);
  else
    GetWaveResults(other);
}

void logA(const char*) { act(-1); }
void logB(const char*) { act(-1); }
void statusA(int code, const char*) { act(code); }
void statusB(int code, const char*) { act(code); }

// One of the host threads sharing an object: every call that may overlap
// another thread's on it.
void hostCalls(World& w, vorn_opaque* h) {
  const std::string path = w.scratch + "/design-" + std::to_string(reinterpret_cast<uintptr_t>(h)) + "-" +
                           std::to_string(pick(1000000)) + ".vorn";
  ValidationIssue_t issues[16];
  while (!w.stopping) {
    switch (pick(19)) {
      case 0:
        on(h, Kind::RunLock, [&] { return RunDesign(h); });
        break;
      case 1:
        on(h, Kind::RunLock, [&] { return GetWaveResults(h).runTimeMs; });
        break;
      case 2:
        on(h, Kind::RunLock, [&] { return ValidateDesign(h, issues, 16); });
        break;
      case 3:
        on(h, Kind::RunLock, [&] { return LoadDynFromFileContents(h, w.card.c_str()); });
        break;
      case 4:
        on(h, Kind::RunLock, [&] { return ParseDesignFileContents(h, w.sample.c_str(), 'V'); });
        break;
      case 5:
        on(h, Kind::RunLock, [&] { return WriteDesignFile(h, path.c_str()); });
        break;
      case 6:
        if (pick(4) == 0) on(h, Kind::RunLock, [&] {
            Reset(h);
            return 0;
          });
        break;
      case 7:
        if (h == w.renewing)
          on(h, Kind::Cloud, [&] { return ::Login(h, "alice", pick(2) ? kPassword.c_str() : ""); });
        else
          on(h, Kind::Cloud, [&] { return LoginWithApiKey(h, kApiKey.c_str()); });
        break;
      case 8:
        if (pick(3) == 0) on(h, Kind::Cloud, [&] { return Logout(h); });
        break;
      case 9: {
        // The count is held across another call, whose receivers on this
        // thread may fetch lists of their own: the copy is still this count's.
        const int count = on(h, Kind::Cloud, [&] { return FetchDesigns(h, true); });
        if (pick(2) == 0) on(h, Kind::RunLock, [&] { return RunDesign(h); });
        copyList(h, count);
        break;
      }
      case 10:
        on(h, Kind::Cloud, [&] { return FetchDesigns(h, false); });
        break;
      case 11:
        on(h, Kind::Cloud, [&] {
          copyList(h, FetchDesigns(h, false));
          return 0;
        });
        break;
      case 12:
        on(h, Kind::Cloud, [&] { return GetDesign(h, "d-1"); });
        break;
      case 13:
        on(h, Kind::Cloud, [&] { return SaveCurrentDesign(h, pick(2) == 0); });
        break;
      case 14:
        on(h, Kind::Cloud, [&] { return DeleteDesign(h, "d-1"); });
        break;
      case 15:
        on(h, Kind::Other, [&] { return SubmitDesign(h, "a@example.com", h == w.submitting); });
        break;
      case 16:
        on(h, Kind::RunLock, [&] { return SetUpscaledDynoPointCount(h, 200 + pick(400)); });
        break;
      default:
        on(h, Kind::RunLock, [&] { return RunDesign(h); });
        break;
    }
  }
}

// Objects of this thread's own, created, used and deleted over and over.
void lifecycle(World& w) {
  while (!w.stopping) {
    vorn_opaque* h = CreateVornObj();
    on(h, Kind::RunLock, [&] { return ParseDesignFileContents(h, w.sample.c_str(), 'V'); });
    on(h, Kind::Cloud, [&] { return LoginWithApiKey(h, kApiKey.c_str()); });
    on(h, Kind::Cloud, [&] { return FetchDesigns(h, true); });
    on(h, Kind::Other, [&] { return SubmitDesign(h, "a@example.com", false); });
    on(h, Kind::Cloud, [&] { return SaveCurrentDesign(h, false); });
    on(h, Kind::RunLock, [&] { return RunDesign(h); });
    on(h, Kind::Other, [&] {
      DeleteVornObj(h);
      return 0;
    });
  }
}

// Replaces the receivers while lines flow, now and then with none.
void replaceReceivers(World& w) {
  std::mutex mu;
  std::condition_variable cv;
  for (int i = 0; !w.stopping; ++i) {
    SetLoggingCallback(i % 5 == 4 ? nullptr : (i % 2 ? &logA : &logB));
    SetStatusCallback(i % 7 == 6 ? nullptr : (i % 2 ? &statusB : &statusA));
    std::unique_lock<std::mutex> lock(mu);
    cv.wait_for(lock, std::chrono::milliseconds(20));  // not nanosleep, which the test shortens
  }
}

}  // namespace

class CloudStress : public cloudtest::CloudFixture {
 protected:
  // The service's answers, some of them slow; every few seconds the list
  // asks once for a renewal (401) and the design service slows down.
  void routeService(bool slow) {
    const double d = slow ? 1.5 : 0.05;
    service.route("POST", "/cognito", Answer::Json(200, cloudtest::authResult(kAccess, aliceToken, kRefresh)).after(d));
    service.route("POST", "/login/refresh-token",
                  Answer::Json(200, {{"accessToken", kAccess}, {"idToken", aliceToken}}).after(d));
    service.route("POST", "/login/access-log", Answer::Json(204, nullptr).after(0.3));
    service.route("GET", "/account/api-keys/whoami",
                  Answer::Json(200, {{"userId", "u-1"}, {"username", "k"}}).after(d));
    std::vector<Answer> lists;
    if (slow) lists.push_back(Answer::Json(401, {{"message", "Unauthorized"}}));
    for (int n : kListSizes) lists.push_back(Answer::Json(200, listOf(n)).after(d));
    service.route("GET", "/design/designs", lists, true);
    service.route("GET", "/design/designs/d-1",
                  Answer::Json(200, {{"design", {{"designTitle", "Fetched"}, {"design", {{"pred", {{"spm", 6.5}}}}}}}})
                      .after(d));
    service.route("POST", "/design/designs", Answer::Json(201, {{"designId", "s-1"}}).after(d));
    for (const char* id : {"d-1", "s-1"})
      service.route("PUT", std::string("/design/designs/") + id, Answer::Json(200, {{"ok", true}}).after(d));
    service.route("DELETE", "/design/designs/d-1", Answer::Text(204, "").after(d));
    service.route("POST", "/design/designs/upload-external", Answer::Json(201, nullptr).after(d + 0.2));
  }
};

TEST_F(CloudStress, EveryCallPatternTheHeaderAllowsAtOnce) {
  const char* env = std::getenv("VORN_STRESS_SECONDS");
  const double seconds = env && std::atof(env) > 0 ? std::atof(env) : 40.0;
  World w;
  w.sample = readText(std::string(VORN_SOURCE_DIR) + "/examples/sample_well.vorn");
  w.card = readText(std::string(VORN_SOURCE_DIR) + "/examples/sample_card.txt");
  w.scratch = home.path();
  ASSERT_FALSE(w.sample.empty());
  ASSERT_FALSE(w.card.empty());
  routeService(false);
  storeAliceLogin();
  for (vorn_opaque** h : {&w.renewing, &w.submitting, &w.plain}) {
    *h = CreateVornObj();
    ASSERT_EQ(ParseDesignFileContents(*h, w.sample.c_str(), 'V'), 1);
    ASSERT_EQ(LoadDynFromFileContents(*h, w.card.c_str()), 1);
    w.shared.push_back(*h);
  }
  loginAlice(w.renewing);
  ASSERT_EQ(LoginWithApiKey(w.submitting, kApiKey.c_str()), 1);
  ASSERT_EQ(LoginWithApiKey(w.plain, kApiKey.c_str()), 1);
  g_world = &w;

  // Renewals several times a second (45 minutes / 10000), retries at once.
  FasterSleep faster(10000);
  std::vector<std::thread> threads;
  for (vorn_opaque* h : w.shared)
    for (int i = 0; i < 2; ++i) threads.emplace_back(hostCalls, std::ref(w), h);
  threads.emplace_back(lifecycle, std::ref(w));
  threads.emplace_back(replaceReceivers, std::ref(w));

  // The watchdog: some call must return every 90 s, and the whole run must
  // end within its time and three minutes more.
  std::mutex mu;
  std::condition_variable cv;
  const auto start = std::chrono::steady_clock::now();
  auto lastProgressAt = start;
  long lastProgress = -1;
  bool slow = false;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mu);
      cv.wait_for(lock, std::chrono::seconds(2));
    }
    const auto now = std::chrono::steady_clock::now();
    const double elapsed = std::chrono::duration<double>(now - start).count();
    if (w.progress != lastProgress) {
      lastProgress = w.progress;
      lastProgressAt = now;
    }
    const double still = std::chrono::duration<double>(now - lastProgressAt).count();
    if (still > 90 || elapsed > seconds + 180) {
      std::fprintf(stderr, "deadlock: no call returned for %.0f s after %.0f s of stress (%ld calls returned)\n", still,
                   elapsed, w.progress.load());
      std::fflush(stderr);
      std::_Exit(1);
    }
    if (elapsed >= seconds && !w.stopping) w.stopping = true;
    if (w.stopping) break;
    slow = !slow;
    routeService(slow);
  }
  routeService(false);
  // The threads finish their last call, bounded like every other.
  returnsWithin(180, [&] {
    for (auto& t : threads) t.join();
  }, "the stress threads' last calls");
  g_world = nullptr;
  SetLoggingCallback(nullptr);
  SetStatusCallback(nullptr);
  returnsWithin(180, [&] {
    for (vorn_opaque* h : w.shared) DeleteVornObj(h);
  }, "the end of the shared objects");

  std::printf("stress: %ld calls in %.0f s; receivers acted on %ld lines of run-lock calls, %ld of cloud calls, "
              "%ld of renewals, %ld of submissions, %ld elsewhere; %ld calls refused as the header says\n",
              w.progress.load(), seconds, w.onRunLockCall.load(), w.onCloudCall.load(), w.onRenewal.load(),
              w.onSubmission.load(), w.onOtherThread.load(), w.refusedRightly.load());
  EXPECT_EQ(w.ranAlthoughRefused.load(), 0);
  EXPECT_GT(w.listsCopied.load(), 0);
  EXPECT_EQ(w.listsWrong.load(), 0) << "lists copied that the copying thread's count did not describe";
  EXPECT_GT(w.refusedRightly.load(), 0);
  // Every kind of line reached a receiver that acted on it.
  EXPECT_GT(w.onRunLockCall.load(), 0);
  EXPECT_GT(w.onCloudCall.load(), 0);
  EXPECT_GT(w.onRenewal.load(), 0);
  EXPECT_GT(w.onSubmission.load(), 0);
  EXPECT_GT(w.onOtherThread.load(), 0);
  EXPECT_GT(w.progress.load(), 100);
}
