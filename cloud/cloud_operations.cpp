// The engine object's side of the cloud link: each method forwards to its
// cloud-link member. The engine adds nothing to a login; the design
// operations, which pass the data-sync gate, join them later.
#include "engine/engine.h"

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
