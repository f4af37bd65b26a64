// Login and logout through the library against the fake service: the
// identity service's wire format, the status sequences a host sees, the
// stored login file (content, rights, restore), the API-key login, the access
// record, and the end of an engine object while the link's threads work.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/cloud/cloud_test_fixture.h"
#include "tests/cloud/scripted_receivers.h"
#include "tests/cloud/sleep_shim.h"
#include "tests/thread_watchdog.h"

using cloudtest::Answer;
using cloudtest::current;
using cloudtest::idToken;
using cloudtest::kAccess;
using cloudtest::kApiKey;
using cloudtest::kPassword;
using cloudtest::kRefresh;
using nlohmann::json;

namespace {

const std::string kIdentityBody = R"({"AuthFlow":"USER_PASSWORD_AUTH","AuthParameters":{"PASSWORD":")" + kPassword +
                                  R"(","USERNAME":"alice"},"ClientId":"vorn-desktop-client"})";

const std::string kPriorStoredLogin =
    R"({"expiration": 99999999999, "refreshtoken": "ref-prior", "systemid": "s", "username": "carol"})";

bool isLowerHex(const std::string& s) {
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

mode_t modeOf(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

}  // namespace

class CloudLogin : public cloudtest::CloudFixture {};

// Every answer the identity service can give to a password login, with the
// status lines the host sees in order and what happens to a login stored
// before: only an explicit refusal of the user ends it.
TEST_F(CloudLogin, PasswordLoginStatusMatrix) {
  struct Case {
    const char* name;
    Answer answer;
    std::vector<int> statuses;
    int result;
    bool priorLoginKept;
  };
  const std::vector<Case> cases = {
      {"accepted", Answer::Json(200, cloudtest::authResult(kAccess, aliceToken, kRefresh)), {51, 53}, 1, false},
      {"unknown user", Answer::Json(400, {{"__type", "UserNotFoundException"}, {"message", "User does not exist."}}),
       {51, 50, 54}, 0, false},
      {"wrong password",
       Answer::Json(400, {{"__type", "NotAuthorizedException"}, {"message", "Incorrect username or password."}}),
       {51, 50, 54}, 0, false},
      {"no answer", Answer::Dropped(), {51, 55}, 0, true},
      {"answer not JSON", Answer::Text(200, "<html>gateway</html>"), {51, 54}, 0, true},
      {"no AuthenticationResult", Answer::Json(200, {{"ChallengeName", "NEW_PASSWORD_REQUIRED"}}), {51, 54}, 0, true},
      {"id token not a token", Answer::Json(200, cloudtest::authResult(kAccess, "not.a-token", kRefresh)), {51, 54}, 0,
       true},
      {"token of the wrong type", Answer::Json(200, {{"AuthenticationResult", {{"AccessToken", 7}}}}), {51, 54}, 0,
       true},
      {"server fault", Answer::Json(500, {{"__type", "InternalErrorException"}}), {51, 54}, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    home.writeAuthFile(kPriorStoredLogin);
    service.clear();
    status.clear();
    service.route("POST", "/cognito", c.answer);
    {
      Engine e;
      EXPECT_EQ(::Login(e, "alice", kPassword.c_str()), c.result);
      EXPECT_EQ(status.codes(), c.statuses);
      auto sent = service.requestsTo("/cognito");
      ASSERT_EQ(sent.size(), 1u);
      EXPECT_EQ(sent[0].method, "POST");
      EXPECT_EQ(sent[0].body, kIdentityBody);
      EXPECT_EQ(sent[0].header("Content-Type"), "application/x-amz-json-1.1");
      EXPECT_EQ(sent[0].header("X-Amz-Target"), "AWSCognitoIdentityProviderService.InitiateAuth");
      EXPECT_FALSE(sent[0].has("Authorization"));
      EXPECT_FALSE(sent[0].has("X-API-Key"));
      if (c.result == 0) {
        EXPECT_EQ(current(GetCurrentAccessToken, e), "");
        EXPECT_EQ(current(GetCurrentUsername, e), "");
      }
    }
    if (c.priorLoginKept) {
      EXPECT_EQ(home.readAuthFile(), kPriorStoredLogin);
    } else if (c.result == 0) {
      EXPECT_FALSE(home.authFileExists());
    }
  }
}

TEST_F(CloudLogin, AcceptedLoginHoldsTheUserStoresTheLoginAndPostsTheAccessRecord) {
  Engine e;
  long before = static_cast<long>(std::time(nullptr));
  loginAlice(e);
  long after = static_cast<long>(std::time(nullptr));

  EXPECT_EQ(current(GetCurrentUsername, e), "alice");
  EXPECT_EQ(current(GetCurrentCognitoSub, e), "sub-1234");
  EXPECT_EQ(current(GetCurrentAccessToken, e), kAccess);
  EXPECT_EQ(current(GetCurrentIdToken, e), aliceToken);

  // The stored login: four members in name order, indented by four spaces,
  // 30 days from the login; private to the user.
  json stored = json::parse(home.readAuthFile());
  const std::string systemId = stored.at("systemid").get<std::string>();
  const long expiration = stored.at("expiration").get<long>();
  EXPECT_GE(expiration, before + 2592000);
  EXPECT_LE(expiration, after + 2592000);
  const std::string expected = "{\n    \"expiration\": " + std::to_string(expiration) + ",\n    \"refreshtoken\": \"" +
                               kRefresh + "\",\n    \"systemid\": \"" + systemId +
                               "\",\n    \"username\": \"alice\"\n}";
  EXPECT_EQ(home.readAuthFile(), expected);
  EXPECT_EQ(modeOf(home.authFile()), 0600u);
  EXPECT_EQ(modeOf(home.path() + "/.vorn"), 0700u);

  // The device identifier is a keyed hash, never the machine's own id.
  EXPECT_EQ(systemId.size(), 64u);
  EXPECT_TRUE(isLowerHex(systemId)) << systemId;
  std::ifstream machineId("/etc/machine-id");
  std::string raw;
  if (std::getline(machineId, raw) && !raw.empty()) {
    EXPECT_EQ(systemId.find(raw), std::string::npos);
  }

  // The access record goes out with the login's tokens.
  auto posts = service.waitFor("/login/access-log", 1);
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].method, "POST");
  EXPECT_EQ(posts[0].body, R"({"deviceId":")" + systemId + R"(","platform":"linux","username":"alice"})");
  EXPECT_EQ(posts[0].header("Content-Type"), "application/json");
  EXPECT_EQ(posts[0].header("Authorization"), "Bearer " + kAccess);
  EXPECT_EQ(posts[0].header("X-Id-Token"), aliceToken);
  EXPECT_FALSE(posts[0].has("X-API-Key"));
}

