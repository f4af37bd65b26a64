// Design storage and submission through the library against the fake
// service: the requests each call sends and what it makes of each answer,
// the list entries the host reads, a design saved and fetched back whole,
// the data-sync switch, and asynchronous submissions.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "tests/cloud/cloud_test_fixture.h"

using cloudtest::Answer;
using cloudtest::kAccess;
using cloudtest::kApiKey;
using nlohmann::json;

namespace {

const std::string kUuid = "3f2b8c1e-9a4d-4e7b-8c21-5d6f7a8b9c0d";  // 36 characters
const std::string kStamp = "2024-05-01T12:34:56.789Z";             // 24 characters

std::string samplePath() { return std::string(VORN_SOURCE_DIR) + "/examples/sample_well.vorn"; }

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A field of a list entry as the header says to read it: at most its width.
template <size_t N>
std::string field(const char (&f)[N]) {
  return std::string(f, strnlen(f, N));
}

}  // namespace

class CloudDesigns : public cloudtest::CloudFixture {
 protected:
  // The design document the engine writes now.
  std::string document(vorn_opaque* h) {
    const std::string path = home.path() + "/written.vorn";
    EXPECT_EQ(WriteDesignFile(h, path.c_str()), 1);
    return readFile(path);
  }
  void loginWithKey(vorn_opaque* h) {
    service.route("GET", "/account/api-keys/whoami", Answer::Json(200, {{"userId", "u-1"}, {"username", "k"}}));
    ASSERT_EQ(LoginWithApiKey(h, kApiKey.c_str()), 1);
  }
};

TEST_F(CloudDesigns, ListEntriesReachTheHostWhole) {
  Engine e;
  EXPECT_EQ(FetchDesigns(e, false), -1);  // nothing asked for yet
  loginWithKey(e);
  const std::string longTitle = std::string(63, 'T') + "\xC3\xA9" + "more";  // the cut would split the e-acute
  service.route("GET", "/design/designs",
                Answer::Json(200, {{"designs",
                                    {{{"designId", kUuid},
                                      {"updatedAt", kStamp},
                                      {"designTitle", "Well 7"},
                                      {"shortcomment", "short"}},
                                     "not an entry",
                                     {{"designId", 12}, {"designTitle", longTitle}, {"updatedAt", kStamp + "+extra"}}}}}));
  ASSERT_EQ(FetchDesigns(e, true), 3);
  auto sent = service.requestsTo("/design/designs");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "GET");
  EXPECT_EQ(sent[0].header("X-API-Key"), kApiKey);

  static_assert(sizeof(DesignInfo_t) == 252, "the list entry's layout is part of the interface");
  std::vector<DesignInfo_t> list(3);
  std::memset(list.data(), 0x7f, sizeof(DesignInfo_t) * 3);
  ASSERT_EQ(GetDesigns(e, list.data()), 1);
  EXPECT_EQ(field(list[0].designId), kUuid);
  EXPECT_EQ(field(list[0].updatedAt), kStamp);
  EXPECT_EQ(field(list[0].designTitle), "Well 7");
  EXPECT_EQ(field(list[0].shortComment), "short");
  EXPECT_EQ(list[0].designTitle[6], '\0');  // shorter texts are padded
  for (auto* f : {list[1].designId, list[1].updatedAt, list[1].designTitle, list[1].shortComment})
    EXPECT_EQ(f[0], '\0');
  EXPECT_EQ(field(list[2].designId), "");
  EXPECT_EQ(field(list[2].designTitle), std::string(63, 'T'));
  EXPECT_EQ(field(list[2].updatedAt), kStamp);
  EXPECT_EQ(FetchDesigns(e, false), 3);
}

TEST_F(CloudDesigns, ListAnswersThatGiveNoList) {
  struct Case {
    const char* name;
    Answer answer;
  };
  const std::vector<Case> cases = {
      {"empty list", Answer::Json(200, {{"designs", json::array()}})},
      {"designs not an array", Answer::Json(200, {{"designs", json::object()}})},
      {"not JSON", Answer::Text(200, "<html/>")},
      {"server fault", Answer::Json(500, {{"message", "boom"}})},
      {"no answer", Answer::Dropped()},
  };
  Engine e;
  loginWithKey(e);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.route("GET", "/design/designs", {Answer::Json(200, {{"designs", {{{"designId", "old"}}}}}), c.answer});
    ASSERT_EQ(FetchDesigns(e, true), 1);
    EXPECT_EQ(FetchDesigns(e, true), 0);
    DesignInfo_t untouched;
    std::memset(&untouched, 0x7f, sizeof untouched);
    EXPECT_EQ(GetDesigns(e, &untouched), 0);
    EXPECT_EQ(untouched.designId[0], 0x7f);
  }
}

