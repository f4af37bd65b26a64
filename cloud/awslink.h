// The cloud-link object: one per engine object. It holds the current login
// (user name, subject id, access and id token, or an API key) and runs the
// token-refresh thread and the access-log thread. Two objects log in
// independently; they share only the user's stored login file. The engine
// object holds it behind a pointer and declares it only; the engine's files
// that create, end or call it include this header, nothing else of cloud/.
//
// Its locks (callLock, storedLoginMutex, tokenMutex, refreshMutex,
// accessLogMutex, listMutex), what each guards and the order they are taken
// in are listed with every other lock of the library in engine/locks.h.
//
// A host call never outlasts kCallTimeLimitS from the moment it holds the
// cloud calls: its exchanges, a renewal after a 401 and the repeat share
// that time. Logout from another thread and the end of the object cut a
// call in flight short within about a second.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "cloud/design_lists.h"
#include "cloud/http_transport.h"
#include "engine/locks.h"
#include "vorn.h"

class SharedThread;  // engine/shared_thread.h

class awslink {
 public:
  awslink();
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
  // Ends the login: stops the refresh thread (without waiting for it),
  // deletes the stored login, forgets every credential. Always 0.
  int Logout();

  // The link's own threads, taken out to be joined by whoever ends the
  // object or resets it, with no lock held (engine/locks.h).
  struct OwnThreads {
    std::shared_ptr<SharedThread> renewal, accessRecord;
    void join();
  };
  // Returns the link to its state when new: the login and the design list
  // forgotten, the refresh and access-record threads stopped (an exchange in
  // flight cut short) and handed back to be joined; the stored login stays.
  // The caller holds the cloud calls. Allocates nothing.
  OwnThreads Clear();
  // The first step of the engine object's end: from now on every call into
  // the link is refused, while the work already asked for (the object's
  // asynchronous submissions) still goes out.
  void RefuseCalls() { refusing = true; }
  // Closes the link to new work for good (no thread starts after it, every
  // call in flight is cut short) and hands back its threads to be joined.
  OwnThreads Close();
  bool Closing() const { return closing.load() || refusing.load(); }
  // Whether `call` is refused because the object is ending (logged).
  bool RefusedForEnd(const char* call) const;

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
  // After an answer of a design request: for 401, renews this session's
  // tokens once. true when the request should be sent again. The renewal
  // ends early when the session's renewal is stopped or `stop` answers true.
  bool HandleTokenRefreshIfNeeded(int httpStatus, const StopCheck& stop = StopCheck());

  // ---- Transport (http_requests.cpp): a request to the design service
  // (or `base` when not empty) with this login's credentials.
  HttpResponse DoHttpRequest(const std::string& method, const std::string& path, const std::string& body,
                             const std::string& base, const StopCheck& stop = StopCheck());

  // ---- Design storage (design_storage.cpp). Each needs a login (an API
  // key or both tokens); a 401 answer renews the tokens once and the
  // request is sent once more. Each is one cloud call (nested in the
  // caller's when it holds one).
  // Lists the stored designs into the list held and returns the number of
  // entries this fetch stored, which its caller's GetDesigns then copies
  // (a caller: the calling thread at its depth of receiver calls,
  // cloud/design_lists.h); -1 (logged) when the list could not be had,
  // leaving it empty (or as a login or logout meanwhile left it). Another
  // call's fetch may replace the list held as soon as this one has given
  // up its turn; the caller keeps what its own fetch stored.
  int FetchDesigns();
  // The stored design document, its "designtitle" and "designid" set from
  // the answer and the identifier asked for; null on failure.
  nlohmann::json GetDesign(const char* id);
  // Stores a design document: over the design of its "designid" when
  // `overwrite` is set and it has one, else as a new design, whose
  // identifier the service returns in *newId. true when accepted.
  bool SaveDesign(bool overwrite, const nlohmann::json& document, std::string* newId);
  bool DeleteDesign(const char* id);
  // The entries of the list held (-1 when this login has not fetched one),
  // which the caller's GetDesigns copies from now on. Waits for nothing but
  // listMutex.
  int GetDesignCount();
  // Copies the list that the caller's last count (FetchDesigns or
  // GetDesignCount) described into out, exactly that many records; 0 when
  // it counted none, was told of none (logged), or the login it belongs to
  // has ended since (logged).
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

  // ---- Cloud calls (cloud_calls.cpp)
  // The turn of the cloud calls: one holder at a time, the waiters served
  // in the order they came, except that the calls that end the login or the
  // design (Logout, Reset) go before every call still waiting. So a call
  // waits for the calls ahead of it, never for callers that came after it,
  // and Logout and Reset wait for the call in flight alone.
  class CallTurn {
   public:
    void lock(bool ahead);
    void unlock();

   private:
    std::mutex mutex_;
    std::condition_variable released_;
    bool held_ = false;                              // under mutex_
    uint64_t nextPlain_ = 0, servingPlain_ = 0;      // under mutex_: tickets
    uint64_t nextAhead_ = 0, servingAhead_ = 0;      // under mutex_
  };
  // One cloud call of the link: holds the turn for its length, so that the
  // host's logins, logouts and design exchanges on one object take turns. A
  // receiver's cloud call on the same link during a call (on that call's
  // thread) runs inside it. Refused (logged) only once the object is
  // ending. Whoever holds it waits for nothing but the services, leaf locks
  // and the receivers' turn (engine/locks.h). `ahead`: served before the
  // plain calls waiting (Logout, Reset).
  class CloudCall {
   public:
    CloudCall(awslink& link, const char* name, bool ahead = false);
    ~CloudCall();
    CloudCall(const CloudCall&) = delete;
    CloudCall& operator=(const CloudCall&) = delete;
    explicit operator bool() const { return granted_; }