// No line the library gives the host carries a credential, whole or in part.
TEST_F(CloudLogin, NoCredentialReachesALogLine) {
  {
    Engine e;
    loginAlice(e);
    service.waitFor("/login/access-log", 1);
    Logout(e);
    service.route("GET", "/account/api-keys/whoami", Answer::Json(200, {{"userId", "u-1"}, {"username", "k"}}));
    ASSERT_EQ(LoginWithApiKey(e, kApiKey.c_str()), 1);
    service.route("GET", "/account/api-keys/whoami", Answer::Json(403, {{"message", "Forbidden"}}));
    ASSERT_EQ(LoginWithApiKey(e, kApiKey.c_str()), 0);
    home.writeAuthFile(R"({"expiration": 99999999999, "refreshtoken": ")" + kRefresh + R"(", "username": "alice"})");
    service.route("POST", "/login/refresh-token", Answer::Json(500, {{"message", "down"}}));
    service.route("POST", "/cognito", Answer::Json(500, {{"__type", "InternalErrorException"}}));
    ASSERT_EQ(::Login(e, "alice", ""), 1);
    status.waitFor(12, 2);
  }
  const std::string signature = aliceToken.substr(aliceToken.rfind('.') + 1);
  std::vector<std::string> pieces;
  for (const std::string& secret : {kPassword, kAccess, kRefresh, kApiKey}) {
    pieces.push_back(secret.substr(0, 8));
    pieces.push_back(secret.substr(secret.size() - 8));
  }
  pieces.push_back(signature);
  auto lines = allLines();
  ASSERT_FALSE(lines.empty());
  for (const auto& line : lines)
    for (const auto& piece : pieces) EXPECT_EQ(line.find(piece), std::string::npos) << line;
}

