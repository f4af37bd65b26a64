// The cloud link's pieces on their own: the HTTP transport against the fake
// service, the credentials a request carries, path escaping and shortening
// of texts, the stored login file's name and validity rules, the device
// identifier, and reading the user out of an id token.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "cloud/awslink.h"
#include "cloud/design_summary.h"
#include "cloud/device_id.h"
#include "cloud/http_transport.h"
#include "cloud/id_token.h"
#include "cloud/stored_login.h"
#include "tests/cloud/fake_service.h"
#include "tests/log_capture.h"

using cloudtest::Answer;
using cloudtest::FakeService;
using nlohmann::json;

namespace {

// mkdtemp fills in the XXXXXX in place and returns null on failure; the EXPECT reports that case,
// and the template is returned as it stands either way.
std::string tempDir() {
  char tmpl[] = "/tmp/vorn-cloud-XXXXXX";
  EXPECT_NE(mkdtemp(tmpl), nullptr);
  return tmpl;
}

// Binary mode writes the texts byte for byte, with their \r\n and blanks, as the cases give them.
void writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

}  // namespace

// ---- Transport -----------------------------------------------------------

TEST(CloudTransport, OutcomesOfOneExchange) {
  // One service serves all the cases; clear() and a fresh route for each case limit the recorded
  // requests to the single exchange each case makes.
  FakeService service;
  struct Case {
    const char* name;
    std::string method;
    std::string body;
    Answer answer;
    bool ok;
    int status;
    std::string answerBody;
    std::string error;
  };
  // ok follows the status: the 2xx cases are ok, while 302 and 500 are not, yet their bodies are
  // still returned and error names the status.
  const std::vector<Case> cases = {
      {"DELETE answered 204 without body", "DELETE", "", Answer::Text(204, ""), true, 204, "", ""},
      {"server fault keeps its body", "GET", "", Answer::Text(500, "{\"message\":\"boom\"}"), false, 500,
       "{\"message\":\"boom\"}", "HTTP error: 500"},
      {"redirect is not followed", "GET", "", [] {
         // The Location header makes the 302 a real redirect; the transport must stop at it and
         // return the 302 itself.
         Answer a = Answer::Text(302, "moved");
         a.headers["Location"] = "/elsewhere";
         return a;
       }(), false, 302, "moved", "HTTP error: 302"},
      {"PUT with a body", "PUT", "{\"a\":1}", Answer::Text(200, "done"), true, 200, "done", ""},
      {"POST answered 201", "POST", "x", Answer::Text(201, "made"), true, 201, "made", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.clear();
    // Methods other than PUT, DELETE and POST are routed as GET; in these cases that covers only
    // GET.
    service.route(c.method == "PUT" || c.method == "DELETE" || c.method == "POST" ? c.method : "GET", "/x", c.answer);
    // The X-Test header shows that the caller's headers go out with every method.
    HttpResponse r = CurlHttpRequest(c.method, service.url() + "/x", {{"X-Test", "1"}}, c.body);
    EXPECT_EQ(r.ok, c.ok);
    EXPECT_EQ(r.httpStatus, c.status);
    EXPECT_EQ(r.body, c.answerBody);
    EXPECT_EQ(r.error, c.error);
    auto sent = service.requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, c.method);
    EXPECT_EQ(sent[0].body, c.body);
    EXPECT_EQ(sent[0].header("X-Test"), "1");
  }
}

// A POST without a body sends an empty one; it never reads the host's
// standard input, whatever waits there.
TEST(CloudTransport, EmptyPostBodyNeverReadsStandardInput) {
  FakeService service;
  service.route("POST", "/x", Answer::Text(200, "ok"));
  // The pipe becomes standard input (fd 0) with bytes already waiting, so a transport that read
  // stdin for the upload would send them as the body.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "HOST-SECRET", 11), 11);
  // fd 0 is saved and later restored, and both pipe ends are closed, so later tests see the usual
  // standard input.
  int savedStdin = dup(0);
  dup2(fds[0], 0);
  HttpResponse r = CurlHttpRequest("POST", service.url() + "/x", {}, "");
  dup2(savedStdin, 0);
  close(savedStdin);
  close(fds[0]);
  close(fds[1]);
  EXPECT_TRUE(r.ok);
  auto sent = service.requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].body, "");
  // An explicit Content-Length of 0 shows that the empty body was declared as empty.
  EXPECT_EQ(sent[0].header("Content-Length"), "0");
}

