// The engine object's side of the cloud link: each method forwards to its
// cloud-link member. The engine adds the data-sync gate, the conversion of
// its design to and from the own design document, and the asynchronous
// submission thread. The design is built and loaded under the run lock; the
// exchanges with the service run without it, so a slow service never holds
// up a run.
#include <mutex>

#include <nlohmann/json.hpp>

#include "cloud/awslink.h"
#include "engine/engine.h"
#include "engine/logging.h"
#include "engine/printable_text.h"

using nlohmann::json;

int vorn::Login(const char* user, const char* password) { return cloudLink->Login(user, password) ? 1 : 0; }

int vorn::Logout() { return cloudLink->Logout(); }

int vorn::LoginWithApiKey(const char* key) {
  if (!key) return 0;
  return cloudLink->LoginWithApiKey(key) ? 1 : 0;
}

std::string vorn::GetCurrentUsernameStr() { return cloudLink->GetUsernameCopy(); }
std::string vorn::GetCurrentCognitoSubStr() { return cloudLink->GetCognitoSubCopy(); }
std::string vorn::GetCurrentAccessTokenStr() { return cloudLink->GetAccessTokenCopy(); }
std::string vorn::GetCurrentIdTokenStr() { return cloudLink->GetIdTokenCopy(); }

void vorn::Test() { cloudLink->RunTest(); }

bool vorn::DataSyncSuppressed(const char* operation) {
  if (!waveSettings.suppressDataSync) return false;
  Logme("%s: data sync is switched off; nothing is sent", operation);
  return true;
}

int vorn::FetchDesigns(bool fetch) {
  const bool gated = DataSyncSuppressed("FetchDesigns");
  if (!gated && fetch && !cloudLink->FetchDesigns()) Logme("FetchDesigns: the design list could not be fetched");
  return cloudLink->GetDesignCount();
}

int vorn::GetDesigns(DesignInfo_t* out) { return cloudLink->GetDesigns(out); }

int vorn::DeleteDesign(const char* id) {
  if (DataSyncSuppressed("DeleteDesign")) return 0;
  return cloudLink->DeleteDesign(id) ? 1 : 0;
}

int vorn::SaveCurrentDesign(bool overwrite) {
  if (DataSyncSuppressed("SaveCurrentDesign")) return 0;
  json document;
  {
    std::lock_guard<std::recursive_mutex> lock(runMutex);
    document = BuildDesignJson();
  }
  std::string newId;
  if (!cloudLink->SaveDesign(overwrite, document, &newId)) return 0;
  // The service named the new design: the next overwrite replaces it
  // instead of storing another copy.
  if (!newId.empty()) SetDesignID(newId.c_str());
  return 1;
}

int vorn::SubmitDesign(const char* email, bool async) {
  if (DataSyncSuppressed("SubmitDesign")) return 0;
  std::string text;
  try {
    std::lock_guard<std::recursive_mutex> lock(runMutex);
    text = BuildDesignJson().dump(-1, ' ', false, json::error_handler_t::replace);
  } catch (const std::exception& e) {
    Logme("SubmitDesign: the design document could not be built - %s", e.what());
    LogStatus(70, "Design Submission Started");
    LogStatus(77, "Design Submission Failed");
    return 0;
  }
  std::string contact = email ? email : "";
  if (!async) return cloudLink->SubmitDesign(text, contact) ? 1 : 0;

  awslink* link = cloudLink.get();
  if (link->submissionsInFlight.fetch_add(1) >= awslink::kMaxSubmissionsInFlight) {
    --link->submissionsInFlight;
    Logme("SubmitDesign: %d submissions are still on their way; this one is not sent",
          awslink::kMaxSubmissionsInFlight);
    LogStatus(70, "Design Submission Started");
    LogStatus(77, "Design Submission Failed");
    return 1;
  }
  // Each submission's thread first waits for the one before it, so they go
  // out in the order asked for while the host's call returns at once. The
  // thread holds the link itself, not the engine object: Reset hands link and
  // thread together to the state it releases, which joins the last thread
  // (and so every one before it) before the link ends.
  struct Predecessor {
    std::unique_ptr<std::thread> thread;
    void wait() {
      if (thread && thread->joinable()) thread->join();
    }
    ~Predecessor() { wait(); }  // the new thread never started
  };
  std::lock_guard<std::mutex> lock(submitMutex);
  auto previous = std::make_shared<Predecessor>();
  previous->thread = std::move(submitThread);
  try {
    submitThread = std::make_unique<std::thread>([link, text, contact, previous] {
      // Nothing may escape a thread, memory running out included.
      try {
        previous->wait();
        link->SubmitDesign(text, contact);
      } catch (const std::exception& e) {
        Logme("SubmitDesign: the submission failed - %s", e.what());
        LogStatus(77, "Design Submission Failed");
      } catch (...) {
        Logme("SubmitDesign: the submission failed");
        LogStatus(77, "Design Submission Failed");
      }
      --link->submissionsInFlight;
    });
  } catch (...) {
    --link->submissionsInFlight;
    throw;
  }
  return 1;
}

int vorn::GetDesign(const char* id) {
  if (DataSyncSuppressed("GetDesign")) return 0;
  json document = cloudLink->GetDesign(id);
  if (document.is_null() || (document.is_structured() && document.empty())) {
    Logme("GetDesign: nothing came back for %s", printable(id).c_str());
    return 0;
  }
  // A fetched design is a whole design: one stored without a survey has
  // none, rather than keeping the survey of the design it replaces.
  if (document.is_object() && !document.contains("mia")) document["mia"] = json::array();
  std::lock_guard<std::recursive_mutex> lock(runMutex);
  const std::string previousId = designID;
  SetDesignID(id);
  const int loaded = ParseDesignFileVorn(document);
  // A refused document changes nothing, the identifier included: a later
  // overwrite must not replace the stored design with the design held here.
  if (!loaded) SetDesignID(previousId.c_str());
  return loaded;
}
