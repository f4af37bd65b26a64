// Every JSON text the library reads (design files, every answer of the cloud
// services, id-token claims, the stored login) is parsed here, within bounds
// set before anything is built:
//
// - nesting: arrays and objects nested deeper than the bound are refused
//   while parsing, so nothing recursive (copy, compare, dump) ever meets a
//   deeper tree;
// - size: the tree's memory is estimated as it is built and the text is
//   refused once the estimate passes kJsonTreeBytesPerTextByte times the
//   text's length plus kJsonTreeBytesFloor, or once it holds more values than
//   the bound of its kind. A refused text is dropped at the point of refusal,
//   so the tree never grows beyond the bound.
//
// A refusal, a syntax error and memory running out each give one log line
// that names the text and the reason, never any of its content: answers
// carry tokens.
#pragma once

#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

struct JsonBounds {
  int maxDepth;      // arrays and objects, counting the outermost as 1
  size_t maxValues;  // every scalar, array and object, members' values included
};

constexpr int kMaxJsonDepth = 64;
// Generous estimates (glibc allocation sizes, vectors at twice their size):
// a tree of short numbers in arrays stays below 16 bytes a text byte; texts
// made to blow up ("{},{},...", "[],[],...") need 30 and more.
constexpr size_t kJsonTreeBytesPerTextByte = 16;
constexpr size_t kJsonTreeBytesFloor = 8u << 20;

// Login, renewal and API-key answers, id-token claims, the stored login:
// a handful of members each.
constexpr JsonBounds kSmallJson{kMaxJsonDepth, 100000};
// A design document (a design file, or a design fetched from the service):
// the largest design holds about 200,000 values.
constexpr JsonBounds kDesignJson{kMaxJsonDepth, 1000000};
// The design list: up to 100,000 entries of a few members.
constexpr JsonBounds kDesignListJson{kMaxJsonDepth, 2000000};

// Parses text[0..size) into *out. With firstValueOnly, text after the first
// complete value is not read; otherwise it must be blank. false with one log
// line that begins with `what` when the text is refused, is not JSON or no
// memory is left; *out is then null. Never throws.
bool ParseBoundedJson(const char* text, size_t size, const JsonBounds& bounds, const char* what,
                      nlohmann::json* out, bool firstValueOnly = false);

inline bool ParseBoundedJson(const std::string& text, const JsonBounds& bounds, const char* what,
                             nlohmann::json* out, bool firstValueOnly = false) {
  return ParseBoundedJson(text.data(), text.size(), bounds, what, out, firstValueOnly);
}