// Each way of getting no HTTP answer must end with ok false, status 0 and an empty body.
TEST(CloudTransport, NoAnswerGivesStatusZero) {
  FakeService service;
  service.route("GET", "/dropped", Answer::Dropped());
  // after(20) delays the answer, so the exchange is still waiting when the stop flag is set.
  service.route("GET", "/slow", Answer::Text(200, "late").after(20));
  struct Case {
    const char* name;
    std::string url;
    bool abortSoon;
  };
  // Port 1 on the loopback address normally has no listener, so that connection is refused; the
  // file: address must not be read and also ends in a curl error.
  const std::vector<Case> cases = {
      {"connection refused", "http://127.0.0.1:1/x", false},
      {"connection closed without answer", service.url() + "/dropped", false},
      {"cut short by its stop flag", service.url() + "/slow", true},
      {"not a web address", "file:///etc/passwd", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<bool> stop{false};
    std::thread stopper;
    if (c.abortSoon)
      stopper = std::thread([&] {
        // Waiting until the service has seen the request makes the stop land during the exchange
        // rather than before it starts.
        service.waitFor("/slow", 1);  // the exchange is under way
        stop = true;
      });
    HttpResponse r = CurlHttpRequest("GET", c.url, {}, "", &stop);
    // Joined before the checks, so the thread never outlives stop, which it refers to.
    if (stopper.joinable()) stopper.join();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.httpStatus, 0);
    EXPECT_TRUE(r.body.empty());
    // The stop ended the exchange, not its answer nor a time-out: what
    // happened, whatever the time a loaded machine took.
    EXPECT_EQ(r.cutShort, c.abortSoon);
    if (c.abortSoon) {
      EXPECT_EQ(r.error, "cut short");
    } else {
      // rfind starting at position 0 tests only whether the error begins with the prefix.
      EXPECT_EQ(r.error.rfind("curl error: ", 0), 0u) << r.error;
    }
  }
}

// The credentials a request of the link carries, by what the login holds.
TEST(CloudRequest, CredentialsByLoginKind) {
  FakeService service;
  service.route("GET", "/base/designs", Answer::Json(200, json::array()));
  struct Case {
    const char* name;
    std::string apiKey, access, id;
    bool sent;
    std::vector<std::string> present, absent;
  };
  // An API key wins over tokens; tokens are used only when the access token and the id token are
  // both set, and otherwise nothing is sent at all.
  const std::vector<Case> cases = {
      {"key and tokens: the key wins", "key-1", "acc-1", "id-1", true, {"X-API-Key"}, {"Authorization", "X-Id-Token"}},
      {"tokens only", "", "acc-1", "id-1", true, {"Authorization", "X-Id-Token"}, {"X-API-Key"}},
      {"access token without id token", "", "acc-1", "", false, {}, {}},
      {"nothing", "", "", "", false, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.clear();
    service.route("GET", "/base/designs", Answer::Json(200, json::array()));
    awslink link;
    {
      std::lock_guard<LeafMutex> lock(link.tokenMutex);
      link.apiKey = c.apiKey;
      link.accessToken = c.access;
      link.idToken = c.id;
    }
    // The last argument is the base address; the path is appended to it, so the request reaches
    // /base/designs.
    HttpResponse r = link.DoHttpRequest("GET", "/designs", "", service.url() + "/base");
    auto sent = service.requests();
    // Without usable credentials the request never leaves: the result is status 0, the fixed error
    // text and no request recorded at the service.
    if (!c.sent) {
      EXPECT_EQ(r.httpStatus, 0);
      EXPECT_EQ(r.error, "No authentication tokens available");
      EXPECT_TRUE(sent.empty());
      continue;
    }
    EXPECT_TRUE(r.ok);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].header("Content-Type"), "application/json");
    for (const auto& h : c.present) EXPECT_TRUE(sent[0].has(h)) << h;
    for (const auto& h : c.absent) EXPECT_FALSE(sent[0].has(h)) << h;
    if (!c.apiKey.empty()) {
      EXPECT_EQ(sent[0].header("X-API-Key"), c.apiKey);
    } else {
      EXPECT_EQ(sent[0].header("Authorization"), "Bearer " + c.access);
      EXPECT_EQ(sent[0].header("X-Id-Token"), c.id);
    }
  }
}

