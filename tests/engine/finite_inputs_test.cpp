// Numbers that are not numbers (NaN, +inf, -inf) through every exported setter
// that stores numbers, as a host would hand them in: each call is refused
// whole with one line naming each such number, returns 0 and leaves the
// object as it was; finite extremes (-0, the smallest denormal, +-1e308) are
// numbers and are stored as given.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tests/engine/rod_sections.h"
#include "tests/log_capture.h"
#include "vorn.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
const double kNotFinite[] = {kNaN, kInf, -kInf};

// As the log lines print a value: "nan", "inf", "-inf".
std::string printed(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", x);
  return text;
}

std::string refusal(const std::string& setter, const std::string& what, double x) {
  return setter + " refused: " + what + " " + printed(x) + " is not a finite number; nothing changed";
}

template <class T>
bool sameBytes(const T* a, const T* b, size_t n) {
  return std::memcmp(a, b, n * sizeof(T)) == 0;
}

// Every field of the parameters lies before the trailing padding.
bool sameParams(const WaveParams_t& a, const WaveParams_t& b) {
  return std::memcmp(&a, &b, offsetof(WaveParams_t, usePumpingUnitForPosition) + 1) == 0;
}

// A design with both rod strings and tubing, so that pump and anchor depths
// are applied too.
void design(vorn_opaque* h) {
  const TaperBase_t rods[] = {rod(3000.0, 0.875), rod(2000.0, 0.75)};
  ASSERT_EQ(SetDiagTapers(h, rods, 2, 1.0), 1);
  ASSERT_EQ(SetPredTapers(h, rods, 2, 1.0), 1);
  const TubingBase_t tubing[] = {{3000.0, 2.441, 2.875, 6.5, 6.4, 80000.0, 0.0, 490.0},
                                 {2000.0, 1.995, 2.375, 4.7, 4.6, 80000.0, 0.0, 490.0}};
  ASSERT_EQ(SetDiagTubings(h, tubing, 2), 1);
  ASSERT_EQ(SetPredTubings(h, tubing, 2), 1);
  const CasingBase_t casing = {5100.0, 4.892, 5.5, 17.0, "Production", "J-55"};
  ASSERT_EQ(SetCasings(h, &casing, 1), 1);
  WaveParams_t p = GetWaveParams(h);
  p.diagPumpDepth = p.predPumpDepth = 4900.0;
  p.diagAnchorDepth = p.predAnchorDepth = 4800.0;
  p.diagSpm = p.predSpm = 8.0;
  ASSERT_EQ(SetWaveParams(h, p), 1);
}

struct ParamField {
  const char* name;
  double WaveParams_t::*field;
};
const ParamField kParams[] = {
    {"wellDepth", &WaveParams_t::wellDepth},
    {"diagSpm", &WaveParams_t::diagSpm},
    {"predSpm", &WaveParams_t::predSpm},
    {"diagDampUp", &WaveParams_t::diagDampUp},
    {"diagDampDn", &WaveParams_t::diagDampDn},
    {"predDampUp", &WaveParams_t::predDampUp},
    {"predDampDn", &WaveParams_t::predDampDn},
    {"diagSgFluid", &WaveParams_t::diagSgFluid},
    {"predSgFluid", &WaveParams_t::predSgFluid},
    {"diagViscFluid", &WaveParams_t::diagViscFluid},
    {"predViscFluid", &WaveParams_t::predViscFluid},
    {"diagPlungerDia", &WaveParams_t::diagPlungerDia},
    {"diagPlungerLen", &WaveParams_t::diagPlungerLen},
    {"diagPlungerFit", &WaveParams_t::diagPlungerFit},
    {"predPlungerDia", &WaveParams_t::predPlungerDia},
    {"predPlungerLen", &WaveParams_t::predPlungerLen},
    {"predPlungerFit", &WaveParams_t::predPlungerFit},
    {"diagPressureTubing", &WaveParams_t::diagPressureTubing},
    {"diagPressureCasing", &WaveParams_t::diagPressureCasing},
    {"predPressureTubing", &WaveParams_t::predPressureTubing},
    {"predPressureCasing", &WaveParams_t::predPressureCasing},
    {"diagFluidLevel", &WaveParams_t::diagFluidLevel},
    {"predFluidLevel", &WaveParams_t::predFluidLevel},
    {"diagPumpDepth", &WaveParams_t::diagPumpDepth},
    {"predPumpDepth", &WaveParams_t::predPumpDepth},
    {"diagAnchorDepth", &WaveParams_t::diagAnchorDepth},
    {"predAnchorDepth", &WaveParams_t::predAnchorDepth},
    {"fo", &WaveParams_t::fo},
    {"fillage", &WaveParams_t::fillage},
    {"compression", &WaveParams_t::compression},
    {"frictionCoef", &WaveParams_t::frictionCoef},
    {"frictionCoefStatic", &WaveParams_t::frictionCoefStatic},
    {"fluidCompressibility", &WaveParams_t::fluidCompressibility},
};
static_assert(sizeof kParams / sizeof kParams[0] == 33, "every double of WaveParams_t");

}  // namespace

