// The physical ranges of a run through the exported interface, over every
// solver: inputs far outside any pumped well are validation errors and stop
// the analyses that read them; results whose loads, strokes or chamber
// pressures leave their range fail the analysis that produced them; and the
// extremes of real wells (deep, fast, heavy fluid, high head pressures, long
// strokes, strong damping) still run on every solver.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tests/engine/rod_sections.h"
#include "tests/log_capture.h"
#include "vorn.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMaxLoad = 100000.0;  // lb, the largest load a run may hand out

const char* const kSampleWell = VORN_SOURCE_DIR "/examples/sample_well.vorn";

// The solvers: the diagnostic one on the measured card, and the prediction
// by algorithm type.
enum Solver { kDiag = -1, kStandard = 0, kOld = 1, kImplicit = 2, kLoadingModel = 3 };
const char* solverName(int s) {
  static const char* const names[] = {"diagnostic", "type 0", "type 1", "type 2", "type 3"};
  return names[s + 1];
}

std::vector<ValidationIssue_t> issues(vorn_opaque* h) {
  std::vector<ValidationIssue_t> out(128);
  const int n = ValidateDesign(h, out.data(), static_cast<int>(out.size()));
  out.resize(n > 0 ? static_cast<size_t>(n) : 0u);
  return out;
}

const ValidationIssue_t* find(const std::vector<ValidationIssue_t>& list, int code) {
  for (const auto& i : list)
    if (i.code == code) return &i;
  return nullptr;
}

std::string show(const std::vector<ValidationIssue_t>& list) {
  std::string s;
  for (const auto& i : list) s += std::to_string(i.code) + "/" + std::to_string(i.severity) + " ";
  return s.empty() ? "none" : s;
}

void setAlgorithm(vorn_opaque* h, int algorithm) {
  WaveSettings_t s = GetWaveSettings(h);
  s.predAlgorithmType = algorithm;
  ASSERT_EQ(SetWaveSettings(h, s), 1);
}

// The pump card a side hands out: its point count (0 when the getter refuses)
// and its largest load in magnitude.
struct PumpCard {
  int points = 0;
  double maxAbsLoad = 0.0;
};
PumpCard pumpCard(vorn_opaque* h, bool diag) {
  PumpCard c;
  const int n = diag ? GetMeasuredDynoPointCount(h) : GetPredDynoPointCount(h);
  if (n <= 0) return c;
  std::vector<double> position(n), load(n);
  if ((diag ? GetMeasuredPump(h, position.data(), load.data()) : GetPredPump(h, position.data(), load.data())) != 1)
    return c;
  c.points = n;
  for (double l : load) c.maxAbsLoad = std::max(c.maxAbsLoad, std::fabs(l));
  return c;
}

// ---- Absurd inputs: each is refused as an error and fails the analyses
// reading it, before any solver runs.

using Edit = std::function<void(vorn_opaque*, WaveParams_t&)>;

struct Absurd {
  const char* name;
  Edit edit;
  int code;
  double valueA;
};

// The sample well on a solver (kDiag: as the file sets it) with its
// parameters edited.
void sample(vorn_opaque* h, int solver, const Edit& edit) {
  ASSERT_EQ(ParseDesignFile(h, kSampleWell), 1);
  if (solver != kDiag) {
    ASSERT_NO_FATAL_FAILURE(setAlgorithm(h, solver));
  }
  WaveParams_t p = GetWaveParams(h);
  edit(h, p);
  ASSERT_EQ(SetWaveParams(h, p), 1);
}

// The sample's measured card.
void measuredCard(vorn_opaque* h, std::vector<double>& position, std::vector<double>& load) {
  const int n = GetMeasuredDynoPointCount(h);
  ASSERT_GT(n, 0);
  position.resize(n);
  load.resize(n);
  ASSERT_EQ(GetMeasuredDyno(h, position.data(), load.data()), 1);
}

// Rod section 2 of a side made 100 in thick.
void thickRod(vorn_opaque* h, bool diag) {
  TaperBase_t t[8];
  const int n = diag ? GetDiagTaperCount(h) : GetPredTaperCount(h);
  ASSERT_EQ(n, 3);
  ASSERT_EQ(diag ? GetDiagTapers(h, t) : GetPredTapers(h, t), 1);
  t[1].diameter = 100.0;
  ASSERT_EQ(diag ? SetDiagTapers(h, t, n, 1.0) : SetPredTapers(h, t, n, 1.0), 1);
}

