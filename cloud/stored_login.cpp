// Reads and writes the stored login file. The file holds a refresh token, so
// it is private to the user: the directory is 0700 (tightened when it exists
// with wider rights), the file 0600, written whole into a temporary file in
// the same directory and renamed over the old one, so a reader never sees a
// half-written file and a symbolic link planted at its name is replaced, not
// followed. Nothing is stored without HOME. Writers in several threads or
// processes are not coordinated beyond that: the last rename wins.
#include "cloud/stored_login.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "engine/logging.h"
#include "engine/printable_text.h"
#include "files/bounded_json.h"

namespace {

constexpr size_t kPathSize = 512;
constexpr size_t kMaxDirLength = 501;  // leaves room for "auth.json"
constexpr size_t kMaxStoredLoginBytes = 1u << 20;

// The directory must be a real directory of this user, not a symbolic link
// to one (dir is named without a trailing slash, which would make lstat
// follow a link); a wider mode is narrowed so the file inside stays private.
bool prepareDirectory(const char* dir) {
  struct stat st;
  if (lstat(dir, &st) != 0) {
    if (errno != ENOENT || mkdir(dir, 0700) != 0) {
      Logme("GetAuthDataFileName: cannot create %s (errno %d)", dir, errno);
      return false;
    }
    if (lstat(dir, &st) != 0) return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    Logme("GetAuthDataFileName: %s is not a directory of its own (a symbolic link or a file); the login is not "
          "stored",
          dir);
    return false;
  }
  if (st.st_uid != geteuid()) {
    Logme("GetAuthDataFileName: %s belongs to another user; the login is not stored", dir);
    return false;
  }
  if ((st.st_mode & 0077) != 0 && chmod(dir, 0700) != 0) {
    Logme("GetAuthDataFileName: cannot make %s private (errno %d)", dir, errno);
    return false;
  }
  return true;
}

std::string utcText(long seconds) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  char text[64] = "";
  if (gmtime_r(&t, &tm)) std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

bool writeAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool GetAuthDataFileName(char* path) {
  path[0] = '\0';
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    Logme("GetAuthDataFileName: HOME is not set; the login is not stored");
    return false;
  }
  std::snprintf(path, kPathSize, "%s/.vorn/", home);
  if (std::strlen(path) > kMaxDirLength) {
    Logme("GetAuthDataFileName failed because the file path is too long: %s", path);
    return false;
  }
  const std::string dir(path, std::strlen(path) - 1);  // without the slash
  if (!prepareDirectory(dir.c_str())) return false;
  std::strcat(path, "auth.json");
  return true;
}

nlohmann::json ReadAuthData() {
  Logme("ReadAuthData()");
  char path[kPathSize] = {0};
  nlohmann::json value;
  if (!GetAuthDataFileName(path)) return value;
  // Opened without blocking (a FIFO planted here would otherwise wait for a
  // writer for ever) and read only when it is a regular file.
  int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT)
      Logme("ReadAuthData: no stored login at %s", path);
    else
      Logme("ReadAuthData: cannot open %s (errno %d)", path, errno);
    return value;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    Logme("ReadAuthData: %s is not a regular file; not read", path);
    close(fd);
    return value;
  }
  std::string text;
  char buf[4096];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
    if (text.size() > kMaxStoredLoginBytes) break;  // a stored login is a few hundred bytes
  }
  close(fd);
  // The first JSON value counts; text after it is not read.
  if (!ParseBoundedJson(text, kSmallJson, "ReadAuthData: the stored login", &value, true)) return value;
  Logme("ReadAuthData: read %s", path);
  if (value.is_object()) {
    auto name = value.find("username");
    if (name != value.end() && name->is_string())
      Logme("ReadAuthData: username %s", printable(name->get_ref<const std::string&>()).c_str());
    auto id = value.find("systemid");
    if (id != value.end() && id->is_string())
      Logme("ReadAuthData: systemid %s", printable(id->get_ref<const std::string&>()).c_str());
    auto exp = value.find("expiration");
    if (exp != value.end() && exp->is_number_integer()) {
      long seconds = exp->get<long>();
      Logme("ReadAuthData: expiration %ld (%s)", seconds, utcText(seconds).c_str());
    }
    auto token = value.find("refreshtoken");
    if (token != value.end() && token->is_string())
      Logme("ReadAuthData: refreshtoken present (%zu characters)", token->get_ref<const std::string&>().size());
  }
  return value;
}

