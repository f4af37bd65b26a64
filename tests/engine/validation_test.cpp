// Design validation through the exported interface: one table of designs, each
// the clean well below with one thing changed (or left out) so that it raises
// one issue, with the exact list of issues it must report; then the caller's
// capacity and the frame checks.
//
// The clean well: 2500 ft of 7/8-in over 2500 ft of 3/4-in steel rods on both
// sides, 2 3/8-in tubing with the pump at 5000 ft, a 1.5-in plunger, water
// (SG 1), 8 strokes/min, Fo 1000 lb, a hydraulic unit of 120-in stroke (its
// stroke is its maxStroke, so 0.75 x stroke = 90 in by hand).
//
// Hand values used below (E = 3.05e7 psi, area = pi d^2 / 4):
//   A(7/8) = 0.601320 in2, A(3/4) = 0.441786 in2, EA(3/4) = 13474487 lb,
//   plunger area Ap = 1.767146 in2.
//   stretchSum = 12/E x (2500/A(7/8) + 2500/A(3/4)) = 3.862174e-3 in/lb,
//   kr = 1/stretchSum = 258.92 lb/in.
//   Fo_diag = 5000 ft x 0.433 psi/ft x Ap = 3825.87 lb; its strain on the
//   3/4-in rods 2.84e-4 (< 0.001), its stretch 14.78 in (< 90 in).
//   Soft-string limit for 5000 ft: 0.9 / (5000 x 1.2824236e-6) = 140.36 lb/in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tests/log_capture.h"
#include "vorn.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kE = 3.05e7;  // psi, steel

double area(double d) { return kPi / 4.0 * d * d; }
// in/lb per ft of a steel rod of diameter d (in), or of modulus e.
double stretchPerFoot(double d, double e = kE) { return 12.0 / (area(d) * e); }

const double kCleanStretch = 2500.0 * stretchPerFoot(0.875) + 2500.0 * stretchPerFoot(0.75);
const double kFoDiag = 5000.0 * 0.433 * area(1.5);
const double kSoftLimit = 0.9 / (5000.0 * 1.2824235676807945e-6);

TaperBase_t rod(double length, double diameter, double modulus = 0.0) {
  TaperBase_t t{};
  t.length = length;
  t.diameter = diameter;
  t.modulus = modulus;
  return t;
}

std::vector<TaperBase_t> cleanRods() { return {rod(2500.0, 0.875), rod(2500.0, 0.75)}; }

// Inputs of one design; the defaults give the clean well.
struct Design {
  bool build = true;  // false: the engine object as created, nothing set
  bool card = true;
  std::string cardText;  // loaded in place of the four-point card when set
  bool cardRefused = false;  // the card text is refused (the design has no card)
  std::vector<TaperBase_t> diagRods = cleanRods();
  std::vector<TaperBase_t> predRods = cleanRods();
  bool diagTubing = true, predTubing = true;
  double predSpm = 8.0;
  double diagPumpDepth = 5000.0, predPumpDepth = 5000.0;
  char unitType = 'H';
  double unitA = 129.0;  // in
  double unitStroke = 120.0;  // in; a hydraulic unit's stroke
  bool useUnit = false;
  int algorithm = STANDARD;
  std::function<void(WaveParams_t&)> params = [](WaveParams_t&) {};
};

void build(vorn_opaque* h, const Design& d) {
  if (!d.build) return;
  if (d.card) {
    if (d.cardText.empty()) {
      const double position[] = {0.0, 50.0, 100.0, 50.0};
      const double load[] = {8000.0, 12000.0, 10000.0, 6000.0};
      ASSERT_EQ(LoadDyn(h, position, load, 4, 8.0), 1);
    } else {
      ASSERT_EQ(LoadDynFromFileContents(h, d.cardText.c_str()), d.cardRefused ? 0 : 1);
    }
  }
  if (!d.diagRods.empty()) {
    ASSERT_EQ(SetDiagTapers(h, d.diagRods.data(), static_cast<int>(d.diagRods.size()), 1.0), 1);
  }
  if (!d.predRods.empty()) {
    ASSERT_EQ(SetPredTapers(h, d.predRods.data(), static_cast<int>(d.predRods.size()), 1.0), 1);
  }
  const TubingBase_t tubing{5000.0, 1.995, 2.375, 4.7, 4.6, 80000.0, 0.0, 490.0};
  if (d.diagTubing) {
    ASSERT_EQ(SetDiagTubings(h, &tubing, 1), 1);
  }
  if (d.predTubing) {
    ASSERT_EQ(SetPredTubings(h, &tubing, 1), 1);
  }

  PuApi_t unit = GetPuInfo(h).api;
  unit.type = d.unitType;
  unit.A = d.unitA;
  unit.maxStroke = d.unitStroke;
  ASSERT_EQ(SetPuApi(h, unit), 1);

  WaveSettings_t s = GetWaveSettings(h);
  s.predAlgorithmType = d.algorithm;
  ASSERT_EQ(SetWaveSettings(h, s), 1);

  WaveParams_t p = GetWaveParams(h);
  p.predSpm = d.predSpm;
  p.diagPumpDepth = d.diagPumpDepth;
  p.predPumpDepth = d.predPumpDepth;
  p.usePumpingUnitForPosition = d.useUnit;
  d.params(p);
  ASSERT_EQ(SetWaveParams(h, p), 1);
}

