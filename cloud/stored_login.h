// The stored login: $HOME/.vorn/auth.json, one JSON object with the refresh
// token of the last password login, the device id, the user name and the
// time until which the login may be restored. Written by a password login
// and every renewal, read by a restore, deleted by a logout. Who decides when
// to read or write it is the cloud-link object (login.cpp, token_refresh.cpp).
#pragma once

#include <string>

#include <nlohmann/json.hpp>

// Seconds a stored login stays restorable after it was written (30 days).
constexpr long kStoredLoginLifetimeS = 2592000;

// Builds "$HOME/.vorn/auth.json" into path[512], creating the directory 0700
// or tightening it to 0700. false (logged, path holding no file name) without
// HOME, when the name would not fit, or when ".vorn" is not a directory of
// its own (a symbolic link, a file): the login is then simply not stored.
bool GetAuthDataFileName(char* path);

// The file's JSON value: null when it is missing or cannot be opened, an
// empty value when it does not parse. Logs what it found, never a token.
nlohmann::json ReadAuthData();
// "refreshtoken" when the value is an object holding it as a string, else
// "" (logged).
std::string ReadRefreshToken(const nlohmann::json& value);
// True while the current second is before "expiration"; false (logged) for
// a value without a numeric "expiration".
bool IsAuthStillValid(const nlohmann::json& value);
// Replaces the file with {"expiration", "refreshtoken", "systemid",
// "username"}. A failure is logged; the caller goes on.
void WriteAuthData(const std::string& refreshToken, const std::string& systemId, const std::string& username,
                   long expiration);
void WriteAuthDataFromJson(const nlohmann::json& value);
// Removes the file; logs when there was none to remove.
void DeleteAuthDataFile();
