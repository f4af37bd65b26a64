// Qrod design text: key:value lines. A text is cut into line items that keep
// each line's key as it stands and its value both as text and as a number;
// the engine object's reader and writer work on these items (the reader and
// writer themselves are members of the engine object, engine/engine.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

// One key:value line of a Qrod text.
struct QrodLineItem_t {
  std::string key;        // text before the first ':', untrimmed
  std::string valueText;  // text after it, cut to 127 bytes, then trimmed
  double value;           // that text read as a number (leading white space
                          // skipped, trailing text ignored); NaN when it
                          // holds none or one out of range
};

// The items of every line that holds a ':', in text order. Lines end at LF; a
// CR before the LF stays on the line (and is trimmed from the value text).
// The text is read where it lies, without a copy.
std::vector<QrodLineItem_t> splitQrodLines(std::string_view text);

// Reads a number the way the Qrod values have always been read (optional
// leading white space and sign, decimal or 0x-hexadecimal, trailing text
// ignored), independently of the process locale. NaN when there is none or
// it is out of range.
double qrodNumber(const char* begin, const char* end);
