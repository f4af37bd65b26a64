// Rod strings through the exported interface: setting and reading back the
// diagnostic and predictive strings, strings from the API taper table, the
// spring constant to a depth, and the refusal of bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tests/log_capture.h"
#include "vorn.h"
#include "tests/engine/rod_sections.h"

namespace {

constexpr double kSteelE = 3.05e7;  // psi

std::vector<TaperBase_t> diagTapers(vorn_opaque* h) {
  std::vector<TaperBase_t> out(GetDiagTaperCount(h));
  if (!out.empty()) {
    EXPECT_EQ(GetDiagTapers(h, out.data()), 1);
  }
  return out;
}

std::vector<TaperBase_t> predTapers(vorn_opaque* h) {
  std::vector<TaperBase_t> out(GetPredTaperCount(h));
  if (!out.empty()) {
    EXPECT_EQ(GetPredTapers(h, out.data()), 1);
  }
  return out;
}

// Spring constant of a steel rod of diameter d (in) over L ft: EA / (12 L), lb/in.
double steelStretch(double d, double lengthFt) { return 12.0 * lengthFt / (kSteelE * M_PI / 4 * d * d); }

}  // namespace

TEST(RodString, SectionsComeBackWithTheirDefaultsApplied) {
  Engine e;
  TaperBase_t in[2] = {rod(2000.0, 0.875), rod(3000.0, 0.75)};
  std::strcpy(in[0].name, "top");
  in[1].weight = 1.7;
  in[1].tensileStrength = 115000.0;
  in[1].modulus = 2.9e7;
  in[1].density = 490.0;
  in[1].rodLength = 30.0;
  in[1].kFactor = 3.1;
  in[1].mFactor = 0.5;
  ASSERT_EQ(SetDiagTapers(e, in, 2, 1.0), 1);
  EXPECT_EQ(GetPredTaperCount(e), 0);  // the prediction keeps its own string
  auto out = diagTapers(e);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_STREQ(out[0].name, "top");
  EXPECT_EQ(out[0].length, 2000.0);
  EXPECT_EQ(out[0].diameter, 0.875);
  EXPECT_EQ(out[0].weight, 2.224);  // standard 7/8-in steel rod
  EXPECT_EQ(out[0].modulus, 3.05e7);
  EXPECT_EQ(out[0].density, 492.0);
  EXPECT_EQ(out[0].rodLength, 25.0);
  EXPECT_EQ(out[0].kFactor, 2.8);
  EXPECT_EQ(out[0].mFactor, 0.375);
  EXPECT_EQ(out[1].weight, 1.7);
  EXPECT_EQ(out[1].tensileStrength, 115000.0);
  EXPECT_EQ(out[1].modulus, 2.9e7);
  EXPECT_EQ(out[1].density, 490.0);
  EXPECT_EQ(out[1].rodLength, 30.0);
  // The allowable-stress factors come back too, so a string read, edited and
  // written back keeps them.
  EXPECT_EQ(out[1].kFactor, 3.1);
  EXPECT_EQ(out[1].mFactor, 0.5);

  ASSERT_EQ(SetPredTapers(e, out.data(), 2, 1.0), 1);
  auto again = predTapers(e);
  ASSERT_EQ(again.size(), 2u);
  EXPECT_EQ(std::memcmp(again.data(), out.data(), sizeof(TaperBase_t) * 2), 0);
}

TEST(RodString, NamesAreBoundedAndCutOnCharacterBoundaries) {
  Engine e;
  TaperBase_t t = rod(1000.0, 0.75);
  std::memset(t.name, 'x', sizeof t.name);  // no terminator anywhere
  ASSERT_EQ(SetDiagTapers(e, &t, 1, 1.0), 1);
  auto out = diagTapers(e);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(std::string(out[0].name), std::string(31, 'x'));

  // 30 ASCII bytes, then a two-byte character that would straddle the end.
  std::string name = std::string(30, 'a') + "\xc3\xa9" + "zz";
  TaperBase_t b = BuildTaperBase_t(name.c_str(), 1000.0, 0.75, 0, 0, 0, 0, 0);
  EXPECT_EQ(std::string(b.name), std::string(30, 'a'));
  EXPECT_EQ(b.kFactor, 0.0);
  EXPECT_EQ(b.mFactor, 0.0);
  TaperBase_t unnamed = BuildTaperBase_t(nullptr, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0);
  EXPECT_STREQ(unnamed.name, "");
  EXPECT_EQ(unnamed.length, 1.0);
  EXPECT_EQ(unnamed.rodLength, 7.0);
}

