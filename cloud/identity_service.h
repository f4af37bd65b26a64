// The requests the link sends to the identity service (InitiateAuth, for a
// password login and for a renewal), written once for both.
#pragma once

#include <string>
#include <utility>

#include "cloud/http_transport.h"

// "Content-Type" and "X-Amz-Target" of an InitiateAuth request.
HttpHeaders IdentityServiceHeaders();

// The compact body of an InitiateAuth request: the flow, the client id and
// the two AuthParameters, named by the key-name endpoints (AWS_USERNAME and
// the key of `secret`). Throws for text that is not UTF-8 when `strict`;
// otherwise such bytes are sent as replacement characters.
std::string InitiateAuthBody(const char* flow, const std::string& user, const char* secretKey,
                             const std::string& secret, bool strict);
