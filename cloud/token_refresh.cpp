// Keeps a password login alive. A thread per cloud-link object renews the
// access and id token every 45 minutes (at once after a restore) and
// rewrites the stored login with a new expiration; a design request answered
// with 401 may ask for one renewal too. A renewal asks the login service's
// "/refresh-token" first and, unless that refused the refresh token, the
// identity service's REFRESH_TOKEN_AUTH. Only an explicit refusal ends the
// login; no answer, a server error or an unusable answer is tried again five
// minutes later. A renewal stores nothing once its login has been stopped
// or replaced, so it can never overwrite a newer login.
#include <cerrno>
#include <ctime>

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

constexpr int kRenewIntervalS = 2700;  // 45 minutes
constexpr int kRetryDelayS = 300;

bool contains(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

// The service may be back in a moment: no answer, overload or a server fault.
bool transient(int httpStatus) { return httpStatus == 0 || httpStatus == 429 || httpStatus >= 500; }

}  // namespace

awslink::RefreshOutcome awslink::RefreshViaLambda(const std::string& user, const std::string& refreshToken,
                                                  std::string& accessOut, std::string& idOut,
                                                  const StopCheck& stop) {
  Logme("RefreshViaLambda: renewing through the login service");
  json request = {{"refreshToken", refreshToken}, {"username", user}, {"deviceId", GetDeviceId()}, {"platform", "linux"}};
  std::string url = std::string(cloud::endpointText(loginServiceBaseUrl)) + "/refresh-token";
  HttpResponse r = CurlHttpRequest("POST", url, {{"Content-Type", "application/json"}},
                                   request.dump(-1, ' ', false, json::error_handler_t::replace), stop);
  if (r.ok) {
    std::optional<IssuedTokens> tokens = ReadRenewalAnswer(r.body, "RefreshViaLambda");
    if (!tokens) return RefreshOutcome::Failed;
    accessOut = tokens->access;
    idOut = tokens->id;
    Logme("RefreshViaLambda: renewed");
    return RefreshOutcome::Renewed;
  }
  Logme("RefreshViaLambda: failed (HTTP %d) - %s", r.httpStatus, r.error.c_str());
  if (r.httpStatus == 401 &&
      contains(ReadErrorText(r.body, "message", "RefreshViaLambda"), "NotAuthorizedException")) {
    Logme("RefreshViaLambda: the refresh token was refused");
    return RefreshOutcome::Rejected;
  }
  return transient(r.httpStatus) ? RefreshOutcome::NetworkError : RefreshOutcome::Failed;
}

awslink::RefreshOutcome awslink::RefreshViaCognito(const std::string& user, const std::string& refreshToken,
                                                   std::string& accessOut, std::string& idOut,
                                                   const StopCheck& stop) {
  Logme("RefreshViaCognito: renewing through the identity service");
  HttpResponse r = CurlHttpRequest("POST", cloud::endpointText(COGNITO_ENDPOINT), IdentityServiceHeaders(),
                                   InitiateAuthBody("REFRESH_TOKEN_AUTH", user, AWS_REFRESH_TOKEN, refreshToken, false),
                                   stop);
  if (r.ok) {
    std::optional<IssuedTokens> tokens = ReadIdentityAnswer(r.body, false, "RefreshViaCognito");
    if (!tokens) {
      LogStatus(64, "Login Refresh Failed");
      return RefreshOutcome::Failed;
    }
    accessOut = tokens->access;
    idOut = tokens->id;
    Logme("RefreshViaCognito: renewed");
    return RefreshOutcome::Renewed;
  }
  Logme("RefreshViaCognito: failed (HTTP %d) - %s", r.httpStatus, r.error.c_str());
  if (contains(ReadErrorText(r.body, "__type", "RefreshViaCognito"), "NotAuthorizedException")) {
    Logme("RefreshViaCognito: the refresh token was refused");
    return RefreshOutcome::Rejected;
  }
  if (r.httpStatus == 0) {
    Logme("RefreshViaCognito: no answer from the identity service");
    LogStatus(65, "Login Refresh Failed - Network Error");
  }
  return transient(r.httpStatus) ? RefreshOutcome::NetworkError : RefreshOutcome::Failed;
}

