// The cloud-link object: one per engine object. It holds the current login
// (user name, subject id, access and id token, or an API key) and runs the
// token-refresh thread and the access-log thread. Two objects log in
// independently; they share only the user's stored login file. The engine
// object holds it behind a pointer and declares it only; the engine's files
// that create, end or call it include this header, nothing else of cloud/.
//
// Locks: callMutex makes the host's calls (logins, logout, the design
// operations, and Reset of the engine object) on one object take turns, as
// the run lock does for runs; it is held across their exchanges, and a design
// operation of the engine object holds it for the whole call, its reads and
// writes of the design included, so that no call sees half of another or of
// a Reset. Inside the turn the engine object's run lock may be taken, never
// the other way round (CallTurn handles the one exception, a receiver of a
// run). The link's own threads take the turn only for a receiver that calls
// back, and never wait for it long (CallTurn). storedLoginMutex orders every
// change of the login with the writes and removals of the stored login, so
// that a renewal never writes the file of a login that has meanwhile ended
// or been replaced. tokenMutex guards the five login strings and is never
// held across an HTTP exchange or a log line; refreshMutex guards the
// refresh thread and its session; accessLogMutex the access-log thread.
// Besides those nestings (callMutex, then storedLoginMutex, then
// tokenMutex), none is held while another is taken.
//
// A host call never outlasts kCallTimeLimitS from the moment it has its
// turn: its exchanges, a renewal after a 401, the repeat and a wait for a run
// of the engine object share that time. Logout from another thread and the
// end of the object cut a call in flight short within about a second.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <nlohmann/json_fwd.hpp>

#include "cloud/http_transport.h"
#include "vorn.h"

class RunLock;  // engine/run_lock.h

class awslink {
 public:
  // runLock: the run lock of the engine object that holds the link (none in
  // a link of its own).
  explicit awslink(const RunLock* runLock = nullptr);
  ~awslink();
  static constexpr int kCallTimeLimitS = 60;
  awslink(const awslink&) = delete;
  awslink& operator=(const awslink&) = delete;

  // ---- Login and logout (login.cpp)
  // Password login; with an empty password, restores the stored login and
  // renews it at once on the refresh thread. true when logged in (or the
  // restore was started).
  bool Login(const char* user, const char* password);
  bool DoLogin(const std::string& user, const std::string& password);
  // Login with an API key, checked against the account service.
  bool LoginWithApiKey(const std::string& key);
  // Ends the login: stops the refresh thread, deletes the stored login,
  // forgets every credential. Always 0.
  int Logout();
  // Returns the link to its state when new: stops the refresh and
  // access-record threads (an exchange in flight is cut short) and forgets
  // the login and the design list; the stored login stays. The caller holds
  // the turn. Allocates nothing.
  void Clear();

  // Copies taken under tokenMutex.
  std::string GetUsernameCopy();
  std::string GetCognitoSubCopy();
  std::string GetAccessTokenCopy();
  std::string GetIdTokenCopy();
  // An API key, or both tokens.
  bool HasValidTokens();
  void RunTest() {}

  // ---- Token refresh (token_refresh.cpp)
  enum class RefreshOutcome { Renewed, NetworkError, Rejected, Failed };
  RefreshOutcome RefreshViaLambda(const std::string& user, const std::string& refreshToken, std::string& accessOut,
                                  std::string& idOut, const StopCheck& stop);
  RefreshOutcome RefreshViaCognito(const std::string& user, const std::string& refreshToken, std::string& accessOut,
                                   std::string& idOut, const StopCheck& stop);
  // One renewal: service route, then (unless it rejected the token) the
  // identity route; stores the new tokens and rewrites the stored login
  // while `generation` is still the current login.
  RefreshOutcome RefreshLogin(const std::string& user, const std::string& refreshToken, uint64_t generation,
                              const StopCheck& stop);
  // Body of the refresh thread.
  void BackgroundRefreshLogin(std::string user, std::string refreshToken, bool waitFirst, uint64_t generation);
  // After an answer of a design request: for 401, renews this session's
  // tokens once. true when the request should be sent again. The renewal
  // ends early when the refresh thread's stop is raised or `stop` answers
  // true.
  bool HandleTokenRefreshIfNeeded(int httpStatus, const StopCheck& stop = StopCheck());

