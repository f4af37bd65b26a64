// Submission of a design for review: the design summary with a contact
// address, posted to the design service's external-upload endpoint. Unlike
// the storage operations it goes out with the tokens only when both are
// held (never the API key), is not renewed after a 401, and tells the host
// its progress through status lines: 70 first, then exactly one of 73, 75,
// 76 or 77.
#include <nlohmann/json.hpp>

#include "cloud/awslink.h"
#include "cloud/design_summary.h"
#include "cloud/endpoints.h"
#include "cloud/http_transport.h"
#include "cloud/service_answers.h"
#include "engine/logging.h"
#include "engine/printable_text.h"
#include "files/bounded_json.h"

using nlohmann::json;

bool awslink::SubmitDesign(const std::string& designText, const std::string& email) {
  Logme("SubmitDesign()");
  LogStatus(70, "Design Submission Started");
  json document;
  if (!ParseBoundedJson(designText, kDesignJson, "SubmitDesign: the design", &document)) {
    LogStatus(77, "Design Submission Failed");
    return false;
  }
  json body = document.is_object() ? BuildDesignSummary(document) : json{{"design", nullptr}};
  if (!email.empty()) body["email"] = email;
  if (document.is_object()) {
    auto platform = document.find("platform");
    if (platform != document.end() && platform->is_string()) body["platform"] = *platform;
    auto version = document.find("version");
    if (version != document.end() && version->is_array()) body["version"] = *version;
  }

  HttpHeaders headers{{"Content-Type", "application/json"}};
  {
    std::lock_guard<LeafMutex> lock(tokenMutex);
    if (!accessToken.empty() && !idToken.empty()) {
      headers["Authorization"] = "Bearer " + accessToken;
      headers["X-Id-Token"] = idToken;
    }
  }
  std::string url = std::string(cloud::endpointText(designServiceBaseUrl)) + "/designs/upload-external";
  HttpResponse r =
      CurlHttpRequest("POST", url, headers, body.dump(-1, ' ', false, json::error_handler_t::replace));

  if (r.httpStatus == 429) {
    Logme("SubmitDesign: the service takes no more submissions now (HTTP 429)");
    LogStatus(76, "Design Submission Failed - Too Many Requests");
    return false;
  }
  if (r.ok) {
    const std::string id = ReadDesignId(r.body, "SubmitDesign");
    if (!id.empty())
      Logme("SubmitDesign: submitted as %s", printable(id).c_str());
    else
      Logme("SubmitDesign: submitted");
    LogStatus(73, "Design Submitted");
    return true;
  }
  if (r.httpStatus != 0) {
    Logme("SubmitDesign: the service refused the submission (HTTP %d)", r.httpStatus);
    LogStatus(77, "Design Submission Failed");
    return false;
  }
  Logme("SubmitDesign: no answer from the service - %s", r.error.c_str());
  LogStatus(75, "Design Submission Failed - Network Error");
  return false;
}
