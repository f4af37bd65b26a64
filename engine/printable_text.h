// Text that comes from outside the library (a user name from a token or an
// answer, a design identifier, a service's error type, a name read from a
// file) as it may stand inside a log line. A host's receiver gets one line a
// call and may write it to a file a line at a time: such text must neither
// end the line nor start one that looks like the library's own.
#pragma once

#include <string>

// The text with every control character (C0, DEL, the C1 range, the Unicode
// line and paragraph separators) written as \n, \r, \t, \xHH or \uHHHH, and
// every byte that is not part of a UTF-8 character as \xHH. Other text,
// backslashes included, is kept as it is.
std::string printable(const std::string& text);

// True when printable(text) is the text itself: UTF-8 without a control
// character, so it can be shown or logged as it is. Names that reach the
// host as they are (the user's identity from a service) must be so.
bool printableAsIs(const std::string& text);
