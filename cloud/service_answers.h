// What the link takes from the answers of the services: the tokens of a
// login or renewal, the error type of a refusal, the user of an API key, the
// design list, a design, a new design's identifier. Every answer is parsed
// within the bounds of files/bounded_json.h. A reader that cannot use an
// answer logs one line that begins with `caller` and names what was missing,
// never any part of a token.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "vorn.h"

struct IssuedTokens {
  std::string access, id, refresh;
};

// The identity service's "AuthenticationResult": "AccessToken" and
// "IdToken", and with `withRefresh` also "RefreshToken".
std::optional<IssuedTokens> ReadIdentityAnswer(const std::string& body, bool withRefresh, const char* caller);
// The login service's renewal: "accessToken" and "idToken".
std::optional<IssuedTokens> ReadRenewalAnswer(const std::string& body, const char* caller);
// The string member `key` of an error answer ("__type", "message"); empty
// when the answer has none.
std::string ReadErrorText(const std::string& body, const char* key, const char* caller);

// The account service's answer about an API key, a JSON object; a member
// that is missing or not a string stays unset. Nothing, with a line, when
// the answer is not a JSON object, or a member names the user with a
// control character or bytes that are not UTF-8: the host gets these texts
// as they are.
struct ApiKeyUser {
  std::optional<std::string> userId, username;
};
std::optional<ApiKeyUser> ReadApiKeyAnswer(const std::string& body, const char* caller);

// More entries than any user keeps: a longer list is a broken answer.
constexpr size_t kMaxDesignListEntries = 100000;
// The entries of a list answer {"designs": [...]}; nothing when the answer
// holds no such list.
std::optional<std::vector<DesignInfo_t>> ReadDesignList(const std::string& body, const char* caller);
// The design document of a fetch answer {"design": D}: D's own "design"
// object, or D itself when it holds "diag" or "pred"; with "designtitle"
// from D's "designTitle" and "designid" = id. Null when there is none.
nlohmann::json ReadDesignAnswer(const std::string& body, const std::string& id, const char* caller);
// "designId" of a save or submission answer; empty when there is none.
std::string ReadDesignId(const std::string& body, const char* caller);

// A design identifier that names one design below the designs path: not
// empty, not "." or "..", without "/". Anything else would address the
// collection, or a path outside it, once the URL is resolved.
bool IsUsableDesignId(const std::string& id);
