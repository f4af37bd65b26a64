// Design files by type: the type letter a path's extension gives, reading a
// whole design file and handing its text to the reader of its type, and
// writing a design in the format of the target's extension, plain or through
// a user's template. The readers and writers of each format are left to their
// own files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <pugixml.hpp>
#include <string>

#include "engine/engine.h"
#include "files/design_files.h"
#include "files/qrod_text.h"
#include "engine/logging.h"

namespace {

// Extensions in the order they are tried: "inp6e" before its prefixes.
const struct {
  const char* extension;
  char type;
} kExtensions[] = {{"rsdx", DesignTypeRodstar}, {"rsvx", DesignTypeRodstar}, {"inp6e", DesignTypeSrod},
                   {"inp6", DesignTypeSrod},    {"inp", DesignTypeSrod},     {"qrd", DesignTypeQrod},
                   {"vorn", DesignTypeVorn},    {"csv", DesignTypeCsv}};

bool startsWithNoCase(const char* text, const char* prefix) {
  for (; *prefix; ++text, ++prefix)
    if (std::tolower(static_cast<unsigned char>(*text)) != *prefix) return false;
  return true;
}

// The log lines of one kind of file read whole (design file, Qrod template).
// Each format takes the arguments its line needs from (errno) for openFailed,
// (path) for notRegular, (size, limit) for tooLarge and (errno, size, items)
// for readFailed; C ignores the trailing ones it does not use.
struct WholeFileMessages {
  const char* openFailed;
  const char* notRegular;
  const char* tooLarge;
  const char* readFailed;
};

constexpr WholeFileMessages kDesignFileMessages = {
    "Error opening design file! errno:%d",
    "Design file is not a regular file: %s",
    "Design file too large: %lld bytes (at most %lld)",
    "Error reading design file! errno:%d, filesize:%d, items_read=%d",
};

constexpr WholeFileMessages kQrodTemplateMessages = {
    "Error Opening qrod file!",
    "Qrod template is not a regular file: %s",
    "Qrod template too large: %lld bytes (at most %lld)",
    "Error reading design file template! errno:%d",
};

// Reads a whole regular file of at most kMaxDesignFileBytes into a
// NUL-terminated buffer. Opened without blocking, so that a FIFO or a device
// given as a design file or template is refused instead of waiting for a
// writer; the size comes from the open file, not a second look-up by path.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-extra-args"
#endif
std::unique_ptr<char[]> readWholeFile(const char* path, const WholeFileMessages& m) {
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    Logme(m.openFailed, errno);
    return nullptr;
  }
  std::unique_ptr<FILE, int (*)(FILE*)> file(::fdopen(fd, "rb"), &std::fclose);
  if (!file) {
    Logme(m.openFailed, errno);
    ::close(fd);
    return nullptr;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    Logme("Error getting file size");
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    Logme(m.notRegular, path);
    return nullptr;
  }
  const long long size = static_cast<long long>(st.st_size);
  if (size > kMaxDesignFileBytes) {
    Logme(m.tooLarge, size, kMaxDesignFileBytes);
    return nullptr;
  }
  std::unique_ptr<char[]> text(new (std::nothrow) char[static_cast<size_t>(size) + 1]);
  if (!text) {
    Logme("Error allocating memory");
    return nullptr;
  }
  errno = 0;
  const size_t items = std::fread(text.get(), static_cast<size_t>(size), 1, file.get());
  if (items != 1) {
    Logme(m.readFailed, errno, static_cast<int>(size), static_cast<int>(items));
    return nullptr;
  }
  text[size] = '\0';
  return text;
}
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

std::unique_ptr<char[]> readDesignText(const char* path) { return readWholeFile(path, kDesignFileMessages); }

// The XML writers fill a parsed template document.
using XmlWriter = bool (vorn::*)(const char* path, pugi::xml_document& document);

int writeFromBuiltIn(vorn& v, XmlWriter writer, const char* templateText, const char* format, const char* path) {
  pugi::xml_document document;
  const pugi::xml_parse_result parsed = document.load_string(templateText);
  if (!parsed) {
    Logme("The built-in %s template does not parse: %s", format, parsed.description());
    return 0;
  }
  return (v.*writer)(path, document) ? 1 : 0;
}

