// The user's designs on the design service: list, fetch, save (new or over
// a stored one) and delete, each through the login's credentials. A request
// answered 401 renews the login once and is sent once more; that second
// answer decides. The list is kept in the cloud-link object for the host to
// copy out; the engine object turns documents into its design and back.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include <nlohmann/json.hpp>

#include "cloud/awslink.h"
#include "cloud/design_summary.h"
#include "cloud/http_transport.h"
#include "cloud/service_answers.h"
#include "engine/logging.h"
#include "engine/printable_text.h"

using nlohmann::json;

HttpResponse awslink::SendDesignRequest(const std::string& method, const std::string& path,
                                        const std::string& body, const StopCheck& stop) {
  HttpResponse r = DoHttpRequest(method, path, body, std::string(), stop);
  if (r.httpStatus == 401 && HandleTokenRefreshIfNeeded(401, stop)) {
    Logme("%s %s: sending again with the renewed login", method.c_str(), path.c_str());
    r = DoHttpRequest(method, path, body, std::string(), stop);
  }
  return r;
}

int awslink::FetchDesigns() {
  CloudCall call(*this, "FetchDesigns");
  if (!call) return -1;
  // Until this call notes its own list, its caller has none to copy by: a
  // count it was given before no longer describes what it is about to be
  // told, and a call that fails halfway leaves it nothing.
  designLists->forgetCaller();
  const StopCheck stop = HostCallStop();
  Logme("FetchDesigns()");
  if (!HasValidTokens()) {
    Logme("FetchDesigns: not logged in");
    return -1;
  }
  // The list held is that of this login: a logout, a new login or a Reset
  // while the answer is on its way (from a receiver of this call's lines)
  // leaves the list as they left it.
  const uint64_t generation = loginGeneration.load();
  // The list held is replaced whole when the answer is in, so that a
  // GetDesigns on another thread meanwhile copies the list of the fetch
  // before, never an empty one in between.
  HttpResponse r = SendDesignRequest("GET", "/designs", std::string(), stop);
  if (!r.ok) {
    Logme("FetchDesigns: the list could not be fetched - %s", r.error.c_str());
    StoreDesignList({}, 0, generation, nullptr);
    return -1;
  }
  std::optional<std::vector<DesignInfo_t>> entries = ReadDesignList(r.body, "FetchDesigns");
  if (!entries) {
    StoreDesignList({}, 0, generation, nullptr);
    return -1;
  }
  const int n = static_cast<int>(entries->size());
  DesignLists::List stored;
  if (!StoreDesignList(std::move(*entries), n, generation, &stored)) {
    Logme("FetchDesigns: the login changed meanwhile; the list is not kept");
    return -1;
  }
  if (n > 0) Logme("FetchDesigns: %d designs", n);
  // Last, after every line of this call: what this call returns, and its
  // caller's next GetDesigns copies, is this list. A receiver's fetch in
  // between noted its own, at its own depth.
  designLists->note(stored);
  return n;
}

bool awslink::StoreDesignList(std::vector<DesignInfo_t> records, int count, uint64_t generation,
                              DesignLists::List* stored) {
  DesignLists::List list;
  if (count > 0) list.records = std::make_shared<const std::vector<DesignInfo_t>>(std::move(records));
  list.count = count;
  list.login = generation;
  if (!designLists->store(list, loginGeneration)) return false;
  if (stored) *stored = std::move(list);
  return true;
}

int awslink::GetDesignCount() {
  if (RefusedForEnd("FetchDesigns")) return -1;
  const DesignLists::List list = designLists->held(loginGeneration.load());
  designLists->note(list);
  return list.count;
}

int awslink::GetDesigns(DesignInfo_t* out) {
  if (RefusedForEnd("GetDesigns")) return 0;
  switch (designLists->copy(out, loginGeneration.load())) {
    case DesignLists::Copied::Records:
      return 1;
    case DesignLists::Copied::Empty:
      return 0;
    case DesignLists::Copied::LoginEnded:
      Logme("GetDesigns: the list this caller was told of belongs to a login that has ended; nothing copied");
      return 0;
    case DesignLists::Copied::NotAsked:
      break;
  }
  if (receiverCallDepth() == 0)
    Logme("GetDesigns: this thread has not asked for the list's count (FetchDesigns); nothing copied");
  else
    Logme("GetDesigns: this receiver's calls on this thread have not asked for the list's count (FetchDesigns); "
          "nothing copied");
  return 0;
}