TEST(CloudRequest, ReadableTextsAndTheDesignServiceBase) {
  FakeService service;
  std::string base = service.url() + "/design";
  // designServiceBaseUrl is a global char pointer. It is pointed at this test's base string and
  // restored at the end, so base must outlive every request made while it is set; only EXPECTs run
  // in between, so the restore is always reached.
  char* savedBase = designServiceBaseUrl;
  designServiceBaseUrl = &base[0];
  awslink link;
  link.apiKey = "key-1";
  // 401, 403 and 404 get readable texts; any other error status, such as 409, falls back to "HTTP
  // error: " followed by the number. The body is kept in every case.
  const std::vector<std::pair<int, std::string>> cases = {{401, "Unauthorized - token may be expired"},
                                                          {403, "Forbidden - no access to resource"},
                                                          {404, "Not found"},
                                                          {409, "HTTP error: 409"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    // An empty base argument makes DoHttpRequest use designServiceBaseUrl, so the request reaches
    // /design/designs/1.
    service.route("GET", "/design/designs/1", Answer::Text(c.first, "{}"));
    HttpResponse r = link.DoHttpRequest("GET", "/designs/1", "", "");
    EXPECT_EQ(r.httpStatus, c.first);
    EXPECT_EQ(r.error, c.second);
    EXPECT_EQ(r.body, "{}");
  }
  designServiceBaseUrl = savedBase;
}

// ---- Text helpers ----------------------------------------------------------

TEST(CloudText, UrlEncodeEscapesEverythingButUnreservedCharacters) {
  // Only letters, digits and - . _ ~ pass through; every other byte, multibyte UTF-8 and an
  // embedded NUL included, becomes %XX with uppercase hex, one escape per byte.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"a b", "a%20b"},
      {"a/b", "a%2Fb"},
      {"Az09-._~", "Az09-._~"},
      {"?#%&+=", "%3F%23%25%26%2B%3D"},
      {"\xC3\xA9", "%C3%A9"},
      {std::string("a\0b", 3), "a%00b"},
  };
  for (const auto& c : cases) EXPECT_EQ(UrlEncode(c.first), c.second) << c.first;
}

TEST(CloudText, TruncateShortensOnACharacterBoundary) {
  const std::string e = "\xC3\xA9";  // two bytes
  // The limit includes the "..." suffix: 128 bytes with limit 127 keep 124 plus "...", 127 bytes
  // in all. With 123 a's and then e, the cut at 124 would split e, so it backs off to 123; with
  // 122 a's, e ends exactly at 124 and is kept.
  const std::vector<std::tuple<std::string, unsigned long, std::string>> cases = {
      {std::string(127, 'a'), 127, std::string(127, 'a')},
      {std::string(128, 'a'), 127, std::string(124, 'a') + "..."},
      {std::string(200, 'a'), 32, std::string(29, 'a') + "..."},
      // The cut would fall inside the two-byte character: it goes before it.
      {std::string(123, 'a') + e + "bbbb", 127, std::string(123, 'a') + "..."},
      {std::string(122, 'a') + e + "bbbb", 127, std::string(122, 'a') + e + "..."},
      {"abc", 3, "abc"},
  };
  for (const auto& c : cases) EXPECT_EQ(truncate(std::get<0>(c), std::get<1>(c)), std::get<2>(c));
}

// ---- Stored login file -----------------------------------------------------

class CloudStoredLogin : public ::testing::Test {
 protected:
  cloudtest::TempHome home;
  LogCapture log;
};

