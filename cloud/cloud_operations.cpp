// The engine object's side of the cloud link: each method forwards to its
// cloud-link member. The engine adds the data-sync gate, the conversion of
// its design to and from the own design document, and the asynchronous
// submission thread. Each design operation has the link's turn for its whole
// length, so that a Reset (which takes the turn too) or another cloud call
// never comes between its parts. The design and its settings are read and
// written under the run lock, as every other call that reads or changes the
// design as a whole does; the exchanges with the service run without it, so a
// slow service never holds up a run.
#include <chrono>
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

std::unique_lock<RunLock> vorn::RunLockInCloudCall(const char* operation) {
  std::unique_lock<RunLock> lock(runMutex, std::defer_lock);
  if (lock.try_lock()) return lock;
  awslink& link = *cloudLink;
  const awslink::RunLockWait waiting(link);
  const StopCheck stop = link.HostCallStop();
  while (!lock.try_lock_for(std::chrono::milliseconds(50))) {
    if (stop()) {
      Logme("%s: stopped while a run of this design was in progress", operation);
      break;
    }
  }
  return lock;
}

bool vorn::DesignCallMaySend(const char* operation) {
  const std::unique_lock<RunLock> lock = RunLockInCloudCall(operation);
  return lock.owns_lock() && !DataSyncSuppressed(operation);
}

int vorn::FetchDesigns(bool fetch) {
  awslink& link = *cloudLink;
  awslink::CallTurn turn(link, "FetchDesigns", false);
  if (!turn) return -1;
  if (DesignCallMaySend("FetchDesigns") && fetch && !link.FetchDesigns())
    Logme("FetchDesigns: the design list could not be fetched");
  return link.GetDesignCount();
}

int vorn::GetDesigns(DesignInfo_t* out) { return cloudLink->GetDesigns(out); }

int vorn::DeleteDesign(const char* id) {
  awslink& link = *cloudLink;
  awslink::CallTurn turn(link, "DeleteDesign", false);
  if (!turn || !DesignCallMaySend("DeleteDesign")) return 0;
  return link.DeleteDesign(id) ? 1 : 0;
}

int vorn::SaveCurrentDesign(bool overwrite) {
  awslink& link = *cloudLink;
  awslink::CallTurn turn(link, "SaveCurrentDesign", false);
  if (!turn) return 0;
  json document;
  {
    std::unique_lock<RunLock> lock = RunLockInCloudCall("SaveCurrentDesign");
    if (!lock.owns_lock() || DataSyncSuppressed("SaveCurrentDesign")) return 0;
    document = BuildDesignJson();
  }
  std::string newId;
  if (!link.SaveDesign(overwrite, document, &newId)) return 0;
  if (newId.empty()) return 1;
  // The service named the new design: the next overwrite replaces it
  // instead of storing another copy. A save of another thread builds its
  // document under the run lock as well, so it reads this identifier whole.
  std::unique_lock<RunLock> lock = RunLockInCloudCall("SaveCurrentDesign");
  if (lock.owns_lock())
    SetDesignID(newId.c_str());
  else
    Logme("SaveCurrentDesign: stored as %s, but the design does not keep that identifier", printable(newId).c_str());
  return 1;
}

int vorn::SubmitDesign(const char* email, bool async) {
  std::string text;
  try {
    std::lock_guard<RunLock> lock(runMutex);
    if (DataSyncSuppressed("SubmitDesign")) return 0;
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
  // out in the order asked for while the host's call returns at once. Reset
  // and the end of the object join the last thread (and so every one before
  // it) before the link forgets its login or ends.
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
        link->MarkSubmissionThread();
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
  awslink& link = *cloudLink;
  awslink::CallTurn turn(link, "GetDesign", false);
  if (!turn || !DesignCallMaySend("GetDesign")) return 0;
  json document = link.GetDesign(id);
  if (document.is_null() || (document.is_structured() && document.empty())) {
    Logme("GetDesign: nothing came back for %s", printable(id).c_str());
    return 0;
  }
  // A fetched design is a whole design: one stored without a survey has
  // none, rather than keeping the survey of the design it replaces.
  if (document.is_object() && !document.contains("mia")) document["mia"] = json::array();
  std::unique_lock<RunLock> lock = RunLockInCloudCall("GetDesign");
  if (!lock.owns_lock()) return 0;
  const std::string previousId = designID;
  SetDesignID(id);
  const int loaded = ParseDesignFileVorn(document);
  // A refused document changes nothing, the identifier included: a later
  // overwrite must not replace the stored design with the design held here.
  if (!loaded) SetDesignID(previousId.c_str());
  return loaded;
}

bool vorn::MayEndHere(const char* operation) const {
  // Ending the object, or its design, here would free what the call in
  // progress on this thread still uses, or join the thread itself.
  if (cloudLink->OnOwnThread() || cloudLink->HoldsTurn() || runMutex.heldByThisThread()) {
    Logme("%s: not run from a receiver called during a call on this design or on one of its own threads",
          operation);
    return false;
  }
  return true;
}

// Joined under the lock, so that a second Reset on another thread waits for
// the same submissions instead of finding none left to wait for.
void vorn::JoinSubmissions() {
  std::lock_guard<std::mutex> lock(submitMutex);
  if (submitThread && submitThread->joinable()) submitThread->join();
  submitThread.reset();
}