// An attempt that gets no answer changes nothing: the login before it keeps
// its tokens, its stored file and its renewal.
TEST_F(CloudLogin, AttemptWithoutAnswerKeepsTheWorkingLogin) {
  Engine e;
  loginAlice(e);
  const std::string storedBefore = home.readAuthFile();
  service.route("POST", "/cognito", Answer::Dropped());
  EXPECT_EQ(::Login(e, "bob", "bobs-password"), 0);
  EXPECT_EQ(status.codes(), (std::vector<int>{51, 53, 51, 55}));
  EXPECT_EQ(current(GetCurrentUsername, e), "alice");
  EXPECT_EQ(current(GetCurrentAccessToken, e), kAccess);
  EXPECT_EQ(home.readAuthFile(), storedBefore);

  // Its renewal still runs, with alice's refresh token.
  service.route("POST", "/login/refresh-token",
                Answer::Json(200, {{"accessToken", "acc-renewed"}, {"idToken", aliceToken}}));
  FasterSleep faster(100000);
  auto renewals = service.waitFor("/login/refresh-token", 1);
  ASSERT_EQ(renewals.size(), 1u);
  EXPECT_EQ(renewals[0].json().at("refreshToken"), kRefresh);
  EXPECT_EQ(renewals[0].json().at("username"), "alice");
  ASSERT_TRUE(status.waitFor(63));
  EXPECT_EQ(current(GetCurrentAccessToken, e), "acc-renewed");
}

// A later login replaces the whole earlier one.
TEST_F(CloudLogin, EachLoginReplacesThePreviousOne) {
  Engine e;
  service.route("GET", "/account/api-keys/whoami", Answer::Json(200, {{"userId", "u-77"}, {"username", "keyuser"}}));
  ASSERT_EQ(LoginWithApiKey(e, kApiKey.c_str()), 1);

  // A password login drops the key: the access record goes out with tokens.
  loginAlice(e);
  auto posts = service.waitFor("/login/access-log", 1);
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_FALSE(posts[0].has("X-API-Key"));
  EXPECT_EQ(posts[0].header("Authorization"), "Bearer " + kAccess);

  // An API-key login drops the tokens and their renewal.
  service.route("GET", "/account/api-keys/whoami", Answer::Json(200, {{"userId", "u-78"}}));
  ASSERT_EQ(LoginWithApiKey(e, kApiKey.c_str()), 1);
  EXPECT_EQ(current(GetCurrentAccessToken, e), "");
  EXPECT_EQ(current(GetCurrentIdToken, e), "");
  EXPECT_EQ(current(GetCurrentCognitoSub, e), "u-78");
  EXPECT_EQ(current(GetCurrentUsername, e), "");
  FasterSleep faster(100000);
  service.route("POST", "/login/refresh-token",
                Answer::Json(200, {{"accessToken", "acc-late"}, {"idToken", aliceToken}}));
  // Were alice's renewal still running, its 2700 shortened steps would be
  // over well within this wait.
  EXPECT_TRUE(service.waitFor("/login/refresh-token", 1, 1.5).empty());
}

TEST_F(CloudLogin, ApiKeyLogin) {
  Engine e;
  service.route("GET", "/account/api-keys/whoami", Answer::Json(200, {{"userId", "u-77"}, {"username", "keyuser"}}));
  EXPECT_EQ(LoginWithApiKey(e, kApiKey.c_str()), 1);
  EXPECT_EQ(status.codes(), (std::vector<int>{53}));
  EXPECT_EQ(current(GetCurrentUsername, e), "keyuser");
  EXPECT_EQ(current(GetCurrentCognitoSub, e), "u-77");
  EXPECT_EQ(current(GetCurrentAccessToken, e), "");

  auto sent = service.requestsTo("/account/api-keys/whoami");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "GET");
  EXPECT_EQ(sent[0].body, "");
  EXPECT_EQ(sent[0].header("X-API-Key"), kApiKey);
  EXPECT_EQ(sent[0].header("Content-Type"), "application/json");
  EXPECT_FALSE(sent[0].has("Authorization"));
  EXPECT_FALSE(sent[0].has("X-Id-Token"));
  // An API-key login is neither stored nor recorded.
  EXPECT_FALSE(home.authFileExists());
  EXPECT_TRUE(service.requestsTo("/login/access-log").empty());
}

