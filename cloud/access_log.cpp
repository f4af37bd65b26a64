// The access record: after each password login the service is told which
// device logged in, on a thread of its own so that the login does not wait
// for the answer. The thread works on copies of the credentials and the
// record; a logout or renewal meanwhile does not change the post under way.
// Each post first waits for the one before, so at most one is in flight per
// cloud-link object, and the object's end or Reset cuts a post in flight
// short.
#include <nlohmann/json.hpp>

#include "cloud/awslink.h"
#include "cloud/endpoints.h"
#include "cloud/http_transport.h"
#include "engine/logging.h"
#include "engine/shared_thread.h"

void awslink::LogAccess() {
  Credentials credentials = CopyCredentials();
  if (credentials.apiKey.empty() && credentials.idToken.empty()) return;
  std::string user = GetUsernameCopy();

  nlohmann::json record = {{"deviceId", GetDeviceId()}, {"platform", "linux"}, {"username", user}};
  std::string body = record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::string url = std::string(cloud::endpointText(loginServiceBaseUrl)) + "/access-log";

  // Each post first waits for the one before; the end of the object, or a
  // Reset that forgets the login, cuts every post in flight short rather
  // than wait for a slow service.
  std::lock_guard<LeafMutex> lock(accessLogMutex);
  if (closing.load()) return;
  const uint64_t epoch = accessLogEpoch.load();
  std::shared_ptr<SharedThread> previous = accessLogThread;
  accessLogThread = std::make_shared<SharedThread>([this, previous, credentials, url, body, epoch]() mutable {
    SharedThread::joinPredecessor(previous);
    MarkOwnThread();
    // Nothing may escape a thread, memory running out included.
    try {
      const StopCheck cut = [this, epoch] { return closing.load() || accessLogEpoch.load() != epoch; };
      if (cut()) {
        Logme("LogAccess: the access record was not sent - the login was reset first");
        return;
      }
      HttpResponse r = CurlHttpRequest("POST", url, CredentialHeaders(credentials), body, cut);
      if (!r.ok) Logme("LogAccess: the access record was not sent - %s", r.error.c_str());
    } catch (const std::exception& e) {
      Logme("LogAccess: the access record was not sent - %s", e.what());
    } catch (...) {
      Logme("LogAccess: the access record was not sent");
    }
  });
}