// Rod section 2 of a side made of a material no rod is made of.
void rodMaterial(vorn_opaque* h, bool diag, double modulus, double density) {
  TaperBase_t t[8];
  const int n = diag ? GetDiagTaperCount(h) : GetPredTaperCount(h);
  ASSERT_EQ(n, 3);
  ASSERT_EQ(diag ? GetDiagTapers(h, t) : GetPredTapers(h, t), 1);
  t[1].modulus = modulus;
  t[1].density = density;
  ASSERT_EQ(diag ? SetDiagTapers(h, t, n, 1.0) : SetPredTapers(h, t, n, 1.0), 1);
}

// The analyses of the failed side: the measured and upscaled cards, or the
// prediction.
void expectRefused(vorn_opaque* h, LogCapture& log, bool diag, const Absurd& row) {
  ASSERT_EQ(RunDesign(h), 1);
  const auto got = issues(h);
  const ValidationIssue_t* error = find(got, row.code);
  ASSERT_NE(error, nullptr) << show(got);
  EXPECT_EQ(error->severity, Error);
  EXPECT_DOUBLE_EQ(error->valueA, row.valueA);
  for (int failed : diag ? std::vector<int>{8001, 8002} : std::vector<int>{8003}) {
    const ValidationIssue_t* f = find(got, failed);
    ASSERT_NE(f, nullptr) << failed << ": " << show(got);
    EXPECT_EQ(f->severity, RunFailed);
  }
  EXPECT_TRUE(log.contains(std::string(diag ? "MEAS: " : "PRED: ")));
  EXPECT_TRUE(log.contains("(code " + std::to_string(row.code) + "); analysis not run"));
  EXPECT_EQ(pumpCard(h, diag).points, 0);
  const WaveResults_t r = GetWaveResults(h);
  EXPECT_EQ(diag ? r.diag.pumpStroke : r.pred.pumpStroke, 0.0);
  // The other side is not concerned and runs.
  EXPECT_GT(pumpCard(h, !diag).points, 0);
}

