// The device identifier: which machine a login comes from, as the services
// see it. It is a keyed hash of the machine's own identifier, so the raw
// machine identifier (which other software uses to recognise the machine)
// never leaves it; the same machine always gives the same value.
#pragma once

#include <string>

// The library's own key of the hash, as hex text.
extern const char kDeviceIdKeyHex[];

// The first line of the first of `paths` that opens, trimmed of spaces,
// tabs and line ends at both ends; a file that opens but holds nothing stops
// the search. The fixed order is the DMI product UUID, then the machine id,
// then D-Bus's copy of it, the last only when the machine id cannot be
// opened.
std::string ReadMachineIdentifier(const char* productUuidPath, const char* machineIdPath,
                                  const char* dbusMachineIdPath);

// HMAC-SHA256 of text under a key given as hex, as 64 lower-case hex digits.
std::string KeyedHashHex(const std::string& keyHex, const std::string& text);

// The identifier sent and stored: the keyed hash of the machine identifier,
// or "UNKNOWN_LINUX" when the machine has none readable.
std::string DeviceIdFromMachineIdentifier(const std::string& machineIdentifier);
