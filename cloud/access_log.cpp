// The access record: after each password login the service is told which
// device logged in, on a thread of its own so that the login does not wait
// for the answer. The thread works on copies of the credentials and the
// record; a logout or renewal meanwhile does not change the post under way.
// At most one such thread per cloud-link object: each post first waits for
// the one before, and the object's end or Reset cuts a post in flight short.
#include <nlohmann/json.hpp>

#include "cloud/awslink.h"
#include "cloud/endpoints.h"
#include "cloud/http_transport.h"
#include "engine/logging.h"

void awslink::LogAccess() {
  Credentials credentials = CopyCredentials();
  if (credentials.apiKey.empty() && credentials.idToken.empty()) return;
  std::string user = GetUsernameCopy();

  nlohmann::json record = {{"deviceId", GetDeviceId()}, {"platform", "linux"}, {"username", user}};
  std::string body = record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::string url = std::string(cloud::endpointText(loginServiceBaseUrl)) + "/access-log";

  auto post = [this, credentials, url, body]() {
    MarkOwnThread(&accessLogStop);
    // Nothing may escape a thread, memory running out included.
    try {
      // The end of the object, or a Reset that forgets the login, need not
      // wait for a slow service.
      const StopCheck cut = [this] { return closing.load() || accessLogCut.load(); };
      HttpResponse r = CurlHttpRequest("POST", url, CredentialHeaders(credentials), body, cut);
      if (!r.ok) Logme("LogAccess: the access record was not sent - %s", r.error.c_str());
    } catch (const std::exception& e) {
      Logme("LogAccess: the access record was not sent - %s", e.what());
    } catch (...) {
      Logme("LogAccess: the access record was not sent");
    }
  };
  // Wait for the previous post and store the new thread under one hold of
  // the lock: two calls can never both find the slot empty and the later
  // one overwrite a thread that still runs.
  std::lock_guard<std::mutex> lock(accessLogMutex);
  accessLogStop = true;
  if (accessLogThread && accessLogThread->joinable()) accessLogThread->join();
  accessLogThread.reset();
  accessLogStop = false;
  accessLogThread = std::make_unique<std::thread>(post);
}