TEST(RodString, ReadingLeavesRecordsPastTheCountAlone) {
  Engine e;
  TaperBase_t t = rod(1000.0, 0.75);
  ASSERT_EQ(SetDiagTapers(e, &t, 1, 1.0), 1);
  TaperBase_t out[2];
  std::memset(out, 0x5a, sizeof out);
  ASSERT_EQ(GetDiagTapers(e, out), 1);
  unsigned char* tail = reinterpret_cast<unsigned char*>(&out[1]);
  for (size_t i = 0; i < sizeof(TaperBase_t); ++i) ASSERT_EQ(tail[i], 0x5a);
}

// Sections from the table are whole 25-ft rods, largest size on top; the top
// section takes up what rounding leaves over.
TEST(ApiTaper, SectionLengthsInWholeRods) {
  struct Case {
    int api;
    double plunger, length;
    std::vector<std::pair<double, double>> sections;  // diameter, length
  } cases[] = {
      // 5000 x 0.338 / 25 = 67.6 -> 68 rods = 1700 ft; 5000 x 0.662 / 25 = 132.4 -> 3300 ft.
      {76, 1.5, 5000.0, {{0.875, 1700.0}, {0.75, 3300.0}}},
      // 5010: 67.74 -> 1700, 132.66 -> 3325; 5025 is 15 ft too long, off the top.
      {76, 1.5, 5010.0, {{0.875, 1685.0}, {0.75, 3325.0}}},
      // 4321 x 0.373 / 25 = 64.47 -> 1600; x 0.627 / 25 = 108.37 -> 2700; top + 21.
      {65, 1.25, 4321.0, {{0.75, 1621.0}, {0.625, 2700.0}}},
      // 7000: 0.332 -> 92.96 -> 2325; 0.333 -> 93.24 -> 2325; 0.335 -> 93.8 -> 2350.
      {86, 2.0, 7000.0, {{1.0, 2325.0}, {0.875, 2325.0}, {0.75, 2350.0}}},
      // 8000 x 0.25 / 25 = 80 rods of each of four sizes.
      {107, 2.25, 8000.0, {{1.125, 2000.0}, {1.0, 2000.0}, {0.875, 2000.0}, {0.75, 2000.0}}},
      // 10 ft of 1.125-in: half a rod rounds up to 25, then back down to 10.
      {1010, 4.75, 10.0, {{1.125, 10.0}}},
      // 6250 x 0.1965 / 25 = 49.125 -> 1225; 0.2005 -> 50.125 -> 1250; 0.603 -> 150.75 -> 3775.
      {97, 1.06, 6250.0, {{1.125, 1225.0}, {1.0, 1250.0}, {0.875, 3775.0}}},
  };
  for (const auto& c : cases) {
    Engine e;
    ASSERT_EQ(SetDiagApiTaperByNumber(e, c.api, c.plunger, c.length), 1) << c.api;
    auto out = diagTapers(e);
    ASSERT_EQ(out.size(), c.sections.size()) << c.api;
    double sum = 0.0;
    for (size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(out[i].diameter, c.sections[i].first) << c.api << " section " << i;
      EXPECT_DOUBLE_EQ(out[i].length, c.sections[i].second) << c.api << " section " << i;
      EXPECT_EQ(out[i].modulus, 3.05e7);
      EXPECT_EQ(out[i].density, 492.0);
      EXPECT_STREQ(out[i].name, "");
      sum += out[i].length;
    }
    EXPECT_DOUBLE_EQ(sum, c.length) << c.api;
  }
}

TEST(ApiTaper, StandardWeightsAndThePredictiveSide) {
  Engine e;
  ASSERT_EQ(SetPredApiTaperByNumber(e, 85, 1.06, 8000.0), 1);
  EXPECT_EQ(GetDiagTaperCount(e), 0);
  auto out = predTapers(e);
  ASSERT_EQ(out.size(), 4u);
  const double weights[] = {2.904, 2.224, 1.63, 1.13};  // 1, 7/8, 3/4, 5/8 in
  for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i].weight, weights[i]);
}