awslink::RefreshOutcome awslink::RefreshLogin(const std::string& user, const std::string& refreshToken,
                                              uint64_t generation, const StopCheck& stop) {
  LogStatus(61, "Login Refresh Started");
  Logme("RefreshLogin: renewing the login of %s", printable(user).c_str());
  std::string access, id;
  RefreshOutcome outcome = RefreshViaLambda(user, refreshToken, access, id, stop);
  if (outcome == RefreshOutcome::Rejected) return outcome;
  // Stopped: the second route would only be cut short as well.
  if (outcome != RefreshOutcome::Renewed && stop && stop()) return outcome;
  if (outcome != RefreshOutcome::Renewed) {
    Logme("RefreshLogin: falling back to the identity service");
    outcome = RefreshViaCognito(user, refreshToken, access, id, stop);
    if (outcome != RefreshOutcome::Renewed) return outcome;
  }
  IdTokenUser who;
  try {
    who = ParseJWTAndExtractUserInfo(id, user, "RefreshLogin()");
  } catch (const std::exception& e) {
    Logme("RefreshLogin: the renewed id token cannot be read - %s", e.what());
    LogStatus(64, "Login Refresh Failed");
    return RefreshOutcome::Failed;
  }
  const std::string deviceId = GetDeviceId();
  {
    // The check, the tokens and the stored login go together: a logout or a
    // new login waits for the file to be written and then removes or
    // replaces it, or comes first and the renewal stores nothing.
    HeldLines held;
    std::lock_guard<LeafMutex> stored(storedLoginMutex);
    if (StillWanted(generation, stop)) {
      {
        std::lock_guard<LeafMutex> lock(tokenMutex);
        username = who.username;
        cognitoSub = who.cognitoSub;
        accessToken = access;
        idToken = id;
      }
      long expiration = static_cast<long>(std::time(nullptr)) + kStoredLoginLifetimeS;
      WriteAuthData(refreshToken, deviceId, who.username, expiration);
    } else {
      outcome = RefreshOutcome::Failed;
    }
  }
  if (outcome != RefreshOutcome::Renewed) {
    Logme("RefreshLogin: the login changed meanwhile; the renewal is dropped");
    return outcome;
  }
  Logme("RefreshLogin: renewed the login of %s", printable(who.username).c_str());
  LogStatus(63, "Login Refresh Success");
  return RefreshOutcome::Renewed;
}

bool awslink::StillWanted(uint64_t generation, const StopCheck& stop) const {
  return !(stop && stop()) && loginGeneration.load() == generation;
}

// Sleeps in short steps and looks at the stop flag before each, so a new
// login, a logout or the end of the engine object is served within a step.
bool awslink::WaitSeconds(int seconds, const std::atomic<bool>& stop) {
  constexpr int kStepsPerSecond = 4;
  for (long i = 0; i < static_cast<long>(seconds) * kStepsPerSecond; ++i) {
    if (stop) return false;
    timespec step{0, 1000000000L / kStepsPerSecond};
    timespec left{};
    while (nanosleep(&step, &left) == -1 && errno == EINTR) step = left;
  }
  return !stop;
}

void awslink::BackgroundRefreshLogin(const std::string& user, const std::string& refreshToken, bool waitFirst,
                                     uint64_t generation, const std::shared_ptr<std::atomic<bool>>& stop) {
  MarkOwnThread();
  // Nothing may escape a thread: an exception here (memory running out)
  // ends the renewals with a log line, never the host's process.
  try {
    RefreshLoop(user, refreshToken, waitFirst, generation, *stop);
  } catch (const std::exception& e) {
    // Nothing is allocated here: the error may be memory running out.
    Logme("Token refresh: stopped by an error - %s", e.what());
  } catch (...) {
    Logme("Token refresh: stopped by an error");
  }
}

void awslink::RefreshLoop(const std::string& user, const std::string& refreshToken, bool waitFirst,
                          uint64_t generation, const std::atomic<bool>& stopped) {
  const std::string shown = printable(user);
  if (waitFirst) {
    Logme("Token refresh for %s: next renewal in 45 minutes", shown.c_str());
    if (!WaitSeconds(kRenewIntervalS, stopped)) {
      Logme("Token refresh for %s: stopped", shown.c_str());
      return;
    }
  } else {
    Logme("Token refresh for %s: renewing now", shown.c_str());
  }
  const StopCheck stop = [&stopped] { return stopped.load(); };
  while (!stopped) {
    Logme("Token refresh for %s: renewing", shown.c_str());
    RefreshOutcome outcome = RefreshLogin(user, refreshToken, generation, stop);
    if (!StillWanted(generation, stop)) break;
    if (outcome == RefreshOutcome::Renewed) {
      Logme("Token refresh for %s: next renewal in 45 minutes", shown.c_str());
      if (!WaitSeconds(kRenewIntervalS, stopped)) break;
      continue;
    }
    if (outcome != RefreshOutcome::Rejected) {
      Logme("Token refresh for %s: trying again in %d seconds", shown.c_str(), kRetryDelayS);
      LogStatus(12, "Login Refresh - Retrying");
      if (!WaitSeconds(kRetryDelayS, stopped)) break;
      continue;
    }
    Logme("Token refresh for %s: the login was refused; logging out", shown.c_str());
    LogStatus(10, "Login Expired");
    EndLoginOf(generation);
    break;
  }
  Logme("Token refresh for %s: ended", shown.c_str());
}