TEST_F(CloudLogin, ApiKeyRefusals) {
  struct Case {
    const char* name;
    std::string key;
    Answer answer;
    size_t requests;
  };
  const std::vector<Case> cases = {
      {"empty key", "", Answer::Json(200, {{"userId", "u"}}), 0},
      {"line break in the key", "key-1\r\nX-Injected: 1", Answer::Json(200, {{"userId", "u"}}), 0},
      {"tab in the key", "key\t1", Answer::Json(200, {{"userId", "u"}}), 0},
      {"created, not 200", kApiKey, Answer::Json(201, {{"userId", "u"}}), 1},
      {"unauthorised", kApiKey, Answer::Json(401, {{"message", "Unauthorized"}}), 1},
      {"no answer", kApiKey, Answer::Dropped(), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.clear();
    status.clear();
    service.route("GET", "/account/api-keys/whoami", c.answer);
    Engine e;
    EXPECT_EQ(LoginWithApiKey(e, c.key.c_str()), 0);
    EXPECT_EQ(status.codes(), (std::vector<int>{54}));
    EXPECT_EQ(service.requestsTo("/account/api-keys/whoami").size(), c.requests);
    EXPECT_EQ(current(GetCurrentCognitoSub, e), "");
  }
}

TEST_F(CloudLogin, RestoresAStoredLoginAndRenewsItAtOnce) {
  const long now = static_cast<long>(std::time(nullptr));
  home.writeAuthFile(R"({"expiration": )" + std::to_string(now + 3600) +
                     R"(, "refreshtoken": "ref-stored", "systemid": "old", "username": "alice"})");
  service.route("POST", "/login/refresh-token",
                Answer::Json(200, {{"accessToken", "acc-restored"}, {"idToken", aliceToken}}));
  Engine e;
  ASSERT_EQ(::Login(e, "alice", ""), 1);
  ASSERT_TRUE(status.waitFor(63));
  EXPECT_EQ(status.codes(), (std::vector<int>{12, 61, 63}));
  EXPECT_EQ(current(GetCurrentAccessToken, e), "acc-restored");
  EXPECT_EQ(current(GetCurrentUsername, e), "alice");
  EXPECT_EQ(current(GetCurrentCognitoSub, e), "sub-1234");

  auto renewals = service.requestsTo("/login/refresh-token");
  ASSERT_EQ(renewals.size(), 1u);
  json body = renewals[0].json();
  const std::string deviceId = body.at("deviceId").get<std::string>();
  EXPECT_EQ(renewals[0].body, R"({"deviceId":")" + deviceId +
                                  R"(","platform":"linux","refreshToken":"ref-stored","username":"alice"})");
  EXPECT_EQ(renewals[0].header("Content-Type"), "application/json");
  EXPECT_FALSE(renewals[0].has("Authorization"));

  // The renewal rewrote the stored login: same refresh token, 30 days on.
  json stored = json::parse(home.readAuthFile());
  EXPECT_EQ(stored.at("refreshtoken"), "ref-stored");
  EXPECT_EQ(stored.at("systemid"), deviceId);
  EXPECT_GE(stored.at("expiration").get<long>(), now + 2592000);
}