std::vector<ValidationIssue_t> validate(vorn_opaque* h) {
  std::vector<ValidationIssue_t> out(64);
  const int n = ValidateDesign(h, out.data(), static_cast<int>(out.size()));
  out.resize(n > 0 ? static_cast<size_t>(n) : 0u);
  return out;
}

std::string show(const std::vector<ValidationIssue_t>& issues) {
  std::string s;
  for (const auto& i : issues)
    s += std::to_string(i.code) + "/" + std::to_string(i.severity) + "(" + std::to_string(i.valueA) + ", " +
         std::to_string(i.valueB) + ") ";
  return s.empty() ? "none" : s;
}

bool near(double got, double want) { return std::fabs(got - want) <= 1e-9 * std::max(1.0, std::fabs(want)); }

struct Row {
  const char* name;
  std::function<void(Design&)> edit;
  std::vector<ValidationIssue_t> want;
};

const std::vector<Row>& rows() {
  static const std::vector<Row> table = {
      {"fresh object", [](Design& d) { d.build = false; },
       {{1002, Error, 0, 0}, {2002, Warning, 0, 0}, {3001, Error, 0, 0}, {3003, Error, 0, 0}, {7002, Warning, 0, 0}}},
      {"clean well", [](Design&) {}, {}},

      // Rod strings.
      {"no diag rods", [](Design& d) { d.diagRods.clear(); }, {{1001, Error, 0, 0}}},
      {"no pred rods", [](Design& d) { d.predRods.clear(); }, {{1002, Error, 0, 0}}},
      {"diag section 3 of length 0", [](Design& d) { d.diagRods.push_back(rod(0.0, 0.75)); },
       {{1003, Warning, 3, 0}}},
      {"pred section 3 of length 0", [](Design& d) { d.predRods.push_back(rod(0.0, 0.75)); },
       {{1004, Warning, 3, 0}}},
      // Total length 0: then also its one section of length 0. Nothing below
      // it has a length to check.
      {"diag string of length 0", [](Design& d) { d.diagRods = {rod(0.0, 0.875)}; },
       {{1005, Error, 0, 0}, {1003, Warning, 1, 0}}},
      {"pred string of length 0", [](Design& d) { d.predRods = {rod(0.0, 0.875)}; },
       {{1006, Error, 0, 0}, {1004, Warning, 1, 0}}},

      // Fo_diag = (5000 x 0.433 + 6335 psi) x Ap = 8500 x Ap. On the 3/4-in
      // rods: 8500 x 1.5^2 / (0.75^2 x 3.05e7) = 1.1148e-3 >= 0.001; on the
      // 7/8-in rods 8.19e-4. Stretch 58.0 in < 90.
      {"diag fluid load strains the 3/4-in rods",
       [](Design& d) { d.params = [](WaveParams_t& p) { p.diagPressureTubing = 6335.0; }; },
       {{1009, Advisory, 2, 8500.0 * 1.5 * 1.5 / (0.75 * 0.75 * kE)}}},
      // 15000 / EA(3/4) = 1.1132e-3; on the 7/8-in rods 8.18e-4. Stretch 57.9 in.
      {"pred fluid load strains the 3/4-in rods",
       [](Design& d) { d.params = [](WaveParams_t& p) { p.fo = 15000.0; }; },
       {{1010, Advisory, 2, 15000.0 / (area(0.75) * kE)}}},
      // 500 ft of 7/8 over 4500 ft of 3/4: the 3/4-in share of the stretch is
      // (4500/0.5625) / (500/0.765625 + 4500/0.5625) = 8000 / 8653.06 = 92.45 %.
      // kr 230.7 stays above 140.36.
      {"diag stretch in one section", [](Design& d) { d.diagRods = {rod(500.0, 0.875), rod(4500.0, 0.75)}; },
       {{1011, Advisory, 2, 100.0 * 8000.0 / (500.0 / 0.765625 + 8000.0)}}},
      {"pred stretch in one section", [](Design& d) { d.predRods = {rod(500.0, 0.875), rod(4500.0, 0.75)}; },
       {{1012, Advisory, 2, 100.0 * 8000.0 / (500.0 / 0.765625 + 8000.0)}}},
      // One section carries all the stretch but is no taper to balance:
      // kr = EA(3/4) / (12 x 5000) = 224.6 lb/in, above the soft limit.
      {"pred string of one section", [](Design& d) { d.predRods = {rod(5000.0, 0.75)}; }, {}},
      // 3/4-in rods of modulus 1.5e7: kr = 0.441786 x 1.5e7 / 60000 = 110.45
      // lb/in < 140.36. Fo_diag strain 5.8e-4, stretch 34.6 in: quiet.
      {"soft diag string", [](Design& d) { d.diagRods = {rod(5000.0, 0.75, 1.5e7)}; },
       {{1013, Advisory, area(0.75) * 1.5e7 / 60000.0, kSoftLimit}}},
      {"soft pred string", [](Design& d) { d.predRods = {rod(5000.0, 0.75, 1.5e7)}; },
       {{1014, Advisory, area(0.75) * 1.5e7 / 60000.0, kSoftLimit}}},
      // A 16-in stroke: 0.75 x 16 = 12 in < 14.78 in of diag stretch; the
      // prediction's 1000 lb stretch 3.86 in.
      {"diag stretch eats the stroke", [](Design& d) { d.unitStroke = 16.0; },
       {{1015, Advisory, kCleanStretch * kFoDiag, 12.0}}},
      // A 30-in stroke (22.5 in usable) and Fo 6000 lb: 23.17 in of stretch;
      // the diag 14.78 in stays below.
      {"pred stretch eats the stroke",
       [](Design& d) {
         d.unitStroke = 30.0;
         d.params = [](WaveParams_t& p) { p.fo = 6000.0; };
       },
       {{1016, Advisory, kCleanStretch * 6000.0, 22.5}}},

      // Pumps.
      {"diag pump at the surface", [](Design& d) { d.diagPumpDepth = 0.0; }, {{2001, Warning, 0, 0}}},
      {"pred pump at the surface", [](Design& d) { d.predPumpDepth = 0.0; }, {{2002, Warning, 0, 0}}},
      // |6000 - 5000| / 5000 = 0.2 > 0.1.
      {"diag pump below the rods", [](Design& d) { d.diagPumpDepth = 6000.0; }, {{2003, Warning, 6000, 5000}}},
      {"pred pump above the rods", [](Design& d) { d.predPumpDepth = 4000.0; }, {{2004, Warning, 4000, 5000}}},
      // 5400 ft: a mismatch of exactly 8 %, within tolerance.
      {"pred pump 8 % off the rods", [](Design& d) { d.predPumpDepth = 5400.0; }, {}},
      {"diag plunger diameter 0",
       [](Design& d) { d.params = [](WaveParams_t& p) { p.diagPlungerDia = 0.0; }; }, {{2005, Warning, 0, 0}}},
      {"pred plunger diameter 0",
       [](Design& d) { d.params = [](WaveParams_t& p) { p.predPlungerDia = 0.0; }; }, {{2006, Warning, 0, 0}}},
      {"diag plunger length 0",
       [](Design& d) { d.params = [](WaveParams_t& p) { p.diagPlungerLen = 0.0; }; }, {{2007, Warning, 0, 0}}},
      {"pred plunger length 0",
       [](Design& d) { d.params = [](WaveParams_t& p) { p.predPlungerLen = 0.0; }; }, {{2008, Warning, 0, 0}}},
      {"diag plunger fit 0",
       [](Design& d) { d.params = [](WaveParams_t& p) { p.diagPlungerFit = 0.0; }; }, {{2009, Warning, 0, 0}}},
      {"pred plunger fit 0",
       [](Design& d) { d.params = [](WaveParams_t& p) { p.predPlungerFit = 0.0; }; }, {{2010, Warning, 0, 0}}},

      // Speed and surface motion.
      {"no card and no surface motion", [](Design& d) { d.card = false; }, {{3001, Error, 0, 0}}},
      {"no card, motion from the unit",
       [](Design& d) {
         d.card = false;
         d.useUnit = true;
       },
       {}},
      {"no card, implicit solver",
       [](Design& d) {
         d.card = false;
         d.algorithm = EXPERIMENTAL;
       },
       {}},
      // A card text that ends after its points takes the speed the design
      // holds; a new object holds none, so the card is refused and the design
      // has none, rather than a card at speed 0 (3002).
      {"card without a speed",
       [](Design& d) {
         d.cardText = "4\n0,8000\n50,12000\n100,10000\n50,6000\n";
         d.cardRefused = true;
       },
       {{3001, Error, 0, 0}}},
      {"pred speed never set", [](Design& d) { d.predSpm = 0.0; }, {{3003, Error, 0, 0}}},
      // The implicit solver chooses a speed when none is given: no speed is
      // no error for it (no 3003, since the run succeeds); the other
      // algorithms need one.
      {"pred speed never set, implicit solver",
       [](Design& d) {
         d.predSpm = 0.0;
         d.algorithm = EXPERIMENTAL;
       },
       {}},
      {"pred speed never set, older solver",
       [](Design& d) {
         d.predSpm = 0.0;
         d.algorithm = OLD;
       },
       {{3003, Error, 0, 0}}},
      {"pred speed never set, loading model",
       [](Design& d) {
         d.predSpm = 0.0;
         d.algorithm = STANDARD_LOADING_MODEL;
       },
       {{3003, Error, 0, 0}}},
      {"unit motion without dimension A",
       [](Design& d) {
         d.useUnit = true;
         d.unitA = 0.0;
       },
       {{4001, Warning, 0, 0}}},

      // Fluid.
      {"diag SG negative", [](Design& d) { d.params = [](WaveParams_t& p) { p.diagSgFluid = -0.5; }; },
       {{5001, Warning, -0.5, 0}}},
      {"pred SG 0", [](Design& d) { d.params = [](WaveParams_t& p) { p.predSgFluid = 0.0; }; },
       {{5002, Warning, 0, 0}}},
      // A negative load is held as no load.
      {"Fo negative", [](Design& d) { d.params = [](WaveParams_t& p) { p.fo = -50.0; }; }, {{5003, Warning, 0, 0}}},
      {"fillage 0", [](Design& d) { d.params = [](WaveParams_t& p) { p.fillage = 0.0; }; },
       {{5004, Warning, 0, 0}}},
      {"fluid level below the pred pump",
       [](Design& d) { d.params = [](WaveParams_t& p) { p.predFluidLevel = 6000.0; }; },
       {{5005, Warning, 6000, 5000}}},
      {"fluid level above the pred pump",
       [](Design& d) { d.params = [](WaveParams_t& p) { p.predFluidLevel = 4500.0; }; }, {}},

      {"well depth 0", [](Design& d) { d.params = [](WaveParams_t& p) { p.wellDepth = 0.0; }; },
       {{6001, Warning, 0, 0}}},
      {"no diag tubing", [](Design& d) { d.diagTubing = false; }, {{7001, Warning, 0, 0}}},
      {"no pred tubing", [](Design& d) { d.predTubing = false; }, {{7002, Warning, 0, 0}}},

      // The implicit solver's unit. A beam unit with A = 0 also has a stroke
      // of 0, so no stretch check runs.
      {"implicit solver, beam unit without A",
       [](Design& d) {
         d.algorithm = EXPERIMENTAL;
         d.unitType = 'C';
         d.unitA = 0.0;
       },
       {{9001, Error, 0, 0}}},
      {"implicit solver, hydraulic unit without A",
       [](Design& d) {
         d.algorithm = EXPERIMENTAL;
         d.unitA = 0.0;
       },
       {}},
      // The setter holds fillage to 0..1, so 1.2 arrives as 1.
      {"implicit solver, fillage 1.2 held to 1",
       [](Design& d) {
         d.algorithm = EXPERIMENTAL;
         d.params = [](WaveParams_t& p) { p.fillage = 1.2; };
       },
       {}},

      // Everything missing but the card: the order of the whole list.
      {"only a card",
       [](Design& d) {
         d.diagRods.clear();
         d.predRods.clear();
         d.diagTubing = d.predTubing = false;
         d.predSpm = 0.0;
         d.algorithm = EXPERIMENTAL;
         d.unitType = 'C';
         d.unitA = 0.0;
         d.params = [](WaveParams_t& p) {
           p.diagPlungerDia = p.diagPlungerLen = p.diagPlungerFit = 0.0;
           p.predPlungerDia = p.predPlungerLen = p.predPlungerFit = 0.0;
           p.diagSgFluid = p.predSgFluid = 0.0;
           p.fo = p.fillage = p.wellDepth = 0.0;
         };
       },
       {{1001, Error, 0, 0},    {1002, Error, 0, 0},    {2001, Warning, 0, 0}, {2005, Warning, 0, 0},
        {2007, Warning, 0, 0},  {2009, Warning, 0, 0},  {2002, Warning, 0, 0}, {2006, Warning, 0, 0},
        {2008, Warning, 0, 0},  {2010, Warning, 0, 0},  {5001, Warning, 0, 0},  {5002, Warning, 0, 0},
        {5003, Warning, 0, 0},  {5004, Warning, 0, 0},  {6001, Warning, 0, 0},  {7001, Warning, 0, 0},
        {7002, Warning, 0, 0},  {9001, Error, 0, 0}}},
  };
  return table;
}

}  // namespace

