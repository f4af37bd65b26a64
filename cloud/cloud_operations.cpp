// The engine object's side of the cloud link: each method forwards to its
// cloud-link member. The engine adds the data-sync gate, the conversion of
// its design to and from the own design document, the asynchronous
// submission threads, and the end of the object's threads. The order of
// the locks (engine/locks.h) shapes the design calls: a call reads the
// design under the run lock before it takes its cloud call, and loads what
// came back after it has given the cloud call up, so that no thread ever
// holds the cloud calls while it waits for a run; the identifier a save is
// given is stored under designIdMutex, which no run holds.
#include <chrono>
#include <mutex>

#include <nlohmann/json.hpp>

#include "cloud/awslink.h"
#include "engine/calls_in_progress.h"
#include "engine/engine.h"
#include "engine/logging.h"
#include "engine/printable_text.h"
#include "engine/shared_thread.h"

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
  if (!dataSyncOff.load()) return false;
  Logme("%s: data sync is switched off; nothing is sent", operation);
  return true;
}

std::unique_lock<RunLock> vorn::WaitForRunLock(const char* operation) {
  VORN_EXPECT(!cloudLink->HoldsCallLock(), "a thread inside a cloud call never waits for the run lock");
  std::unique_lock<RunLock> lock(runLock, std::defer_lock);
  // In line with the runs: served before every run asked for after it, so
  // the budget measures runs that hold the design, not how often they ask.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(awslink::kCallTimeLimitS);
  if (runLock.try_lock_until(giveUp, [this] { return cloudLink->Closing(); })) {
    lock = std::unique_lock<RunLock>(runLock, std::adopt_lock);
  } else if (cloudLink->Closing()) {
    Logme("%s: stopped while a run of this design was in progress; the design is being deleted", operation);
  } else {
    Logme("%s: runs of this design held it for %d s; given up", operation, awslink::kCallTimeLimitS);
  }
  return lock;
}

// fetch false reads only the count held: no run lock and no cloud call. A
// fetch answers with the count it stored itself, which a fetch on another
// thread may replace as soon as this one has given up its turn.
int vorn::FetchDesigns(bool fetch) {
  awslink& link = *cloudLink;
  if (DataSyncSuppressed("FetchDesigns") || !fetch) return link.GetDesignCount();
  const int stored = link.FetchDesigns();
  if (stored >= 0 || link.Closing()) return stored;
  Logme("FetchDesigns: the design list could not be fetched");
  return link.GetDesignCount();
}

int vorn::GetDesigns(DesignInfo_t* out) { return cloudLink->GetDesigns(out); }

int vorn::DeleteDesign(const char* id) {
  if (DataSyncSuppressed("DeleteDesign")) return 0;
  return cloudLink->DeleteDesign(id) ? 1 : 0;
}

int vorn::SaveCurrentDesign(bool overwrite) {
  if (DataSyncSuppressed("SaveCurrentDesign")) return 0;
  json document;
  uint64_t generation = 0;
  {
    std::unique_lock<RunLock> lock = WaitForRunLock("SaveCurrentDesign");
    if (!lock.owns_lock()) return 0;
    document = BuildDesignJson();
    std::lock_guard<LeafMutex> id(designIdMutex);
    generation = designGeneration;
  }
  awslink& link = *cloudLink;
  awslink::CloudCall call(link, "SaveCurrentDesign");
  if (!call) return 0;
  {
    // Saves take turns: one that stored this design as new meanwhile gave
    // it an identifier, and this one then overwrites that copy rather than
    // store another. A design replaced since, or being read now, leaves the
    // document with the identifier read with it: the two belong together.
    std::lock_guard<LeafMutex> id(designIdMutex);
    if (designGeneration == generation)
      document["designid"] = std::string(designBeingReplaced ? idBeforeReplacement : designID);
  }
  std::string newId;
  if (!link.SaveDesign(overwrite, document, &newId)) return 0;
  if (newId.empty()) return 1;
  // The service named the new design: the next overwrite replaces it
  // instead of storing another copy.
  enum { Kept, Pending, Dropped } outcome = Dropped;
  {
    std::lock_guard<LeafMutex> id(designIdMutex);
    if (designGeneration == generation && designBeingReplaced) {
      copyText(idBeforeReplacement, sizeof idBeforeReplacement, newId.c_str());
      outcome = Pending;
    } else if (designGeneration == generation) {
      copyText(designID, sizeof designID, newId.c_str());
      outcome = Kept;
    }
  }
  if (outcome == Dropped)
    Logme("SaveCurrentDesign: stored as %s; the design was replaced meanwhile and does not take that identifier",
          printable(newId).c_str());
  else if (outcome == Pending)
    Logme("SaveCurrentDesign: stored as %s; a design read in progress replaces the design, which takes that "
          "identifier only if the read is refused",
          printable(newId).c_str());
  return 1;
}

