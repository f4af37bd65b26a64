// Design validation: reads the engine object's design and the outcome of its
// last run and reports what looks wrong or unusual as numbered issues with a
// severity and up to two values, always in the same order so that a host can
// rely on the first issue being the most basic one. The library holds no
// texts for the codes; turning them into messages is the host's business.
// Nothing here changes the object or logs: the rod strings and tubing are
// read directly, not through the accessors that warn about missing ones. The
// physical ranges of the inputs live with the run driver's check of the
// results (run_plausibility.cpp), which stops the analyses they concern.
//
// Codes come in pairs where both sides have the same check: the odd code is
// the diagnostic (measured-card) side, the next even code the prediction.
#include <cmath>
#include <cstdint>

#include "engine/engine.h"
#include "engine/run_plausibility.h"
#include "engine/solvers/survey_friction.h"

namespace {

// Stretch (in) per lb of load and ft of length of a 5/8-in steel rod,
// 12 / (3.05e7 psi x pi x 0.625^2 / 4 in2). A string whose spring constant is
// below 90 % of an all-5/8-in string of the same length is unusually soft.
constexpr double kFiveEighthsSteelStretch = 1.2824235676807945e-6;
constexpr double kSoftStringShare = 0.9;
// Fluid load that stretches a section by a thousandth of its length.
constexpr double kStrainAdvisory = 0.001;
// One section taking this share of the whole string's stretch.
constexpr double kStretchShareAdvisory = 0.7;
// Rod stretch that eats this much of the surface stroke.
constexpr double kStrokeShareAdvisory = 0.75;
// Relative mismatch of pump depth and rod-string length.
constexpr double kDepthMismatch = 0.1;
// A predicted pump card is open when its ends lie further apart than this
// share of its range, in position or in load.
constexpr double kCardClosure = 0.02;

// The caller's array: written only while there is room, so that the checks
// can all run in their order and a full array simply takes no more.
class IssueList {
 public:
  IssueList(ValidationIssue_t* out, int max) : out_(out), max_(out && max > 0 ? max : 0) {}

  void add(int code, ValidationSeverity severity, double valueA = 0.0, double valueB = 0.0) {
    if (count_ >= max_) return;
    ValidationIssue_t& issue = out_[count_++];
    issue.code = code;
    issue.severity = static_cast<int32_t>(severity);
    issue.valueA = valueA;
    issue.valueB = valueB;
  }

  int count() const { return count_; }

