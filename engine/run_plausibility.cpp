// Physical ranges of a run's inputs and results (see run_plausibility.h).
//
// The limits are set well past the real extremes so that no pumped well is
// refused: rod pumps run from a few hundred to about 20,000 ft, at up to about
// 30 strokes/min, with strokes of up to about 30 ft, polished-rod loads below
// 50,000 lb, brines and muds below SG 2.5, head pressures below a few
// thousand psi. A negative pressure is allowed down to a full vacuum, as head
// pressures are gauge pressures.
#include "engine/run_plausibility.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "engine/engine.h"
#include "engine/logging.h"

namespace plausibility {
namespace {

// ---- Inputs
// A damping factor of 2 damps the rod string's first mode critically; no
// rod string in a well is damped beyond that. Negative damping feeds energy in.
constexpr double kMaxDampingFactor = 2.0;
constexpr double kMaxRodDiameterIn = 4.0;
// Rod materials run from fibreglass (about 6e6 psi, 150 lb/ft3) and carbon
// fibre (2e7 psi, 100 lb/ft3) to steel (3.05e7 psi, 490 lb/ft3) and tungsten
// sinker bars (about 1200 lb/ft3). Outside these bounds the wave speed
// sqrt(E g / rho) and the stretch 12 / (A E) mean no rod: a modulus of
// 1e-300 psi leaves a wave that never reaches the pump within a stroke.
constexpr double kMinRodModulusPsi = 1.0e6;
constexpr double kMaxRodModulusPsi = 1.0e8;
constexpr double kMinRodDensityLbPerFt3 = 50.0;
constexpr double kMaxRodDensityLbPerFt3 = 1500.0;
// Rod pumps run to about 20,000 ft; the deepest wells drilled are short of
// 41,000 ft.
constexpr double kMaxDepthFt = 50000.0;
// The rods hang from the surface to the pump: a pump deeper than one and a
// half rod strings cannot be on the end of this one.
constexpr double kMaxPumpDepthOverRodLength = 1.5;
constexpr double kMaxPlungerDiameterIn = 10.0;
constexpr double kMaxPlungerLengthIn = 600.0;
constexpr double kMaxPlungerFitIn = 0.5;
constexpr double kMaxSpm = 60.0;
// Past N/No 1 (pumping at the rod string's own frequency) the older solver's
// fixed grid of 22 elements leaves fewer than about 100 points per stroke.
constexpr double kMaxOldSolverNOverNo = 1.0;
constexpr double kMaxSpecificGravity = 3.0;
constexpr double kMaxFluidLevelFt = 50000.0;
constexpr double kMinHeadPressurePsi = -14.7;
constexpr double kMaxHeadPressurePsi = 10000.0;
constexpr double kMaxFoLb = 100000.0;
constexpr double kMaxFrictionCoef = 2.0;

// ---- Results
constexpr double kMaxLoadLb = 100000.0;
constexpr double kMaxPositionIn = 1200.0;
constexpr double kMaxStrokeIn = 720.0;
constexpr double kMinChamberPressurePsi = -14.7;
constexpr double kMaxChamberPressurePsi = 30000.0;

// x in [lo, hi]; a NaN never is.
bool inside(double x, double lo, double hi) { return x >= lo && x <= hi; }

class Visitor {
 public:
  explicit Visitor(const std::function<void(const InputIssue&)>& visit) : visit_(visit) {}

  void report(int code, double a, double b, unsigned stops, const char* format, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 6, 7)))
#endif
  {
    InputIssue issue{code, a, b, stops, {}};
    va_list args;
    va_start(args, format);
    std::vsnprintf(issue.text, sizeof issue.text, format, args);
    va_end(args);
    visit_(issue);
  }

  // A value that must lie in [lo, hi].
  void range(int code, double value, double lo, double hi, unsigned stops, const char* what, const char* unit) {
    if (!inside(value, lo, hi))
      report(code, value, 0.0, stops, "%s %g %s outside %g..%g", what, value, unit, lo, hi);
  }

  // A value that must not exceed max (a NaN does); unit may be "".
  void atMost(int code, double value, double max, unsigned stops, const char* what, const char* unit) {
    if (!(value <= max))
      report(code, value, max, stops, "%s %g%s%s above %g", what, value, *unit ? " " : "", unit, max);
  }

 private:
  const std::function<void(const InputIssue&)>& visit_;
};