int vorn::SubmitDesign(const char* email, bool async) {
  if (DataSyncSuppressed("SubmitDesign")) return 0;
  std::string text;
  try {
    std::lock_guard<RunLock> lock(runLock);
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
  // and the end of the object wait for the newest (and so every one before
  // it) before the link forgets its login or ends, and start none meanwhile.
  bool started = false;
  try {
    std::lock_guard<LeafMutex> lock(submitMutex);
    if (submissionsClosed == 0) {
      std::shared_ptr<SharedThread> previous = submissionThread;
      submissionThread = std::make_shared<SharedThread>([link, text, contact, previous]() mutable {
        // Nothing may escape a thread, memory running out included.
        try {
          link->MarkSubmissionThread();
          SharedThread::joinPredecessor(previous);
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
      started = true;
    }
  } catch (...) {
    --link->submissionsInFlight;
    throw;
  }
  if (started) return 1;
  --link->submissionsInFlight;
  Logme("SubmitDesign: not sent; the design is being reset or deleted");
  LogStatus(70, "Design Submission Started");
  LogStatus(77, "Design Submission Failed");
  return 0;
}

int vorn::GetDesign(const char* id) {
  if (DataSyncSuppressed("GetDesign")) return 0;
  json document;
  uint64_t resetsBefore;
  {
    // The Resets counted inside the fetch's own cloud call: one that
    // cleared the login before the fetch has nothing to do with its answer.
    awslink::CloudCall call(*cloudLink, "GetDesign");
    if (!call) return 0;
    resetsBefore = resets.load();
    document = cloudLink->GetDesign(id);
  }
  if (document.is_null() || (document.is_structured() && document.empty())) {
    Logme("GetDesign: nothing came back for %s", printable(id).c_str());
    return 0;
  }
  // A fetched design is a whole design: one stored without a survey has
  // none, rather than keeping the survey of the design it replaces.
  if (document.is_object() && !document.contains("mia")) document["mia"] = json::array();
  std::unique_lock<RunLock> lock = WaitForRunLock("GetDesign");
  if (!lock.owns_lock()) return 0;
  // The fetch and the load are one call, which a Reset does not split: one
  // that cleared the login in between ends it here, and the design fetched
  // is not loaded over the reset one.
  if (resets.load() != resetsBefore) {
    Logme("GetDesign: the design was reset while %s was on its way; not loaded", printable(id).c_str());
    return 0;
  }
  // A refused document changes nothing, the identifier included: a later
  // overwrite must not replace the stored design with the design held here.
  DesignReplacement replacement(*this);
  SetDesignID(id);
  return replacement.taken(ParseDesignFileVorn(document));
}

bool vorn::InsideCallOnThisThread() const {
  return CallInProgress::outsideInnermost(this) || runLock.heldByThisThread() || cloudLink->HoldsCallLock();
}

bool vorn::MayEndHere(const char* operation) const {
  // Ending the object, or its design, here would free what the call in
  // progress on this thread still uses, or join the thread itself.
  if (cloudLink->OnOwnThread() || InsideCallOnThisThread()) {
    Logme("%s: not run from a receiver called during a call on this design or on one of its own threads",
          operation);
    return false;
  }
  return true;
}

void vorn::CloseAndDrainSubmissions() {
  std::shared_ptr<SharedThread> newest;
  {
    std::lock_guard<LeafMutex> lock(submitMutex);
    ++submissionsClosed;
    newest = submissionThread;
  }
  if (newest) newest->join();
}

void vorn::ReopenSubmissions() {
  std::lock_guard<LeafMutex> lock(submitMutex);
  --submissionsClosed;
}

void vorn::End() {
  // Refused from here on, as the header says, also while the submissions
  // asked for before still go out.
  cloudLink->RefuseCalls();
  CloseAndDrainSubmissions();
  cloudLink->Close().join();
}
