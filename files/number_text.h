// The number a value's whole text holds, as every design-file reader takes
// it: blanks around it allowed, nothing else. Files are written in the "C"
// locale's decimal notation, so that is all that is read, whatever locale
// the host set: no hexadecimal, no decimal comma, no unit after the number.
#pragma once

#include <optional>

// The finite number that [begin, end) holds, white space (space, tab, CR,
// LF, VT, FF) before and after it aside: an optional sign, digits with an
// optional point, an optional exponent. None for an empty or blank text,
// text before or after the number ("5abc", "5 7", "1,5", "0x5"), and for a
// number that is not finite or lies beyond the range of a double (nan, inf,
// 1e400, 1e-400). Denormal numbers and -0 are numbers.
std::optional<double> wholeDecimalNumber(const char* begin, const char* end);
