// Whole-text decimal numbers for the design-file readers, read with
// std::from_chars so that the process locale plays no part.
#include "files/number_text.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

std::optional<double> wholeDecimalNumber(const char* begin, const char* end) {
  while (begin < end && isBlank(*begin)) ++begin;
  while (end > begin && isBlank(end[-1])) --end;
  if (begin == end) return std::nullopt;
  // from_chars takes a '-' but no '+'; a second sign after either is no
  // number.
  const char* p = begin;
  if (*p == '+') ++p;
  if (p == end || *p == '+' || (p != begin && *p == '-')) return std::nullopt;
  double v = 0.0;
  const auto [after, ec] = std::from_chars(p, end, v, std::chars_format::general);
  if (ec != std::errc() || after != end || !std::isfinite(v)) return std::nullopt;
  return v;
}
