// Guarded reading and all-or-nothing writing of whole text files (see
// whole_file.h). The log lines are the callers': each kind of file keeps the
// wording its users know.
#include "files/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/logging.h"

// The message tables are the callers' printf formats; each takes the
// arguments its kind of line needs and C ignores the ones a format leaves out.
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-extra-args"
#pragma GCC diagnostic ignored "-Wformat-security"
#endif

namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Reads size bytes, or as many as the file still holds when it shrank.
size_t readFully(int fd, char* out, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, out + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

}  // namespace

bool ReadWholeTextFile(const char* path, const ReadMessages& m, std::string* text) {
  // Without O_NONBLOCK a FIFO with no writer would hold the caller here.
  const Fd fd(::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) {
    Logme(m.openFailed, errno);
    return false;
  }
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) {
    Logme("Error getting file size");
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    Logme(m.notRegular, path);
    return false;
  }
  const long long size = static_cast<long long>(st.st_size);
  if (size > kMaxTextFileBytes) {
    Logme(m.tooLarge, size, kMaxTextFileBytes);
    return false;
  }
  try {
    text->resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    Logme("Error allocating memory");
    return false;
  }
  errno = 0;
  const size_t got = size > 0 ? readFully(fd.get(), &(*text)[0], static_cast<size_t>(size)) : 0;
  if (size == 0 || got != static_cast<size_t>(size)) {
    // An empty file is no text of any kind; one that shrank while it was
    // read is not the file whose size was checked.
    Logme(m.readFailed, errno, static_cast<int>(size), 0);
    return false;
  }
  // Every reader takes NUL-terminated text: a NUL byte would silently end the
  // text early and drop what follows it.
  if (const void* nul = std::memchr(text->data(), '\0', text->size())) {
    Logme(m.nulByte, static_cast<long long>(static_cast<const char*>(nul) - text->data()));
    return false;
  }
  return true;
}

// ---- Writing

namespace {

constexpr size_t kWriteBuffer = 64 * 1024;

std::atomic<unsigned> tempCounter{0};

std::string directoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool writeAll(int fd, const char* data, size_t size, int* error) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      *error = errno;
      return false;
    }
    if (n == 0) {
      *error = EIO;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(const char* path, const SaveMessages& messages)
    : path_(path ? path : ""), target_(path_), messages_(messages) {
  struct stat st;
  if (::stat(path_.c_str(), &st) == 0) {
    // Writing into a FIFO would wait for a reader, into a device or
    // directory would not be a design file at all.
    if (!S_ISREG(st.st_mode)) {
      Logme("Not written: %s is not a regular file", path_.c_str());
      failed_ = true;
      return;
    }
    if (::faccessat(AT_FDCWD, path_.c_str(), W_OK, AT_EACCESS) != 0) {
      Logme(messages_.openFailed, path_.c_str(), errno);
      failed_ = true;
      return;
    }
    exists_ = true;
    mode_ = st.st_mode & 07777;
    uid_ = st.st_uid;
    gid_ = st.st_gid;
    // A symbolic link stays a link: the file it names is the one replaced.
    if (char* real = ::realpath(path_.c_str(), nullptr)) {
      target_ = real;
      std::free(real);
    }
  } else if (errno != ENOENT) {
    Logme(messages_.openFailed, path_.c_str(), errno);
    failed_ = true;
    return;
  }

  // A hidden name beside the target: rename() only replaces within one
  // file system. The base is shortened so the name stays within NAME_MAX.
  const std::string dir = directoryOf(target_);
  const std::string base = baseOf(target_).substr(0, 128);
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp_ = dir + "/." + base + "." + std::to_string(::getpid()) + "." + std::to_string(tempCounter++) + ".tmp";
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd_ >= 0 || errno != EEXIST) break;
  }
  if (fd_ < 0) {
    Logme(messages_.openFailed, path_.c_str(), errno);
    temp_.clear();
    failed_ = true;
    return;
  }
  try {
    buffer_.reserve(kWriteBuffer);
  } catch (const std::bad_alloc&) {
    // Written unbuffered then.
  }
}

AtomicFileWriter::~AtomicFileWriter() { discard(); }

void AtomicFileWriter::discard() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
}

void AtomicFileWriter::fail(int error) {
  if (failed_) return;
  failed_ = true;
  Logme(messages_.writeFailed, path_.c_str(), error);
  discard();
}

void AtomicFileWriter::flushBuffer() {
  if (!ok() || buffer_.empty()) return;
  int error = 0;
  if (!writeAll(fd_, buffer_.data(), buffer_.size(), &error)) fail(error);
  buffer_.clear();
}

void AtomicFileWriter::write(const char* data, size_t size) {
  if (!ok()) return;
  if (buffer_.size() + size > kWriteBuffer) flushBuffer();
  if (!ok()) return;
  if (size >= kWriteBuffer) {
    int error = 0;
    if (!writeAll(fd_, data, size, &error)) fail(error);
    return;
  }
  buffer_.append(data, size);
}

bool AtomicFileWriter::commit() {
  flushBuffer();
  if (!ok()) {
    discard();
    return false;
  }
  if (exists_) {
    // The replaced file's permissions and, where allowed, its owner.
    (void)::fchmod(fd_, mode_);
    (void)!::fchown(fd_, uid_, gid_);
  }
  if (::fsync(fd_) != 0) {
    fail(errno);
    return false;
  }
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    fail(errno);
    return false;
  }
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    fail(errno);
    return false;
  }
  temp_.clear();
  // The new name is durable once its directory is synced.
  const int dirFd = ::open(directoryOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    (void)::fsync(dirFd);
    ::close(dirFd);
  }
  return true;
}