TEST(RunPlausibility, AbsurdPredictionInputsAreRefusedOnEverySolver) {
  const std::vector<Absurd> rows = {
      {"damping 30", [](vorn_opaque*, WaveParams_t& p) { p.predDampUp = p.predDampDn = 30.0; }, 1020, 30.0},
      {"negative damping", [](vorn_opaque*, WaveParams_t& p) { p.predDampDn = -0.5; }, 1020, 0.05},
      {"rod 100 in thick", [](vorn_opaque* h, WaveParams_t&) { thickRod(h, false); }, 1018, 2.0},
      // The sample's rods end at 8000 ft; the tubing is lengthened with the pump.
      {"pump 3 rod strings deep",
       [](vorn_opaque* h, WaveParams_t& p) {
         TubingBase_t t[4];
         ASSERT_EQ(GetPredTubings(h, t), 1);
         t[0].length = 24000.0;
         ASSERT_EQ(SetPredTubings(h, t, 1), 1);
         p = GetWaveParams(h);
         p.predPumpDepth = 24000.0;
         p.predAnchorDepth = 23900.0;
       },
       2012, 24000.0},
      {"plunger 100 in", [](vorn_opaque*, WaveParams_t& p) { p.predPlungerDia = 100.0; }, 2014, 100.0},
      {"plunger 1e300 in long", [](vorn_opaque*, WaveParams_t& p) { p.predPlungerLen = 1e300; }, 2016, 1e300},
      {"plunger fit 2 in", [](vorn_opaque*, WaveParams_t& p) { p.predPlungerFit = 2.0; }, 2018, 2.0},
      {"1000 strokes/min", [](vorn_opaque*, WaveParams_t& p) { p.predSpm = 1000.0; }, 3005, 1000.0},
      {"specific gravity 1e6", [](vorn_opaque*, WaveParams_t& p) { p.predSgFluid = 1e6; }, 5008, 1e6},
      {"fluid level -1e9 ft", [](vorn_opaque*, WaveParams_t& p) { p.predFluidLevel = -1e9; }, 5010, -1e9},
      {"tubing pressure 1e300 psi", [](vorn_opaque*, WaveParams_t& p) { p.predPressureTubing = 1e300; }, 5012,
       1e300},
      {"casing pressure -1e9 psi", [](vorn_opaque*, WaveParams_t& p) { p.predPressureCasing = -1e9; }, 5014, -1e9},
      {"casing pressure below a vacuum", [](vorn_opaque*, WaveParams_t& p) { p.predPressureCasing = -20.0; }, 5014,
       -20.0},
      {"Fo 1e300 lb", [](vorn_opaque*, WaveParams_t& p) { p.fo = 1e300; }, 5015, 1e300},
      // A modulus of 1e-300 psi gave type 0 a card of one point with an
      // advisory only: a wave of 3e-150 ft/s never reaches the pump.
      {"rod modulus 1e-300 psi", [](vorn_opaque* h, WaveParams_t&) { rodMaterial(h, false, 1e-300, 490.0); }, 1022,
       2.0},
      {"rod modulus 1e12 psi", [](vorn_opaque* h, WaveParams_t&) { rodMaterial(h, false, 1e12, 490.0); }, 1022, 2.0},
      {"rod density 1e-300 lb/ft3", [](vorn_opaque* h, WaveParams_t&) { rodMaterial(h, false, 3.05e7, 1e-300); },
       1024, 2.0},
      {"rod density 1e6 lb/ft3", [](vorn_opaque* h, WaveParams_t&) { rodMaterial(h, false, 3.05e7, 1e6); }, 1024,
       2.0},
      // Once saved as "pump_depth": null and "anchor_depth": null.
      {"pump 1e308 ft deep", [](vorn_opaque*, WaveParams_t& p) { p.predPumpDepth = 1e308; }, 2020, 1e308},
      {"anchor 1e308 ft deep", [](vorn_opaque*, WaveParams_t& p) { p.predAnchorDepth = 1e308; }, 2022, 1e308},
  };
  for (int solver : {kStandard, kOld, kImplicit, kLoadingModel}) {
    for (const Absurd& row : rows) {
      SCOPED_TRACE(std::string(solverName(solver)) + ": " + row.name);
      Engine h;
      LogCapture log;
      ASSERT_NO_FATAL_FAILURE(sample(h, solver, row.edit));
      expectRefused(h, log, false, row);
    }
  }
}

TEST(RunPlausibility, AbsurdDiagnosticInputsAreRefused) {
  const std::vector<Absurd> rows = {
      // 30 gave a pump load of 8e8 lb and 1000 one of 1.9e58 lb.
      {"damping 30", [](vorn_opaque*, WaveParams_t& p) { p.diagDampUp = p.diagDampDn = 30.0; }, 1019, 30.0},
      {"damping 1000", [](vorn_opaque*, WaveParams_t& p) { p.diagDampUp = p.diagDampDn = 1000.0; }, 1019, 1000.0},
      {"rod 100 in thick", [](vorn_opaque* h, WaveParams_t&) { thickRod(h, true); }, 1017, 2.0},
      {"plunger 1e300 in long", [](vorn_opaque*, WaveParams_t& p) { p.diagPlungerLen = 1e300; }, 2015, 1e300},
      {"specific gravity 1e6", [](vorn_opaque*, WaveParams_t& p) { p.diagSgFluid = 1e6; }, 5007, 1e6},
      {"fluid level -1e9 ft", [](vorn_opaque*, WaveParams_t& p) { p.diagFluidLevel = -1e9; }, 5009, -1e9},
      {"tubing pressure 1e300 psi", [](vorn_opaque*, WaveParams_t& p) { p.diagPressureTubing = 1e300; }, 5011,
       1e300},
      {"casing pressure -1e9 psi", [](vorn_opaque*, WaveParams_t& p) { p.diagPressureCasing = -1e9; }, 5013, -1e9},
      {"rod modulus 1e-300 psi", [](vorn_opaque* h, WaveParams_t&) { rodMaterial(h, true, 1e-300, 490.0); }, 1021,
       2.0},
      {"rod density 1e6 lb/ft3", [](vorn_opaque* h, WaveParams_t&) { rodMaterial(h, true, 3.05e7, 1e6); }, 1023, 2.0},
      {"pump 1e308 ft deep", [](vorn_opaque*, WaveParams_t& p) { p.diagPumpDepth = 1e308; }, 2019, 1e308},
      {"anchor 1e308 ft deep", [](vorn_opaque*, WaveParams_t& p) { p.diagAnchorDepth = 1e308; }, 2021, 1e308},
  };
  for (const Absurd& row : rows) {
    SCOPED_TRACE(row.name);
    Engine h;
    LogCapture log;
    ASSERT_NO_FATAL_FAILURE(sample(h, kDiag, row.edit));
    expectRefused(h, log, true, row);
  }
}