// A user's template is loaded like a design file: a regular file within the
// size limit, so that a FIFO or a device given as a template cannot hang the
// call. name is the format's name in the failure message.
int writeFromUserTemplate(vorn& v, XmlWriter writer, const char* templatePath, const char* name, const char* path) {
  struct stat st;
  if (::stat(templatePath, &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      Logme("Couldn't load custom %s file template: %s", name, "not a regular file");
      return 0;
    }
    if (static_cast<long long>(st.st_size) > kMaxDesignFileBytes) {
      Logme("Couldn't load custom %s file template: %s", name, "file too large");
      return 0;
    }
  }
  pugi::xml_document document;
  const pugi::xml_parse_result loaded = document.load_file(templatePath);
  if (!loaded) {
    Logme("Couldn't load custom %s file template: %s", name, loaded.description());
    return 0;
  }
  return (v.*writer)(path, document) ? 1 : 0;
}

// A user's Qrod template is read whole with the same guards as a design file.
std::unique_ptr<char[]> readQrodTemplate(const char* path) {
  Logme("Opening qrod file: %s", path);
  return readWholeFile(path, kQrodTemplateMessages);
}

}  // namespace

char GetDesignFileTypeFromPath(const char* path) {
  if (!path) return DesignTypeNone;
  const char* dot = std::strrchr(path, '.');
  if (!dot || dot == path) return DesignTypeNone;
  for (const auto& e : kExtensions)
    if (startsWithNoCase(dot + 1, e.extension)) return e.type;
  return DesignTypeNone;
}

int vorn::ParseDesignFile(const char* path) {
  if (!path) return 0;
  Logme("Opening design file: %s", path);
  const std::unique_ptr<char[]> text = readDesignText(path);
  if (!text) return 0;
  return ParseDesignFileContents(text.get(), GetDesignFileTypeFromPath(path));
}

int vorn::ParseDesignFileContents(const char* text, char type) {
  if (!text) return 0;
  switch (type) {
    case DesignTypeVorn:
      return ParseDesignFileVorn(text);
    case DesignTypeRodstar: {
      // The XML readers parse in place: they get a copy, never the caller's text.
      std::string copy(text);
      return ParseDesignFileRodstar(&copy[0]) ? 1 : 0;
    }
    case DesignTypeSrod: {
      std::string copy(text);
      return ParseDesignFileSrod(&copy[0]) ? 1 : 0;
    }
    case DesignTypeQrod:
      return ParseDesignFileQrod(text) ? 1 : 0;
    default:
      return 0;
  }
}

int vorn::WriteDesignFile(const char* path) {
  if (!path) return 0;
  const char type = GetDesignFileTypeFromPath(path);
  switch (type) {
    case DesignTypeVorn:
      return WriteDesignFileVorn(path);
    case DesignTypeRodstar:
      return writeFromBuiltIn(*this, &vorn::WriteDesignFileRodstar, DesignFileTemplateRodstar, "Rodstar", path);
    case DesignTypeSrod:
      return writeFromBuiltIn(*this, &vorn::WriteDesignFileSrod, DesignFileTemplateSrod, "Srod", path);
    case DesignTypeQrod:
      return WriteDesignFileQrod(path, splitQrodLines(DesignFileTemplateQrod)) ? 1 : 0;
    case DesignTypeCsv:
      return WriteDesignFileCSV(path) ? 1 : 0;
    default:
      Logme("No design file format for the extension of %s", path);
      return 0;
  }
}

int vorn::WriteDesignFileWithTemplate(const char* path, const char* templatePath) {
  if (!path || !templatePath) return 0;
  const char type = GetDesignFileTypeFromPath(path);
  if (type != GetDesignFileTypeFromPath(templatePath)) {
    Logme("Export file and template types do not match. Export Failed.");
    return 0;
  }
  Logme("WriteDesignFileWithTemplate %c", type);
  switch (type) {
    case DesignTypeRodstar:
      return writeFromUserTemplate(*this, &vorn::WriteDesignFileRodstar, templatePath, "rodstar", path);
    case DesignTypeSrod:
      return writeFromUserTemplate(*this, &vorn::WriteDesignFileSrod, templatePath, "srod", path);
    case DesignTypeQrod: {
      const std::unique_ptr<char[]> text = readQrodTemplate(templatePath);
      if (!text) return 0;
      return WriteDesignFileQrod(path, splitQrodLines(text.get())) ? 1 : 0;
    }
    default:
      Logme("Unsupported File Type");
      return 0;
  }
}
