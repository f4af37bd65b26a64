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
#include <string>

#include "cloud/id_token.h"
#include "cloud/service_answers.h"
#include "fuzz/design_fuzz.h"

namespace {

std::string base64Url(const std::string& in) {
  static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8 | (unsigned char)in[i + 2];
    for (int s = 18; s >= 0; s -= 6) out.push_back(table[(v >> s) & 63]);
  }
  const size_t left = in.size() - i;
  if (left > 0) {
    unsigned v = (unsigned char)in[i] << 16 | (left == 2 ? (unsigned char)in[i + 1] << 8 : 0);
    out.push_back(table[(v >> 18) & 63]);
    out.push_back(table[(v >> 12) & 63]);
    if (left == 2) out.push_back(table[(v >> 6) & 63]);
  }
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  silenceLog();
  const std::string body(reinterpret_cast<const char*>(data), size);

  checkTokens(ReadIdentityAnswer(body, true, "fuzz"));
  checkTokens(ReadIdentityAnswer(body, false, "fuzz"));
  checkTokens(ReadRenewalAnswer(body, "fuzz"));
  ReadErrorText(body, "__type", "fuzz");
  ReadApiKeyAnswer(body, "fuzz");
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
  } catch (const MalformedIdToken&) {
  }
  // And as a whole token.
  try {
    ParseJWTAndExtractUserInfo(body, "fallback", "fuzz");
  } catch (const MalformedIdToken&) {
  }
  return 0;
}