  // ---- Transport (http_requests.cpp): a request to the design service
  // (or `base` when not empty) with this login's credentials.
  HttpResponse DoHttpRequest(const std::string& method, const std::string& path, const std::string& body,
                             const std::string& base, const StopCheck& stop = StopCheck());

  // ---- Design storage (design_storage.cpp). Each needs a login (an API
  // key or both tokens); a 401 answer renews the tokens once and the
  // request is sent once more.
  // Lists the stored designs into designList; false (logged) when the list
  // could not be had, leaving it empty.
  bool FetchDesigns();
  // The stored design document, its "designtitle" and "designid" set from
  // the answer and the identifier asked for; null on failure.
  nlohmann::json GetDesign(const char* id);
  // Stores a design document: over the design of its "designid" when
  // `overwrite` is set and it has one, else as a new design, whose
  // identifier the service returns in *newId. true when accepted.
  bool SaveDesign(bool overwrite, const nlohmann::json& document, std::string* newId);
  bool DeleteDesign(const char* id);
  // -1 before the first fetch with a login, else the entries held.
  int GetDesignCount();
  // Copies the designCount entries into out; 0 when there are none.
  int GetDesigns(DesignInfo_t* out);

  // ---- Submission (design_submission.cpp): posts a design document's text
  // with a contact address; reports through status lines 70, 73, 75, 76, 77.
  bool SubmitDesign(const std::string& designText, const std::string& email);
  // Asynchronous submissions of the engine object started and not yet
  // finished; a host that starts more is told at once (status 77) instead
  // of piling up threads.
  static constexpr int kMaxSubmissionsInFlight = 8;
  std::atomic<int> submissionsInFlight{0};
  // Marks the calling thread as one of the engine object's submission
  // threads for this link.
  void MarkSubmissionThread() const;

  // ---- Turns (call_turns.cpp)
  // A host call's turn: takes callMutex for the call's length. A receiver
  // may call back into the link while a line is delivered: on the thread of
  // the call in progress (a nested call) or on a thread of the link itself.
  // Such a call that starts or ends a login is refused; any other runs inside
  // the call in progress, or on the link's thread waits for its turn only
  // until that thread is asked to stop or kOwnThreadWaitS have passed, never
  // for a call that waits for it. A call on a thread that holds the engine
  // object's run lock (a receiver of a run) waits for its turn only while the
  // call holding the turn is not waiting for that run lock. false (logged):
  // the call is not run.
  class CallTurn {
   public:
    CallTurn(awslink& link, const char* name, bool changesLogin);
    ~CallTurn();
    CallTurn(const CallTurn&) = delete;
    CallTurn& operator=(const CallTurn&) = delete;
    explicit operator bool() const { return granted_; }

   private:
    void take();
    awslink& link_;
    bool owns_ = false;
    bool granted_ = false;
  };
  // Held by a call that has its turn while it waits for the engine object's
  // run lock, so that a receiver of the run it waits for gives up its own
  // wait for the turn instead of waiting for ever.
  class RunLockWait {
   public:
    explicit RunLockWait(awslink& link) : link_(link) { ++link_.runLockWaits; }
    ~RunLockWait() { --link_.runLockWaits; }
    RunLockWait(const RunLockWait&) = delete;
    RunLockWait& operator=(const RunLockWait&) = delete;

   private:
    awslink& link_;
  };
  // The stop of the host call that has the turn on this thread: a logout
  // waiting for its turn, the end of the object, or kCallTimeLimitS gone by
  // since the call got its turn.
  StopCheck HostCallStop() const;
  // Whether the calling thread has the turn (a receiver inside a cloud call),
  // or is one of the link's own threads: renewal, access record or an
  // asynchronous submission.
  bool HoldsTurn() const { return callOwner.load() == std::this_thread::get_id(); }
  bool OnOwnThread() const;

  // ---- Device identifier and access log (device_id.cpp, access_log.cpp)
  static std::string GetDeviceId();
  // Posts the access record of the current login on a thread of its own.
  void LogAccess();