// A measured card at 1000 strokes/min: the speed comes with the card.
TEST(RunPlausibility, AbsurdCardSpeedIsRefused) {
  Engine h;
  LogCapture log;
  ASSERT_EQ(ParseDesignFile(h, kSampleWell), 1);
  std::vector<double> position, load;
  ASSERT_NO_FATAL_FAILURE(measuredCard(h, position, load));
  const int n = static_cast<int>(position.size());
  ASSERT_EQ(LoadDyn(h, position.data(), load.data(), n, 1000.0), 1);
  expectRefused(h, log, true, {"1000 strokes/min", nullptr, 3004, 1000.0});
}

// Rod-tubing friction enters every card; the implicit solver's static
// friction only its own.
TEST(RunPlausibility, AbsurdFrictionIsRefused) {
  for (int solver : {kStandard, kOld, kImplicit, kLoadingModel}) {
    SCOPED_TRACE(solverName(solver));
    Engine h;
    LogCapture log;
    ASSERT_NO_FATAL_FAILURE(sample(h, solver, [](vorn_opaque*, WaveParams_t& p) { p.frictionCoef = 1e6; }));
    ASSERT_EQ(RunDesign(h), 1);
    const auto got = issues(h);
    for (int code : {8001, 8002, 8003, 6002}) EXPECT_NE(find(got, code), nullptr) << code << ": " << show(got);
    EXPECT_TRUE(log.contains("MEAS: rod-tubing friction coefficient 1e+06 above 2 (code 6002); analysis not run"));
    EXPECT_EQ(pumpCard(h, true).points, 0);
    EXPECT_EQ(pumpCard(h, false).points, 0);
  }
  for (int solver : {kStandard, kImplicit}) {
    SCOPED_TRACE(solverName(solver));
    Engine h;
    LogCapture log;
    ASSERT_NO_FATAL_FAILURE(sample(h, solver, [](vorn_opaque*, WaveParams_t& p) { p.frictionCoefStatic = 1e6; }));
    ASSERT_EQ(RunDesign(h), 1);
    const auto got = issues(h);
    EXPECT_EQ(find(got, 9005) != nullptr, solver == kImplicit) << show(got);
    EXPECT_EQ(find(got, 8003) != nullptr, solver == kImplicit) << show(got);
    EXPECT_EQ(pumpCard(h, true).points > 0, true);
  }
}

// The older solver's fixed grid of 22 elements: past N/No 1 a stroke has
// fewer than about 100 points (at 1000 strokes/min the run gave 3). 40
// strokes/min over the sample's 8000 ft of rods is N/No 1.31; 25 is 0.82 and
// runs.
TEST(RunPlausibility, OlderSolverRefusesSpeedsItsGridCannotFollow) {
  for (double spm : {40.0, 25.0}) {
    SCOPED_TRACE(spm);
    Engine h;
    LogCapture log;
    ASSERT_NO_FATAL_FAILURE(sample(h, kOld, [spm](vorn_opaque*, WaveParams_t& p) { p.predSpm = spm; }));
    ASSERT_EQ(RunDesign(h), 1);
    const auto got = issues(h);
    const ValidationIssue_t* e = find(got, 3006);
    if (spm > 30.0) {
      ASSERT_NE(e, nullptr) << show(got);
      EXPECT_EQ(e->severity, Error);
      EXPECT_NEAR(e->valueA, spm * 8000.0 / 245000.0, 1e-12);
      EXPECT_EQ(e->valueB, 1.0);
      EXPECT_NE(find(got, 8003), nullptr);
      EXPECT_EQ(pumpCard(h, false).points, 0);
    } else {
      EXPECT_EQ(e, nullptr) << show(got);
      EXPECT_EQ(find(got, 8003), nullptr) << show(got);
      EXPECT_GE(pumpCard(h, false).points, 100);
    }
    // The other solvers read no fixed grid.
    setAlgorithm(h, kStandard);
    EXPECT_EQ(find(issues(h), 3006), nullptr);
  }
}