TEST_F(CloudDesigns, WithoutLoginNothingIsSent) {
  Engine e;
  EXPECT_EQ(FetchDesigns(e, true), -1);
  EXPECT_EQ(GetDesign(e, "d-1"), 0);
  EXPECT_EQ(SaveCurrentDesign(e, false), 0);
  EXPECT_EQ(DeleteDesign(e, "d-1"), 0);
  EXPECT_TRUE(service.requests().empty());
}

// The identifier is one escaped path segment, sent as given and kept as
// given.
TEST_F(CloudDesigns, GetDeleteEscapeTheIdentifier) {
  Engine e;
  loginWithKey(e);
  const std::string id = "a b%c?d";
  const std::string path = "/design/designs/a%20b%25c%3Fd";
  service.route("GET", path, Answer::Json(200, {{"design", {{"designTitle", "Fetched"}, {"design", {{"pred", {{"spm", 6.5}}}}}}}}));
  service.route("DELETE", path, Answer::Text(204, ""));
  EXPECT_EQ(GetDesign(e, id.c_str()), 1);
  EXPECT_EQ(std::string(GetDesignID(e)), id);
  EXPECT_EQ(std::string(GetDesignTitle(e)), "Fetched");
  EXPECT_EQ(DeleteDesign(e, id.c_str()), 1);
  auto sent = service.requests();
  ASSERT_EQ(sent.size(), 3u);  // the key check, the fetch, the delete
  EXPECT_EQ(sent[1].method, "GET");
  EXPECT_EQ(sent[1].path, path);
  EXPECT_EQ(sent[2].method, "DELETE");
  EXPECT_EQ(sent[2].path, path);
  EXPECT_EQ(sent[2].body, "");
}

// An identifier that names no design below the designs path (empty, ".",
// "..", or with a "/") is refused before any request, whether the host gives
// it, a design document holds it or the service hands it out for a new
// design: sent, it would address the collection itself or a path beside it.
TEST_F(CloudDesigns, IdentifiersThatNameNoDesignAreRefused) {
  Engine e;
  loginWithKey(e);
  for (const char* path : {"/design/", "/design/designs/", "/design/designs", "/design/designs/.."}) {
    service.route("GET", path, Answer::Json(200, {{"design", {{"pred", {{"spm", 5.0}}}}}}));
    service.route("DELETE", path, Answer::Text(204, ""));
    service.route("PUT", path, Answer::Json(200, nullptr));
  }
  const size_t keyCheck = service.requests().size();
  for (const char* id : {"", ".", "..", "a/b", "../designs", "/", "./."}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(DeleteDesign(e, id), 0);
    EXPECT_EQ(GetDesign(e, id), 0);
    EXPECT_TRUE(log.contains("names no design; nothing sent"));
  }
  EXPECT_EQ(service.requests().size(), keyCheck);

  // From a design document.
  for (const char* id : {".", "..", "x/../.."}) {
    SCOPED_TRACE(id);
    const std::string text = std::string(R"({"designtitle":"T","designid":")") + id + R"("})";
    ASSERT_EQ(ParseDesignFileContents(e, text.c_str(), 'V'), 1);
    EXPECT_EQ(SaveCurrentDesign(e, true), 0);
  }
  EXPECT_EQ(service.requests().size(), keyCheck);

  // From the service, for a new design: stored, but the name is not kept,
  // so the next overwrite stores a new design again instead of a PUT to it.
  ASSERT_EQ(ParseDesignFileContents(e, R"({"designtitle":"T","designid":""})", 'V'), 1);
  service.route("POST", "/design/designs", Answer::Json(201, {{"designId", ".."}}));
  EXPECT_EQ(SaveCurrentDesign(e, true), 1);
  EXPECT_STREQ(GetDesignID(e), "");
  EXPECT_EQ(SaveCurrentDesign(e, true), 1);
  auto sent = service.requests();
  ASSERT_EQ(sent.size(), keyCheck + 2);
  EXPECT_EQ(sent[keyCheck].method, "POST");
  EXPECT_EQ(sent[keyCheck + 1].method, "POST");
}

// A path is sent as written: dot segments in an identifier-like segment are
// not resolved by the transport.
TEST_F(CloudDesigns, DotsInsideAnIdentifierStayInItsSegment) {
  Engine e;
  loginWithKey(e);
  service.route("DELETE", "/design/designs/..a", Answer::Text(204, ""));
  EXPECT_EQ(DeleteDesign(e, "..a"), 1);
  auto sent = service.requestsTo("/design/designs/..a");
  ASSERT_EQ(sent.size(), 1u);
}

TEST_F(CloudDesigns, FetchedAnswersThatLoadNothing) {
  struct Case {
    const char* name;
    Answer answer;
  };
  const std::vector<Case> cases = {
      {"no design document", Answer::Json(200, {{"design", {{"title", "T"}}}})},
      {"design not an object", Answer::Json(200, {{"design", "text"}})},
      {"not JSON", Answer::Text(200, "{")},
      {"not found", Answer::Json(404, {{"message", "no such design"}})},
      {"document the reader refuses", Answer::Json(200, {{"design", {{"design", {{"pred", {{"spm", "fast"}}}}}}}})},
  };
  Engine e;
  loginWithKey(e);
  ASSERT_EQ(ParseDesignFile(e, samplePath().c_str()), 1);
  const std::string before = document(e);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.route("GET", "/design/designs/d-9", c.answer);
    EXPECT_EQ(GetDesign(e, "d-9"), 0);
    EXPECT_EQ(document(e), before);  // the design, its identifier included
  }
}