TEST(ApiTaper, PairsNotInTheTableChangeNothing) {
  LogCapture log;
  Engine e;
  ASSERT_EQ(SetDiagApiTaperByNumber(e, 76, 1.5, 5000.0), 1);
  const auto before = diagTapers(e);
  struct Case {
    int api;
    double plunger, length;
  } cases[] = {
      {76, 1.5000001, 5000.0},  // plunger matched exactly
      {76, 4.75, 5000.0},       // size not listed for 76
      {12, 1.5, 5000.0},
      {-1, 0.0, 5000.0},        // the table's own "not found" number
      {-1, 1.5, 5000.0},
      {76, 1.5, -100.0},
      {76, 1.5, NAN},
      {76, 1.5, INFINITY},
      {85, 1.75, 43.0},  // too short: rounding up leaves the top section below 0
  };
  for (const auto& c : cases) {
    log.take();
    EXPECT_EQ(SetDiagApiTaperByNumber(e, c.api, c.plunger, c.length), 0) << c.api << " " << c.plunger;
    EXPECT_EQ(SetPredApiTaperByNumber(e, c.api, c.plunger, c.length), 0) << c.api << " " << c.plunger;
    EXPECT_FALSE(log.take().empty()) << "a refusal says why";
  }
  const auto after = diagTapers(e);
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(std::memcmp(after.data(), before.data(), sizeof(TaperBase_t) * before.size()), 0);
  EXPECT_EQ(GetPredTaperCount(e), 0);
}

TEST(RodString, SpringConstantToADepth) {
  Engine e;
  EXPECT_EQ(CalculateKrToDepth(e, 1000.0), 0.0);  // no rod string yet
  TaperBase_t in[] = {rod(1000.0, 0.875), rod(0.0, 1.0), rod(3000.0, 0.75)};
  ASSERT_EQ(SetDiagTapers(e, in, 3, 1.0), 1);
  const double whole = 1.0 / (steelStretch(0.875, 1000.0) + steelStretch(0.75, 3000.0));
  // Springs in series: the 7/8-in section whole, then 1500 ft of the 3/4-in.
  const double to2500 = 1.0 / (steelStretch(0.875, 1000.0) + steelStretch(0.75, 1500.0));
  const double to500 = 1.0 / steelStretch(0.875, 500.0);
  EXPECT_NEAR(CalculateKrToDepth(e, 4000.0), whole, 1e-9 * whole);
  EXPECT_NEAR(CalculateKrToDepth(e, 2500.0), to2500, 1e-9 * to2500);
  EXPECT_NEAR(CalculateKrToDepth(e, 500.0), to500, 1e-9 * to500);
  EXPECT_NEAR(CalculateKrToDepth(e, 9000.0), whole, 1e-9 * whole);  // below the pump: whole string
  // 3000 ft of 3/4-in steel alone: EA / 12L = 0.441786 x 3.05e7 / 36000 = 374.3 lb/in.
  TaperBase_t one = rod(3000.0, 0.75);
  ASSERT_EQ(SetDiagTapers(e, &one, 1, 1.0), 1);
  EXPECT_NEAR(CalculateKrToDepth(e, 3000.0), 374.29, 0.01);
  EXPECT_NEAR(CalculateKrToDepth(e, 1500.0), 2 * 374.29, 0.02);
  EXPECT_EQ(CalculateKrToDepth(e, 0.0), 0.0);  // nothing above the surface
}

// Finite for every finite depth. Near the surface the spring constant of the
// rods above grows as 1 / depth: 1 / (1e-300 ft x 12 / (EA)) is about 1e306
// lb/in and still a number; at 1e-310 ft the stretch (a denormal near 1e-316
// in/lb) has a reciprocal past the largest double, which would be +inf.
// There, as at depth 0, the rods above stretch too little to measure: 0.
TEST(RodString, SpringConstantIsFiniteForEveryFiniteDepth) {
  Engine e;
  const TaperBase_t one = rod(3000.0, 0.75);
  ASSERT_EQ(SetDiagTapers(e, &one, 1, 1.0), 1);
  const double perFoot = steelStretch(0.75, 1.0);  // in/lb per ft, 8.9e-7
  const struct {
    double depth;
    double expected;  // lb/in
  } cases[] = {
      {1e-300, 1.0 / (1e-300 * perFoot)},
      {1e-3, 1.0 / (1e-3 * perFoot)},
      {1500.0, 1.0 / (1500.0 * perFoot)},
      {1e308, 1.0 / (3000.0 * perFoot)},
      {std::numeric_limits<double>::max(), 1.0 / (3000.0 * perFoot)},
      {1e-310, 0.0},
      {std::numeric_limits<double>::denorm_min(), 0.0},
      {0.0, 0.0},
      {-0.0, 0.0},
  };
  for (const auto& c : cases) {
    const double kr = CalculateKrToDepth(e, c.depth);
    EXPECT_TRUE(std::isfinite(kr)) << c.depth;
    EXPECT_NEAR(kr, c.expected, 1e-9 * c.expected) << c.depth;
  }
}

