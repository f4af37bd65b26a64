// Renewal of a login through the library against the fake service: the two
// routes and how each answer is taken (status lines, stored login, the
// tokens the host sees), the renewal after a refused design request, and a
// login that races a renewal in flight.
#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "tests/cloud/cloud_test_fixture.h"
#include "tests/cloud/sleep_shim.h"

using cloudtest::Answer;
using cloudtest::current;
using cloudtest::idToken;
using cloudtest::kAccess;
using cloudtest::kApiKey;
using cloudtest::kRefresh;
using nlohmann::json;

namespace {

std::vector<int> head(std::vector<int> v, size_t n) {
  if (v.size() > n) v.resize(n);
  return v;
}

}  // namespace

class CloudRefresh : public cloudtest::CloudFixture {};

// Each way a renewal can end. A restored login renews at once; the routes
// are the login service's "/refresh-token" and then, unless that refused the
// token, the identity service. Only an explicit refusal ends the login; every
// other failure is tried again five minutes later.
TEST_F(CloudRefresh, RenewalRoutes) {
  const json renewed = {{"accessToken", "acc-renewed"}, {"idToken", idToken(cloudtest::aliceClaims())}};
  const json identityRenewed = {{"AuthenticationResult", {{"AccessToken", "acc-renewed"},
                                                          {"IdToken", idToken(cloudtest::aliceClaims())}}}};
  const json refused = {{"__type", "NotAuthorizedException"}, {"message", "Refresh Token has expired"}};
  enum class End { Renewed, LoggedOut, Retried };
  struct Case {
    const char* name;
    Answer service, identity;
    std::vector<int> statuses;  // from the restore on, up to the outcome
    bool identityAsked;
    End end;
  };
  const std::vector<Case> cases = {
      {"login service renews", Answer::Json(200, renewed), Answer::Json(500, nullptr), {12, 61, 63}, false,
       End::Renewed},
      {"login service fails, identity service renews", Answer::Json(500, {{"message", "boom"}}),
       Answer::Json(200, identityRenewed), {12, 61, 63}, true, End::Renewed},
      {"login service refuses the token",
       Answer::Json(401, {{"message", "NotAuthorizedException: Refresh Token has expired"}}),
       Answer::Json(200, identityRenewed), {12, 61, 10, 50}, false, End::LoggedOut},
      {"identity service refuses the token", Answer::Json(500, nullptr), Answer::Json(400, refused),
       {12, 61, 10, 50}, true, End::LoggedOut},
      {"no answer from either", Answer::Dropped(), Answer::Dropped(), {12, 61, 65, 12}, true, End::Retried},
      {"both overloaded", Answer::Json(503, nullptr), Answer::Json(500, {{"__type", "InternalErrorException"}}),
       {12, 61, 12}, true, End::Retried},
      {"too many requests", Answer::Json(429, nullptr), Answer::Json(429, nullptr), {12, 61, 12}, true,
       End::Retried},
      {"identity answer without tokens", Answer::Json(500, nullptr), Answer::Json(200, {{"Session", "x"}}),
       {12, 61, 64, 12}, true, End::Retried},
      {"renewed id token unreadable", Answer::Json(200, {{"accessToken", "acc-x"}, {"idToken", "garbage"}}),
       Answer::Json(500, nullptr), {12, 61, 64, 12}, false, End::Retried},
      // A user name that would carry a line break to the host is not taken.
      {"renewed id token names the user with a line break",
       Answer::Json(200, {{"accessToken", "acc-x"},
                          {"idToken", idToken({{"sub", "sub-1234"}, {"username", "alice\nRefreshLogin: root"}})}}),
       Answer::Json(500, nullptr), {12, 61, 64, 12}, false, End::Retried},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.clear();
    status.clear();
    storeAliceLogin();
    service.route("POST", "/login/refresh-token", c.service);
    service.route("POST", "/cognito", c.identity);
    FasterSleep faster(100000);
    {
      Engine e;
      const long before = static_cast<long>(std::time(nullptr));
      ASSERT_EQ(::Login(e, "alice", ""), 1);
      switch (c.end) {
        case End::Renewed:
          ASSERT_TRUE(status.waitFor(63));
          EXPECT_EQ(current(GetCurrentAccessToken, e), "acc-renewed");
          break;
        case End::LoggedOut:
          ASSERT_TRUE(status.waitFor(50));
          EXPECT_EQ(current(GetCurrentAccessToken, e), "");
          break;
        case End::Retried:
          // The next attempt comes after the (shortened) five minutes.
          ASSERT_EQ(service.waitFor("/login/refresh-token", 2).size(), 2u);
          EXPECT_EQ(current(GetCurrentUsername, e), "");  // nothing of a renewal not taken
          break;
      }
      EXPECT_EQ(head(status.codes(), c.statuses.size()), c.statuses);
      auto identity = service.requestsTo("/cognito");
      EXPECT_EQ(!identity.empty(), c.identityAsked);
      if (!identity.empty()) {
        EXPECT_EQ(identity[0].body,
                  R"({"AuthFlow":"REFRESH_TOKEN_AUTH","AuthParameters":{"REFRESH_TOKEN":"ref-stored",)"
                  R"("USERNAME":"alice"},"ClientId":"vorn-desktop-client"})");
        EXPECT_EQ(identity[0].header("X-Amz-Target"), "AWSCognitoIdentityProviderService.InitiateAuth");
        EXPECT_EQ(identity[0].header("Content-Type"), "application/x-amz-json-1.1");
        EXPECT_FALSE(identity[0].has("Authorization"));
      }
      if (c.end == End::Renewed) {
        json stored = json::parse(home.readAuthFile());
        EXPECT_EQ(stored.at("refreshtoken"), "ref-stored");
        EXPECT_GE(stored.at("expiration").get<long>(), before + 2592000);
      }
    }
    EXPECT_EQ(home.authFileExists(), c.end != End::LoggedOut);
  }
}