TEST_F(CloudDesigns, DeleteOutcomes) {
  Engine e;
  loginWithKey(e);
  const std::vector<std::pair<Answer, int>> cases = {
      {Answer::Text(204, ""), 1}, {Answer::Json(200, {{"deleted", true}}), 1}, {Answer::Json(404, nullptr), 0},
      {Answer::Json(500, nullptr), 0}};
  for (const auto& c : cases) {
    service.route("DELETE", "/design/designs/d-1", c.first);
    EXPECT_EQ(DeleteDesign(e, "d-1"), c.second);
  }
  EXPECT_TRUE(log.contains("Not found"));
}

// A save sends the design summary; the identifier the service gives a new
// design is kept, so the next save with overwrite replaces that design.
TEST_F(CloudDesigns, SaveNewThenOverwrite) {
  Engine e;
  loginAlice(e);
  ASSERT_EQ(ParseDesignFile(e, samplePath().c_str()), 1);
  const std::string comment = std::string(123, 'c') + "\xC3\xA9" + std::string(75, 'd');  // 200 bytes
  ASSERT_EQ(SetComment(e, comment.c_str()), 1);
  service.route("POST", "/design/designs", Answer::Json(201, {{"designId", kUuid}}));
  service.route("PUT", "/design/designs/" + kUuid, Answer::Json(200, {{"ok", true}}));

  // Overwrite asked for, but the design has no identifier yet: a new design.
  EXPECT_EQ(SaveCurrentDesign(e, true), 1);
  EXPECT_EQ(std::string(GetDesignID(e)), kUuid);
  EXPECT_EQ(SaveCurrentDesign(e, true), 1);
  auto sent = service.requestsTo("/design/designs");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "POST");
  EXPECT_EQ(sent[0].header("Authorization"), "Bearer " + kAccess);
  auto put = service.requestsTo("/design/designs/" + kUuid);
  ASSERT_EQ(put.size(), 1u);
  EXPECT_EQ(put[0].method, "PUT");

  // The summary: compact, members in name order, the comment shortened on a
  // character boundary and whole inside the design, which keeps the survey
  // and none of the document's own bookkeeping.
  json doc = json::parse(document(e));
  json summary = sent[0].json();
  EXPECT_EQ(sent[0].body, summary.dump());
  EXPECT_EQ(summary.at("designTitle"), doc.at("designtitle"));
  EXPECT_EQ(summary.at("comment"), std::string(123, 'c') + "...");
  const json& design = summary.at("design");
  for (const char* key : {"well_depth", "lib", "version", "platform", "comment", "casing", "mia", "diag", "pred"})
    EXPECT_EQ(design.at(key), doc.at(key)) << key;
  for (const char* key : {"schema", "designid", "designtitle"}) EXPECT_FALSE(design.contains(key)) << key;
  EXPECT_EQ(design.at("mia").size(), 9u);
}

