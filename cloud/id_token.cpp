// Decodes an id token's header and claims with cpp-jwt's base64url decoder
// and the JSON library, without verifying the signature. cpp-jwt's decoder
// indexes a table with each input byte, so every byte is checked against the
// base64url alphabet first; anything else is a malformed token, reported by
// exception to the login or renewal that asked.
#include "cloud/id_token.h"

#include <jwt/base64.hpp>
#include <nlohmann/json.hpp>

#include "engine/logging.h"
#include "engine/printable_text.h"
#include "files/bounded_json.h"

namespace {

bool isBase64Url(const std::string& part) {
  if (part.empty()) return false;
  for (unsigned char c : part) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

nlohmann::json decodePart(const std::string& part, const char* what) {
  if (!isBase64Url(part)) throw MalformedIdToken(std::string("id token ") + what + " is not base64url text");
  std::string text = jwt::base64_uri_decode(part.data(), part.size());
  nlohmann::json value;
  const std::string name = std::string("the id token's ") + what;
  if (!ParseBoundedJson(text, kSmallJson, name.c_str(), &value))
    throw MalformedIdToken(std::string("id token ") + what + " is not JSON");
  return value;
}

}  // namespace

IdTokenUser ParseJWTAndExtractUserInfo(const std::string& idToken, const std::string& fallbackUser,
                                       const char* caller) {
  size_t dot1 = idToken.find('.');
  size_t dot2 = dot1 == std::string::npos ? dot1 : idToken.find('.', dot1 + 1);
  if (dot2 == std::string::npos) throw MalformedIdToken("id token does not have three parts");
  nlohmann::json header = decodePart(idToken.substr(0, dot1), "header");
  if (!header.is_object()) throw MalformedIdToken("id token header is not a JSON object");
  nlohmann::json claims = decodePart(idToken.substr(dot1 + 1, dot2 - dot1 - 1), "claims");

  IdTokenUser user{"UNKNOWN", "UNKNOWN"};
  if (claims.is_object() && !claims.empty()) {
    auto sub = claims.find("sub");
    if (sub != claims.end() && sub->is_string()) user.cognitoSub = sub->get<std::string>();
    auto name = claims.find("username");
    if (name != claims.end() && name->is_string()) {
      user.username = name->get<std::string>();
      Logme("%s: user name from the id token: %s", caller, printable(user.username).c_str());
    } else {
      user.username = fallbackUser;
    }
  } else {
    user.username = fallbackUser;
  }
  for (const std::string* name : {&user.cognitoSub, &user.username})
    if (!printableAsIs(*name))
      throw MalformedIdToken("the user \"" + printable(*name) + "\" named in the id token holds control characters");
  return user;
}