   private:
    awslink& link_;
    bool owns_ = false;
    bool granted_ = false;
  };
  // The stop of the cloud call on this thread: a logout waiting for its
  // turn, the end of the object, or kCallTimeLimitS gone by since the call
  // began.
  StopCheck HostCallStop() const;
  // Why that stop answers true, for the line of a call it cut short: the
  // object's end, a logout waiting, or the call's time gone by.
  const char* HostCallStopReason() const;
  // Whether the calling thread is inside a cloud call of this link.
  bool HoldsCallLock() const { return callOwner.load() == std::this_thread::get_id(); }
  // Whether the calling thread is one of the link's own: renewal, access
  // record or an asynchronous submission of its object.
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
    // The stop of the thread renewing it; null when none was started.
    std::shared_ptr<std::atomic<bool>> stop;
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
  // A password login; the caller holds the cloud calls.
  bool PasswordLogin(const std::string& user, const std::string& password);
  // Marks the calling thread as one of this link's own.
  void MarkOwnThread() const;
  void ReplaceLogin(const LoginState& state);
  // Stores a fetch's list as the list held while `generation` is still the
  // current login, and hands it back in *stored. The caller holds no lock.
  bool StoreDesignList(std::vector<DesignInfo_t> records, int count, uint64_t generation,
                       DesignLists::List* stored);
  // Lets go of the lists of logins that have ended; takes listMutex.
  void DropDesignLists();
  // Stops the refresh thread without waiting for it and returns the session
  // it was renewing (stop null when none was running, or it had given up or
  // been replaced). The stopped thread ends on its own; the next one started
  // joins it first, and the end of the object joins the last.
  RefreshSession StopRefresh();
  // Starts the renewal of the login `generation` on a new thread; nothing
  // (logged) once the object is ending, or when that login has already
  // ended or been replaced (by a receiver of the login's own lines, say).
  void StartRefreshThread(const std::string& user, const std::string& refreshToken, bool waitFirst,
                          uint64_t generation);
  // Restarts the session a failed login attempt had stopped.
  void ResumeRefresh(const RefreshSession& session);
  // Body of the refresh thread: the renew-and-wait cycles.
  void BackgroundRefreshLogin(const std::string& user, const std::string& refreshToken, bool waitFirst,
                              uint64_t generation, const std::shared_ptr<std::atomic<bool>>& stop);
  void RefreshLoop(const std::string& user, const std::string& refreshToken, bool waitFirst, uint64_t generation,
                   const std::atomic<bool>& stop);
  // Waits n seconds in short steps; false when a stop was asked for.
  static bool WaitSeconds(int seconds, const std::atomic<bool>& stop);
  // Clears the login and deletes the stored file (status 50). Does not
  // touch the refresh thread, so the thread itself can call it.
  void EndLogin();
  // The same, only while `generation` is still the current login: a
  // renewal that was refused ends its own login, never a newer one.
  void EndLoginOf(uint64_t generation);
  // Makes state the current login (a new generation of it) and, with a
  // refresh token, stores it; under storedLoginMutex, so that no renewal of
  // the login before writes its file afterwards. Returns the generation:
  // what the login starts afterwards (its renewal) belongs to it alone.
  uint64_t BeginLogin(const LoginState& state, const std::string& refreshToken);
  // A renewal for `generation` may still store or end the login: no stop
  // was asked for (through `stop`) and no other login came since. Asked
  // under storedLoginMutex before anything is stored.
  bool StillWanted(uint64_t generation, const StopCheck& stop) const;
  // A design request with the login's credentials, renewed and sent once
  // more after a 401.
  HttpResponse SendDesignRequest(const std::string& method, const std::string& path, const std::string& body,
                                 const StopCheck& stop);
  // Takes the refresh and access-record threads out, stopped.
  OwnThreads TakeOwnThreads();

 public:
  // ---- State, in declaration order (locks: engine/locks.h)
  std::string username;     // under tokenMutex
  std::string cognitoSub;   // under tokenMutex
  std::string accessToken;  // under tokenMutex
  std::string idToken;      // under tokenMutex
  std::string apiKey;       // under tokenMutex
  LeafMutex tokenMutex;
  LeafMutex storedLoginMutex;

 private:
  LeafMutex refreshMutex;
  RefreshSession refreshSession;                // under refreshMutex
  std::shared_ptr<SharedThread> refreshThread;  // under refreshMutex: the newest
  LeafMutex accessLogMutex;
  std::shared_ptr<SharedThread> accessLogThread;  // under accessLogMutex: the newest
  std::atomic<uint64_t> accessLogEpoch{0};        // a change cuts every post in flight
  // The list held and the list each caller was told of, under listMutex
  // (the lists' own mutex); shared with the threads that were told of one.
  const std::shared_ptr<DesignLists> designLists = std::make_shared<DesignLists>();
  std::atomic<uint64_t> loginGeneration{0};     // changes with every login and logout
  std::atomic<bool> closing{false};             // the object is ending
  std::atomic<bool> refusing{false};            // no new call: the object is being deleted
  CallTurn callLock;                            // the cloud calls: one at a time
  std::atomic<std::thread::id> callOwner{};     // the thread inside a cloud call
  std::chrono::steady_clock::time_point callDeadline;  // of the call in progress; its thread only
  std::atomic<int> stopRequests{0};             // logouts waiting for the cloud calls
};
