// The ways into and out of a login: password login through the identity
// service's InitiateAuth, restore of the stored login, API-key login checked
// against the account service, and logout. Every successful login replaces
// the whole previous login state at once; an attempt that the service did
// not refuse (no answer, an unreadable answer) leaves the previous login,
// its stored file and its renewal as they were. Renewal itself is
// token_refresh.cpp; the stored file stored_login.cpp.
#include <ctime>

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include "cloud/awslink.h"
#include "cloud/endpoints.h"
#include "cloud/http_transport.h"
#include "cloud/id_token.h"
#include "cloud/stored_login.h"
#include "engine/logging.h"

using nlohmann::json;

namespace {

HttpHeaders identityHeaders() {
  return {{"Content-Type", "application/x-amz-json-1.1"},
          {"X-Amz-Target", "AWSCognitoIdentityProviderService.InitiateAuth"}};
}

bool contains(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

// A token goes back out in a header: one with line breaks or other control
// characters would change the request it is put into.
std::string usableToken(const json& result, const char* key) {
  std::string token = result.at(key).get<std::string>();
  if (token.empty() || hasControlCharacters(token))
    throw std::runtime_error(std::string(key) + " is empty or holds control characters");
  return token;
}

}  // namespace

awslink::awslink() : stopRefresh(false), designCount(-1), loginGeneration(0), closing(false) {
  curl_global_init(CURL_GLOBAL_ALL);
}

awslink::~awslink() {
  // Threads in the middle of an exchange see these flags and cut it short,
  // so the engine object's end does not wait for a slow server.
  closing = true;
  StopAndJoinRefreshThread();
  {
    std::lock_guard<std::mutex> lock(accessLogMutex);
    if (accessLogThread && accessLogThread->joinable()) accessLogThread->join();
    accessLogThread.reset();
  }
  curl_global_cleanup();
}

bool awslink::Login(const char* user, const char* password) {
  std::string name = user ? user : "";
  std::string secret = password ? password : "";
  if (!secret.empty()) return DoLogin(name, secret);

  json stored = ReadAuthData();
  if (!IsAuthStillValid(stored)) return false;
  Logme("Login: restoring the stored login for %s", name.c_str());
  std::string refreshToken = ReadRefreshToken(stored);
  if (refreshToken.empty()) return false;

  StopAndJoinRefreshThread();
  ++loginGeneration;
  // The first renewal, at once on the refresh thread, fills the login; the
  // host hears of the restore before it hears of that renewal.
  ReplaceLogin(LoginState{});
  LogStatus(12, "Login Restored - Renewing");
  StartRefreshThread(name, refreshToken, false);
  return true;
}

bool awslink::DoLogin(const std::string& user, const std::string& password) {
  LogStatus(51, "Login Started");
  Logme("DoLogin: logging in %s", user.c_str());
  // The old session's renewal must not run beside the new login; it is
  // resumed when this attempt changes nothing.
  RefreshSession previous = StopAndJoinRefreshThread();

  std::string body;
  try {
    json request = {{"AuthFlow", "USER_PASSWORD_AUTH"},
                    {"ClientId", cloud::endpointText(AWS_CLIENT_ID)},
                    {"AuthParameters",
                     {{cloud::endpointText(AWS_USERNAME), user}, {cloud::endpointText(AWS_PASSWORD), password}}}};
    body = request.dump();
  } catch (const std::exception& e) {
    Logme("DoLogin: the user name or password is not UTF-8 text - %s", e.what());
    ResumeRefresh(previous);
    LogStatus(54, "Login Failed");
    return false;
  }
  HttpResponse r = CurlHttpRequest("POST", cloud::endpointText(COGNITO_ENDPOINT), identityHeaders(), body);

  if (r.ok) {
    std::string access, id, refresh;
    IdTokenUser who;
    try {
      json answer = json::parse(r.body);
      if (!answer.is_object() || !answer.contains("AuthenticationResult")) {
        Logme("DoLogin: the answer holds no AuthenticationResult");
        ResumeRefresh(previous);
        LogStatus(54, "Login Failed");
        return false;
      }
      const json& result = answer["AuthenticationResult"];
      access = usableToken(result, "AccessToken");
      id = usableToken(result, "IdToken");
      refresh = result.at("RefreshToken").get<std::string>();
      who = ParseJWTAndExtractUserInfo(id, user, "DoLogin()");
    } catch (const std::exception& e) {
      Logme("DoLogin: the answer cannot be used - %s", e.what());
      ResumeRefresh(previous);
      LogStatus(54, "Login Failed");
      return false;
    }
    ++loginGeneration;
    ReplaceLogin(LoginState{who.username, who.cognitoSub, access, id, std::string()});
    std::string deviceId = GetDeviceId();
    long expiration = static_cast<long>(std::time(nullptr)) + kStoredLoginLifetimeS;
    Logme("DoLogin: logged in as %s", who.username.c_str());
    WriteAuthData(refresh, deviceId, who.username, expiration);
    LogAccess();
    LogStatus(53, "Login Success");
    StartRefreshThread(who.username, refresh, true);
    return true;
  }

  Logme("DoLogin: login failed (HTTP %d) - %s", r.httpStatus, r.error.c_str());
  if (r.httpStatus == 0) {
    Logme("DoLogin: no answer from the identity service; the previous login stays");
    ResumeRefresh(previous);
    LogStatus(55, "Login Failed - Network Error");
    return false;
  }
  json answer = json::parse(r.body, nullptr, false);
  if (answer.is_object()) {
    auto type = answer.find("__type");
    if (type != answer.end() && type->is_string()) {
      const std::string& t = type->get_ref<const std::string&>();
      if (contains(t, "NotAuthorizedException") || contains(t, "UserNotFoundException")) {
        Logme("DoLogin: the identity service refused %s: %s", user.c_str(), t.c_str());
        EndLogin();
        LogStatus(54, "Login Failed");
        return false;
      }
    }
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
  RefreshSession previous = StopAndJoinRefreshThread();
  Credentials candidate;
  candidate.apiKey = key;
  std::string url = std::string(cloud::endpointText(accountServiceBaseUrl)) + "/api-keys/whoami";
  HttpResponse r = SendWithCredentials("GET", url, std::string(), candidate);

  if (r.ok && r.httpStatus == 200) {
    LoginState state;
    state.apiKey = key;
    json answer = json::parse(r.body, nullptr, false);
    if (answer.is_object()) {
      auto userId = answer.find("userId");
      if (userId != answer.end() && userId->is_string()) state.cognitoSub = userId->get<std::string>();
      auto name = answer.find("username");
      if (name != answer.end() && name->is_string()) state.username = name->get<std::string>();
    }
    ++loginGeneration;
    ReplaceLogin(state);
    Logme("LoginWithApiKey: logged in as %s", state.username.c_str());
    LogStatus(53, "API Key Login Success");
    return true;
  }

  Logme("LoginWithApiKey: the key was not accepted (HTTP %d) - %s", r.httpStatus, r.error.c_str());
  if (r.httpStatus != 0) {
    // Refused: a key held from an earlier API-key login is no longer trusted.
    std::lock_guard<std::mutex> lock(tokenMutex);
    apiKey.clear();
  }
  ResumeRefresh(previous);
  LogStatus(54, "API Key Login Failed");
  return false;
}

int awslink::Logout() {
  StopAndJoinRefreshThread();
  EndLogin();
  return 0;
}

void awslink::EndLogin() {
  DeleteAuthDataFile();
  ++loginGeneration;
  ReplaceLogin(LoginState{});
  Logme("Logout: logged out");
  LogStatus(50, "Logged Out");
}

void awslink::ReplaceLogin(const LoginState& state) {
  std::lock_guard<std::mutex> lock(tokenMutex);
  username = state.username;
  cognitoSub = state.cognitoSub;
  accessToken = state.accessToken;
  idToken = state.idToken;
  apiKey = state.apiKey;
}

std::string awslink::GetUsernameCopy() {
  std::lock_guard<std::mutex> lock(tokenMutex);
  return username;
}

std::string awslink::GetCognitoSubCopy() {
  std::lock_guard<std::mutex> lock(tokenMutex);
  return cognitoSub;
}

std::string awslink::GetAccessTokenCopy() {
  std::lock_guard<std::mutex> lock(tokenMutex);
  return accessToken;
}

std::string awslink::GetIdTokenCopy() {
  std::lock_guard<std::mutex> lock(tokenMutex);
  return idToken;
}

bool awslink::HasValidTokens() {
  std::lock_guard<std::mutex> lock(tokenMutex);
  return !apiKey.empty() || (!accessToken.empty() && !idToken.empty());
}

awslink::Credentials awslink::CopyCredentials() {
  std::lock_guard<std::mutex> lock(tokenMutex);
  Credentials c;
  c.apiKey = apiKey;
  if (c.apiKey.empty() && !accessToken.empty() && !idToken.empty()) {
    c.accessToken = accessToken;
    c.idToken = idToken;
  }
  return c;
}
