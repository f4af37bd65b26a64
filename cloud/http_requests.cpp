// Requests made with the login's credentials: the REST conventions of the
// design service on top of CurlHttpRequest. An API key wins over tokens; the
// credentials are copied under tokenMutex and the exchange runs without any
// lock, so a renewal may replace the tokens while a request is in flight.
#include "cloud/awslink.h"
#include "cloud/endpoints.h"
#include "cloud/http_transport.h"

HttpHeaders awslink::CredentialHeaders(const Credentials& credentials) {
  HttpHeaders headers{{"Content-Type", "application/json"}};
  if (!credentials.apiKey.empty()) {
    headers["X-API-Key"] = credentials.apiKey;
  } else {
    headers["Authorization"] = "Bearer " + credentials.accessToken;
    headers["X-Id-Token"] = credentials.idToken;
  }
  return headers;
}

HttpResponse awslink::SendWithCredentials(const std::string& method, const std::string& url,
                                          const std::string& body, const Credentials& credentials,
                                          const StopCheck& stop) {
  HttpResponse r = CurlHttpRequest(method, url, CredentialHeaders(credentials), body, stop);
  if (!r.ok) {
    if (r.httpStatus == 401) r.error = "Unauthorized - token may be expired";
    if (r.httpStatus == 403) r.error = "Forbidden - no access to resource";
    if (r.httpStatus == 404) r.error = "Not found";
  }
  return r;
}

HttpResponse awslink::DoHttpRequest(const std::string& method, const std::string& path, const std::string& body,
                                    const std::string& base, const StopCheck& stop) {
  Credentials credentials = CopyCredentials();
  if (credentials.apiKey.empty() && credentials.idToken.empty()) {
    HttpResponse r;
    r.error = "No authentication tokens available";
    return r;
  }
  std::string url = (base.empty() ? std::string(cloud::endpointText(designServiceBaseUrl)) : base) + path;
  HttpResponse r = SendWithCredentials(method, url, body, credentials, stop);
  if (r.cutShort) r.error = std::string("cut short: ") + HostCallStopReason();
  return r;
}