// side 0: the diagnostic configuration (MEAS, whose well UPSC and PFRIC
// share), 1: the prediction.
void checkSide(Visitor& out, const WaveConfig& c, int side, unsigned stops) {
  if (const TaperObj* rods = c.taperObj.get()) {
    for (int i = 0; i < rods->count; ++i) {
      const double d = rods->items[i].diameter;
      if (!inside(d, 0.0, kMaxRodDiameterIn))
        out.report(1017 + side, i + 1, d, stops, "rod section %d diameter %g in outside 0..%g", i + 1, d,
                   kMaxRodDiameterIn);
    }
  }
  if (!inside(c.dampUp, 0.0, kMaxDampingFactor) || !inside(c.dampDn, 0.0, kMaxDampingFactor))
    out.report(1019 + side, c.dampUp, c.dampDn, stops, "damping factors %g (up) and %g (down) outside 0..%g",
               c.dampUp, c.dampDn, kMaxDampingFactor);
  // The material as the sections hold it, defaults applied.
  if (const TaperObj* rods = c.taperObj.get()) {
    for (int i = 0; i < rods->count; ++i) {
      const double e = rods->items[i].modulus;
      if (!inside(e, kMinRodModulusPsi, kMaxRodModulusPsi))
        out.report(1021 + side, i + 1, e, stops, "rod section %d modulus %g psi outside %g..%g", i + 1, e,
                   kMinRodModulusPsi, kMaxRodModulusPsi);
    }
    for (int i = 0; i < rods->count; ++i) {
      const double rho = rods->items[i].density;
      if (!inside(rho, kMinRodDensityLbPerFt3, kMaxRodDensityLbPerFt3))
        out.report(1023 + side, i + 1, rho, stops, "rod section %d density %g lb/ft3 outside %g..%g", i + 1, rho,
                   kMinRodDensityLbPerFt3, kMaxRodDensityLbPerFt3);
    }
  }

  const TaperObj* rods = c.taperObj.get();
  if (c.HasValidTubing() && rods && rods->count > 0 && rods->totalLength > 0.0) {
    const double depth = c.GetPumpDepth();
    if (depth > kMaxPumpDepthOverRodLength * rods->totalLength)
      out.report(2011 + side, depth, rods->totalLength, stops,
                 "pump depth %g ft more than %g times the rod string's %g ft", depth, kMaxPumpDepthOverRodLength,
                 rods->totalLength);
  }
  out.range(2013 + side, c.plungerDia, 0.0, kMaxPlungerDiameterIn, stops, "plunger diameter", "in");
  out.range(2015 + side, c.plungerLen, 0.0, kMaxPlungerLengthIn, stops, "plunger length", "in");
  out.range(2017 + side, c.plungerFit, 0.0, kMaxPlungerFitIn, stops, "plunger fit", "in");
  // The depths tubing sets; a negative anchor depth stands for no anchor.
  if (c.HasValidTubing()) {
    out.atMost(2019 + side, c.GetPumpDepth(), kMaxDepthFt, stops, "pump depth", "ft");
    out.atMost(2021 + side, c.GetAnchorDepth(), kMaxDepthFt, stops, "anchor depth", "ft");
  }
}

void checkFluid(Visitor& out, const WaveConfig& c, int side, unsigned stops) {
  // An SG of 0 or below is a warning of its own (5001, 5002).
  out.atMost(5007 + side, c.sgFluid, kMaxSpecificGravity, stops, "specific gravity", "");
  out.range(5009 + side, c.fluidLevel, 0.0, kMaxFluidLevelFt, stops, "fluid level", "ft");
  out.range(5011 + side, c.pressureTubing, kMinHeadPressurePsi, kMaxHeadPressurePsi, stops, "tubing pressure",
            "psi");
  out.range(5013 + side, c.pressureCasing, kMinHeadPressurePsi, kMaxHeadPressurePsi, stops, "casing pressure",
            "psi");
}

}  // namespace