// ---- Results out of range, from inputs in range.

// A measured card of 150,000 lb: no unit lifts that. Both diagnostic runs
// fail on the card they would hand out, with the first load beyond the limit.
TEST(RunPlausibility, MeasuredCardBeyondAnyLoadFailsBothDiagnosticRuns) {
  Engine h;
  LogCapture log;
  ASSERT_EQ(ParseDesignFile(h, kSampleWell), 1);
  std::vector<double> position, load;
  ASSERT_NO_FATAL_FAILURE(measuredCard(h, position, load));
  const int n = static_cast<int>(position.size());
  for (double& l : load) l += 150000.0;
  ASSERT_EQ(LoadDyn(h, position.data(), load.data(), n, 8.0), 1);
  ASSERT_EQ(RunDesign(h), 1);
  const auto got = issues(h);
  for (int code : {8006, 8007}) {
    const ValidationIssue_t* e = find(got, code);
    ASSERT_NE(e, nullptr) << code << ": " << show(got);
    EXPECT_EQ(e->severity, RunFailed);
    EXPECT_GT(e->valueA, kMaxLoad);
    EXPECT_EQ(e->valueB, kMaxLoad);
  }
  EXPECT_NE(find(got, 8001), nullptr);
  EXPECT_NE(find(got, 8002), nullptr);
  // No input is out of range: these are the only errors of the run.
  for (const auto& i : got) EXPECT_NE(i.severity, Error) << i.code;
  EXPECT_TRUE(log.contains("MEAS: surface load "));
  EXPECT_TRUE(log.contains(" lb at point 0 is beyond 100000 lb; run failed (code 8006)"));
  EXPECT_EQ(pumpCard(h, true).points, 0);
  EXPECT_EQ(GetWaveResults(h).diag.pumpStroke, 0.0);

  // The card brought back into range: the runs succeed and the codes go.
  for (double& l : load) l -= 150000.0;
  ASSERT_EQ(LoadDyn(h, position.data(), load.data(), n, 8.0), 1);
  ASSERT_EQ(RunDesign(h), 1);
  const auto after = issues(h);
  for (int code : {8001, 8002, 8006, 8007}) EXPECT_EQ(find(after, code), nullptr) << show(after);
  EXPECT_GT(pumpCard(h, true).points, 0);
}

// Fo 99,000 lb is within its range, but on the sample's 1.5-in plunger it
// stands for a discharge pressure of 99000 / 1.767 = 56,000 psi. The explicit
// solvers' rods cannot lift it (the pump stays where it is); the implicit
// solver's chamber reaches it and the run fails on that pressure.
TEST(RunPlausibility, ChamberPressureBeyondAnyWellFailsTheImplicitRun) {
  for (int solver : {kStandard, kOld, kImplicit, kLoadingModel}) {
    SCOPED_TRACE(solverName(solver));
    Engine h;
    LogCapture log;
    ASSERT_NO_FATAL_FAILURE(sample(h, solver, [](vorn_opaque*, WaveParams_t& p) { p.fo = 99000.0; }));
    ASSERT_EQ(RunDesign(h), 1);
    const auto got = issues(h);
    const PumpCard card = pumpCard(h, false);
    if (solver == kImplicit) {
      const ValidationIssue_t* e = find(got, 8008);
      ASSERT_NE(e, nullptr) << show(got);
      EXPECT_EQ(e->severity, RunFailed);
      EXPECT_GT(e->valueA, 30000.0);
      EXPECT_EQ(e->valueB, 30000.0);
      EXPECT_NE(find(got, 8003), nullptr);
      EXPECT_TRUE(log.contains("PRED: pump chamber pressure "));
      EXPECT_EQ(card.points, 0);
    } else {
      // No success with an absurd load: either failed, or within range.
      if (find(got, 8003) == nullptr) {
        EXPECT_GT(card.points, 0);
        EXPECT_LE(card.maxAbsLoad, kMaxLoad);
      }
    }
  }
}

