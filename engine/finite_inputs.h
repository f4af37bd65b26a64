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