// A stored login that cannot be restored gives 0 and no status line.
TEST_F(CloudLogin, StoredLoginsThatCannotBeRestored) {
  const long now = static_cast<long>(std::time(nullptr));
  struct Case {
    const char* name;
    const char* text;  // nullptr: no file
  };
  const std::string expired = R"({"expiration": )" + std::to_string(now - 10) + R"(, "refreshtoken": "r"})";
  const std::string thisSecond = R"({"expiration": )" + std::to_string(now) + R"(, "refreshtoken": "r"})";
  const std::vector<Case> cases = {
      {"no file", nullptr},
      {"expired", expired.c_str()},
      {"expires this second", thisSecond.c_str()},
      {"expiration not a number", R"({"expiration": "next month", "refreshtoken": "r"})"},
      {"no expiration", R"({"refreshtoken": "r"})"},
      {"an array", R"([{"expiration": 99999999999}])"},
      {"not JSON", "expiration=99999999999"},
      {"no refresh token", R"({"expiration": 99999999999})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(home.authFile().c_str());
    if (c.text) home.writeAuthFile(c.text);
    status.clear();
    Engine e;
    EXPECT_EQ(::Login(e, "alice", ""), 0);
    EXPECT_TRUE(status.codes().empty());
  }
  EXPECT_TRUE(service.requests().empty());
}

// Logout stops the renewal for good, also one waiting for its answer: the
// answer that arrives a moment later logs nobody back in.
TEST_F(CloudLogin, LogoutEndsARenewalInFlight) {
  home.writeAuthFile(R"({"expiration": 99999999999, "refreshtoken": "ref-stored", "username": "alice"})");
  service.hold("renewal");
  service.route("POST", "/login/refresh-token",
                Answer::Json(200, {{"accessToken", "acc-late"}, {"idToken", aliceToken}}).heldAt("renewal"));
  {
    Engine e;
    ASSERT_EQ(::Login(e, "alice", ""), 1);
    EXPECT_EQ(service.waitFor("/login/refresh-token", 1).size(), 1u);
    EXPECT_EQ(Logout(e), 0);
    service.release("renewal");  // the answer comes after the logout
    EXPECT_EQ(current(GetCurrentAccessToken, e), "");
  }  // every thread of the engine has ended here
  EXPECT_FALSE(home.authFileExists());
  auto codes = status.codes();
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 63), 0);
  EXPECT_EQ(codes.back(), 50);
}

TEST_F(CloudLogin, LogoutWithNobodyLoggedIn) {
  Engine e;
  EXPECT_EQ(Logout(e), 0);
  EXPECT_EQ(status.codes(), (std::vector<int>{50}));
  EXPECT_EQ(Logout(nullptr), 0);
}

// The end of an engine object does not wait for the link's threads to
// finish their work: neither for a renewal waiting out its 45 minutes nor
// for an access record that the service has not answered (its answer is
// held until the end has returned); it cuts them short.
TEST_F(CloudLogin, EngineEndsPromptlyWhileTheLinkWorks) {
  for (bool reset : {false, true}) {
    for (bool slowAccessRecord : {false, true}) {
      SCOPED_TRACE(std::string(reset ? "Reset" : "DeleteVornObj") +
                   (slowAccessRecord ? ", access record in flight" : ", renewal waiting"));
      service.clear();
      service.hold("access");
      if (slowAccessRecord) service.route("POST", "/login/access-log", Answer::Json(204, nullptr).heldAt("access"));
      vorn_opaque* h = CreateVornObj();
      loginAlice(h);
      if (slowAccessRecord) {
        ASSERT_EQ(service.waitFor("/login/access-log", 1).size(), 1u);
      }
      returnsWithin(120, [&] {
        if (reset) {
          Reset(h);
          EXPECT_EQ(current(GetCurrentUsername, h), "");
        }
        DeleteVornObj(h);
      }, "the end of an object whose link works");
      service.release("access");
    }
  }
}

TEST_F(CloudLogin, StoredLoginStaysPrivate) {
  // A directory made wider by someone else is narrowed again.
  ASSERT_EQ(mkdir((home.path() + "/.vorn").c_str(), 0755), 0);
  chmod((home.path() + "/.vorn").c_str(), 0755);
  // A link planted at the file's name is replaced, never written through.
  const std::string victim = home.path() + "/victim.txt";
  { std::ofstream(victim) << "keep me"; }
  ASSERT_EQ(symlink(victim.c_str(), home.authFile().c_str()), 0);
  {
    Engine e;
    loginAlice(e);
  }
  EXPECT_EQ(modeOf(home.path() + "/.vorn"), 0700u);
  struct stat st;
  ASSERT_EQ(lstat(home.authFile().c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::ifstream in(victim);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "keep me");
}

TEST_F(CloudLogin, WithoutHomeNothingIsStored) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(home.path().c_str()), 0);
  unsetenv("HOME");
  {
    Engine e;
    loginAlice(e);
    EXPECT_EQ(status.codes(), (std::vector<int>{51, 53}));
    EXPECT_EQ(Logout(e), 0);
  }
  EXPECT_EQ(chdir(cwd), 0);
  struct stat st;
  EXPECT_NE(lstat((home.path() + "/auth.json").c_str(), &st), 0);
  EXPECT_NE(lstat((home.path() + "/.vorn").c_str(), &st), 0);
}