// Every number of the record, each value that is not one: the record is
// refused whole, even the finite change made beside it.
TEST(FiniteInputs, WaveParamsRefusesTheWholeRecord) {
  LogCapture log;
  Engine e;
  ASSERT_NO_FATAL_FAILURE(design(e));
  const WaveParams_t before = GetWaveParams(e);
  const WaveResults_t summary = GetWaveResults(e);
  for (const ParamField& f : kParams) {
    for (double bad : kNotFinite) {
      WaveParams_t p = before;
      p.compression = 0.25;  // a finite change along with it
      if (f.field == &WaveParams_t::compression) p.wellDepth = 6000.0;
      p.*(f.field) = bad;
      log.take();
      EXPECT_EQ(SetWaveParams(e, p), 0) << f.name << " " << bad;
      EXPECT_EQ(log.take(), std::vector<std::string>{refusal("SetWaveParams", f.name, bad)});
      EXPECT_TRUE(sameParams(GetWaveParams(e), before)) << f.name << " " << bad;
    }
  }
  // The fluid load and the pump pressures worked out from the record stay
  // those of the record held.
  EXPECT_EQ(GetWaveResults(e).foCalculated, summary.foCalculated);
  EXPECT_EQ(GetWaveResults(e).pip, summary.pip);
  EXPECT_EQ(GetWaveResults(e).pdp, summary.pdp);
}

// A setter's record as read back is always taken: what it holds is finite.
// Finite extremes are numbers and are stored bit for bit.
TEST(FiniteInputs, FiniteExtremesAreStoredAsGiven) {
  LogCapture log;
  Engine e;
  ASSERT_NO_FATAL_FAILURE(design(e));
  ASSERT_EQ(SetWaveParams(e, GetWaveParams(e)), 1);
  // Each differs from the one before, so each is stored (-0 equals a held 0).
  const double extremes[] = {1e308, -0.0, std::numeric_limits<double>::denorm_min(), -1e308,
                             std::numeric_limits<double>::max()};
  // Values stored without a rule of their own (speeds must be above 0, fo and
  // fillage are held to their ranges, depths belong to the tubing).
  const char* stored[] = {"wellDepth",          "diagViscFluid",      "predViscFluid",       "diagPlungerLen",
                          "predPlungerFit",     "diagPressureTubing", "predPressureCasing",  "predFluidLevel",
                          "compression",        "frictionCoef",       "frictionCoefStatic",  "fluidCompressibility"};
  for (const char* name : stored) {
    const ParamField* f = nullptr;
    for (const ParamField& k : kParams)
      if (std::string(k.name) == name) f = &k;
    ASSERT_NE(f, nullptr) << name;
    for (double x : extremes) {
      WaveParams_t p = GetWaveParams(e);
      p.*(f->field) = x;
      EXPECT_EQ(SetWaveParams(e, p), 1) << name << " " << x;
      const double back = GetWaveParams(e).*(f->field);
      EXPECT_EQ(std::memcmp(&back, &x, sizeof x), 0) << name << " " << x << " came back as " << back;
    }
  }
}

TEST(FiniteInputs, FrictionOverrideRefusesWhatIsNoNumber) {
  LogCapture log;
  Engine e;
  SetPredFrictionCoefOverride(e, 0.12);
  for (double bad : kNotFinite) {
    log.take();
    SetPredFrictionCoefOverride(e, bad);
    EXPECT_EQ(log.take(), std::vector<std::string>{refusal("SetPredFrictionCoefOverride", "frictionCoef", bad)});
    EXPECT_EQ(GetWaveParams(e).frictionCoef, 0.12) << bad;
  }
}