TEST(RodString, BadLengthsAndDiametersAreRefused) {
  LogCapture log;
  Engine e;
  TaperBase_t good[] = {rod(2000.0, 0.875), rod(3000.0, 0.75)};
  ASSERT_EQ(SetDiagTapers(e, good, 2, 1.0), 1);
  ASSERT_EQ(SetPredTapers(e, good, 2, 1.0), 1);
  const double bad[] = {-1.0, NAN, INFINITY, -INFINITY};
  for (double x : bad) {
    for (int field = 0; field < 2; ++field) {
      TaperBase_t in[] = {rod(2000.0, 0.875), rod(1000.0, 0.75)};
      (field == 0 ? in[1].length : in[1].diameter) = x;
      log.take();
      EXPECT_EQ(SetDiagTapers(e, in, 2, 0.9), 0) << x;
      EXPECT_EQ(SetPredTapers(e, in, 2, 0.9), 0) << x;
      EXPECT_TRUE(log.contains("refused")) << x;
    }
  }
  auto out = diagTapers(e);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1].length, 3000.0);
  EXPECT_EQ(predTapers(e)[1].length, 3000.0);
  EXPECT_EQ(CalculateKrToDepth(e, -5.0), 0.0);
  EXPECT_EQ(CalculateKrToDepth(e, NAN), 0.0);
  // Zero is a length, not an error: the section is kept and skipped.
  TaperBase_t withEmpty[] = {rod(2000.0, 0.875), rod(0.0, 0.75)};
  EXPECT_EQ(SetDiagTapers(e, withEmpty, 2, 1.0), 1);
  EXPECT_EQ(GetDiagTaperCount(e), 2);
}

TEST(RodString, FrameChecks) {
  LogCapture log;
  Engine e;
  TaperBase_t t = rod(1000.0, 0.75);
  for (int count : {0, -1, 101}) {
    log.take();
    EXPECT_EQ(SetDiagTapers(e, &t, count, 1.0), 0);
    EXPECT_EQ(log.last(), "FFI Error: invalid count " + std::to_string(count) + " (max 100)");
    EXPECT_EQ(SetPredTapers(e, &t, count, 1.0), 0);
  }
  EXPECT_EQ(SetDiagTapers(e, nullptr, 1, 1.0), 0);
  EXPECT_EQ(log.last(), "FFI Error: null pointer");
  EXPECT_EQ(GetDiagTapers(e, nullptr), 0);
  EXPECT_EQ(log.last(), "FFI Error: null pointer");
  EXPECT_EQ(GetDiagTaperCount(nullptr), 0);
  EXPECT_EQ(log.last(), "FFI Error: null handle");
  EXPECT_EQ(CalculateKrToDepth(nullptr, 100.0), 0.0);
  EXPECT_EQ(SetPredApiTaperByNumber(nullptr, 76, 1.5, 5000.0), 0);
  EXPECT_EQ(log.last(), "FFI Error: null handle");
  // Reading a string that was never set: zero sections, a warning, success.
  log.take();
  EXPECT_EQ(GetPredTaperCount(e), 0);
  EXPECT_EQ(log.last(), "Warning: PRED Trying to get a taper before it was set");
  TaperBase_t none;
  EXPECT_EQ(GetPredTapers(e, &none), 1);
}

TEST(RodString, UnlistedDiameterWithoutWeightWeighsWhatItsMaterialDoes) {
  // 1000 ft of 0.7-in steel bar, no weight given: 492 lb/ft3 x 0.384845 in2
  // / 144 = 1.314887 lb/ft, 1314.887 lb in air, on both sides alike.
  Engine e;
  TaperBase_t in[1] = {rod(1000.0, 0.7)};
  LogCapture log;
  ASSERT_EQ(SetDiagTapers(e, in, 1, 1.0), 1);
  ASSERT_EQ(SetPredTapers(e, in, 1, 1.0), 1);
  const auto lines = log.take();
  ASSERT_EQ(lines.size(), 2u);  // one line per call, not per configuration
  EXPECT_NE(lines[0].find("Taper 0: no weight given"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("1.314887 lb/ft"), std::string::npos) << lines[0];
  const WaveResults_t r = GetWaveResults(e);
  EXPECT_NEAR(r.diag.weightInAir, 1314.887, 0.001);
  EXPECT_NEAR(r.pred.weightInAir, 1314.887, 0.001);
  EXPECT_NEAR(diagTapers(e)[0].weight, 1.314887, 1e-6);
  // A listed diameter or a given weight is taken silently.
  in[0].diameter = 0.75;
  ASSERT_EQ(SetDiagTapers(e, in, 1, 1.0), 1);
  in[0].diameter = 0.7;
  in[0].weight = 1.4;
  ASSERT_EQ(SetDiagTapers(e, in, 1, 1.0), 1);
  EXPECT_TRUE(log.take().empty());
  EXPECT_NEAR(GetWaveResults(e).diag.weightInAir, 1400.0, 1e-9);
}