TEST_F(CloudDesigns, SaveRefusedOrFailed) {
  Engine e;
  loginWithKey(e);
  service.route("POST", "/design/designs", Answer::Json(500, {{"message", "boom"}}));
  EXPECT_EQ(SaveCurrentDesign(e, false), 0);
  EXPECT_STREQ(GetDesignID(e), "");
  service.route("POST", "/design/designs", Answer::Text(200, "stored, but not JSON"));
  EXPECT_EQ(SaveCurrentDesign(e, false), 1);
  EXPECT_STREQ(GetDesignID(e), "");
}

// Saved and fetched again, a design comes back as it was: the document the
// second engine writes is the one the first wrote.
TEST_F(CloudDesigns, SaveAndFetchGiveTheSameDesign) {
  Engine first, second;
  loginWithKey(first);
  loginWithKey(second);
  ASSERT_EQ(ParseDesignFile(first, samplePath().c_str()), 1);
  ASSERT_EQ(SetComment(first, "Pump set at 7950 ft \xE2\x80\x94 fluid level 6000 ft"), 1);
  service.route("POST", "/design/designs", Answer::Json(201, {{"designId", kUuid}}));
  ASSERT_EQ(SaveCurrentDesign(first, false), 1);
  json stored = service.requestsTo("/design/designs").at(0).json();
  service.route("GET", "/design/designs/" + kUuid, Answer::Json(200, {{"design", stored}}));

  // The second engine held another survey before: the fetched one replaces it.
  const double md[] = {0, 1000}, inc[] = {0, 30}, azi[] = {0, 90};
  ASSERT_EQ(SetDeviationSurvey(second, 2, md, inc, azi), 1);
  ASSERT_EQ(GetDesign(second, kUuid.c_str()), 1);
  EXPECT_EQ(document(second), document(first));

  // A design stored without a survey leaves none behind either.
  stored["design"].erase("mia");
  service.route("GET", "/design/designs/d-2", Answer::Json(200, {{"design", stored}}));
  ASSERT_EQ(GetDesign(second, "d-2"), 1);
  EXPECT_EQ(GetDeviationSurveyCount(second), 0);
}

TEST_F(CloudDesigns, SubmissionOutcomes) {
  struct Case {
    const char* name;
    Answer answer;
    int result;
    int finalStatus;
  };
  const std::vector<Case> cases = {
      {"accepted", Answer::Json(201, {{"designId", "sub-1"}}), 1, 73},
      {"accepted, answer not JSON", Answer::Text(200, "thanks"), 1, 73},
      {"unauthorised: no renewal", Answer::Json(401, {{"message", "Unauthorized"}}), 0, 77},
      {"too many submissions", Answer::Json(429, {{"message", "slow down"}}), 0, 76},
      {"server fault", Answer::Json(500, nullptr), 0, 77},
      {"no answer", Answer::Dropped(), 0, 75},
  };
  Engine e;
  loginAlice(e);
  ASSERT_EQ(ParseDesignFile(e, samplePath().c_str()), 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.clear();
    status.clear();
    service.route("POST", "/design/designs/upload-external", c.answer);
    EXPECT_EQ(SubmitDesign(e, "reviewer@example.com", false), c.result);
    EXPECT_EQ(status.codes(), (std::vector<int>{70, c.finalStatus}));
    auto sent = service.requestsTo("/design/designs/upload-external");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(service.requestsTo("/login/refresh-token").empty());
    EXPECT_EQ(sent[0].header("Authorization"), "Bearer " + kAccess);
    EXPECT_EQ(sent[0].header("X-Id-Token"), aliceToken);
    json body = sent[0].json();
    EXPECT_EQ(sent[0].body, body.dump());
    json doc = json::parse(document(e));
    EXPECT_EQ(body.at("email"), "reviewer@example.com");
    EXPECT_EQ(body.at("designTitle"), doc.at("designtitle"));
    EXPECT_EQ(body.at("platform"), doc.at("platform"));
    EXPECT_EQ(body.at("version"), doc.at("version"));
    EXPECT_EQ(body.at("design").at("pred"), doc.at("pred"));
  }
}

