// Rod grades of the implicit solver: grade keys to codes, the kind of rod a
// code stands for, and the material values by code and diameter, each
// against the solver's built-in tables and the circle-area formula by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "implicit/rod_grades.h"

namespace {

TEST(RodGrades, KeysMapExactlyAndCaseSensitively) {
  const struct {
    const char* key;
    int code;
  } cases[] = {
      {"api-k", 4097},      {"API-K", 0},          {"", 0},                 {"api-kd", 4174},
      {"tenaris-kd", 4142}, {"tenaris-bluerod-grade-kd", 4142},        {"sb-api-d", 8195},
      {"flexbar-c", 8195},  {"megalex", 16393},    {"prorod", 16393},       {"hollow-bar", 16399},
      {"fiberglass-9", 16398}, {"corod-lg-kd", 12804}, {"cf-rod", 28673},   {"weatherford-hs", 4170},
      {"api-k ", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(mxc::grade_string_to_code(c.key), c.code) << '"' << c.key << '"';
}

TEST(RodGrades, KindsFollowTheCodeRanges) {
  EXPECT_TRUE(mxc::is_steel(4097));
  EXPECT_TRUE(mxc::is_steel(4200));
  EXPECT_FALSE(mxc::is_steel(4201));
  EXPECT_TRUE(mxc::is_sinker_bar(8193));
  EXPECT_TRUE(mxc::is_sinker_bar(8310));
  EXPECT_FALSE(mxc::is_sinker_bar(12545));  // continuous rod
  EXPECT_TRUE(mxc::is_fiberglass(16385));
  EXPECT_TRUE(mxc::is_fiberglass(16391));
  EXPECT_TRUE(mxc::is_fiberglass(16398));
  EXPECT_FALSE(mxc::is_fiberglass(16393));
  EXPECT_FALSE(mxc::is_fiberglass(16399));
  EXPECT_TRUE(mxc::is_vectorrod(16389));
  EXPECT_TRUE(mxc::is_fiberglass(16389));
  EXPECT_TRUE(mxc::is_megalex(16393));
  EXPECT_TRUE(mxc::is_carbon_fiber(28672));
  EXPECT_TRUE(mxc::is_carbon_fiber(28673));
  EXPECT_FALSE(mxc::is_carbon_fiber(28674));
}

TEST(RodGrades, DensityModulusAndStrengthByCode) {
  const struct {
    int code;
    double density, modulus, strength;
  } cases[] = {
      {4097, 491.0, 30.5e6, 90000.0},     // steel K
      {4126, 491.0, 30.5e6, 115000.0},    // any grade without its own strength
      {4127, 491.0, 30.5e6, 140000.0},
      {4160, 491.0, 30.5e6, 145000.0},
      {8195, 491.0, 30.5e6, 115000.0},    // sinker bar
      {16388, 130.0, 6.3e6, 115000.0},    // fiberglass, table position 3
      {16389, 130.0, 7.2e6, 115000.0},    // vector rod
      {16386, 130.0, 8.0e6, 115000.0},
      {16398, 130.0, 7.2e6, 115000.0},
      {16393, 125.0, 30.5e6, 115000.0},   // composite: own density, steel modulus
      {16399, 131.0, 30.5e6, 115000.0},   // hollow bar
      {28673, 100.0, 16.8e6, 115000.0},   // carbon fibre
      {0, 491.0, 30.5e6, 115000.0},       // unknown grade: steel
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mxc::rod_density_from_grade(c.code), c.density) << c.code;
    EXPECT_EQ(mxc::lookup_modulus(c.code), c.modulus) << c.code;
    EXPECT_EQ(mxc::lookup_tensile_strength(c.code), c.strength) << c.code;
  }
}

TEST(RodGrades, WeightPerFootFromSizeTablesOrSteelArea) {
  const double quarterPi = M_PI / 4.0;
  const struct {
    double diameter;
    int code;
    double weight;
  } cases[] = {
      {0.75, 4097, 1.634},
      {0.755, 4097, 1.634},                          // within 0.01 in of 3/4
      {0.76, 4097, quarterPi * 0.76 * 0.76 * 3.695},  // outside: steel by area
      {1.0, 8193, 2.904},
      {1.375, 8193, quarterPi * 1.375 * 1.375 * 3.403},  // above 1.25 in: the heavier factor
      {1.5, 8193, 5.15},
      {0.865, 16385, 0.6108},
      {1.225, 16385, 1.2879},                         // 1.24 matches within 0.02
      {1.0, 16385, quarterPi * 1.0 * 130.0 / 144.0},  // fiberglass off the table: by density
  };
  for (const auto& c : cases) EXPECT_NEAR(mxc::lookup_rod_weight(c.diameter, c.code), c.weight, 1e-12) << c.diameter;
}

TEST(RodGrades, ElasticityIsModulusForFiberglassAndStiffnessForSteel) {
  EXPECT_EQ(mxc::lookup_elasticity(0.875, 16387), 7.1e6);
  EXPECT_NEAR(mxc::lookup_elasticity(1.0, 4097), 30.5e6 * M_PI / 4.0, 1e-6);  // E A, lb
}

}  // namespace
