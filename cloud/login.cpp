// The ways into and out of a login: password login through the identity
// service's InitiateAuth, restore of the stored login, API-key login checked
// against the account service, and logout. Every successful login replaces
// the whole previous login state at once; an attempt that the service did
// not refuse (no answer, an unreadable answer) leaves the previous login,
// its stored file and its renewal as they were. Renewal itself is
// token_refresh.cpp; the stored file stored_login.cpp.
#include <chrono>
#include <ctime>
#include <utility>

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include "cloud/awslink.h"
#include "cloud/endpoints.h"
#include "cloud/http_transport.h"
#include "cloud/id_token.h"
#include "cloud/identity_service.h"
#include "cloud/service_answers.h"
#include "cloud/stored_login.h"
#include "engine/logging.h"
#include "engine/shared_thread.h"
#include "engine/printable_text.h"

using nlohmann::json;

namespace {

bool contains(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

}  // namespace

awslink::awslink() { curl_global_init(CURL_GLOBAL_ALL); }

// The engine object's end has closed the link and joined its threads
// already (Close); a link ended without that (the state a Reset let go of)
// does the same here. Threads in the middle of an exchange see `closing`
// and cut it short, so the end does not wait for a slow server.
awslink::~awslink() {
  closing = true;
  {
    // A host call still in flight (which the host must not let happen) ends
    // first.
    callLock.lock(true);
    callLock.unlock();
  }
  TakeOwnThreads().join();
  curl_global_cleanup();
}

void awslink::OwnThreads::join() {
  if (renewal) renewal->join();
  if (accessRecord) accessRecord->join();
}

awslink::OwnThreads awslink::TakeOwnThreads() {
  OwnThreads taken;
  {
    std::lock_guard<LeafMutex> lock(refreshMutex);
    if (refreshSession.stop) *refreshSession.stop = true;
    refreshSession = RefreshSession{};
    taken.renewal = std::move(refreshThread);
  }
  {
    std::lock_guard<LeafMutex> lock(accessLogMutex);
    ++accessLogEpoch;
    taken.accessRecord = std::move(accessLogThread);
  }
  return taken;
}

awslink::OwnThreads awslink::Close() {
  closing = true;
  return TakeOwnThreads();
}

bool awslink::Login(const char* user, const char* password) {
  std::string name = user ? user : "";
  std::string secret = password ? password : "";
  CloudCall call(*this, "Login");
  if (!call) return false;
  if (!secret.empty()) return PasswordLogin(name, secret);

  json stored = ReadAuthData();
  if (!IsAuthStillValid(stored)) return false;
  Logme("Login: restoring the stored login for %s", printable(name).c_str());
  std::string refreshToken = ReadRefreshToken(stored);
  if (refreshToken.empty()) return false;

  StopRefresh();
  // The first renewal, at once on the refresh thread, fills the login; the
  // host hears of the restore before it hears of that renewal. A receiver's
  // logout or login on that line stays: the renewal belongs to this login.
  const uint64_t restored = BeginLogin(LoginState{}, std::string());
  LogStatus(12, "Login Restored - Renewing");
  StartRefreshThread(name, refreshToken, false, restored);
  return true;
}

bool awslink::DoLogin(const std::string& user, const std::string& password) {
  CloudCall call(*this, "DoLogin");
  if (!call) return false;
  return PasswordLogin(user, password);
}

bool awslink::PasswordLogin(const std::string& user, const std::string& password) {
  VORN_EXPECT(HoldsCallLock(), "a password login runs inside a cloud call");
  LogStatus(51, "Login Started");
  Logme("DoLogin: logging in %s", printable(user).c_str());
  // The old session's renewal must not run beside the new login; it is
  // resumed when this attempt changes nothing.
  RefreshSession previous = StopRefresh();

  std::string body;
  try {
    body = InitiateAuthBody("USER_PASSWORD_AUTH", user, AWS_PASSWORD, password, true);
  } catch (const std::exception&) {
    // The JSON library's text names the offending byte and its place: no
    // part of a password goes into a line.
    Logme("DoLogin: the user name or password is not UTF-8 text");
    ResumeRefresh(previous);
    LogStatus(54, "Login Failed");
    return false;
  }
  HttpResponse r =
      CurlHttpRequest("POST", cloud::endpointText(COGNITO_ENDPOINT), IdentityServiceHeaders(), body, HostCallStop());

  if (r.ok) {
    std::optional<IssuedTokens> tokens = ReadIdentityAnswer(r.body, true, "DoLogin");
    IdTokenUser who;
    try {
      if (tokens) who = ParseJWTAndExtractUserInfo(tokens->id, user, "DoLogin()");
    } catch (const std::exception& e) {
      Logme("DoLogin: the answer cannot be used - %s", e.what());
      tokens.reset();
    }
    if (!tokens) {
      ResumeRefresh(previous);
      LogStatus(54, "Login Failed");
      return false;
    }
    const uint64_t login = BeginLogin(
        LoginState{who.username, who.cognitoSub, tokens->access, tokens->id, std::string()}, tokens->refresh);
    Logme("DoLogin: logged in as %s", printable(who.username).c_str());
    LogAccess();
    LogStatus(53, "Login Success");
    StartRefreshThread(who.username, tokens->refresh, true, login);
    return true;
  }

  if (r.cutShort) {
    Logme("DoLogin: cut short before the identity service answered (%s); the previous login stays",
          HostCallStopReason());
    ResumeRefresh(previous);
    LogStatus(55, "Login Failed - Network Error");
    return false;
  }
  Logme("DoLogin: login failed (HTTP %d) - %s", r.httpStatus, r.error.c_str());
  if (r.httpStatus == 0) {
    Logme("DoLogin: no answer from the identity service; the previous login stays");
    ResumeRefresh(previous);
    LogStatus(55, "Login Failed - Network Error");
    return false;
  }
  const std::string type = ReadErrorText(r.body, "__type", "DoLogin");
  if (contains(type, "NotAuthorizedException") || contains(type, "UserNotFoundException")) {
    Logme("DoLogin: the identity service refused %s: %s", printable(user).c_str(), printable(type).c_str());
    EndLogin();
    LogStatus(54, "Login Failed");
    return false;
  }
  Logme("DoLogin: the identity service answered with an error - %s", r.error.c_str());
  ResumeRefresh(previous);
  LogStatus(54, "Login Failed");
  return false;
}

bool awslink::LoginWithApiKey(const std::string& key) {
  if (key.empty()) {
    Logme("LoginWithApiKey: no key given");
    LogStatus(54, "API Key Login Failed");
    return false;
  }
  if (hasControlCharacters(key)) {
    Logme("LoginWithApiKey: the key holds control characters; refused");
    LogStatus(54, "API Key Login Failed");
    return false;
  }
  CloudCall call(*this, "LoginWithApiKey");
  if (!call) return false;
  RefreshSession previous = StopRefresh();
  Credentials candidate;
  candidate.apiKey = key;
  std::string url = std::string(cloud::endpointText(accountServiceBaseUrl)) + "/api-keys/whoami";
  HttpResponse r = SendWithCredentials("GET", url, std::string(), candidate, HostCallStop());

  std::optional<ApiKeyUser> who;
  if (r.ok && r.httpStatus == 200) who = ReadApiKeyAnswer(r.body, "LoginWithApiKey");
  if (who) {
    LoginState state;
    state.apiKey = key;
    if (who->userId) state.cognitoSub = *who->userId;
    if (who->username) state.username = *who->username;
    BeginLogin(state, std::string());
    Logme("LoginWithApiKey: logged in as %s", printable(state.username).c_str());
    LogStatus(53, "API Key Login Success");
    return true;
  }

  // An answer that cannot be read as the account (not a JSON object, or one
  // that names the user with control characters; logged by the reader) is
  // no refusal of the key: the login held before stays, as when no answer
  // comes.
  if (r.ok && r.httpStatus == 200) {
    ResumeRefresh(previous);
    LogStatus(54, "API Key Login Failed");
    return false;
  }
  if (r.cutShort) {
    // No answer on the key: the login held before stays, as when none comes.
    Logme("LoginWithApiKey: cut short before the account service answered (%s); the login held before stays",
          HostCallStopReason());
    ResumeRefresh(previous);
    LogStatus(54, "API Key Login Failed");
    return false;
  }
  Logme("LoginWithApiKey: the key was not accepted (HTTP %d) - %s", r.httpStatus, r.error.c_str());
  if (r.httpStatus != 0) {
    // Refused: a key held from an earlier API-key login is no longer trusted.
    std::lock_guard<LeafMutex> lock(tokenMutex);
    apiKey.clear();
  }
  ResumeRefresh(previous);
  LogStatus(54, "API Key Login Failed");
  return false;
}

int awslink::Logout() {
  // Seen by a call in flight on another thread, which then ends within about
  // a second and gives this one its turn.
  struct StopRequest {
    std::atomic<int>& n;
    explicit StopRequest(std::atomic<int>& count) : n(count) { ++n; }
    ~StopRequest() { drop(); }
    void drop() {
      if (held) --n;
      held = false;
    }
    bool held = true;
  } request(stopRequests);
  CloudCall call(*this, "Logout", true);
  // The turn is this call's: the calls after it run as usual, a receiver's
  // login on this logout's own lines included.
  request.drop();
  if (!call) return 0;
  // Not joined: this may be the renewal thread itself, or a thread whose
  // run the renewal's receiver waits for. It ends on its own, storing
  // nothing of an ended login.
  StopRefresh();
  EndLogin();
  return 0;
}

awslink::OwnThreads awslink::Clear() {
  VORN_EXPECT(HoldsCallLock(), "the link is cleared inside a cloud call");
  {
    HeldLines held;
    std::lock_guard<LeafMutex> stored(storedLoginMutex);
    ++loginGeneration;
    ReplaceLogin(LoginState{});
  }
  DropDesignLists();
  return TakeOwnThreads();
}

// The new generation comes first: a renewal of the login before that waits
// for the lock and then finds its login gone, and stores nothing.
uint64_t awslink::BeginLogin(const LoginState& state, const std::string& refreshToken) {
  uint64_t generation;
  {
    HeldLines held;
    std::lock_guard<LeafMutex> stored(storedLoginMutex);
    generation = ++loginGeneration;
    ReplaceLogin(state);
    if (!refreshToken.empty()) {
      long expiration = static_cast<long>(std::time(nullptr)) + kStoredLoginLifetimeS;
      WriteAuthData(refreshToken, GetDeviceId(), state.username, expiration);
    }
  }
  DropDesignLists();
  return generation;
}

// The lists of a login that has ended read as none already; this only lets
// their memory go.
void awslink::DropDesignLists() { designLists->dropEnded(loginGeneration.load()); }

void awslink::EndLogin() {
  {
    HeldLines held;
    std::lock_guard<LeafMutex> stored(storedLoginMutex);
    ++loginGeneration;
    ReplaceLogin(LoginState{});
    DeleteAuthDataFile();
  }
  DropDesignLists();
  Logme("Logout: logged out");
  LogStatus(50, "Logged Out");
}

void awslink::EndLoginOf(uint64_t generation) {
  {
    HeldLines held;
    std::lock_guard<LeafMutex> stored(storedLoginMutex);
    if (loginGeneration.load() != generation) return;
    ++loginGeneration;
    ReplaceLogin(LoginState{});
    DeleteAuthDataFile();
  }
  DropDesignLists();
  Logme("Logout: logged out");
  LogStatus(50, "Logged Out");
}

void awslink::ReplaceLogin(const LoginState& state) {
  std::lock_guard<LeafMutex> lock(tokenMutex);
  username = state.username;
  cognitoSub = state.cognitoSub;
  accessToken = state.accessToken;
  idToken = state.idToken;
  apiKey = state.apiKey;
}

std::string awslink::GetUsernameCopy() {
  std::lock_guard<LeafMutex> lock(tokenMutex);
  return username;
}

std::string awslink::GetCognitoSubCopy() {
  std::lock_guard<LeafMutex> lock(tokenMutex);
  return cognitoSub;
}

std::string awslink::GetAccessTokenCopy() {
  std::lock_guard<LeafMutex> lock(tokenMutex);
  return accessToken;
}

std::string awslink::GetIdTokenCopy() {
  std::lock_guard<LeafMutex> lock(tokenMutex);
  return idToken;
}

bool awslink::HasValidTokens() {
  std::lock_guard<LeafMutex> lock(tokenMutex);
  return !apiKey.empty() || (!accessToken.empty() && !idToken.empty());
}

awslink::Credentials awslink::CopyCredentials() {
  std::lock_guard<LeafMutex> lock(tokenMutex);
  Credentials c;
  c.apiKey = apiKey;
  if (c.apiKey.empty() && !accessToken.empty() && !idToken.empty()) {
    c.accessToken = accessToken;
    c.idToken = idToken;
  }
  return c;
}