// Each number of a rod section that is stored or stands for its default, in
// the second section of both strings, and the fluid gravity of the call.
TEST(FiniteInputs, RodStringsRefuseTheWholeCall) {
  LogCapture log;
  Engine e;
  ASSERT_NO_FATAL_FAILURE(design(e));
  const int n = GetDiagTaperCount(e);
  ASSERT_EQ(n, 2);
  TaperBase_t diagBefore[2], predBefore[2];
  ASSERT_EQ(GetDiagTapers(e, diagBefore), 1);
  ASSERT_EQ(GetPredTapers(e, predBefore), 1);
  const struct {
    const char* name;
    double TaperBase_t::*field;
  } fields[] = {{"weight", &TaperBase_t::weight},   {"tensileStrength", &TaperBase_t::tensileStrength},
                {"modulus", &TaperBase_t::modulus}, {"density", &TaperBase_t::density},
                {"rodLength", &TaperBase_t::rodLength}, {"kFactor", &TaperBase_t::kFactor},
                {"mFactor", &TaperBase_t::mFactor}};
  const struct {
    const char* setter;
    int (*set)(vorn_opaque*, const TaperBase_t*, int, double);
  } setters[] = {{"SetDiagTapers", SetDiagTapers}, {"SetPredTapers", SetPredTapers}};
  for (const auto& s : setters) {
    for (double bad : kNotFinite) {
      for (const auto& f : fields) {
        TaperBase_t in[] = {rod(1000.0, 1.0), rod(4000.0, 0.75)};
        in[1].*(f.field) = bad;
        log.take();
        EXPECT_EQ(s.set(e, in, 2, 0.9), 0) << s.setter << " " << f.name << " " << bad;
        EXPECT_EQ(log.take(), std::vector<std::string>{refusal(s.setter, std::string("taper 1 ") + f.name, bad)});
      }
      TaperBase_t in[] = {rod(1000.0, 1.0), rod(4000.0, 0.75)};
      log.take();
      EXPECT_EQ(s.set(e, in, 2, bad), 0) << s.setter << " sg " << bad;
      EXPECT_EQ(log.take(), std::vector<std::string>{refusal(s.setter, "sg", bad)});
    }
  }
  TaperBase_t diagAfter[2], predAfter[2];
  ASSERT_EQ(GetDiagTaperCount(e), 2);
  ASSERT_EQ(GetDiagTapers(e, diagAfter), 1);
  ASSERT_EQ(GetPredTapers(e, predAfter), 1);
  EXPECT_TRUE(sameBytes(diagAfter, diagBefore, 2));
  EXPECT_TRUE(sameBytes(predAfter, predBefore, 2));
  EXPECT_EQ(GetWaveParams(e).diagSgFluid, 1.0);
  EXPECT_EQ(GetWaveParams(e).predSgFluid, 1.0);
}

