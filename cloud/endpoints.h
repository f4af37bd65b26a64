// Where the cloud link sends its requests, and the names it uses inside the
// identity service's messages. The values are the exported text pointers of
// vorn.h: process-wide, read by the library, pointed elsewhere by a host (or
// a test) before it logs in. COGNITO_ENDPOINT, AWS_CLIENT_ID and the three
// key names serve login and renewal; accountServiceBaseUrl the API-key check;
// loginServiceBaseUrl renewal and the access log; designServiceBaseUrl design
// storage and submission; AWS_USER_POOL_REGION_ID only the host.
#pragma once

#include "vorn.h"

namespace cloud {
// The text of an endpoint pointer, or "" when a host has set it to NULL, so
// that a request then fails in the transport instead of crashing here.
inline const char* endpointText(const char* p) { return p ? p : ""; }
}  // namespace cloud