std::string ReadRefreshToken(const nlohmann::json& value) {
  if (value.is_object()) {
    auto token = value.find("refreshtoken");
    if (token != value.end() && token->is_string()) return token->get<std::string>();
  }
  Logme("ReadRefreshToken: the stored login holds no refresh token");
  return std::string();
}

bool IsAuthStillValid(const nlohmann::json& value) {
  if (value.is_null() || (value.is_structured() && value.empty())) {
    Logme("IsAuthStillValid: no stored login");
    return false;
  }
  if (!value.is_object() || !value.contains("expiration")) {
    Logme("IsAuthStillValid: the stored login has no expiration");
    return false;
  }
  const nlohmann::json& exp = value["expiration"];
  // A damaged file is not a login: only a number (whole seconds) counts.
  long long expiration = 0;
  if (exp.is_number_unsigned()) {
    expiration = static_cast<long long>(std::min<unsigned long long>(exp.get<unsigned long long>(), LLONG_MAX));
  } else if (exp.is_number_integer()) {
    expiration = exp.get<long long>();
  } else if (exp.is_number_float() && std::isfinite(exp.get<double>()) && std::fabs(exp.get<double>()) < 9.0e18) {
    expiration = static_cast<long long>(std::floor(exp.get<double>()));
  } else {
    Logme("IsAuthStillValid: the stored expiration is not a number");
    return false;
  }
  long long now = static_cast<long long>(std::time(nullptr));
  if (now < expiration) {
    Logme("IsAuthStillValid: valid (now %lld, expiration %lld)", now, expiration);
    return true;
  }
  Logme("IsAuthStillValid: expired (now %lld, expiration %lld)", now, expiration);
  return false;
}

void WriteAuthData(const std::string& refreshToken, const std::string& systemId, const std::string& username,
                   long expiration) {
  nlohmann::json value = {{"refreshtoken", refreshToken},
                          {"systemid", systemId},
                          {"username", username},
                          {"expiration", expiration}};
  WriteAuthDataFromJson(value);
}

void WriteAuthDataFromJson(const nlohmann::json& value) {
  char path[kPathSize] = {0};
  if (!GetAuthDataFileName(path)) return;
  std::string text;
  try {
    text = value.dump(4, ' ', false, nlohmann::json::error_handler_t::replace);
  } catch (const std::exception& e) {
    Logme("WriteAuthData: cannot serialise the stored login - %s", e.what());
    return;
  }
  std::string temp = std::string(path) + ".XXXXXX";
  int fd = mkstemp(&temp[0]);  // created 0600, never an existing file
  if (fd < 0) {
    Logme("WriteAuthData: cannot create a file beside %s (errno %d)", path, errno);
    return;
  }
  bool written = fchmod(fd, 0600) == 0 && writeAll(fd, text) && fsync(fd) == 0;
  int err = errno;
  if (close(fd) != 0 && written) {
    written = false;
    err = errno;
  }
  if (!written || rename(temp.c_str(), path) != 0) {
    if (written) err = errno;
    Logme("WriteAuthData: cannot write %s (errno %d)", path, err);
    unlink(temp.c_str());
  }
}

void DeleteAuthDataFile() {
  char path[kPathSize] = {0};
  if (!GetAuthDataFileName(path)) return;
  if (std::remove(path) != 0) Logme("DeleteAuthDataFile: cannot remove %s (errno %d)", path, errno);
}