json awslink::GetDesign(const char* id) {
  CloudCall call(*this, "GetDesign");
  if (!call) return json();
  const StopCheck stop = HostCallStop();
  const std::string shown = printable(id);
  Logme("GetDesign(%s)", shown.c_str());
  if (!IsUsableDesignId(id)) {
    Logme("GetDesign: \"%s\" names no design; nothing sent", shown.c_str());
    return json();
  }
  if (!HasValidTokens()) {
    Logme("GetDesign: not logged in");
    return json();
  }
  HttpResponse r = SendDesignRequest("GET", "/designs/" + UrlEncode(id), std::string(), stop);
  if (!r.ok) {
    Logme("GetDesign: %s could not be fetched - %s", shown.c_str(), r.error.c_str());
    return json();
  }
  return ReadDesignAnswer(r.body, id, "GetDesign");
}

bool awslink::SaveDesign(bool overwrite, const json& document, std::string* newId) {
  CloudCall call(*this, "SaveDesign");
  if (!call) return false;
  const StopCheck stop = HostCallStop();
  Logme("SaveDesign(overwrite %s)", overwrite ? "true" : "false");
  if (!HasValidTokens()) {
    Logme("SaveDesign: not logged in");
    return false;
  }
  auto title = document.is_object() ? document.find("designtitle") : document.end();
  if (!document.is_object() || title == document.end() || !title->is_string()) {
    Logme("SaveDesign: the design has no title; nothing sent");
    return false;
  }
  std::string id;
  auto storedId = document.find("designid");
  if (storedId != document.end() && storedId->is_string()) id = storedId->get<std::string>();
  // Without an identifier there is no stored design to replace: the design
  // is stored as a new one rather than written to the collection itself.
  const bool replace = overwrite && !id.empty();
  if (overwrite && !replace) Logme("SaveDesign: the design has no identifier yet; it is stored as a new design");
  if (replace && !IsUsableDesignId(id)) {
    Logme("SaveDesign: the design's identifier \"%s\" names no design; nothing sent", printable(id).c_str());
    return false;
  }

  std::string body = BuildDesignSummary(document).dump(-1, ' ', false, json::error_handler_t::replace);
  HttpResponse r = replace ? SendDesignRequest("PUT", "/designs/" + UrlEncode(id), body, stop)
                           : SendDesignRequest("POST", "/designs", body, stop);
  if (!r.ok) {
    Logme("SaveDesign: the design was not stored - %s", r.error.c_str());
    return false;
  }
  if (replace) {
    Logme("SaveDesign: stored over %s", printable(id).c_str());
    return true;
  }
  const std::string given = ReadDesignId(r.body, "SaveDesign");
  if (IsUsableDesignId(given)) {
    Logme("SaveDesign: stored as %s", printable(given).c_str());
    if (newId) *newId = given;
  } else if (!given.empty()) {
    // Kept, it would address the collection (or a path beside it) on the
    // next overwrite.
    Logme("SaveDesign: stored, but the service named it \"%s\", which names no design; not kept",
          printable(given).c_str());
  }
  return true;
}

bool awslink::DeleteDesign(const char* id) {
  CloudCall call(*this, "DeleteDesign");
  if (!call) return false;
  const StopCheck stop = HostCallStop();
  const std::string shown = printable(id);
  Logme("DeleteDesign(%s)", shown.c_str());
  if (!IsUsableDesignId(id)) {
    Logme("DeleteDesign: \"%s\" names no design; nothing sent", shown.c_str());
    return false;
  }
  if (!HasValidTokens()) {
    Logme("DeleteDesign: not logged in");
    return false;
  }
  HttpResponse r = SendDesignRequest("DELETE", "/designs/" + UrlEncode(id), std::string(), stop);
  if (r.httpStatus == 204 || r.ok) {
    Logme("DeleteDesign: deleted %s", shown.c_str());
    return true;
  }
  Logme("DeleteDesign: %s was not deleted - %s", shown.c_str(), r.error.c_str());
  return false;
}