// A beam unit's rotation sign of 0 is an error on every solver, but only the
// implicit solver reads the sign (the explicit ones take the unit's motion,
// which the sign does not change): it alone is stopped.
TEST(RunPlausibility, RotationSignStopsOnlyTheSolverThatReadsIt) {
  for (int solver : {kStandard, kImplicit}) {
    SCOPED_TRACE(solverName(solver));
    Engine h;
    LogCapture log;
    ASSERT_NO_FATAL_FAILURE(sample(h, solver, [](vorn_opaque*, WaveParams_t& p) {
      p.usePumpingUnitForPosition = true;
    }));
    PuApi_t unit = GetPuInfo(h).api;
    unit.rotate = 0;
    ASSERT_EQ(SetPuApi(h, unit), 1);
    ASSERT_EQ(RunDesign(h), 1);
    const auto got = issues(h);
    const ValidationIssue_t* e = find(got, 4002);
    ASSERT_NE(e, nullptr) << show(got);
    EXPECT_EQ(e->severity, Error);
    EXPECT_EQ(e->valueA, 0.0);
    const bool stopped = solver == kImplicit;
    EXPECT_EQ(find(got, 8003) != nullptr, stopped) << show(got);
    EXPECT_EQ(log.contains("PRED: pumping unit rotation sign 0 neither +1 nor -1 (code 4002); analysis not run"),
              stopped);
    EXPECT_EQ(pumpCard(h, false).points > 0, !stopped);
    EXPECT_GT(pumpCard(h, true).points, 0);  // the diagnosis never reads the unit
  }
}

// ---- Real wells at their extremes run on every solver.

struct RealWell {
  const char* name;
  double depth = 8000.0;  // ft, rods, tubing and pump
  double topRod = 1.0;    // in; then 7/8 and 3/4 in, in the shares below
  double spm = 8.0;
  double stroke = 100.0;  // in, of the measured card
  double plunger = 1.5;   // in
  double sg = 1.0;
  double fluidAbovePump = 0.0;  // ft: the fluid level lies this far above the pump
  double pTubing = 100.0, pCasing = 50.0;  // psi
  double damping = 0.1;
  double friction = 0.3;
  // The top rod's material; 0 for steel.
  double topModulus = 0.0;  // psi
  double topDensity = 0.0;  // lb/ft3
  double topWeight = 0.0;   // lb/ft; 0 for the standard rod's
};

// Tapers of 30 % top rod, 30 % 7/8 in and 40 % 3/4 in.
void describe(vorn_opaque* h, const RealWell& w) {
  ASSERT_EQ(ParseDesignFile(h, kSampleWell), 1);  // the unit, survey and settings
  TaperBase_t rods[3] = {rod(0.3 * w.depth, w.topRod, w.topWeight), rod(0.3 * w.depth, 0.875),
                         rod(0.4 * w.depth, 0.75)};
  rods[0].modulus = w.topModulus;
  rods[0].density = w.topDensity;
  ASSERT_EQ(SetDiagTapers(h, rods, 3, w.sg), 1);
  ASSERT_EQ(SetPredTapers(h, rods, 3, w.sg), 1);
  TubingBase_t t[4];
  ASSERT_EQ(GetDiagTubings(h, t), 1);
  t[0].length = w.depth;
  ASSERT_EQ(SetDiagTubings(h, t, 1), 1);
  ASSERT_EQ(SetPredTubings(h, t, 1), 1);

  // A card of the well: the rods' buoyant weight (about 2 lb/ft) below and the
  // fluid load added on the upstroke, with some dynamics.
  const double area = kPi / 4.0 * w.plunger * w.plunger;
  const double fluidLevel = w.depth - w.fluidAbovePump;
  const double fo = (0.433 * w.sg * fluidLevel + w.pTubing - w.pCasing) * area;
  const double rodsInFluid = 2.0 * w.depth * (1.0 - 0.128 * w.sg);
  const int n = 200;
  std::vector<double> position(n), load(n);
  for (int i = 0; i < n; ++i) {
    const double a = 2.0 * kPi * i / n;
    position[i] = 0.5 * w.stroke * (1.0 - std::cos(a));
    load[i] = rodsInFluid + fo * (i < n / 2 ? 1.0 : 0.0) + 0.1 * rodsInFluid * std::sin(2.0 * a);
  }
  ASSERT_EQ(LoadDyn(h, position.data(), load.data(), n, w.spm), 1);

  WaveParams_t p = GetWaveParams(h);
  p.wellDepth = w.depth;
  p.diagSpm = p.predSpm = w.spm;
  p.diagPumpDepth = p.predPumpDepth = w.depth;
  p.diagAnchorDepth = p.predAnchorDepth = w.depth - 100.0;
  p.diagPlungerDia = p.predPlungerDia = w.plunger;
  p.diagSgFluid = p.predSgFluid = w.sg;
  p.diagFluidLevel = p.predFluidLevel = fluidLevel;
  p.diagPressureTubing = p.predPressureTubing = w.pTubing;
  p.diagPressureCasing = p.predPressureCasing = w.pCasing;
  p.diagDampUp = p.diagDampDn = p.predDampUp = p.predDampDn = w.damping;
  p.frictionCoef = w.friction;
  p.fo = fo;
  ASSERT_EQ(SetWaveParams(h, p), 1);
}

