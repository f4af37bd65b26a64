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
  double value;           // that text as a number when the whole of it
                          // (blanks around it aside) is one finite decimal
                          // number; NaN otherwise ("5abc", "5 7", "1,5",
                          // "0x5", "inf", "1e400", an empty value)
};

// The items of every line that holds a ':', in text order. A line ends at a
// CR, an LF or a CR LF, so files of any of the three conventions cut alike;
// the line end belongs to no item. The text is read where it lies, without a
// copy.
std::vector<QrodLineItem_t> splitQrodLines(std::string_view text);

// A value's number as the reader takes it: the whole text, blanks around it
// aside, one finite decimal number, independently of the process locale.
// NaN for anything else.
double qrodNumber(const char* begin, const char* end);

// A title as the reader stores it: every control character (C0, DEL, C1 and
// the Unicode line and paragraph separators) becomes a space, then blanks
// and double quotes are trimmed from both ends.
std::string qrodTitle(const std::string& valueText);