TEST(FiniteInputs, TubingAndCasingsRefuseTheWholeCall) {
  LogCapture log;
  Engine e;
  ASSERT_NO_FATAL_FAILURE(design(e));
  TubingBase_t diagBefore[2], predBefore[2];
  ASSERT_EQ(GetDiagTubings(e, diagBefore), 1);
  ASSERT_EQ(GetPredTubings(e, predBefore), 1);
  const WaveParams_t params = GetWaveParams(e);
  const struct {
    const char* name;
    double TubingBase_t::*field;
  } fields[] = {{"weight", &TubingBase_t::weight},
                {"weightW", &TubingBase_t::weightW},
                {"tensileStrength", &TubingBase_t::tensileStrength},
                {"modulus", &TubingBase_t::modulus},
                {"density", &TubingBase_t::density}};
  const struct {
    const char* setter;
    int (*set)(vorn_opaque*, const TubingBase_t*, int);
  } setters[] = {{"SetDiagTubings", SetDiagTubings}, {"SetPredTubings", SetPredTubings}};
  for (const auto& s : setters) {
    for (double bad : kNotFinite) {
      for (const auto& f : fields) {
        TubingBase_t in[] = {{5000.0, 1.995, 2.375, 4.7, 4.6, 80000.0, 3.0e7, 490.0}};
        in[0].*(f.field) = bad;
        log.take();
        EXPECT_EQ(s.set(e, in, 1), 0) << s.setter << " " << f.name << " " << bad;
        EXPECT_EQ(log.take(), std::vector<std::string>{refusal(s.setter, std::string("tubing 0 ") + f.name, bad)});
      }
    }
  }
  TubingBase_t diagAfter[2], predAfter[2];
  ASSERT_EQ(GetDiagTubingCount(e), 2);
  ASSERT_EQ(GetPredTubingCount(e), 2);
  ASSERT_EQ(GetDiagTubings(e, diagAfter), 1);
  ASSERT_EQ(GetPredTubings(e, predAfter), 1);
  EXPECT_TRUE(sameBytes(diagAfter, diagBefore, 2));
  EXPECT_TRUE(sameBytes(predAfter, predBefore, 2));
  EXPECT_TRUE(sameParams(GetWaveParams(e), params));  // pump and anchor where they were

  for (double bad : kNotFinite) {
    CasingBase_t in[] = {{300.0, 12.615, 13.375, 54.5, "Surface", "J-55"},
                         {5100.0, 4.892, 5.5, 17.0, "Production", "J-55"}};
    in[1].weight = bad;
    log.take();
    EXPECT_EQ(SetCasings(e, in, 2), 0) << bad;
    EXPECT_EQ(log.take(), std::vector<std::string>{refusal("SetCasings", "casing 1 weight", bad)});
  }
  ASSERT_EQ(GetCasingCount(e), 1);
  CasingBase_t casing;
  ASSERT_EQ(GetCasings(e, &casing), 1);
  EXPECT_EQ(casing.weight, 17.0);
}

// Sections whose lengths are finite each but add up past the largest double
// make a string without a finite length: the pump at its foot would lie at
// an infinite depth, which no setter takes. Each such string is refused
// whole like a number that is not finite; the string held stays and the
// pump keeps its depth. Casings are refused the same way (taken, they would
// make a well of casing no finite length long). One section of the largest
// double is a length, and is stored as given.
TEST(FiniteInputs, StringsWhoseLengthsAddPastTheLargestNumberAreRefused) {
  LogCapture log;
  Engine e;
  ASSERT_NO_FATAL_FAILURE(design(e));
  // Both rod strings and both tubings as held, byte for byte.
  const auto strings = [&] {
    std::vector<TaperBase_t> tapers(GetDiagTaperCount(e) + GetPredTaperCount(e));
    std::vector<TubingBase_t> tubings(GetDiagTubingCount(e) + GetPredTubingCount(e));
    EXPECT_EQ(GetDiagTapers(e, tapers.data()), 1);
    EXPECT_EQ(GetPredTapers(e, tapers.data() + GetDiagTaperCount(e)), 1);
    EXPECT_EQ(GetDiagTubings(e, tubings.data()), 1);
    EXPECT_EQ(GetPredTubings(e, tubings.data() + GetDiagTubingCount(e)), 1);
    std::vector<CasingBase_t> casings(GetCasingCount(e));
    EXPECT_EQ(GetCasings(e, casings.data()), 1);
    return std::string(reinterpret_cast<const char*>(tapers.data()), tapers.size() * sizeof(TaperBase_t)) +
           std::string(reinterpret_cast<const char*>(tubings.data()), tubings.size() * sizeof(TubingBase_t)) +
           std::string(reinterpret_cast<const char*>(casings.data()), casings.size() * sizeof(CasingBase_t));
  };
  const std::string before = strings();
  const WaveParams_t params = GetWaveParams(e);

  const TaperBase_t rods[] = {rod(1e308, 0.875), rod(1e308, 0.75)};
  const TubingBase_t tubing[] = {{1e308, 2.441, 2.875, 6.5, 6.5, 80000.0, 0.0, 490.0},
                                 {1e308, 1.995, 2.375, 4.7, 4.7, 80000.0, 0.0, 490.0}};
  const CasingBase_t casings[] = {{1e308, 4.892, 5.5, 17.0, "Production", "J-55"},
                                  {1e308, 6.366, 7.0, 23.0, "Intermediate", "K-55"}};
  const std::string tooLong = " refused: total length inf is not a finite number; nothing changed";
  const struct {
    const char* setter;
    std::function<int()> call;
  } calls[] = {{"SetDiagTapers", [&] { return SetDiagTapers(e, rods, 2, 1.0); }},
               {"SetPredTapers", [&] { return SetPredTapers(e, rods, 2, 1.0); }},
               {"SetDiagTubings", [&] { return SetDiagTubings(e, tubing, 2); }},
               {"SetPredTubings", [&] { return SetPredTubings(e, tubing, 2); }},
               {"SetCasings", [&] { return SetCasings(e, casings, 2); }}};
  for (const auto& c : calls) {
    log.take();
    EXPECT_EQ(c.call(), 0) << c.setter;
    EXPECT_EQ(log.take(), std::vector<std::string>{c.setter + tooLong});
  }
  EXPECT_EQ(strings(), before);
  EXPECT_TRUE(sameParams(GetWaveParams(e), params));

  // A design document with such casings is refused the same way, whole.
  log.take();
  EXPECT_EQ(ParseDesignFileContents(e,
                                    R"({"designtitle":"x","casing":[{"L":1e308,"ID":4.892,"OD":5.5},)"
                                    R"({"L":1e308,"ID":6.366,"OD":7.0}]})",
                                    'V'),
            0);
  EXPECT_EQ(log.last(), "ParseDesignFileVorn: casing: sections whose lengths add up to a finite length");
  EXPECT_EQ(strings(), before);
  EXPECT_STRNE(GetDesignTitle(e), "x");

  // Without tubing the pump hangs at the foot of the rods: a string of one
  // section of the largest double puts it there, at a finite depth.
  Engine bare;
  const TaperBase_t longest = rod(std::numeric_limits<double>::max(), 0.75);
  ASSERT_EQ(SetPredTapers(bare, &longest, 1, 1.0), 1);
  EXPECT_EQ(GetWaveParams(bare).predPumpDepth, std::numeric_limits<double>::max());
  ASSERT_EQ(SetPredTapers(bare, rods, 2, 1.0), 0);
  EXPECT_EQ(GetWaveParams(bare).predPumpDepth, std::numeric_limits<double>::max());
}

