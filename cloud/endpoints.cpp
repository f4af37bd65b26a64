// The built-in endpoint values. The base URLs are placeholders under a
// reserved domain that never resolves: a deployment (or a test) points them
// at its services by assigning the exported pointers before logging in. The
// three key names are field names of the identity service's messages, not
// credentials.
#include "cloud/endpoints.h"

extern "C" {
char* COGNITO_ENDPOINT = const_cast<char*>("https://identity.invalid.example/");
char* AWS_CLIENT_ID = const_cast<char*>("vorn-desktop-client");
char* AWS_USERNAME = const_cast<char*>("USERNAME");
char* AWS_PASSWORD = const_cast<char*>("PASSWORD");
char* AWS_REFRESH_TOKEN = const_cast<char*>("REFRESH_TOKEN");
char* AWS_USER_POOL_REGION_ID = const_cast<char*>("placeholder-region_vornpool");
char* accountServiceBaseUrl = const_cast<char*>("https://accounts.invalid.example");
char* loginServiceBaseUrl = const_cast<char*>("https://login.invalid.example");
char* designServiceBaseUrl = const_cast<char*>("https://designs.invalid.example");
}
