// Exports of the cloud link: login and logout, the strings of the current
// login, the test hook, and design storage and submission. Each is one call
// through the frame.
#include <cstring>
#include <string>

#include "capi/export_frame.h"
#include "engine/engine.h"

namespace {
// Copies text and its terminator into dst[len]: 1 when it fits; an empty
// text and 0 when it does not; nothing written and 0 for len <= 0.
int copyOut(const std::string& text, char* dst, int len) {
  if (len <= 0) return 0;
  if (static_cast<size_t>(len) > text.size()) {
    std::memcpy(dst, text.c_str(), text.size() + 1);
    return 1;
  }
  dst[0] = '\0';
  return 0;
}
}  // namespace

extern "C" {

int Login(vorn_opaque* h, const char* user, const char* password) {
  return exported(h, 0, [&](vorn& v) { return requirePtrs(user, password) ? v.Login(user, password) : 0; });
}

int Logout(vorn_opaque* h) {
  return exported(h, 0, [](vorn& v) { return v.Logout(); });
}

int LoginWithApiKey(vorn_opaque* h, const char* key) {
  return exported(h, 0, [&](vorn& v) { return requirePtrs(key) ? v.LoginWithApiKey(key) : 0; });
}

int GetCurrentUsername(vorn_opaque* h, char* dst, int len) {
  return exported(h, 0, [&](vorn& v) { return requirePtrs(dst) ? copyOut(v.GetCurrentUsernameStr(), dst, len) : 0; });
}

int GetCurrentCognitoSub(vorn_opaque* h, char* dst, int len) {
  return exported(h, 0, [&](vorn& v) { return requirePtrs(dst) ? copyOut(v.GetCurrentCognitoSubStr(), dst, len) : 0; });
}

int GetCurrentAccessToken(vorn_opaque* h, char* dst, int len) {
  return exported(h, 0, [&](vorn& v) { return requirePtrs(dst) ? copyOut(v.GetCurrentAccessTokenStr(), dst, len) : 0; });
}

int GetCurrentIdToken(vorn_opaque* h, char* dst, int len) {
  return exported(h, 0, [&](vorn& v) { return requirePtrs(dst) ? copyOut(v.GetCurrentIdTokenStr(), dst, len) : 0; });
}

void Test(vorn_opaque* h) {
  exportedVoid(h, [](vorn& v) { v.Test(); });
}

int FetchDesigns(vorn_opaque* h, bool fetch) {
  return exported(h, 0, [&](vorn& v) { return v.FetchDesigns(fetch); });
}

int GetDesigns(vorn_opaque* h, DesignInfo_t* out) {
  return exported(h, 0, [&](vorn& v) { return requirePtrs(out) ? v.GetDesigns(out) : 0; });
}

// The design calls that read or replace the design take its run lock.
int GetDesign(vorn_opaque* h, const char* id) {
  return exported(h, 0,
                  [&](vorn& v) { return requirePtrs(id) && requireOutsideCallsOf(v, "GetDesign") ? v.GetDesign(id) : 0; });
}

int SaveCurrentDesign(vorn_opaque* h, bool overwrite) {
  return exported(h, 0, [&](vorn& v) {
    return requireOutsideCallsOf(v, "SaveCurrentDesign") ? v.SaveCurrentDesign(overwrite) : 0;
  });
}

int DeleteDesign(vorn_opaque* h, const char* id) {
  return exported(h, 0, [&](vorn& v) { return requirePtrs(id) ? v.DeleteDesign(id) : 0; });
}

int SubmitDesign(vorn_opaque* h, const char* email, bool async) {
  return exported(h, 0,
                  [&](vorn& v) { return requireOutsideCallsOf(v, "SubmitDesign") ? v.SubmitDesign(email, async) : 0; });
}

}  // extern "C"