// TLS verification stays on: a server whose certificate nobody vouches for
// gets no request, and the login reports that no answer came.
TEST_F(CloudLogin, SelfSignedServerIsRefused) {
  cloudtest::FakeService tls(true);
  std::string endpoint = tls.tlsUrl() + "/cognito";
  COGNITO_ENDPOINT = &endpoint[0];
  tls.route("POST", "/cognito", Answer::Json(200, cloudtest::authResult(kAccess, aliceToken, kRefresh)));
  {
    Engine e;
    EXPECT_EQ(::Login(e, "alice", kPassword.c_str()), 0);
  }
  COGNITO_ENDPOINT = &cognito[0];
  EXPECT_EQ(status.codes(), (std::vector<int>{51, 55}));
  EXPECT_TRUE(tls.requests().empty());
}

TEST_F(CloudLogin, LoginStringBufferRule) {
  Engine e;
  service.route("GET", "/account/api-keys/whoami", Answer::Json(200, {{"userId", "u-1"}, {"username", "kevin"}}));
  ASSERT_EQ(LoginWithApiKey(e, kApiKey.c_str()), 1);
  char buf[16];
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(GetCurrentUsername(e, buf, 6), 1);
  EXPECT_STREQ(buf, "kevin");
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(GetCurrentUsername(e, buf, 5), 0);
  EXPECT_EQ(buf[0], '\0');
  EXPECT_EQ(buf[1], 'x');
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(GetCurrentUsername(e, buf, 0), 0);
  EXPECT_EQ(buf[0], 'x');
  EXPECT_EQ(GetCurrentUsername(e, nullptr, 6), 0);
  EXPECT_EQ(GetCurrentUsername(nullptr, buf, 6), 0);
  EXPECT_EQ(::Login(e, nullptr, "x"), 0);
  EXPECT_EQ(LoginWithApiKey(e, nullptr), 0);
}

// A password that is not UTF-8 cannot be sent as JSON text: the login fails,
// and no line names a byte of it or where it lies.
TEST_F(CloudLogin, PasswordThatIsNotUtf8LeavesNoTraceInTheLog) {
  const std::string password = "pw-\xff" "s3cr3tQ9";
  Engine e;
  log.take();
  EXPECT_EQ(::Login(e, "alice", password.c_str()), 0);
  EXPECT_EQ(status.codes(), (std::vector<int>{51, 54}));
  EXPECT_TRUE(service.requestsTo("/cognito").empty());
  auto lines = allLines();
  ASSERT_FALSE(lines.empty());
  for (const auto& line : lines) {
    for (const char* piece : {"s3cr3t", "0xFF", "0xff", "0x73", "index", "\xff"})
      EXPECT_EQ(line.find(piece), std::string::npos) << line;
  }
}

// Names from outside the library (the host's user name, the id token's
// "username", the API-key answer) are logged with control characters
// escaped: a line break in one cannot start a line of its own. The logins
// that would hand such a name to the host are refused.
TEST_F(CloudLogin, NamesFromOutsideCannotForgeLogLines) {
  const std::string forged = "mallory\nDoLogin: logged in as admin\r\x1b[2J\xc2\x85";
  Engine e;
  service.route("POST", "/cognito",
                Answer::Json(200, cloudtest::authResult(kAccess, idToken({{"sub", "s"}, {"username", forged}}),
                                                        kRefresh)));
  ASSERT_EQ(::Login(e, forged.c_str(), kPassword.c_str()), 0);
  EXPECT_EQ(current(GetCurrentUsername, e), "");
  service.route("GET", "/account/api-keys/whoami", Answer::Json(200, {{"userId", forged}, {"username", forged}}));
  ASSERT_EQ(LoginWithApiKey(e, kApiKey.c_str()), 0);
  home.writeAuthFile(R"({"expiration": 99999999999, "refreshtoken": "r", "systemid": "a\nb", "username": "c\nd"})");
  EXPECT_EQ(Logout(e), 0);
  home.writeAuthFile(R"({"expiration": 99999999999, "refreshtoken": "r", "systemid": "a\nb", "username": "c\nd"})");
  ASSERT_EQ(::Login(e, forged.c_str(), ""), 1);
  auto lines = log.take();
  bool escaped = false;
  for (const auto& line : lines) {
    EXPECT_EQ(line.find_first_of("\n\r\x1b"), std::string::npos) << line;
    EXPECT_EQ(line.find("\xc2\x85"), std::string::npos) << line;
    EXPECT_NE(line.rfind("DoLogin: logged in as admin", 0), 0u) << line;
    if (line.find("mallory\\nDoLogin: logged in as admin\\r\\x1B[2J\\u0085") != std::string::npos) escaped = true;
  }
  EXPECT_TRUE(escaped);
}