TEST(RunPlausibility, RealWellsAtTheirExtremesRunOnEverySolver) {
  std::vector<RealWell> wells(11);
  wells[0].name = "sample-like well";
  wells[1].name = "deep: 14,000 ft, 1-1/4-in pump at 5 strokes/min, 168-in stroke";
  wells[1].depth = 14000.0, wells[1].plunger = 1.25, wells[1].spm = 5.0, wells[1].stroke = 168.0;
  wells[1].fluidAbovePump = 1000.0;
  wells[2].name = "fast: 2,000 ft at 30 strokes/min, 2-3/4-in pump";
  wells[2].depth = 2000.0, wells[2].spm = 30.0, wells[2].stroke = 54.0, wells[2].plunger = 2.75;
  wells[3].name = "heavy brine, SG 1.4";
  wells[3].sg = 1.4;
  wells[4].name = "high head pressures: 2,000 psi tubing, 1,000 psi casing";
  wells[4].pTubing = 2000.0, wells[4].pCasing = 1000.0, wells[4].fluidAbovePump = 2000.0;
  wells[5].name = "casing under a vacuum";
  wells[5].pCasing = -12.0;
  wells[6].name = "long stroke: 306 in at 4 strokes/min";
  wells[6].stroke = 306.0, wells[6].spm = 4.0;
  wells[7].name = "viscous crude: damping 1, SG 0.98";
  wells[7].damping = 1.0, wells[7].sg = 0.98, wells[7].depth = 4000.0;
  wells[8].name = "scaled tubing: friction 0.8";
  wells[8].friction = 0.8;
  // The lightest and softest rods made: fibreglass at 6.0e6 psi and 153
  // lb/ft3 (1.227 in2 x 153 / 144 = 1.30 lb/ft), carbon fibre at 100 lb/ft3
  // (0.785 in2 x 100 / 144 = 0.55 lb/ft).
  wells[9].name = "fibreglass top rods, 6.0e6 psi";
  wells[9].topRod = 1.25, wells[9].topModulus = 6.0e6, wells[9].topDensity = 153.0, wells[9].topWeight = 1.30;
  wells[10].name = "carbon fibre top rods, 100 lb/ft3";
  wells[10].topRod = 1.0, wells[10].topModulus = 2.0e7, wells[10].topDensity = 100.0, wells[10].topWeight = 0.55;

  for (const RealWell& w : wells) {
    for (int solver : {kStandard, kOld, kImplicit, kLoadingModel}) {
      SCOPED_TRACE(std::string(w.name) + ", " + solverName(solver));
      Engine h;
      LogCapture log;
      describe(h, w);
      if (::testing::Test::HasFatalFailure()) return;
      setAlgorithm(h, solver);
      ASSERT_EQ(RunDesign(h), 1);
      const auto got = issues(h);
      for (const auto& i : got) {
        EXPECT_NE(i.severity, Error) << show(got);
        EXPECT_NE(i.severity, RunFailed) << show(got);
      }
      for (bool diag : {true, false}) {
        const PumpCard c = pumpCard(h, diag);
        EXPECT_GT(c.points, 0) << (diag ? "diagnostic" : "prediction");
        EXPECT_LE(c.maxAbsLoad, kMaxLoad);
      }
    }
  }
}

}  // namespace
