// Rod lookups by name and by rod-type ID, the way the design readers use
// them.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/catalogues/rod_catalogue.h"

namespace {

int rowOfId(int id) {
  for (int i = 1; i < kRodSpecCount; ++i)
    if (specs[i].rodTypeId == id) return i;
  return -1;
}

}  // namespace

TEST(RodData, ByIdWithAndWithoutTheSize) {
  RodData rods;
  // An unknown ID falls back to row 0's steel: 30.5 Mpsi, 115000 psi, 7/8 at 2.224 lb/ft.
  TaperBase_t t = rods.GetRodFromID(1000, 0.875);
  EXPECT_EQ(t.modulus, 30.5e6);
  EXPECT_EQ(t.tensileStrength, 115000.0);
  EXPECT_EQ(t.density, 492.0);
  EXPECT_EQ(t.diameter, 0.875);
  EXPECT_EQ(t.weight, 2.224);
  EXPECT_EQ(t.kFactor, 2.8);
  EXPECT_EQ(t.mFactor, 0.375);
  EXPECT_STREQ(t.name, "");
  EXPECT_EQ(t.rodLength, 0.0);
  EXPECT_EQ(rods.GetRodFromID(-1, 0.875).diameter, 0.875);  // -1 is row 0's own ID

  // ID 8 is row 56: M 0.2143, and its sizes.
  ASSERT_EQ(rowOfId(8), 56);
  const double d = specs[56].sizes[0].diameter;
  t = rods.GetRodFromID(8, d);
  EXPECT_EQ(t.mFactor, 0.2143);
  EXPECT_EQ(t.tensileStrength, -1.0);
  EXPECT_EQ(t.diameter, d);
  EXPECT_EQ(t.weight, specs[56].sizes[0].weight);
  // ID 3 (row 7) has no 0.625-in size: diameter and weight 0, material kept.
  t = rods.GetRodFromID(3, 0.625);
  EXPECT_EQ(t.modulus, 29.0e6);
  EXPECT_EQ(t.diameter, 0.0);
  EXPECT_EQ(t.weight, 0.0);
}

TEST(RodData, ByNameKeepsTheFallbackSize) {
  RodData rods;
  const char* name = specs[7].name;  // sizes in sixteenths, no 0.625
  TaperBase_t t = rods.GetRodFromNameAndDia(name, 0.625);
  EXPECT_EQ(t.modulus, 29.0e6);
  EXPECT_EQ(t.tensileStrength, 90000.0);
  EXPECT_EQ(t.diameter, 0.625);  // row 0 has it
  EXPECT_EQ(t.weight, 1.13);
  t = rods.GetRodFromNameAndDia(name, 0.8125);
  EXPECT_EQ(t.weight, 1.76);
  t = rods.GetRodFromNameAndDia(name, 0.8);  // neither has it
  EXPECT_EQ(t.diameter, 0.0);
  EXPECT_EQ(t.weight, 0.0);
  EXPECT_EQ(t.modulus, 29.0e6);

  // The alternate name finds the row too.
  int withAlt = -1;
  for (int i = 1; i < kRodSpecCount && withAlt < 0; ++i)
    if (specs[i].altName) withAlt = i;
  ASSERT_GT(withAlt, 0);
  t = rods.GetRodFromNameAndDia(specs[withAlt].altName, 0.75);
  EXPECT_EQ(t.tensileStrength, specs[withAlt].tensileStrength);
  EXPECT_EQ(t.modulus, specs[withAlt].modulusMpsi * 1e6);

  // Unknown or missing name: row 0's record.
  t = rods.GetRodFromNameAndDia("no such rod", 1.0);
  EXPECT_EQ(t.tensileStrength, 115000.0);
  EXPECT_EQ(t.weight, 2.904);
  t = rods.GetRodFromNameAndDia(nullptr, 1.0);
  EXPECT_EQ(t.weight, 2.904);
  // Row 0's own name is not searched: it is the fallback, not a rod type.
  t = rods.GetRodFromNameAndDia(specs[0].name, 1.0);
  EXPECT_EQ(t.tensileStrength, 115000.0);
}
