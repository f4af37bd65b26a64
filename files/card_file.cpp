// The measured card's way in: parsing of dynamometer card text into points,
// speed and title, and the engine object's loaders from arrays, text and
// files. Lines are cut the way the card files have always been cut: the first
// line ends at the first CR or LF, every later line at the next LF (so a later
// line may keep a trailing CR), and runs of delimiters make no empty lines,
// except that a lone CR between two LFs is a line of its own. Numbers are read
// independently of the process locale. A card is checked whole before the
// engine object is touched. Card files are read by the guarded whole-file
// reader that design files use. The Fourier refit and the upscaled card are
// left to the Fourier series.
#include "files/card_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <utility>

#include "engine/engine.h"
#include "engine/logging.h"
#include "files/whole_file.h"

namespace {

// Hands out the lines of a card text one at a time.
class LineCutter {
 public:
  LineCutter(const char* begin, const char* end) : p_(begin), end_(end) {}

  bool next(const char** lineBegin, const char** lineEnd) {
    if (first_) {
      while (p_ < end_ && (*p_ == '\r' || *p_ == '\n')) ++p_;
    } else {
      while (p_ < end_ && *p_ == '\n') ++p_;
    }
    if (p_ == end_) return false;
    *lineBegin = p_;
    if (first_) {
      while (p_ < end_ && *p_ != '\r' && *p_ != '\n') ++p_;
    } else {
      while (p_ < end_ && *p_ != '\n') ++p_;
    }
    *lineEnd = p_;
    if (p_ < end_) ++p_;  // the delimiter that ended the line
    first_ = false;
    return true;
  }

 private:
  const char* p_;
  const char* end_;
  bool first_ = true;
};

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

const char* skipBlanks(const char* p, const char* end) {
  while (p < end && isBlank(*p)) ++p;
  return p;
}

enum class Num { Ok, Missing, NotFinite };

// Reads a decimal number at *p (after blanks, an optional sign), moving *p
// past it. Out-of-range magnitudes count as not finite.
Num readNumber(const char** p, const char* end, double* value) {
  const char* q = skipBlanks(*p, end);
  if (q < end && *q == '+') {
    ++q;
    if (q < end && *q == '-') return Num::Missing;
  }
  double v = 0.0;
  auto [after, ec] = std::from_chars(q, end, v, std::chars_format::general);
  if (after == q || ec == std::errc::invalid_argument) return Num::Missing;
  *p = after;
  if (ec == std::errc::result_out_of_range || !std::isfinite(v)) return Num::NotFinite;
  *value = v;
  return Num::Ok;
}

// The point count: a base-10 integer after optional white space, any text
// after it ignored (0 when the line starts with no number).
long readCount(const char* p, const char* end) {
  while (p < end && (isBlank(*p) || *p == '\n')) ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  long n = 0;
  for (; p < end && *p >= '0' && *p <= '9'; ++p)
    if (n <= kCardTextMaxPoints) n = n * 10 + (*p - '0');  // stop growing past the limit
  return negative ? -n : n;
}

// One point line: position, a comma, load; blanks around either number are
// allowed, and a further comma may start columns that are not read.
Num readPoint(const char* p, const char* end, double* position, double* load) {
  Num r = readNumber(&p, end, position);
  if (r != Num::Ok) return r;
  p = skipBlanks(p, end);
  if (p == end || *p != ',') return Num::Missing;
  ++p;
  r = readNumber(&p, end, load);
  if (r != Num::Ok) return r;
  p = skipBlanks(p, end);
  return p == end || *p == ',' ? Num::Ok : Num::Missing;
}

bool parse(const char* text, size_t length, CardText* card) {
  if (!text || length == 0 || text[0] == '\0') {
    Logme("Invalid file contents: null or empty");
    return false;
  }
  const char* end = static_cast<const char*>(std::memchr(text, '\0', length));
  if (!end) end = text + length;

  LineCutter lines(text, end);
  const char *b, *e;
  if (!lines.next(&b, &e)) {
    Logme("Invalid file contents");
    return false;
  }
  const long count = readCount(b, e);
  if (count < 1 || count > kCardTextMaxPoints) {
    Logme("Invalid file point count");
    return false;
  }
  const int n = static_cast<int>(count);
  card->position.resize(n);
  card->load.resize(n);

  for (int i = 0; i < n; ++i) {
    if (!lines.next(&b, &e)) {
      Logme("Invalid file contents: card ends after %d of %d points", i, n);
      return false;
    }
    switch (readPoint(b, e, &card->position[i], &card->load[i])) {
      case Num::Ok:
        break;
      case Num::Missing:
        Logme("Invalid file contents: point %d is not a position,load pair", i + 1);
        return false;
      case Num::NotFinite:
        Logme("Invalid file contents: point %d is not a finite number", i + 1);
        return false;
    }
  }

  // A line that is not read, then the speed; a text may end before either.
  if (!lines.next(&b, &e) || !lines.next(&b, &e)) return true;
  double spm = 0.0;
  const char* p = b;
  const Num r = readNumber(&p, e, &spm);
  if (r != Num::Ok || !(spm > 0.0)) {
    Logme("Invalid file contents: pumping speed must be a positive number");
    return false;
  }
  card->hasSpeed = true;
  card->spm = spm;

  // The title is the eighth line after the speed.
  for (int i = 1; i <= 8; ++i)
    if (!lines.next(&b, &e)) return true;
  char title[64];
  // Take one byte more than fits so the copy can tell whether the cut falls
  // inside a UTF-8 character.
  const size_t keep = std::min(static_cast<size_t>(e - b), sizeof title);
  copyText(title, sizeof title, std::string(b, keep).c_str());
  trimString(title);
  card->hasTitle = true;
  card->title = title;
  return true;
}

}  // namespace