void ForEachInputOutOfRange(const vorn& v, const std::function<void(const InputIssue&)>& visit) {
  Visitor out(visit);
  // The diagnostic side is checked where the design validation checks it:
  // with a measured card. Its well also carries the pump-friction pass.
  const bool hasCard = v.measConfig.pointCount >= 1;
  constexpr unsigned kDiagnostic = kMeasured | kUpscaled | kPumpFriction;
  constexpr unsigned kAll = kDiagnostic | kPrediction;

  if (hasCard) checkSide(out, v.measConfig, 0, kDiagnostic);
  checkSide(out, v.predConfig, 1, kPrediction);

  if (hasCard) out.atMost(3004, v.measConfig.spm, kMaxSpm, kDiagnostic, "pumping speed", "strokes/min");
  out.atMost(3005, v.predConfig.spm, kMaxSpm, kPrediction, "pumping speed", "strokes/min");
  const TaperObj* predRods = v.predConfig.taperObj.get();
  if (v.predAlgorithm() == OLD && predRods && predRods->totalLength > 0.0) {
    const double nOverNo = v.predConfig.spm * predRods->totalLength / 245000.0;
    if (!(nOverNo <= kMaxOldSolverNOverNo))
      out.report(3006, nOverNo, kMaxOldSolverNOverNo, kPrediction,
                 "N/No %g (%g strokes/min over %g ft of rods) above %g, too fast for the older solver's grid",
                 nOverNo, v.predConfig.spm, predRods->totalLength, kMaxOldSolverNOverNo);
  }

  // A beam unit turns one way or the other; the sign sets the torque
  // factor's. Only the implicit solver and the permissible loads read it,
  // and the latter refuse such a unit themselves.
  if (v.pu.isBeam() && v.pu.rotate != 1 && v.pu.rotate != -1)
    out.report(4002, v.pu.rotate, 0.0, v.predAlgorithm() == EXPERIMENTAL ? kPrediction : 0u,
               "pumping unit rotation sign %d neither +1 nor -1", v.pu.rotate);

  if (hasCard) checkFluid(out, v.measConfig, 0, kDiagnostic);
  checkFluid(out, v.predConfig, 1, kPrediction);
  out.atMost(5015, v.fo, kMaxFoLb, kPrediction, "fluid load Fo", "lb");

  // The implicit solver rubs the rods with it and the diagnostic turns its
  // side loads into drag; the other cards leave friction out, but an absurd
  // coefficient is a wrong design whichever analysis runs. A negative or NaN
  // coefficient is read as no drag; only a large one is wrong.
  const double friction = v.predConfig.frictionCoef;
  if (friction > kMaxFrictionCoef)
    out.report(6002, friction, kMaxFrictionCoef, kAll, "rod-tubing friction coefficient %g above %g", friction,
               kMaxFrictionCoef);
  // Only the implicit solver reads the static coefficient.
  const double staticFriction = v.predConfig.frictionCoefStatic;
  if (v.predAlgorithm() == EXPERIMENTAL && staticFriction > kMaxFrictionCoef)
    out.report(9005, staticFriction, kMaxFrictionCoef, kPrediction,
               "static rod-tubing friction coefficient %g above %g", staticFriction, kMaxFrictionCoef);
}

bool InputsInRange(const vorn& v, Analysis a, const char* name) {
  bool ok = true;
  ForEachInputOutOfRange(v, [&](const InputIssue& issue) {
    if (!(issue.stops & a)) return;
    Logme("%s: %s (code %d); analysis not run", name, issue.text, issue.code);
    ok = false;
  });
  return ok;
}

bool ResultsPlausible(const WaveConfig& c, int code, ValidationIssue_t& why) {
  if (!c.HasValidArrays()) return true;  // nothing handed out
  const int n = c.pointCount;
  auto fail = [&](const char* what, double value, double limit, const char* unit, int point) {
    why = ValidationIssue_t{code, RunFailed, value, limit};
    if (point >= 0)
      Logme("%s: %s %g %s at point %d is beyond %g %s; run failed (code %d)", c.name, what, value, unit, point,
            limit, unit, code);
    else
      Logme("%s: %s %g %s is beyond %g %s; run failed (code %d)", c.name, what, value, unit, limit, unit, code);
    return false;
  };
  // A value outside [lo, hi] (or not a number): the limit it crossed.
  auto crossed = [](double x, double lo, double hi) { return x < lo ? lo : hi; };

  const struct {
    const char* what;
    const double* values;
    double lo, hi;
    const char* unit;
  } series[] = {
      {"surface load", c.surfaceLoad, -kMaxLoadLb, kMaxLoadLb, "lb"},
      {"pump load", c.pumpLoad, -kMaxLoadLb, kMaxLoadLb, "lb"},
      {"surface position", c.surfacePosition, -kMaxPositionIn, kMaxPositionIn, "in"},
      {"pump position", c.pumpPosition, -kMaxPositionIn, kMaxPositionIn, "in"},
      {"pump chamber pressure", c.pumpChamberPressure, kMinChamberPressurePsi, kMaxChamberPressurePsi, "psi"},
  };
  for (const auto& s : series)
    for (int i = 0; i < n; ++i)
      if (!inside(s.values[i], s.lo, s.hi))
        return fail(s.what, s.values[i], crossed(s.values[i], s.lo, s.hi), s.unit, i);

  const struct {
    const char* what;
    const double* positions;
  } strokes[] = {{"surface stroke", c.surfacePosition}, {"pump stroke", c.pumpPosition}};
  for (const auto& s : strokes) {
    double lo = s.positions[0], hi = s.positions[0];
    for (int i = 1; i < n; ++i) {
      if (s.positions[i] < lo) lo = s.positions[i];
      if (s.positions[i] > hi) hi = s.positions[i];
    }
    if (hi - lo > kMaxStrokeIn) return fail(s.what, hi - lo, kMaxStrokeIn, "in", -1);
  }
  return true;
}

}  // namespace plausibility
