// Design files by type: the type letter a path's extension gives, reading a
// whole design file and handing its text to the reader of its type, and
// writing a design in the format of the target's extension, plain or through
// a user's template. The readers and writers of each format are left to their
// own files.
#include <cctype>
#include <cstring>
#include <pugixml.hpp>
#include <string>

#include "engine/engine.h"
#include "engine/logging.h"
#include "files/design_files.h"
#include "files/design_xml.h"
#include "files/qrod_text.h"
#include "files/whole_file.h"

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

constexpr ReadMessages kDesignFileMessages = {
    "Error opening design file! errno:%d",
    "Design file is not a regular file: %s",
    "Design file too large: %lld bytes (at most %lld)",
    "Error reading design file! errno:%d, filesize:%d, items_read=%d",
    "Design file holds a NUL byte at offset %lld; it is not read",
};

constexpr ReadMessages kQrodTemplateMessages = {
    "Error Opening qrod file!",
    "Qrod template is not a regular file: %s",
    "Qrod template too large: %lld bytes (at most %lld)",
    "Error reading design file template! errno:%d",
    "Qrod template holds a NUL byte at offset %lld; it is not read",
};

constexpr ReadMessages kRodstarTemplateMessages = {
    "Couldn't load custom rodstar file template: cannot open it, errno:%d",
    "Couldn't load custom rodstar file template: %s is not a regular file",
    "Couldn't load custom rodstar file template: %lld bytes (at most %lld)",
    "Couldn't load custom rodstar file template: read failed, errno:%d",
    "Couldn't load custom rodstar file template: NUL byte at offset %lld",
};

constexpr ReadMessages kSrodTemplateMessages = {
    "Couldn't load custom srod file template: cannot open it, errno:%d",
    "Couldn't load custom srod file template: %s is not a regular file",
    "Couldn't load custom srod file template: %lld bytes (at most %lld)",
    "Couldn't load custom srod file template: read failed, errno:%d",
    "Couldn't load custom srod file template: NUL byte at offset %lld",
};

// The readers of a text that the library owns: the XML readers parse it in
// place, so a file read from disk is parsed without a second copy.
int parseOwnText(vorn& v, char* text, char type) {
  switch (type) {
    case DesignTypeVorn:
      return v.ParseDesignFileVorn(text);
    case DesignTypeRodstar:
      return v.ParseDesignFileRodstar(text) ? 1 : 0;
    case DesignTypeSrod:
      return v.ParseDesignFileSrod(text) ? 1 : 0;
    case DesignTypeQrod:
      return v.ParseDesignFileQrod(text) ? 1 : 0;
    default:
      return 0;
  }
}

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

// A user's template is read like a design file (a regular file within the
// size limit, so that a FIFO or a device given as a template cannot hang
// the call) and nested no deeper than the written file's indentation can
// afford: every level indents each line below it once more, so the output
// of a template nested without bound grows with the square of its size.
int writeFromUserTemplate(vorn& v, XmlWriter writer, const char* templatePath, const ReadMessages& messages,
                          const char* name, const char* path) {
  std::string text;
  if (!ReadWholeTextFile(templatePath, messages, &text)) return 0;
  pugi::xml_document document;
  const pugi::xml_parse_result loaded =
      document.load_buffer_inplace(&text[0], text.size(), pugi::parse_default, pugi::encoding_auto);
  if (!loaded) {
    Logme("Couldn't load custom %s file template: %s", name, loaded.description());
    return 0;
  }
  if (!designxml::nestingWithin(document, kMaxTemplateNesting)) {
    Logme("Couldn't load custom %s file template: elements nested deeper than %d levels", name,
          kMaxTemplateNesting);
    return 0;
  }
  return (v.*writer)(path, document) ? 1 : 0;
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
  std::string text;
  if (!ReadWholeTextFile(path, kDesignFileMessages, &text)) return 0;
  return parseOwnText(*this, &text[0], GetDesignFileTypeFromPath(path));
}

int vorn::ParseDesignFileContents(const char* text, char type) {
  if (!text) return 0;
  switch (type) {
    case DesignTypeRodstar:
    case DesignTypeSrod: {
      // The XML readers parse in place: they get a copy, never the caller's text.
      std::string copy(text);
      return parseOwnText(*this, &copy[0], type);
    }
    case DesignTypeVorn:
      return ParseDesignFileVorn(text);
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
      return writeFromUserTemplate(*this, &vorn::WriteDesignFileRodstar, templatePath, kRodstarTemplateMessages,
                                   "rodstar", path);
    case DesignTypeSrod:
      return writeFromUserTemplate(*this, &vorn::WriteDesignFileSrod, templatePath, kSrodTemplateMessages, "srod",
                                   path);
    case DesignTypeQrod: {
      Logme("Opening qrod file: %s", templatePath);
      std::string text;
      if (!ReadWholeTextFile(templatePath, kQrodTemplateMessages, &text)) return 0;
      return WriteDesignFileQrod(path, splitQrodLines(text)) ? 1 : 0;
    }
    default:
      Logme("Unsupported File Type");
      return 0;
  }
}