TEST_F(CloudDesigns, SubmissionWithoutAddressOrTokens) {
  Engine e;
  loginWithKey(e);
  service.route("POST", "/design/designs/upload-external", Answer::Json(201, nullptr));
  EXPECT_EQ(SubmitDesign(e, nullptr, false), 1);
  EXPECT_EQ(SubmitDesign(e, "", false), 1);
  auto sent = service.requestsTo("/design/designs/upload-external");
  ASSERT_EQ(sent.size(), 2u);
  for (const auto& r : sent) {
    EXPECT_FALSE(r.json().contains("email"));
    // The API key is never sent with a submission.
    EXPECT_FALSE(r.has("X-API-Key"));
    EXPECT_FALSE(r.has("Authorization"));
    EXPECT_EQ(r.header("Content-Type"), "application/json");
  }
}

namespace {

// Holds the first "Design Submitted" status line until the test lets it go,
// passing every line on to the receiver installed before. A submission that
// ran on the caller's thread would hold the caller itself: it is let go after
// a time only a hang reaches, and counted.
struct SubmittedGate {
  static inline std::mutex mu;
  static inline std::condition_variable cv;
  static inline bool open = false;
  static inline bool heldTheCaller = false;
  static inline StatusCallback_t next = nullptr;

  static void receive(int code, const char* line) {
    if (next) next(code, line);
    if (code != 73) return;
    std::unique_lock<std::mutex> lock(mu);
    if (!cv.wait_for(lock, std::chrono::seconds(30), [] { return open; })) heldTheCaller = true;
    open = true;
  }
  static void release() {
    {
      std::lock_guard<std::mutex> lock(mu);
      open = true;
    }
    cv.notify_all();
  }
};

}  // namespace

// Asynchronous submissions return at once, also while an earlier one is
// still on its way, go out one after another in the order asked for, and an
// engine object's end waits for those under way: their status lines all
// arrive before DeleteVornObj returns, and none after.
TEST_F(CloudDesigns, AsynchronousSubmissions) {
  service.route("POST", "/design/designs/upload-external", Answer::Json(201, nullptr).after(0.5));
  vorn_opaque* h = CreateVornObj();
  loginWithKey(h);
  status.clear();
  SubmittedGate::open = SubmittedGate::heldTheCaller = false;
  SubmittedGate::next = status_callback;
  SetStatusCallback(&SubmittedGate::receive);
  EXPECT_EQ(SubmitDesign(h, "a@example.com", true), 1);
  SubmittedGate::release();
  EXPECT_EQ(SubmitDesign(h, "b@example.com", true), 1);
  DeleteVornObj(h);
  SetStatusCallback(SubmittedGate::next);
  EXPECT_FALSE(SubmittedGate::heldTheCaller) << "the first submission's answer was awaited by the call";
  EXPECT_EQ(status.codes(), (std::vector<int>{70, 73, 70, 73}));
  auto sent = service.requestsTo("/design/designs/upload-external");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].json().at("email"), "a@example.com");
  EXPECT_EQ(sent[1].json().at("email"), "b@example.com");
}

// A second asynchronous submission while the first waits for a slow
// service returns before the first has been answered.
TEST_F(CloudDesigns, AsynchronousSubmissionDoesNotWaitForTheOneBefore) {
  service.route("POST", "/design/designs/upload-external",
                {Answer::Json(201, nullptr).after(3), Answer::Json(201, nullptr)});
  Engine e;
  loginWithKey(e);
  status.clear();
  EXPECT_EQ(SubmitDesign(e, "a@example.com", true), 1);
  ASSERT_EQ(service.waitFor("/design/designs/upload-external", 1).size(), 1u);
  EXPECT_EQ(SubmitDesign(e, "b@example.com", true), 1);
  auto codes = status.codes();
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 73), 0);  // the first is still waiting
}