void awslink::StartRefreshThread(const std::string& user, const std::string& refreshToken, bool waitFirst,
                                 uint64_t generation) {
  enum { Started, Ending, LoginGone } outcome = Started;
  {
    std::lock_guard<LeafMutex> lock(refreshMutex);
    if (closing.load()) {
      outcome = Ending;
    } else if (loginGeneration.load() != generation) {
      // A receiver of the login's own lines logged out or in meanwhile: that
      // stays, and this login has nothing left to renew.
      outcome = LoginGone;
    } else {
      // A session still renewing (a login of a receiver came between the
      // caller's stop and this start) ends here: one renewal per link.
      if (refreshSession.stop) *refreshSession.stop = true;
      auto stop = std::make_shared<std::atomic<bool>>(false);
      // The thread before (stopped) is joined by the new one, not here:
      // this may be that very thread, in a receiver of its line.
      std::shared_ptr<SharedThread> previous = refreshThread;
      refreshThread = std::make_shared<SharedThread>(
          [this, previous, user, refreshToken, waitFirst, generation, stop]() mutable {
            SharedThread::joinPredecessor(previous);
            BackgroundRefreshLogin(user, refreshToken, waitFirst, generation, stop);
          });
      refreshSession = RefreshSession{user, refreshToken, generation, stop};
    }
  }
  if (outcome == Ending)
    Logme("Token refresh for %s: not started; the design is being deleted", printable(user).c_str());
  else if (outcome == LoginGone)
    Logme("Token refresh for %s: not started; the login ended or was replaced meanwhile", printable(user).c_str());
}

awslink::RefreshSession awslink::StopRefresh() {
  RefreshSession session;
  {
    std::lock_guard<LeafMutex> lock(refreshMutex);
    session = std::move(refreshSession);
    refreshSession = RefreshSession{};
    if (session.stop) *session.stop = true;
  }
  return session;
}

void awslink::ResumeRefresh(const RefreshSession& session) {
  // A session whose thread gave up ended its login: that generation is gone.
  if (!session.stop || loginGeneration.load() != session.generation) return;
  // A restore still waiting for its first renewal renews at once.
  StartRefreshThread(session.user, session.refreshToken, HasValidTokens(), session.generation);
}

bool awslink::HandleTokenRefreshIfNeeded(int httpStatus, const StopCheck& stop) {
  if (httpStatus != 401) return false;
  bool apiKeyLogin;
  {
    std::lock_guard<LeafMutex> lock(tokenMutex);
    apiKeyLogin = !apiKey.empty();
  }
  if (apiKeyLogin) {
    Logme("HandleTokenRefreshIfNeeded: an API-key login has nothing to renew");
    return false;
  }
  Logme("HandleTokenRefreshIfNeeded: renewing after HTTP 401");
  RefreshSession session;
  {
    std::lock_guard<LeafMutex> lock(refreshMutex);
    session = refreshSession;
  }
  // Only this login's own refresh token: the stored file may meanwhile hold
  // another account's.
  if (!session.stop || session.refreshToken.empty() || session.generation != loginGeneration.load()) {
    Logme("HandleTokenRefreshIfNeeded: this login has no refresh token");
    return false;
  }
  // The renewal on the host's thread stops as the refresh thread's does (a
  // new login, a logout, the end of the object), and with the host's call.
  const std::shared_ptr<std::atomic<bool>> sessionStop = session.stop;
  const StopCheck renewalStop = [sessionStop, &stop] { return sessionStop->load() || (stop && stop()); };
  return RefreshLogin(session.user, session.refreshToken, session.generation, renewalStop) ==
         RefreshOutcome::Renewed;
}