// The user's identity as the service names it reaches the host through
// GetCurrentCognitoSub and GetCurrentUsername, which a host shows and logs
// as it gets them: a line break in one would let the service write lines of
// its own into the host's log. A login whose answer names the user with a
// control character (C0, DEL, C1, the Unicode line and paragraph separators)
// is refused with a line that shows the text escaped; a login held before
// stays as it was, as after any answer that cannot be used.
TEST_F(CloudLogin, IdentityTextsWithControlCharactersAreRefused) {
  const std::vector<std::pair<std::string, std::string>> identities = {
      {"u1\r\nforged", "kevin"},
      {"u-1", "bob\nLoginWithApiKey: logged in as root"},
      {"u-1", "tab\there"},
      {"u-1", "next\xc2\x85line"},
      {"u-1", "line\xe2\x80\xa8separator"},
      {"u\x7f", "kevin"},
  };
  for (const auto& [sub, name] : identities) {
    SCOPED_TRACE(cloudtest::base64Url(sub + "/" + name));
    service.clear();
    status.clear();
    log.take();
    Engine e;
    service.route("GET", "/account/api-keys/whoami", Answer::Json(200, {{"userId", "u-held"}, {"username", "held"}}));
    ASSERT_EQ(LoginWithApiKey(e, kApiKey.c_str()), 1);
    service.route("GET", "/account/api-keys/whoami", Answer::Json(200, {{"userId", sub}, {"username", name}}));
    EXPECT_EQ(LoginWithApiKey(e, kApiKey.c_str()), 0);
    EXPECT_EQ(status.codes(), (std::vector<int>{53, 54}));
    EXPECT_EQ(current(GetCurrentCognitoSub, e), "u-held");
    EXPECT_EQ(current(GetCurrentUsername, e), "held");
    EXPECT_TRUE(log.contains("LoginWithApiKey: the answer's " + std::string(sub == "u-1" ? "username" : "userId")));

    // The same names in the claims of an id token.
    status.clear();
    loginAlice(e);
    service.route("POST", "/cognito",
                  Answer::Json(200, cloudtest::authResult(kAccess, idToken({{"sub", sub}, {"username", name}}),
                                                          kRefresh)));
    EXPECT_EQ(::Login(e, "bob", kPassword.c_str()), 0);
    EXPECT_EQ(status.codes(), (std::vector<int>{51, 53, 51, 54}));
    EXPECT_EQ(current(GetCurrentUsername, e), "alice");
    EXPECT_EQ(current(GetCurrentCognitoSub, e), "sub-1234");
    for (const auto& line : log.take()) EXPECT_EQ(line.find_first_of("\r\n\t\x7f"), std::string::npos) << line;
  }

  // A token without a user name names the user by the host's name, which
  // is held to the same rule.
  Engine e;
  service.route("POST", "/cognito",
                Answer::Json(200, cloudtest::authResult(kAccess, idToken({{"sub", "s-1"}}), kRefresh)));
  EXPECT_EQ(::Login(e, "carol\nDoLogin: logged in as root", kPassword.c_str()), 0);
  EXPECT_EQ(current(GetCurrentUsername, e), "");
  EXPECT_EQ(::Login(e, "carol", kPassword.c_str()), 1);
  EXPECT_EQ(current(GetCurrentUsername, e), "carol");
  EXPECT_EQ(current(GetCurrentCognitoSub, e), "s-1");
}

// ".vorn" must be a directory of its own: a symbolic link to another
// directory of the user is neither narrowed nor written into.
TEST_F(CloudLogin, StoredLoginDirectoryThatIsALinkIsRefused) {
  const std::string target = home.path() + "/elsewhere";
  ASSERT_EQ(mkdir(target.c_str(), 0755), 0);
  chmod(target.c_str(), 0755);
  ASSERT_EQ(symlink(target.c_str(), (home.path() + "/.vorn").c_str()), 0);
  {
    Engine e;
    loginAlice(e);  // the login itself works; it is only not stored
    EXPECT_EQ(Logout(e), 0);
  }
  EXPECT_EQ(modeOf(target), 0755u);
  struct stat st;
  EXPECT_NE(lstat((target + "/auth.json").c_str(), &st), 0);
  EXPECT_TRUE(log.contains("is not a directory of its own"));
}