TEST(ValidateDesign, TableOfDesigns) {
  LogCapture quiet;  // the setters' warnings about missing parts are expected
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.name);
    Engine e;
    Design d;
    row.edit(d);
    build(e, d);
    if (::testing::Test::HasFatalFailure()) return;  // a setter refused the design
    const auto got = validate(e);
    if (got.size() != row.want.size()) {
      ADD_FAILURE() << "got " << show(got) << " want " << show(row.want);
      continue;
    }
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].code, row.want[i].code) << "issue " << i << ": got " << show(got);
      EXPECT_EQ(got[i].severity, row.want[i].severity) << "issue " << i;
      EXPECT_TRUE(near(got[i].valueA, row.want[i].valueA)) << "issue " << i << " valueA " << got[i].valueA;
      EXPECT_TRUE(near(got[i].valueB, row.want[i].valueB)) << "issue " << i << " valueB " << got[i].valueB;
    }
  }
}

TEST(ValidateDesign, NeverWritesPastTheCapacity) {
  Engine e;  // reports five issues: 1002, 2002, 3001, 3003, 7002
  const ValidationIssue_t sentinel{-7, -7, -7.0, -7.0};
  const int wantCodes[] = {1002, 2002, 3001, 3003, 7002};
  for (int max : {1, 3, 5}) {
    SCOPED_TRACE(max);
    std::vector<ValidationIssue_t> out(8, sentinel);
    EXPECT_EQ(ValidateDesign(e, out.data(), max), max);
    for (int i = 0; i < max; ++i) EXPECT_EQ(out[i].code, wantCodes[i]);
    for (size_t i = static_cast<size_t>(max); i < out.size(); ++i) EXPECT_EQ(out[i].code, -7);
  }
  std::vector<ValidationIssue_t> out(8, sentinel);
  EXPECT_EQ(ValidateDesign(e, out.data(), 8), 5);
  EXPECT_EQ(out[5].code, -7);
  for (int max : {0, -1, -100000}) {
    EXPECT_EQ(ValidateDesign(e, out.data(), max), 0);
    EXPECT_EQ(out[0].code, 1002);  // left from the call before
  }
}

TEST(ValidateDesign, FrameChecksAndNoSideEffects) {
  LogCapture log;
  Engine e;
  ValidationIssue_t out[4];
  EXPECT_EQ(ValidateDesign(nullptr, out, 4), 0);
  EXPECT_EQ(log.last(), "FFI Error: null handle");
  EXPECT_EQ(ValidateDesign(e, nullptr, 4), 0);
  EXPECT_EQ(log.last(), "FFI Error: null pointer");
  EXPECT_EQ(ValidateDesign(e, nullptr, 0), 0);
  EXPECT_EQ(log.last(), "FFI Error: null pointer");

  // A read: nothing logged and the parameters as they were.
  log.take();
  const WaveParams_t before = GetWaveParams(e);
  EXPECT_EQ(ValidateDesign(e, out, 4), 4);
  EXPECT_TRUE(log.take().empty());
  const WaveParams_t after = GetWaveParams(e);
  EXPECT_EQ(before.predSpm, after.predSpm);
  EXPECT_EQ(before.fo, after.fo);
  EXPECT_EQ(before.fillage, after.fillage);
  EXPECT_EQ(GetPredTaperCount(e), 0);
  EXPECT_EQ(GetPredTubingCount(e), 0);
}
