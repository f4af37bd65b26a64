// Reader of dynamometer card text: a point count, one "position,load" line per
// point, an ignored line, the pumping speed, and after seven more lines an
// optional design title. The reader only turns text into values; storing the
// card in the engine object and refitting its Fourier series is the caller's.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// What one card text holds. Speed and title are optional: a text may end
// after its point lines or before its title line.
struct CardText {
  std::vector<double> position;  // in, polished-rod position per sample
  std::vector<double> load;      // lb, polished-rod load per sample
  bool hasSpeed = false;
  double spm = 0.0;  // strokes/min, finite and > 0 when hasSpeed
  bool hasTitle = false;
  std::string title;  // at most 63 bytes, trimmed
};

// Points a card text may hold.
constexpr int kCardTextMaxPoints = 19999;

// Parses `length` bytes of card text (a NUL byte ends the text earlier) into
// *out. A text that cannot be read whole (no point count, a count outside
// 1..19999, fewer point lines than the count, a point line that is not two
// numbers, a value that is not finite, a speed that is not a positive number)
// is refused with one log line: false, and *out is left as it was. The text is
// only read.
bool ParseCardText(const char* text, size_t length, CardText* out);