// A password login's first renewal comes 45 minutes later, with the refresh
// token of that login.
TEST_F(CloudRefresh, PasswordLoginRenewsAfterItsInterval) {
  Engine e;
  loginAlice(e);
  service.route("POST", "/login/refresh-token",
                Answer::Json(200, {{"accessToken", "acc-renewed"}, {"idToken", aliceToken}}));
  EXPECT_TRUE(service.requestsTo("/login/refresh-token").empty());
  FasterSleep faster(100000);
  ASSERT_TRUE(status.waitFor(63));
  auto renewals = service.requestsTo("/login/refresh-token");
  ASSERT_EQ(renewals.size(), 1u);
  EXPECT_EQ(renewals[0].json().at("refreshToken"), kRefresh);
  EXPECT_EQ(current(GetCurrentAccessToken, e), "acc-renewed");
}

// A design request refused with 401 renews the login once, with this
// login's own refresh token even when the shared stored file has meanwhile
// been taken by another account, and is sent once more with the new token.
TEST_F(CloudRefresh, RefusedRequestRenewsOnceAndRepeatsOnce) {
  Engine e;
  loginAlice(e);
  home.writeAuthFile(R"({"expiration": 99999999999, "refreshtoken": "ref-mallory", "username": "mallory"})");
  service.route("POST", "/login/refresh-token",
                Answer::Json(200, {{"accessToken", "acc-new"}, {"idToken", aliceToken}}));
  service.route("GET", "/design/designs",
                {Answer::Json(401, {{"message", "Unauthorized"}}),
                 Answer::Json(200, {{"designs", {{{"designId", "d-1"}}}}})});
  EXPECT_EQ(FetchDesigns(e, true), 1);
  auto requests = service.requestsTo("/design/designs");
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].header("Authorization"), "Bearer " + kAccess);
  EXPECT_EQ(requests[1].header("Authorization"), "Bearer acc-new");
  auto renewals = service.requestsTo("/login/refresh-token");
  ASSERT_EQ(renewals.size(), 1u);
  EXPECT_EQ(renewals[0].json().at("refreshToken"), kRefresh);
  EXPECT_EQ(renewals[0].json().at("username"), "alice");
  EXPECT_EQ(current(GetCurrentUsername, e), "alice");

  // A second 401 is the answer: no further renewal, no third request.
  service.clear();
  service.route("POST", "/login/refresh-token",
                Answer::Json(200, {{"accessToken", "acc-newer"}, {"idToken", aliceToken}}));
  service.route("GET", "/design/designs", Answer::Json(401, {{"message", "Unauthorized"}}));
  EXPECT_EQ(FetchDesigns(e, true), 0);
  EXPECT_EQ(service.requestsTo("/design/designs").size(), 2u);
  EXPECT_EQ(service.requestsTo("/login/refresh-token").size(), 1u);
}

TEST_F(CloudRefresh, ApiKeyLoginHasNothingToRenew) {
  Engine e;
  service.route("GET", "/account/api-keys/whoami", Answer::Json(200, {{"userId", "u-1"}}));
  ASSERT_EQ(LoginWithApiKey(e, kApiKey.c_str()), 1);
  storeAliceLogin();
  service.route("GET", "/design/designs", Answer::Json(401, {{"message", "Unauthorized"}}));
  EXPECT_EQ(FetchDesigns(e, true), 0);
  EXPECT_EQ(service.requestsTo("/design/designs").size(), 1u);
  EXPECT_TRUE(service.requestsTo("/login/refresh-token").empty());
}

// A login while a renewal of the previous one waits for its answer: the
// renewal is stopped before the login's own request, and never overwrites
// the new login's tokens or stored file.
TEST_F(CloudRefresh, LoginRacingARenewal) {
  storeAliceLogin("ref-old");
  service.hold("renewal");
  service.route("POST", "/login/refresh-token",
                Answer::Json(200, {{"accessToken", "acc-old-renewed"}, {"idToken", aliceToken}}).heldAt("renewal"));
  {
    Engine e;
    ASSERT_EQ(::Login(e, "alice", ""), 1);
    ASSERT_EQ(service.waitFor("/login/refresh-token", 1).size(), 1u);
    // The login joins the old renewal before it returns: whatever that
    // renewal would have stored is stored by now.
    loginAlice(e);
    service.release("renewal");  // the renewal's answer, if it still waits for one, comes after the login
    EXPECT_EQ(current(GetCurrentAccessToken, e), kAccess);
    EXPECT_EQ(json::parse(home.readAuthFile()).at("refreshtoken"), kRefresh);
  }
  EXPECT_EQ(json::parse(home.readAuthFile()).at("refreshtoken"), kRefresh);
  auto codes = status.codes();
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 63), 0);
}