TEST_F(CloudStoredLogin, NameFitsIn512BytesOrIsRefused) {
  // Build a HOME of exactly 494 characters that exists, so the directory can
  // be made; one more character makes the name too long.
  std::string dir = home.path();
  // Directories of 100 characters are nested until the path is within 101 characters of 494; each
  // one must be created, because mkdir does not make parents.
  while (dir.size() < 494 - 101) {
    dir += "/" + std::string(100, 'd');
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  }
  // The last component fills the path to exactly 494: 494, minus the current length, minus one for
  // the slash.
  std::string home494 = dir + "/" + std::string(494 - dir.size() - 1, 'h');
  ASSERT_EQ(home494.size(), 494u);
  ASSERT_EQ(mkdir(home494.c_str(), 0700), 0);
  char path[512];
  setenv("HOME", home494.c_str(), 1);
  // 494 characters plus "/.vorn/auth.json" (16) make 510, which fits the 512-byte buffer along
  // with the terminating NUL.
  ASSERT_TRUE(GetAuthDataFileName(path));
  EXPECT_EQ(std::string(path), home494 + "/.vorn/auth.json");
  EXPECT_EQ(std::string(path).size(), 510u);

  std::string home495 = home494 + "x";
  setenv("HOME", home495.c_str(), 1);
  log.take();
  EXPECT_FALSE(GetAuthDataFileName(path));
  // One more character is refused, and the log line names the path's directory part.
  EXPECT_TRUE(log.contains("GetAuthDataFileName failed because the file path is too long: " + home495 + "/.vorn/"));
  struct stat st;
  // The refused call must not have created the directory either.
  EXPECT_NE(stat(home495.c_str(), &st), 0);
}

