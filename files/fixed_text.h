// Fixed-notation number text for the text formats that are written: the same
// digits as printf's "%.Nf" in the C locale, whatever locale the host set.
#pragma once

#include <charconv>
#include <string>
#include <system_error>

// Appends value with `decimals` digits after the point ("nan", "inf" and
// their negatives for values that are not finite).
inline void appendFixed(std::string& out, double value, int decimals) {
  // The longest fixed text of a double: 309 integer digits, sign, point and
  // the decimals.
  char buffer[400];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (r.ec == std::errc()) out.append(buffer, r.ptr);
}

inline std::string fixedText(double value, int decimals) {
  std::string out;
  appendFixed(out, value, decimals);
  return out;
}