// Every number of the unit's head through both setters. A NaN counterbalance
// taken would give the structure rating at every point of the permissible
// loads.
TEST(FiniteInputs, PumpingUnitRefusesTheWholeHead) {
  LogCapture log;
  Engine e;
  const PuInfo_t before = GetPuInfo(e);
  const struct {
    const char* name;
    double PuApi_t::*field;
  } fields[] = {{"A", &PuApi_t::A},           {"P", &PuApi_t::P},
                {"C", &PuApi_t::C},           {"I", &PuApi_t::I},
                {"K", &PuApi_t::K},           {"R", &PuApi_t::R},
                {"torque", &PuApi_t::torque}, {"structure", &PuApi_t::structure},
                {"maxStroke", &PuApi_t::maxStroke}, {"cbe", &PuApi_t::cbe},
                {"B", &PuApi_t::B},           {"tau", &PuApi_t::tau},
                {"cyl", &PuApi_t::cyl},       {"cylFactor", &PuApi_t::cylFactor},
                {"S", &PuApi_t::S}};
  for (bool info : {false, true}) {
    for (double bad : kNotFinite) {
      for (const auto& f : fields) {
        PuInfo_t in = before;
        in.api.*(f.field) = bad;
        log.take();
        EXPECT_EQ(info ? SetPuInfo(e, in) : SetPuApi(e, in.api), 0) << f.name << " " << bad;
        EXPECT_EQ(log.take(), std::vector<std::string>{refusal("SetPuApi", f.name, bad)});
      }
    }
  }
  // An air-balanced unit takes its counterbalance from the cylinder:
  // (1e200 psi - 0) x 1e200 lb/psi is past the largest double.
  PuApi_t air = before.api;
  air.type = 'A';
  air.cyl = 1e200;
  air.cylFactor = 1e200;
  air.S = 0.0;
  log.take();
  EXPECT_EQ(SetPuApi(e, air), 0);
  EXPECT_EQ(log.take(), std::vector<std::string>{refusal("SetPuApi", "derived cbe", kInf)});
  const PuInfo_t after = GetPuInfo(e);
  EXPECT_TRUE(sameBytes(&after, &before, 1));
}
