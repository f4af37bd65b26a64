// The one check every setter makes of the numbers a host hands in: a value
// that is not a finite number (NaN, +inf, -inf) describes no well, would
// reach every sum and solver built from it, and cannot be written to a
// design file and read back. The setters refuse the whole call when any
// number they would store is not finite, name each such number in a log line
// and change nothing. Ranges of finite values are the design validation's
// business (run_plausibility.cpp), not this check's.
#pragma once

class FiniteInputs {
 public:
  // setter names the call in the log lines ("SetWaveParams").
  explicit FiniteInputs(const char* setter) : setter_(setter) {}

  // Checks one number; what names it ("predDampUp"). A number of a list's
  // item gives the list, the item's index from 0 and the number's name
  // ("taper", 2, "modulus").
  FiniteInputs& check(const char* what, double value);
  FiniteInputs& check(const char* list, int index, const char* what, double value);

  // True when every number checked so far was finite.
  bool ok() const { return ok_; }

 private:
  const char* setter_;
  bool ok_ = true;
};

// The lengths of a rod string's or tubing's sections added up (ft), as the
// strings add them: sections without a positive length take no part. Lengths
// finite each may still add up past the largest double, and a string of no
// finite length puts its pump at no finite depth: the setters and the design
// readers check this sum like any other number.
template <class Section>
double TotalLength(const Section* sections, int count) {
  double total = 0.0;
  for (int i = 0; sections && i < count; ++i)
    if (sections[i].length > 0.0) total += sections[i].length;
  return total;
}
