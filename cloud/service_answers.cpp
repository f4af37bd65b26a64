/*
 * Turns service answer bodies into the values the link uses: issued tokens, an error type, the
 * account behind an API key, design lists, design documents and a stored design's id. Each body
 * goes through ParseBoundedJson with a size bound chosen for its kind. An unreadable answer
 * becomes nullopt, an empty string or a null json, never an exception to the caller. Tokens and
 * user names are refused when they hold control characters.
 */
#include "cloud/service_answers.h"

#include <cstring>
#include <memory>
#include <stdexcept>

#include "cloud/design_summary.h"
#include "cloud/http_transport.h"
#include "engine/logging.h"
#include "engine/printable_text.h"
#include "files/bounded_json.h"

using nlohmann::json;

namespace {

// A token goes back out in a header: one with line breaks or other control
// characters would change the request it is put into.
std::string usableToken(const json& object, const char* key) {
  // at throws on a missing key and get throws on a non-string; the callers catch both and log the
  // text.
  std::string token = object.at(key).get<std::string>();
  if (token.empty() || hasControlCharacters(token))
    throw std::runtime_error(std::string(key) + " is empty or holds control characters");
  return token;
}

// The caller's name heads the label, e.g. "DoLogin: the answer".
bool parseAnswer(const std::string& body, const JsonBounds& bounds, const char* caller, json* out) {
  const std::string what = std::string(caller) + ": the answer";
  return ParseBoundedJson(body, bounds, what.c_str(), out);
}

// Null for a non-object or a missing key, so any value can be probed without a type check; the
// pointer lives only as long as object.
const json* member(const json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

const std::string* stringMember(const json& object, const char* key) {
  const json* m = member(object, key);
  return m && m->is_string() ? &m->get_ref<const std::string&>() : nullptr;
}

}  // namespace

// The refresh token is read only when withRefresh is set, as a password login asks.
std::optional<IssuedTokens> ReadIdentityAnswer(const std::string& body, bool withRefresh, const char* caller) {
  json answer;
  if (!parseAnswer(body, kSmallJson, caller, &answer)) return std::nullopt;
  const json* result = member(answer, "AuthenticationResult");
  if (!result) {
    Logme("%s: the answer holds no AuthenticationResult", caller);
    return std::nullopt;
  }
  try {
    IssuedTokens tokens;
    tokens.access = usableToken(*result, "AccessToken");
    tokens.id = usableToken(*result, "IdToken");
    if (withRefresh) tokens.refresh = result->at("RefreshToken").get<std::string>();
    return tokens;
  } catch (const std::exception& e) {
    Logme("%s: the answer cannot be used - %s", caller, e.what());
    return std::nullopt;
  }
}

// Renewal answers carry both tokens at the top level, and tokens.refresh stays empty.
std::optional<IssuedTokens> ReadRenewalAnswer(const std::string& body, const char* caller) {
  json answer;
  if (!parseAnswer(body, kSmallJson, caller, &answer)) return std::nullopt;
  if (!member(answer, "accessToken") || !member(answer, "idToken")) {
    Logme("%s: the answer holds no tokens", caller);
    return std::nullopt;
  }
  try {
    IssuedTokens tokens;
    tokens.access = usableToken(answer, "accessToken");
    tokens.id = usableToken(answer, "idToken");
    return tokens;
  } catch (const std::exception& e) {
    Logme("%s: the answer cannot be used - %s", caller, e.what());
    return std::nullopt;
  }
}

// Empty when the body is not JSON and when the key is missing or not a string, so a caller cannot
// tell these cases apart.
std::string ReadErrorText(const std::string& body, const char* key, const char* caller) {
  json answer;
  if (!parseAnswer(body, kSmallJson, caller, &answer)) return std::string();
  const std::string* text = stringMember(answer, key);
  return text ? *text : std::string();
}

std::optional<ApiKeyUser> ReadApiKeyAnswer(const std::string& body, const char* caller) {
  ApiKeyUser user;
  json answer;
  // Only the account itself vouches for the key: an error page, an empty or
  // cut body, or any JSON value but an object is no answer about it.
  if (!parseAnswer(body, kSmallJson, caller, &answer)) return std::nullopt;
  if (!answer.is_object()) {
    Logme("%s: the answer is not a JSON object; the login is not taken", caller);
    return std::nullopt;
  }
  // A missing name stays unset; a present one with a control character rejects the whole answer
  // rather than only that name.
  for (const char* key : {"userId", "username"}) {
    const std::string* text = stringMember(answer, key);
    if (!text) continue;
    if (!printableAsIs(*text)) {
      Logme("%s: the answer's %s \"%s\" holds control characters; the login is not taken", caller, key,
            printable(*text).c_str());
      return std::nullopt;
    }
    (std::strcmp(key, "userId") == 0 ? user.userId : user.username) = *text;
  }
  return user;
}

std::optional<std::vector<DesignInfo_t>> ReadDesignList(const std::string& body, const char* caller) {
  json answer;
  if (!parseAnswer(body, kDesignListJson, caller, &answer)) return std::nullopt;
  const json* list = member(answer, "designs");
  if (!list || !list->is_array()) {
    Logme("%s: the answer holds no list of designs", caller);
    return std::nullopt;
  }
  // The count is checked before any entry is converted, so an oversized list allocates nothing.
  if (list->size() > kMaxDesignListEntries) {
    Logme("%s: the answer lists %zu designs, more than %zu; not taken", caller, list->size(), kMaxDesignListEntries);
    return std::nullopt;
  }
  std::vector<DesignInfo_t> entries;
  entries.reserve(list->size());
  for (const json& entry : *list) entries.push_back(DesignInfoFromListEntry(entry));
  return entries;
}

json ReadDesignAnswer(const std::string& body, const std::string& id, const char* caller) {
  const std::string shownId = printable(id);
  json answer;
  if (!parseAnswer(body, kDesignJson, caller, &answer)) return json();
  const json* stored = member(answer, "design");
  if (!stored || !stored->is_object()) {
    Logme("%s: the answer for %s holds no design", caller, shownId.c_str());
    return json();
  }
  json result;
  const json* nested = member(*stored, "design");
  // Two layouts are taken: the document nested under design.design, or the record itself when it
  // holds diag or pred, e.g. {"design":{"diag":{}}}.
  if (nested && nested->is_object()) {
    result = *nested;
  } else if (stored->contains("diag") || stored->contains("pred")) {
    Logme("%s: %s is stored as a design document itself", caller, shownId.c_str());
    result = *stored;
  } else {
    Logme("%s: the design of %s holds no design document", caller, shownId.c_str());
    return json();
  }
  // The record's designTitle and the requested id overwrite any designtitle or designid the
  // document held.
  if (const std::string* title = stringMember(*stored, "designTitle")) result["designtitle"] = *title;
  result["designid"] = id;
  Logme("%s: fetched %s", caller, shownId.c_str());
  for (const char* side : {"diag", "pred"}) {
    const json* part = member(result, side);
    if (part)
      Logme("%s: %s %s", caller, side,
            printable(part->dump(-1, ' ', false, json::error_handler_t::replace)).c_str());
  }
  return result;
}

std::string ReadDesignId(const std::string& body, const char* caller) {
  json answer;
  // A service may echo the design it stored.
  if (!parseAnswer(body, kDesignJson, caller, &answer)) return std::string();
  const std::string* id = stringMember(answer, "designId");
  return id ? *id : std::string();
}

// Keeps the id to one path segment: "", ".", ".." and "a/b" fail, "abc" passes.
bool IsUsableDesignId(const std::string& id) {
  return !id.empty() && id != "." && id != ".." && id.find('/') == std::string::npos;
}