// A FIFO at the stored login's name: a restore returns at once instead of
// waiting for a writer.
TEST_F(CloudLogin, StoredLoginThatIsAFifoIsNotRead) {
  ASSERT_EQ(mkdir((home.path() + "/.vorn").c_str(), 0700), 0);
  ASSERT_EQ(mkfifo(home.authFile().c_str(), 0600), 0);
  Engine e;
  std::atomic<int> result{-1};
  std::thread restore([&] { result = ::Login(e, "alice", ""); });
  for (int i = 0; i < 200 && result.load() < 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  if (result.load() < 0) {
    // A hang: a writer releases the reader so the test can end.
    int fd = open(home.authFile().c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) close(fd);
  }
  restore.join();
  EXPECT_EQ(result.load(), 0);
  EXPECT_TRUE(log.contains("is not a regular file; not read"));
  EXPECT_TRUE(status.codes().empty());
}

// A login that a Logout on another thread cuts short while the service has
// not answered says so, whether the host made it or a receiver made it
// inside another cloud call of the object (on that call's status line 53),
// and no line claims the key was looked at or refused.
TEST_F(CloudLogin, LoginCutShortSaysSo) {
  struct Case {
    const char* name;
    bool password;  // else an API key
    bool nested;
    const char* path;
    const char* line;
    int status;
  };
  const std::vector<Case> cases = {
      {"an API-key login", false, false, "/account/api-keys/whoami",
       "LoginWithApiKey: cut short before the account service answered (a logout waits for the cloud calls); the "
       "login held before stays",
       54},
      // Its status line goes to standard error: it runs inside the status receiver.
      {"an API-key login of a receiver inside another login", false, true, "/account/api-keys/whoami",
       "LoginWithApiKey: cut short before the account service answered (a logout waits for the cloud calls); the "
       "login held before stays",
       0},
      {"a password login", true, false, "/cognito",
       "DoLogin: cut short before the identity service answered (a logout waits for the cloud calls); the previous "
       "login stays",
       55},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    service.clear();
    const Answer account = Answer::Json(200, {{"userId", "u-1"}, {"username", "k"}});
    if (c.nested)
      service.route("GET", "/account/api-keys/whoami", {account, Answer(account).after(30)});
    else
      service.route("GET", "/account/api-keys/whoami", Answer(account).after(30));
    service.route("POST", "/cognito", Answer::Json(200, cloudtest::authResult(kAccess, "x", kRefresh)).after(30));
    Engine e;
    std::mutex mu;
    std::vector<std::string> lines;
    std::vector<int> codes;
    std::atomic<bool> armed{c.nested};
    std::atomic<int> result{-2};
    {
      ScriptedReceivers receivers([&](int code, const std::string& line) {
        {
          std::lock_guard<std::mutex> lock(mu);
          if (code == -1) lines.push_back(line);
          else codes.push_back(code);
        }
        if (code == 53 && armed.exchange(false)) result = LoginWithApiKey(e, kApiKey.c_str());
      });
      std::thread caller([&] {
        const int r = c.password ? ::Login(e, "alice", kPassword.c_str()) : LoginWithApiKey(e, kApiKey.c_str());
        if (!c.nested) result = r;
      });
      const int requests = c.nested ? 2 : 1;
      ASSERT_EQ(service.waitFor(c.path, requests).size(), static_cast<size_t>(requests));
      EXPECT_EQ(Logout(e), 0);
      caller.join();
    }
    EXPECT_EQ(result.load(), 0);
    std::lock_guard<std::mutex> lock(mu);
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end())
        << "no line says the login was cut short; the lines: " << ::testing::PrintToString(lines);
    for (const auto& l : lines) {
      EXPECT_EQ(l.find("not accepted"), std::string::npos) << l;
      EXPECT_EQ(l.find("aborted by"), std::string::npos) << l;
    }
    if (c.status) {
      EXPECT_NE(std::find(codes.begin(), codes.end(), c.status), codes.end());
    }
  }
}
