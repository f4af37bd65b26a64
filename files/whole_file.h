// Whole text files in and out, guarded. Reading takes only a regular file of
// bounded size, opened without blocking, and refuses one that holds a NUL
// byte: a FIFO, a device or a binary file given where a design, template or
// card file belongs is refused with a log line instead of hanging the host or
// being read in part. Writing builds the new file beside its target and
// renames it over the target only once every byte is on disk, so a failed
// save (a full disk, a file-size limit, an I/O error) leaves the previous
// file exactly as it was. What the bytes mean is left to the formats.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

// Larger files are refused unread: a design with the largest card and
// survey the engine takes stays below 4 MiB, a card text far below that.
constexpr long long kMaxTextFileBytes = 16ll << 20;

// The log lines of one kind of file read whole, printf formats whose
// arguments are, in order: openFailed (errno), notRegular (path), tooLarge
// (size, limit; both long long), readFailed (errno, size, bytes read; int),
// nulByte (offset, long long). A format may stop before its last arguments.
struct ReadMessages {
  const char* openFailed;
  const char* notRegular;
  const char* tooLarge;
  const char* readFailed;
  const char* nulByte;
};

// Reads the regular file at path, at most kMaxTextFileBytes and not empty,
// into *text. false with one log line otherwise; *text is then unspecified.
bool ReadWholeTextFile(const char* path, const ReadMessages& messages, std::string* text);

// The log lines of one kind of file written, printf formats of (path, errno).
struct SaveMessages {
  const char* openFailed;
  const char* writeFailed;
};

// A file written whole or not at all. The constructor checks the target (a
// path that exists and is not a regular file, or is not writable, is
// refused) and creates a temporary file in the target's directory; write()
// buffers; commit() writes out, syncs and renames the temporary file over
// the target (through a symbolic link, onto the file it names), keeping an
// existing file's permissions. Each failure is logged once; after a failure
// nothing more is written, and the destructor removes a temporary file that
// was not committed.
class AtomicFileWriter {
 public:
  AtomicFileWriter(const char* path, const SaveMessages& messages);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  bool ok() const { return fd_ >= 0 && !failed_; }
  void write(const char* data, size_t size);
  void write(const std::string& text) { write(text.data(), text.size()); }
  // true when the target now holds exactly the bytes written.
  bool commit();

 private:
  void flushBuffer();
  void fail(int error);
  void discard();

  std::string path_;    // as the caller gave it, for the log
  std::string target_;  // the file replaced
  std::string temp_;
  const SaveMessages& messages_;
  int fd_ = -1;
  bool failed_ = false;
  bool exists_ = false;
  mode_t mode_ = 0;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  std::string buffer_;
};