 private:
  ValidationIssue_t* out_;
  int max_;
  int count_ = 0;
};

// A rod string worth checking section by section.
bool hasSections(const TaperObj* rods) { return rods && rods->count > 0; }

// side: 0 for the diagnostic string, 1 for the prediction's.
void checkRodString(IssueList& issues, const TaperObj* rods, int side) {
  if (!hasSections(rods)) {
    issues.add(1001 + side, Error);
    return;
  }
  if (rods->totalLength == 0.0) issues.add(1005 + side, Error);
  for (int i = 0; i < rods->count; ++i) {
    const TaperItem& t = rods->items[i];
    const double k = i + 1;
    if (t.length == 0.0) issues.add(1003 + side, Warning, k);
    if (t.modulus == 0.0 || t.density == 0.0) issues.add(1007 + side, Error, k);
  }
}

// Loads and stretch of a string under the fluid load fo (lb) and a surface
// stroke (in).
void checkRodRatios(IssueList& issues, const TaperObj* rods, double fo, double strokeLength, int side) {
  if (!hasSections(rods)) return;
  for (int i = 0; i < rods->count; ++i) {
    const TaperItem& t = rods->items[i];
    if (!(t.length > 0.0) || !(t.axialStiffness > 0.0)) continue;
    const double strain = fo / t.axialStiffness;
    if (strain >= kStrainAdvisory) issues.add(1009 + side, Advisory, i + 1, strain);
  }
  if (rods->count >= 2 && rods->stretchSum > 0.0) {
    for (int i = 0; i < rods->count; ++i) {
      const TaperItem& t = rods->items[i];
      if (!(t.length > 0.0)) continue;
      const double share = t.length * t.stretchPerFoot / rods->stretchSum;
      if (share >= kStretchShareAdvisory) issues.add(1011 + side, Advisory, i + 1, share * 100.0);
    }
  }
  const double length = rods->totalLength;
  if (length > 0.0 && rods->kr > 0.0) {
    const double limit = kSoftStringShare / (length * kFiveEighthsSteelStretch);
    if (rods->kr < limit) issues.add(1013 + side, Advisory, rods->kr, limit);
  }
  if (strokeLength > 0.0 && rods->stretchSum > 0.0) {
    const double stretch = rods->stretchSum * fo;  // in
    const double usable = kStrokeShareAdvisory * strokeLength;
    if (usable < stretch) issues.add(1015 + side, Advisory, stretch, usable);
  }
}

void checkPump(IssueList& issues, const WaveConfig& c, int side) {
  const double depth = c.GetPumpDepth();
  if (depth == 0.0) {
    issues.add(2001 + side, Warning);
  } else {
    const TaperObj* rods = c.taperObj.get();
    if (depth > 0.0 && hasSections(rods) && rods->totalLength > 0.0) {
      const double length = rods->totalLength;
      if (std::fabs(depth - length) / length > kDepthMismatch) issues.add(2003 + side, Warning, depth, length);
    }
  }
  if (c.plungerDia == 0.0) issues.add(2005 + side, Warning);
  if (c.plungerLen == 0.0) issues.add(2007 + side, Warning);
  if (c.plungerFit == 0.0) issues.add(2009 + side, Warning);
}

// Whether a pump card of n >= 2 points fails to come back to its start;
// dp and dl receive the distance between its ends in position and load.
bool pumpCardOpen(const double* position, const double* load, int n, double& dp, double& dl) {
  double minP = position[0], maxP = position[0];
  double minL = load[0], maxL = load[0];
  for (int i = 1; i < n; ++i) {
    if (position[i] < minP) minP = position[i];
    if (position[i] > maxP) maxP = position[i];
    if (load[i] < minL) minL = load[i];
    if (load[i] > maxL) maxL = load[i];
  }
  const double rangeP = maxP - minP;
  const double rangeL = maxL - minL;
  dp = std::fabs(position[n - 1] - position[0]);
  dl = std::fabs(load[n - 1] - load[0]);
  return (rangeL > 0.0 && dl / rangeL > kCardClosure) || (rangeP > 0.0 && dp / rangeP > kCardClosure);
}

}  // namespace

