// Feeds arbitrary bytes to everything the cloud link reads from the
// services, as each answer would arrive: the login and renewal answers, an
// error answer, the API-key answer, the design list, a design (then loaded
// into an engine object, as GetDesign does), a new design's identifier, and
// an id token whose claims are the bytes. Each must be taken or refused
// without a crash, a leak or undefined behaviour, and what is taken must be
// what the link relies on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <jwt/base64.hpp>
#include <string>

#include "cloud/id_token.h"
#include "cloud/service_answers.h"
#include "engine/printable_text.h"
#include "fuzz/design_fuzz.h"

namespace {

// The token library's encoder, whose decoder the link reads tokens with.
std::string base64Url(const std::string& in) {
  std::string out = jwt::base64_encode(in.data(), in.size());
  out.resize(jwt::base64_uri_encode(&out[0], out.size()));
  return out;
}

bool usableToken(const std::string& t) {
  if (t.empty()) return false;
  for (unsigned char c : t)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

void checkTokens(const std::optional<IssuedTokens>& tokens) {
  if (tokens && (!usableToken(tokens->access) || !usableToken(tokens->id))) std::abort();
}

// The user's names reach the host as they are: never with a control character.
void checkName(const std::string& name) {
  if (!printableAsIs(name)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  silenceLog();
  const std::string body(reinterpret_cast<const char*>(data), size);

  checkTokens(ReadIdentityAnswer(body, true, "fuzz"));
  checkTokens(ReadIdentityAnswer(body, false, "fuzz"));
  checkTokens(ReadRenewalAnswer(body, "fuzz"));
  ReadErrorText(body, "__type", "fuzz");
  if (const std::optional<ApiKeyUser> user = ReadApiKeyAnswer(body, "fuzz")) {
    if (user->userId) checkName(*user->userId);
    if (user->username) checkName(*user->username);
  }
  ReadDesignId(body, "fuzz");

  auto list = ReadDesignList(body, "fuzz");
  if (list && list->size() > kMaxDesignListEntries) std::abort();

  const nlohmann::json design = ReadDesignAnswer(body, "d-1", "fuzz");
  if (!design.is_null()) {
    if (!design.is_object() || design.value("designid", std::string()) != "d-1") std::abort();
    vorn v;
    const std::string before = writtenDesign(v);
    if (!v.ParseDesignFileVorn(design) && writtenDesign(v) != before) std::abort();
  }

  // The bytes as an id token's claims.
  const std::string token = base64Url(R"({"alg":"RS256","typ":"JWT"})") + "." + base64Url(body) + ".c2ln";
  try {
    IdTokenUser user = ParseJWTAndExtractUserInfo(token, "fallback", "fuzz");
    if (user.username.empty() && user.cognitoSub.empty()) std::abort();
    checkName(user.username);
    checkName(user.cognitoSub);
  } catch (const MalformedIdToken&) {
  }
  // And as a whole token.
  try {
    ParseJWTAndExtractUserInfo(body, "fallback", "fuzz");
  } catch (const MalformedIdToken&) {
  }
  return 0;
}