TEST_F(CloudStoredLogin, WhatCountsAsStillValid) {
  // now is a whole second; the cases stay a few seconds away from it, except the exact-now case,
  // which stays false even if the clock ticks over during the test.
  const long long now = static_cast<long long>(std::time(nullptr));
  // Only an object whose numeric expiration is later than now counts; integer and floating numbers
  // both work, while strings, null, objects and other JSON kinds are refused.
  const std::vector<std::pair<json, bool>> cases = {
      {json(), false},
      {json::object(), false},
      {json::array(), false},
      {json::array({1}), false},
      {json("text"), false},
      {json(42), false},
      {json({{"refreshtoken", "r"}}), false},
      {json({{"expiration", now}}), false},  // valid until, not including, that second
      {json({{"expiration", now - 1}}), false},
      {json({{"expiration", now + 5}}), true},
      {json({{"expiration", static_cast<double>(now + 5)}}), true},
      {json({{"expiration", "tomorrow"}}), false},
      {json({{"expiration", nullptr}}), false},
      {json({{"expiration", json::object()}}), false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsAuthStillValid(c.first), c.second) << c.first.dump();
}

TEST_F(CloudStoredLogin, ReadingTakesTheFirstJsonValue) {
  struct Case {
    const char* name;
    std::string text;
    json expected;
  };
  // Reading takes the first JSON value in the file and ignores what follows; text that does not
  // start with a complete value gives no usable value.
  const std::vector<Case> cases = {
      {"object and trailing text", R"({"expiration": 5, "username": "u"} and more)",
       json({{"expiration", 5}, {"username", "u"}})},
      {"not JSON", "expiration=5", json()},
      {"half an object", R"({"expiration": 5, "use)", json()},
      {"an array", "[1, 2]", json::array({1, 2})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    home.writeAuthFile(c.text);
    json value = ReadAuthData();
    // A failed read may come back as null or as an empty value, so either one is accepted.
    if (c.expected.is_null()) {
      EXPECT_TRUE(value.is_null() || value.empty()) << value.dump();
    } else {
      EXPECT_EQ(value, c.expected);
    }
  }
  // With the file removed, the read must give null specifically.
  std::remove(home.authFile().c_str());
  EXPECT_TRUE(ReadAuthData().is_null());
}

TEST_F(CloudStoredLogin, RefreshTokenOnlyFromAStringMember) {
  // Only a string member counts; a number, an array or null gives an empty string and is never
  // converted.
  EXPECT_EQ(ReadRefreshToken(json({{"refreshtoken", "r-1"}})), "r-1");
  EXPECT_EQ(ReadRefreshToken(json({{"refreshtoken", 7}})), "");
  EXPECT_EQ(ReadRefreshToken(json::array({"r-1"})), "");
  EXPECT_EQ(ReadRefreshToken(json()), "");
}

TEST_F(CloudStoredLogin, DeletingWithoutAFileLogsOneLine) {
  // take() drops the lines logged before, so only the delete's output is counted.
  log.take();
  DeleteAuthDataFile();
  auto lines = log.take();
  ASSERT_EQ(lines.size(), 1u);
  // The one line must name the login file's path.
  EXPECT_NE(lines[0].find(home.authFile()), std::string::npos);
}

// ---- Device identifier -----------------------------------------------------

TEST(CloudDeviceId, KeyedHashIsHmacSha256) {
  // RFC 4231, test case 2: key "Jefe".
  EXPECT_EQ(KeyedHashHex("4a656665", "what do ya want for nothing?"),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

TEST(CloudDeviceId, MachineIdentifierSourcesInOrder) {
  // The three sources are read from files in a fresh directory, passed by path, so each case
  // decides which files exist and what they hold.
  const std::string dir = tempDir();
  const std::string uuid = dir + "/product_uuid", machine = dir + "/machine-id", dbus = dir + "/dbus-machine-id";
  const std::string missing = dir + "/missing";
  // The D-Bus file is written once and stays; only the first two files change per case, so it is
  // reached only when neither of them can be opened.
  writeFile(dbus, "dbus-id\n");
  struct Case {
    const char* name;
    const char* uuidText;     // nullptr: the file cannot be opened
    const char* machineText;  // nullptr: the file cannot be opened
    std::string expected;
  };
  // The sources are tried in order: product uuid, machine id, then the D-Bus file. Whitespace
  // around the value is trimmed and only the first line is kept; a blank uuid falls through, but a
  // machine-id file that opens ends the search even when it is blank.
  const std::vector<Case> cases = {
      {"product uuid trimmed", "  ab12 \r\nsecond line", "m-1", "ab12"},
      {"unreadable uuid falls to the machine id", nullptr, "\tm-1\n", "m-1"},
      {"blank uuid falls to the machine id", " \n", "m-1", "m-1"},
      {"blank machine id does not fall further", nullptr, "\n", ""},
      {"no machine id: the D-Bus copy", nullptr, nullptr, "dbus-id"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.uuidText) writeFile(uuid, c.uuidText);
    if (c.machineText) writeFile(machine, c.machineText);
    EXPECT_EQ(ReadMachineIdentifier(c.uuidText ? uuid.c_str() : missing.c_str(),
                                    c.machineText ? machine.c_str() : missing.c_str(), dbus.c_str()),
              c.expected);
    // Removed after each case, so a later case's nullptr really means a file that cannot be
    // opened.
    std::remove(uuid.c_str());
    std::remove(machine.c_str());
  }
  // With all three files missing, the result is an empty string.
  EXPECT_EQ(ReadMachineIdentifier(missing.c_str(), missing.c_str(), missing.c_str()), "");
  EXPECT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);
}

TEST(CloudDeviceId, SentIdentifierHidesTheMachineIdentifier) {
  // An empty identifier gives a fixed text instead of a hash; any other identifier is hashed with
  // the built-in key into 64 hex characters, the 32 bytes of SHA-256.
  EXPECT_EQ(DeviceIdFromMachineIdentifier(""), "UNKNOWN_LINUX");
  const std::string hashed = DeviceIdFromMachineIdentifier("ab12");
  EXPECT_EQ(hashed, KeyedHashHex(kDeviceIdKeyHex, "ab12"));
  EXPECT_EQ(hashed.size(), 64u);
  EXPECT_NE(hashed, DeviceIdFromMachineIdentifier("ab13"));
  // GetDeviceId must equal reading the system files in the same order and hashing what was read.
  std::string raw = ReadMachineIdentifier("/sys/class/dmi/id/product_uuid", "/etc/machine-id",
                                          "/var/lib/dbus/machine-id");
  EXPECT_EQ(awslink::GetDeviceId(), DeviceIdFromMachineIdentifier(raw));
}

// ---- Id token ----------------------------------------------------------------

TEST(CloudIdToken, UserFromTheClaims) {
  struct Case {
    const char* name;
    json claims;
    std::string sub, user;
  };
  // sub falls back to "UNKNOWN" when it is missing or not a string, and the user name falls back
  // to the typed name passed in; claims that are not an object give both fallbacks.
  const std::vector<Case> cases = {
      {"both claims", {{"sub", "s-1"}, {"username", "alice"}}, "s-1", "alice"},
      {"no user name: the typed one", {{"sub", "s-1"}}, "s-1", "typed"},
      {"sub not a string", {{"sub", 12}, {"username", "alice"}}, "UNKNOWN", "alice"},
      {"empty claims", json::object(), "UNKNOWN", "typed"},
      {"claims an array", json::array({1, 2}), "UNKNOWN", "typed"},
      {"non-ASCII user name", {{"sub", "s"}, {"username", "J\xC3\xBCrgen"}}, "s", "J\xC3\xBCrgen"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IdTokenUser who = ParseJWTAndExtractUserInfo(cloudtest::idToken(c.claims), "typed", "test");
    EXPECT_EQ(who.cognitoSub, c.sub);
    EXPECT_EQ(who.username, c.user);
  }
}

TEST(CloudIdToken, MalformedTokensAreRefused) {
  const std::string claims = cloudtest::base64Url(R"({"sub":"s"})");
  // The header and claims are valid, so each case below breaks exactly one thing.
  const std::string header = cloudtest::base64Url(R"({"alg":"RS256"})");
  // Refused: fewer than three dot-separated parts, a header or claims part that is not JSON, a
  // header that is not an object, bytes outside base64url, padding, an empty claims part, and
  // names holding a line break or a C1 control character.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty", ""},
      {"one part", "abc"},
      {"two parts", header + "." + claims},
      {"header not JSON", cloudtest::base64Url("nope") + "." + claims + ".sig"},
      {"header not an object", cloudtest::base64Url("[1]") + "." + claims + ".sig"},
      {"claims not JSON", header + "." + cloudtest::base64Url("{oops") + ".sig"},
      {"bytes outside base64url", header + "\xff\x80." + claims + ".sig"},
      {"padding inside", header + "=." + claims + ".sig"},
      {"empty claims part", header + "..sig"},
      {"user name with a line break",
       header + "." + cloudtest::base64Url(R"({"sub":"s","username":"a\nDoLogin: b"})") + ".sig"},
      {"subject with a C1 control", header + "." + cloudtest::base64Url("{\"sub\":\"s\xc2\x9b\"}") + ".sig"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    EXPECT_THROW(ParseJWTAndExtractUserInfo(c.second, "typed", "test"), MalformedIdToken);
  }
}

// ---- Design summary ------------------------------------------------------------

TEST(CloudDesignSummary, WhatASummaryKeeps) {
  // A summary renames designtitle to designTitle and keeps a string comment both at the top and
  // inside design. The remaining members go under design, with schema and designid dropped; when
  // none remain, design is null, and a comment that is not a string is dropped entirely.
  const std::vector<std::tuple<const char*, json, json>> cases = {
      {"title, comment and design members",
       {{"designtitle", "T"}, {"comment", "c"}, {"schema", 1}, {"designid", "d"}, {"pred", {{"spm", 5}}},
        {"mia", json::array()}},
       {{"designTitle", "T"}, {"comment", "c"}, {"design", {{"comment", "c"}, {"pred", {{"spm", 5}}}, {"mia", json::array()}}}}},
      {"nothing of a design", {{"designtitle", "T"}, {"schema", 1}}, {{"designTitle", "T"}, {"design", nullptr}}},
      {"comment not text", {{"comment", 5}, {"well_depth", 100}}, {{"design", {{"well_depth", 100}}}}},
      {"not an object", json::array({1}), {{"design", nullptr}}},
  };
  for (const auto& c : cases) EXPECT_EQ(BuildDesignSummary(std::get<1>(c)), std::get<2>(c)) << std::get<0>(c);
}

TEST(CloudDesignSummary, ListEntryFieldsFillTheirWidth) {
  // Longer texts are cut to fill their fixed arrays with no terminator: the 37-character id keeps
  // 36 and the 200-character comment keeps 128. A title that is not a string leaves its field
  // empty.
  const std::string uuid(36, 'a'), stamp(24, '1');
  DesignInfo_t info = DesignInfoFromListEntry(
      {{"designId", uuid + "b"}, {"updatedAt", stamp}, {"designTitle", 7}, {"shortcomment", std::string(200, 'x')}});
  EXPECT_EQ(std::string(info.designId, sizeof info.designId), uuid);
  EXPECT_EQ(std::string(info.updatedAt, sizeof info.updatedAt), stamp);
  EXPECT_EQ(info.designTitle[0], '\0');
  EXPECT_EQ(std::string(info.shortComment, sizeof info.shortComment), std::string(128, 'x'));
}
