/*
 * Escapes text for a single log line. printable walks the bytes and asks characterLength whether a
 * well-formed UTF-8 character starts at each position. It copies ordinary characters whole and
 * writes controls and stray bytes as backslash escapes through appendHex. printableAsIs compares
 * that result with the input, so it costs a full escaping pass.
 */
#include "engine/printable_text.h"

#include <cstdio>

namespace {

void appendHex(std::string& out, const char* format, unsigned value) {
  char buf[8];
  std::snprintf(buf, sizeof buf, format, value);
  out += buf;
}

// Length of the well-formed UTF-8 character at p (1 to 4 bytes), 0 when the
// bytes there are not one (overlong forms and surrogates included).
size_t characterLength(const unsigned char* p, size_t left, unsigned* codePoint) {
  const unsigned c = p[0];
  size_t n;
  unsigned cp, min;
  if (c < 0x80) {
    *codePoint = c;
    return 1;
  } else if ((c & 0xE0) == 0xC0) {
    n = 2, cp = c & 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    n = 3, cp = c & 0x0F, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    n = 4, cp = c & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (left < n) return 0;
  for (size_t i = 1; i < n; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  // Overlong forms decode below min (C0 80 gives 0, under 0x80) and are refused, as are values
  // past Unicode and surrogates.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  *codePoint = cp;
  return n;
}

}  // namespace

bool printableAsIs(const std::string& text) { return printable(text) == text; }

std::string printable(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  size_t i = 0;
  while (i < text.size()) {
    unsigned cp = 0;
    const size_t n = characterLength(p + i, text.size() - i, &cp);
    // Only the one bad byte is escaped, and the scan resumes right after it, so good text behind a
    // broken lead byte is kept.
    if (n == 0) {
      appendHex(out, "\\x%02X", p[i]);
      ++i;
      continue;
    }
    if (cp == '\n') {
      out += "\\n";
    } else if (cp == '\r') {
      out += "\\r";
    } else if (cp == '\t') {
      out += "\\t";
    } else if (cp < 0x20 || cp == 0x7F) {
      appendHex(out, "\\x%02X", cp);
    } else if ((cp >= 0x80 && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029) {
      appendHex(out, "\\u%04X", cp);
    } else {
      out.append(text, i, n);
    }
    i += n;
  }
  return out;
}
