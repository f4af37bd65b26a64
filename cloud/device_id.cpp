// Reads the machine identifier from the system each time (nothing cached)
// and hides it behind HMAC-SHA256, computed with cpp-jwt's HMAC signer.
#include "cloud/device_id.h"

#include <fstream>

#include <jwt/algorithm.hpp>

#include "cloud/awslink.h"

const char kDeviceIdKeyHex[] = "5c1e9a7f03b84d26e1f0a9c7b35d4e8612a0f7c93e5b8d14a6c2f09e7b3d5a81";

namespace {

// Read in this order by ReadMachineIdentifier: the product UUID, then the machine id, then D-Bus's
// copy.
constexpr char kProductUuid[] = "/sys/class/dmi/id/product_uuid";
constexpr char kMachineId[] = "/etc/machine-id";
constexpr char kDbusMachineId[] = "/var/lib/dbus/machine-id";

// Strips spaces, tabs and line ends at both ends; a text of only those gives "", so "  ab\n"
// becomes "ab".
std::string trimmed(std::string s) {
  const char* blank = " \t\r\n";
  size_t first = s.find_first_not_of(blank);
  if (first == std::string::npos) return std::string();
  size_t last = s.find_last_not_of(blank);
  return s.substr(first, last - first + 1);
}

// The first line of a file; false when it cannot be opened.
bool firstLine(const char* path, std::string& line) {
  std::ifstream in(path);
  if (!in.is_open()) return false;
  // Cleared first, so a file that opens but is empty yields "" and still counts as read.
  line.clear();
  std::getline(in, line);
  line = trimmed(line);
  return true;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string ReadMachineIdentifier(const char* productUuidPath, const char* machineIdPath,
                                  const char* dbusMachineIdPath) {
  std::string id;
  // An unreadable or blank product UUID falls through to the machine id; D-Bus's copy is read only
  // when the machine id cannot be opened.
  if (!firstLine(productUuidPath, id)) id.clear();
  if (id.empty() && !firstLine(machineIdPath, id) && !firstLine(dbusMachineIdPath, id)) id.clear();
  return id;
}

std::string KeyedHashHex(const std::string& keyHex, const std::string& text) {
  std::string key;
  // Each pair of hex digits becomes one byte ("a1" gives 10*16+1 = 161); a lone last digit is
  // ignored and the first non-hex pair ends the key.
  for (size_t i = 0; i + 1 < keyHex.size(); i += 2) {
    int hi = hexValue(keyHex[i]), lo = hexValue(keyHex[i + 1]);
    if (hi < 0 || lo < 0) break;
    key.push_back(static_cast<char>(hi * 16 + lo));
  }
  auto result = jwt::HMACSign<jwt::algo::HS256>::sign(key, text);
  // A signing error gives "", which DeviceIdFromMachineIdentifier turns into "UNKNOWN_LINUX".
  if (result.second) return std::string();
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : result.first) {
    // High nibble first, so byte 0x3F becomes "3f".
    hex.push_back(digits[c >> 4]);
    hex.push_back(digits[c & 15]);
  }
  return hex;
}

std::string DeviceIdFromMachineIdentifier(const std::string& machineIdentifier) {
  if (machineIdentifier.empty()) return "UNKNOWN_LINUX";
  std::string hashed = KeyedHashHex(kDeviceIdKeyHex, machineIdentifier);
  return hashed.empty() ? std::string("UNKNOWN_LINUX") : hashed;
}

std::string awslink::GetDeviceId() {
  return DeviceIdFromMachineIdentifier(ReadMachineIdentifier(kProductUuid, kMachineId, kDbusMachineId));
}