 private:
  struct Credentials {
    std::string apiKey, accessToken, idToken;
  };
  // The whole login state, replaced at once by a successful login.
  struct LoginState {
    std::string username, cognitoSub, accessToken, idToken, apiKey;
  };
  // What the refresh thread renews: its user name and refresh token.
  struct RefreshSession {
    std::string user, refreshToken;
    uint64_t generation = 0;  // the login it belongs to
    bool live = false;        // a thread was renewing it
  };

  // Credentials of the current login: the API key, or both tokens (empty
  // when either is missing).
  Credentials CopyCredentials();
  // The headers that carry them: the API key when there is one, else both
  // tokens.
  static std::map<std::string, std::string> CredentialHeaders(const Credentials& credentials);
  // One exchange with the given credentials, with readable texts for 401,
  // 403 and 404.
  static HttpResponse SendWithCredentials(const std::string& method, const std::string& url,
                                          const std::string& body, const Credentials& credentials,
                                          const StopCheck& stop);
  // A password login; the caller holds callMutex.
  bool PasswordLogin(const std::string& user, const std::string& password);
  static constexpr int kOwnThreadWaitS = 5;
  // Marks the calling thread as one of this link's own, ended by `stop`.
  void MarkOwnThread(const std::atomic<bool>* stop) const;
  void ReplaceLogin(const LoginState& state);
  // Stops and joins the refresh thread; returns the session it was renewing
  // (live false when none was running, or it had given up or been replaced).
  // Allocates nothing.
  RefreshSession StopAndJoinRefreshThread();
  void StartRefreshThread(const std::string& user, const std::string& refreshToken, bool waitFirst);
  // Restarts the session a failed login attempt had stopped.
  void ResumeRefresh(const RefreshSession& session);
  // The renew-and-wait cycles of the refresh thread.
  void RefreshLoop(const std::string& user, const std::string& refreshToken, bool waitFirst, uint64_t generation);
  // Waits n seconds in short steps; false when a stop was asked for.
  bool WaitSeconds(int seconds);
  // Clears the login and deletes the stored file (status 50). Does not
  // touch the refresh thread, so the thread itself can call it.
  void EndLogin();
  // Makes state the current login (a new generation of it) and, with a
  // refresh token, stores it; under storedLoginMutex, so that no renewal of
  // the login before writes its file afterwards.
  void BeginLogin(const LoginState& state, const std::string& refreshToken);
  // A renewal for `generation` may still store or end the login: no stop
  // was asked for (through `stop`) and no other login came since. Asked
  // under storedLoginMutex before anything is stored.
  bool StillWanted(uint64_t generation, const StopCheck& stop) const;
  // A design request with the login's credentials, renewed and sent once
  // more after a 401.
  HttpResponse SendDesignRequest(const std::string& method, const std::string& path, const std::string& body,
                                 const StopCheck& stop);

 public:
  // ---- State, in declaration order
  std::string username;
  std::string cognitoSub;
  std::unique_ptr<std::thread> refreshThread;
  std::atomic<bool> stopRefresh;
  std::mutex refreshMutex;
  std::string accessToken;
  std::string idToken;
  std::string apiKey;
  std::mutex tokenMutex;
  std::unique_ptr<std::thread> accessLogThread;
  std::mutex accessLogMutex;
  // Recursive: a receiver of a line logged while the login changes may make
  // a design call on this link, whose renewal after a 401 takes it again
  // (and then finds the login changed).
  std::recursive_mutex storedLoginMutex;
  // The design list of the last fetch; written and read by the host's calls
  // only, under callMutex.
  int designCount;
  std::unique_ptr<DesignInfo_t[]> designList;

 private:
  RefreshSession refreshSession;          // under refreshMutex
  const RunLock* runLock;                 // of the engine object, or null
  std::atomic<uint64_t> loginGeneration;  // changes with every login and logout
  std::atomic<bool> closing;              // the object is being destroyed
  std::timed_mutex callMutex;             // one host call at a time
  std::atomic<std::thread::id> callOwner; // the thread whose call has the turn
  std::chrono::steady_clock::time_point callDeadline;  // of the call with the turn; its thread only
  std::atomic<int> stopRequests;          // logouts waiting for their turn
  std::atomic<int> runLockWaits{0};       // the call with the turn waits for the run lock
  std::atomic<bool> accessLogStop;        // the access-log thread is being joined
  std::atomic<bool> accessLogCut{false};  // and its exchange cut short (Clear)
};
