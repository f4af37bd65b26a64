// Physical ranges of a run, on both ends: the inputs an analysis may start
// from, and the results it may hand out. Both are wide enough for any well
// that is pumped with rods; what falls outside is a typing error, a unit
// mix-up or a hostile value, and an analysis run on it gives loads that mean
// nothing. The input checks are design-validation errors that also stop the
// analyses reading the value; the result check fails the analysis that
// produced the values.
#pragma once

#include <functional>

#include "vorn.h"

class vorn;
class WaveConfig;

namespace plausibility {

// The analyses of RunDesign, as bits of InputIssue::stops and as the slots of
// the engine's implausibleRun record.
enum Analysis : unsigned { kMeasured = 1u, kUpscaled = 2u, kPrediction = 4u, kPumpFriction = 8u };
enum Slot : int { kMeasuredSlot = 0, kUpscaledSlot = 1, kPredictionSlot = 2, kPumpFrictionSlot = 3 };

// An input outside its range: the validation code with its two values, the
// analyses it stops and the log line's description of it.
struct InputIssue {
  int code;
  double valueA;
  double valueB;
  unsigned stops;
  char text[160];
};

// Visits every input outside its physical range, in the order ValidateDesign
// lists them. Reads only.
void ForEachInputOutOfRange(const vorn& v, const std::function<void(const InputIssue&)>& visit);

// True when no input that analysis a reads is out of range; otherwise false,
// with one log line per such input naming the analysis.
bool InputsInRange(const vorn& v, Analysis a, const char* name);

// The results of a run of c that its solver reported as done: true when every
// load, position, stroke and chamber pressure lies in its range. Otherwise
// false, one log line, and why receives the code given (severity RunFailed),
// the offending value and the limit it crossed.
bool ResultsPlausible(const WaveConfig& c, int code, ValidationIssue_t& why);

}  // namespace plausibility
