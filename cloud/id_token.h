// Reading the user out of an id token. The token is a JSON Web Token whose
// claims name the user; the signature is not checked here (the services
// check every token they receive), so nothing in it is trusted beyond naming
// the account to the host.
#pragma once

#include <stdexcept>
#include <string>

struct IdTokenUser {
  std::string cognitoSub;  // "sub" claim, or "UNKNOWN"
  std::string username;    // "username" claim, or the fallback name
};

// Thrown for a token that is not three dot-separated parts whose first two
// are base64url-encoded JSON, and for one that names the user with a control
// character or bytes that are not UTF-8: the host gets the names as they
// are, and a line break in one would let the service write the host's log.
struct MalformedIdToken : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The subject and user name of an id token: "sub" when it is a string (else
// "UNKNOWN"), "username" when it is a string (logged with `caller`), else
// `fallbackUser`. Throws MalformedIdToken before deciding anything, and when
// either name so found holds a control character (the fallback too).
IdTokenUser ParseJWTAndExtractUserInfo(const std::string& idToken, const std::string& fallbackUser,
                                       const char* caller);
