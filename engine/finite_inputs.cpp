/*
 * Both checks return the object so calls chain; a finite value leaves it unchanged, while a NaN or
 * infinity is logged under the setter's name and clears ok_.
 */
#include "engine/finite_inputs.h"

#include <cmath>

#include "engine/logging.h"

FiniteInputs& FiniteInputs::check(const char* what, double value) {
  if (std::isfinite(value)) return *this;
  Logme("%s refused: %s %g is not a finite number; nothing changed", setter_, what, value);
  // Nothing sets ok_ back to true, so one bad number among many refuses the whole call.
  ok_ = false;
  return *this;
}

FiniteInputs& FiniteInputs::check(const char* list, int index, const char* what, double value) {
  if (std::isfinite(value)) return *this;
  Logme("%s refused: %s %d %s %g is not a finite number; nothing changed", setter_, list, index, what, value);
  ok_ = false;
  return *this;
}