bool ParseCardText(const char* text, size_t length, CardText* out) {
  if (!out) return false;
  CardText card;
  try {
    if (!parse(text, length, &card)) return false;
  } catch (const std::bad_alloc&) {
    Logme("Error allocating memory");
    return false;
  }
  *out = std::move(card);
  return true;
}

// ---- Loading the measured card into the engine object

bool vorn::storeMeasuredCard(const double* position, const double* load, int count, const double* spm) {
  // Nothing any run worked out describes the new card: every analysis
  // releases its results, as after a failed run, and hands out none until
  // it runs again (the upscaled card is redrawn below, being an input).
  ReleaseAllAnalyses();
  if (spm) {
    measConfig.SetSpm(*spm);
    upscConfig.SetSpm(*spm);
  }
  SetMeasuredDynoPointCount(count);
  const bool stored = measConfig.ClearAndReallocArrays() != 0 && measConfig.HasValidArrays();
  if (stored) {
    std::memcpy(measConfig.surfacePosition, position, sizeof(double) * static_cast<size_t>(count));
    std::memcpy(measConfig.surfaceLoad, load, sizeof(double) * static_cast<size_t>(count));
  }
  upscConfig.ClearAndReallocArrays();
  RecalculateFourierCoeffs();
  // Every analysis reads the card, directly or through the upscaled card.
  markAllOutOfDate();
  return stored;
}

bool vorn::LoadDyn(double spm, const double* position, const double* load, int count) {
  if (!position || !load || count < 1) {
    Logme("LoadDyn: no card points (%d)", count);
    return false;
  }
  if (!(spm > 0.0) || !std::isfinite(spm)) {
    Logme("LoadDyn: pumping speed %g is not a positive number; card not loaded", spm);
    return false;
  }
  for (int i = 0; i < count; ++i) {
    if (!std::isfinite(position[i]) || !std::isfinite(load[i])) {
      Logme("LoadDyn: point %d is not a finite number; card not loaded", i + 1);
      return false;
    }
  }
  std::lock_guard lock(runLock);
  return storeMeasuredCard(position, load, count, &spm);
}

bool vorn::loadCardText(const char* caller, const char* text, size_t length) {
  CardText card;
  if (!ParseCardText(text, length, &card)) return false;
  const int n = static_cast<int>(card.position.size());
  std::lock_guard lock(runLock);
  // A text may leave its speed to the design; without either the card has
  // no time base, and a design that kept it at speed 0 would not save.
  if (!card.hasSpeed && !(measConfig.spm > 0.0)) {
    Logme("%s: the card gives no pumping speed and the design holds none; card not loaded", caller);
    return false;
  }
  Logme("LoadDynFromFileContents() PointCount: %d", n);
  const bool stored = storeMeasuredCard(card.position.data(), card.load.data(), n, card.hasSpeed ? &card.spm : nullptr);
  if (stored && card.hasTitle) SetDesignTitle(card.title.c_str());
  return stored;
}

bool vorn::LoadDynFromFileContents(const char* text) {
  return loadCardText("LoadDynFromFileContents", text, text ? std::strlen(text) : 0);
}

bool vorn::LoadDynFromFile(const char* path) {
  if (!path) return false;
  static constexpr ReadMessages kMessages = {
      "Error opening dyno file! errno:%d",
      "Dyno file is not a regular file: %s",
      "Dyno file too large: %lld bytes (at most %lld)",
      "Error reading dyno file! errno:%d",
      "Dyno file holds a NUL byte at offset %lld; it is not read",
  };
  Logme("Opening dyno file: %s", path);
  std::string text;
  if (!ReadWholeTextFile(path, kMessages, &text)) return false;
  // A last line without its line end still counts as a line.
  try {
    text += '\n';
  } catch (const std::bad_alloc&) {
    Logme("Error allocating memory");
    return false;
  }
  return loadCardText("LoadDynFromFile", text.data(), text.size());
}