int vorn::ValidateDesign(ValidationIssue_t* out, int max) const {
  IssueList issues(out, max);
  const bool hasCard = measConfig.pointCount >= 1;
  const TaperObj* diagRods = measConfig.taperObj.get();
  const TaperObj* predRods = predConfig.taperObj.get();
  constexpr int kDiag = 0, kPred = 1;

  // The measured card's fluid load: the whole column over the pump, the
  // fluid level taken at the pump, over the pump's vertical depth.
  const double foDiag = FullColumnFo(measConfig);

  // Rod strings.
  if (hasCard) checkRodString(issues, diagRods, kDiag);
  checkRodString(issues, predRods, kPred);
  if (hasCard) checkRodRatios(issues, diagRods, foDiag, pu.strokeLength, kDiag);
  checkRodRatios(issues, predRods, fo, pu.strokeLength, kPred);

  // Pumps.
  if (hasCard) checkPump(issues, measConfig, kDiag);
  checkPump(issues, predConfig, kPred);

  // Speed: a prediction needs a surface motion from the card, the pumping
  // unit or the implicit solver's own unit model.
  if (hasCard && measConfig.spm <= 0.0) issues.add(3002, Error, measConfig.spm);
  if (!hasCard && !usePumpingUnitForPosition && predAlgorithm() != EXPERIMENTAL)
    issues.add(3001, Error);
  // The implicit solver chooses its own speed when none is given: for it no
  // speed is no error.
  if (predConfig.spm <= 0.0 && predAlgorithm() != EXPERIMENTAL) issues.add(3003, Error, predConfig.spm);
  if (usePumpingUnitForPosition && pu.A == 0.0) issues.add(4001, Warning);

  // Fluid.
  if (hasCard && measConfig.sgFluid <= 0.0) issues.add(5001, Warning, measConfig.sgFluid);
  if (predConfig.sgFluid <= 0.0) issues.add(5002, Warning, predConfig.sgFluid);
  if (fo == 0.0) issues.add(5003, Warning);
  if (fillage == 0.0) issues.add(5004, Warning);
  const double predPumpDepth = predConfig.GetPumpDepth();
  const double predFluidLevel = predConfig.fluidLevel;
  if (predFluidLevel > 0.0 && predPumpDepth > 0.0 && predPumpDepth < predFluidLevel)
    issues.add(5005, Warning, predFluidLevel, predPumpDepth);

  if (wellDepth == 0.0) issues.add(6001, Warning);
  // The diagnostic (the measured and upscaled cards, the pump-friction pass)
  // leaves rod-tubing friction out: in a deviated well its pump card takes
  // the rods' drag on the tubing for load at the pump.
  if ((hasCard || waveSettings.runPfric) &&
      FrictionInDeviatedWell(predConfig.frictionCoef, predConfig.frictionCoefStatic, deviationSurvey))
    issues.add(6003, Advisory, predConfig.frictionCoef, predConfig.frictionCoefStatic);

  // Tubing.
  if (hasCard && !measConfig.HasValidTubing()) issues.add(7001, Warning);
  if (!predConfig.HasValidTubing()) issues.add(7002, Warning);

  // Last run.
  if (measFailed) issues.add(8001, RunFailed);
  if (upscFailed) issues.add(8002, RunFailed);
  if (predFailed) issues.add(8003, RunFailed);
  if (predConfig.resultsHeld && predConfig.pointCount >= 2 && predConfig.pumpPosition && predConfig.pumpLoad) {
    double dp = 0.0, dl = 0.0;
    if (pumpCardOpen(predConfig.pumpPosition, predConfig.pumpLoad, predConfig.pointCount, dp, dl))
      issues.add(8004, Advisory, dp, dl);
  }
  if (pfricFailed) issues.add(8005, Warning);
  // Runs that completed with loads, strokes or pressures out of range, and
  // were failed for it: what crossed which limit.
  const bool failed[4] = {measFailed, upscFailed, predFailed, pfricFailed};
  for (int i = 0; i < 4; ++i) {
    const ValidationIssue_t& why = implausibleRun[i];
    if (failed[i] && why.code != 0)
      issues.add(why.code, static_cast<ValidationSeverity>(why.severity), why.valueA, why.valueB);
  }
  // A prediction that ran to its cycle cap without its stroke repeating:
  // its card is a snapshot of a motion still changing.
  if (unsettledRun.code != 0 && predConfig.resultsHeld && predConfig.HasValidArrays())
    issues.add(unsettledRun.code, static_cast<ValidationSeverity>(unsettledRun.severity), unsettledRun.valueA,
               unsettledRun.valueB);

  // The implicit solver drives the rods through the unit's own geometry.
  if (predAlgorithm() == EXPERIMENTAL) {
    if (pu.type != TypeH && pu.type != TypeX &&
        (pu.A <= 0.0 || pu.C <= 0.0 || pu.K <= 0.0 || pu.P <= 0.0 || pu.R <= 0.0))
      issues.add(9001, Error);
    // Neither a fraction (0..1) nor a percentage (above 1.5 up to 100).
    if (fillage < 0.0 || (fillage > 1.0 && fillage <= 1.5) || fillage > 100.0) issues.add(9004, Warning, fillage);
  }

  // Inputs outside their physical range: errors that also stop the analyses
  // reading them.
  plausibility::ForEachInputOutOfRange(*this, [&issues](const plausibility::InputIssue& issue) {
    issues.add(issue.code, Error, issue.valueA, issue.valueB);
  });
  return issues.count();
}