// Submissions still on their way are bounded: one more is refused at once
// (70, then 77) rather than piling up another waiting thread.
TEST_F(CloudDesigns, AsynchronousSubmissionsInFlightAreBounded) {
  service.route("POST", "/design/designs/upload-external",
                {Answer::Json(201, nullptr).after(2), Answer::Json(201, nullptr)});
  {
    Engine e;
    loginWithKey(e);
    status.clear();
    for (int i = 0; i < 9; ++i) EXPECT_EQ(SubmitDesign(e, "a@example.com", true), 1);
    auto codes = status.codes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 77), 1);
  }
  auto codes = status.codes();
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 73), 8);
  EXPECT_EQ(service.requestsTo("/design/designs/upload-external").size(), 8u);
}

TEST_F(CloudDesigns, ResetWaitsForTheSubmissionOfTheDesignItReleases) {
  service.route("POST", "/design/designs/upload-external", Answer::Json(201, nullptr).after(0.5));
  Engine e;
  loginWithKey(e);
  status.clear();
  EXPECT_EQ(SubmitDesign(e, "a@example.com", true), 1);
  Reset(e);
  EXPECT_EQ(status.codes(), (std::vector<int>{70, 73}));
  EXPECT_EQ(cloudtest::current(GetCurrentCognitoSub, e), "");
}

// With data sync switched off nothing is sent: one line naming the call.
TEST_F(CloudDesigns, DataSyncSwitchedOff) {
  Engine e;
  loginWithKey(e);
  WaveSettings_t s = GetWaveSettings(e);
  s.suppressDataSync = true;
  ASSERT_EQ(SetWaveSettings(e, s), 1);
  const size_t before = service.requests().size();
  log.take();
  EXPECT_EQ(FetchDesigns(e, true), -1);
  EXPECT_EQ(GetDesign(e, "d-1"), 0);
  EXPECT_EQ(SaveCurrentDesign(e, false), 0);
  EXPECT_EQ(DeleteDesign(e, "d-1"), 0);
  EXPECT_EQ(SubmitDesign(e, nullptr, false), 0);
  EXPECT_EQ(SubmitDesign(e, nullptr, true), 0);
  EXPECT_EQ(service.requests().size(), before);
  auto lines = log.take();
  for (const char* op : {"FetchDesigns", "GetDesign", "SaveCurrentDesign", "DeleteDesign", "SubmitDesign"}) {
    int n = 0;
    for (const auto& l : lines) n += l.rfind(op, 0) == 0;
    EXPECT_EQ(n, std::string(op) == "SubmitDesign" ? 2 : 1) << op;
  }
}

TEST_F(CloudDesigns, FrameChecks) {
  Engine e;
  EXPECT_EQ(GetDesigns(e, nullptr), 0);
  EXPECT_EQ(GetDesign(e, nullptr), 0);
  EXPECT_EQ(DeleteDesign(e, nullptr), 0);
  EXPECT_EQ(FetchDesigns(nullptr, true), 0);
  EXPECT_EQ(SubmitDesign(nullptr, "x", false), 0);
  EXPECT_EQ(SaveCurrentDesign(nullptr, true), 0);
  EXPECT_TRUE(service.requests().empty());
}

// Text that is not UTF-8 in the design (a host may set any bytes) is sent
// with replacement characters: the request is valid JSON and nothing throws,
// on the host's thread or on the submission thread.
TEST_F(CloudDesigns, TextThatIsNotUtf8IsSentReplaced) {
  service.route("POST", "/design/designs", Answer::Json(201, {{"designId", "d-1"}}));
  service.route("POST", "/design/designs/upload-external", Answer::Json(201, nullptr));
  {
    Engine e;
    loginWithKey(e);
    ASSERT_EQ(SetDesignTitle(e, "Well \xff\xfe 9"), 1);
    ASSERT_EQ(SetComment(e, (std::string(126, 'c') + "\xC3").c_str()), 1);
    EXPECT_EQ(SaveCurrentDesign(e, false), 1);
    status.clear();
    EXPECT_EQ(SubmitDesign(e, "a@example.com", true), 1);
  }
  EXPECT_EQ(status.codes(), (std::vector<int>{70, 73}));
  for (const char* path : {"/design/designs", "/design/designs/upload-external"}) {
    auto sent = service.requestsTo(path);
    ASSERT_EQ(sent.size(), 1u) << path;
    json body = sent[0].json();
    ASSERT_FALSE(body.is_discarded()) << path;
    EXPECT_EQ(body.at("designTitle"), "Well \xEF\xBF\xBD\xEF\xBF\xBD 9") << path;
  }
}
