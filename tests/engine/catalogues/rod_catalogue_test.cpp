// The rod catalogue as a host browses it: the exported table `specs` and the
// RodData_ exports, including their out-of-range answers.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "tests/log_capture.h"
#include "vorn.h"

// The static_asserts pin the exported struct sizes; the table holds 67 rows.
TEST(RodCatalogue, TableShape) {
  static_assert(sizeof(RodSpec_t) == 456, "public layout");
  static_assert(sizeof(RodSpecSize_t) == 24, "public layout");
  ASSERT_EQ(RodData_GetSpecCount(), 67);
  // Row 0's id is -1 and is left out of `ids`, so only rows 1..66 are collected.
  EXPECT_EQ(specs[0].rodTypeId, -1);
  std::set<int> ids;
  std::set<std::string> names;
  for (int i = 0; i < 67; ++i) {
    const RodSpec_t& r = specs[i];
    if (i > 0) ids.insert(r.rodTypeId);
    ASSERT_NE(r.name, nullptr) << i;
    // Pointer equality: the export returns the table's own name pointer, not a copy.
    EXPECT_EQ(RodData_GetSpecName(i), r.name);
    names.insert(r.name);
    EXPECT_EQ(r.kFactor, 2.8) << i;
    const int n = RodData_GetSizeCount(i);
    EXPECT_GE(n, 1) << i;
    // At most 13 sizes are used out of 16 slots.
    EXPECT_LE(n, 13) << i;
    for (int j = 0; j < 16; ++j) {
      // Sizes fill the slots from 0, smallest first; the rest are all zero.
      if (j < n) {
        EXPECT_GT(r.sizes[j].diameter, 0.0) << i << " " << j;
        EXPECT_GT(r.sizes[j].weight, 0.0) << i << " " << j;
        if (j > 0) {
          EXPECT_GT(r.sizes[j].diameter, r.sizes[j - 1].diameter) << i << " " << j;
        }
      } else {
        EXPECT_EQ(r.sizes[j].diameter, 0.0);
        EXPECT_EQ(r.sizes[j].weight, 0.0);
        EXPECT_EQ(r.sizes[j].flag, 0);
      }
    }
  }
  // Together, 66 distinct ids, a minimum of 0 and a maximum of 65 mean rows 1..66 carry each id
  // from 0 to 65 exactly once.
  EXPECT_EQ(ids.size(), 66u);
  EXPECT_EQ(*ids.begin(), 0);
  EXPECT_EQ(*ids.rbegin(), 65);
  EXPECT_EQ(names.size(), 67u);
  // order[i - 1] is the expected rodTypeId of row i.
  const int order[] = {32, 33, 1,  2,  0,  26, 3,  4,  36, 51, 50, 37, 44, 5,  47, 6,  38, 48, 22, 25, 19, 24,
                       65, 9,  20, 61, 62, 59, 60, 63, 64, 23, 31, 30, 35, 28, 7,  21, 27, 56, 55, 34, 29, 57,
                       58, 41, 40, 17, 39, 18, 10, 52, 53, 54, 43, 8,  42, 45, 46, 49, 15, 14, 13, 12, 11, 16};
  for (int i = 1; i <= 66; ++i) EXPECT_EQ(specs[i].rodTypeId, order[i - 1]) << i;
}

TEST(RodCatalogue, TellingRows) {
  // Row 0, the steel fallback: twelve standard sizes.
  EXPECT_EQ(RodData_GetSpecE(0), 30.5);
  EXPECT_EQ(RodData_GetSpecTensile(0), 115000.0);
  EXPECT_EQ(RodData_GetSpecR(0), 492.0);
  EXPECT_EQ(RodData_GetSpecColor(0), 0);
  EXPECT_EQ(RodData_GetSpecM(0), 0.375);
  const double d0[] = {0.5, 0.625, 0.75, 0.875, 1.0, 1.125, 1.25, 1.375, 1.5, 1.625, 1.75, 2.0};
  const double w0[] = {0.72, 1.13, 1.634, 2.224, 2.904, 3.676, 4.172, 5.0, 6.0, 7.0, 8.2, 10.7};
  ASSERT_EQ(RodData_GetSizeCount(0), 12);
  for (int j = 0; j < 12; ++j) {
    EXPECT_EQ(RodData_GetSizeOD(0, j), d0[j]);
    EXPECT_EQ(RodData_GetSizeWeight(0, j), w0[j]);
    EXPECT_EQ(specs[0].sizes[j].flag, 1);
  }
  EXPECT_EQ(RodData_GetSizeOD(0, 11), 2.0);
  // Row 1: 140000-psi steel, green, the same sizes.
  EXPECT_EQ(RodData_GetSpecTensile(1), 140000.0);
  EXPECT_EQ(RodData_GetSpecColor(1), 0x008000);
  // Compares all 16 slots, so the zeroed tails match as well.
  EXPECT_EQ(std::memcmp(specs[1].sizes, specs[0].sizes, sizeof specs[0].sizes), 0);
  // Row 6: one 5/8 size, no tensile rating, unflagged.
  EXPECT_EQ(RodData_GetSpecE(6), 16.8);
  // -1.0 marks a row with no tensile rating; out-of-range rows answer 0.0 instead.
  EXPECT_EQ(RodData_GetSpecTensile(6), -1.0);
  ASSERT_EQ(RodData_GetSizeCount(6), 1);
  EXPECT_EQ(RodData_GetSizeOD(6, 0), 0.625);
  EXPECT_EQ(RodData_GetSizeWeight(6, 0), 0.212);
  EXPECT_EQ(specs[6].sizes[0].flag, 0);
  // Row 7: sizes in sixteenths of an inch.
  EXPECT_EQ(RodData_GetSpecE(7), 29.0);
  EXPECT_EQ(RodData_GetSpecTensile(7), 90000.0);
  EXPECT_EQ(RodData_GetSpecColor(7), 0xffffff);
  const double d7[] = {0.75, 0.8125, 0.875, 0.9375, 1.0, 1.0625, 1.125, 1.15625};
  const double w7[] = {1.5, 1.76, 2.04, 2.35, 2.67, 3.01, 3.38, 3.57};
  ASSERT_EQ(RodData_GetSizeCount(7), 8);
  for (int j = 0; j < 8; ++j) {
    EXPECT_EQ(RodData_GetSizeOD(7, j), d7[j]);
    EXPECT_EQ(RodData_GetSizeWeight(7, j), w7[j]);
  }
  // Row 19: light fibre rods.
  EXPECT_EQ(RodData_GetSpecE(19), 6.3);
  EXPECT_EQ(RodData_GetSpecR(19), 153.0);
  EXPECT_EQ(RodData_GetSpecTensile(19), -1.0);
  const double d19[] = {0.75, 0.875, 1.0, 1.25}, w19[] = {0.512, 0.667, 0.843, 1.363};
  ASSERT_EQ(RodData_GetSizeCount(19), 4);
  for (int j = 0; j < 4; ++j) {
    EXPECT_EQ(RodData_GetSizeOD(19, j), d19[j]);
    EXPECT_EQ(RodData_GetSizeWeight(19, j), w19[j]);
    EXPECT_EQ(specs[19].sizes[j].flag, 0);
  }
  // Row 21: thirteen sizes from 0.74 to 1.5 in.
  EXPECT_EQ(RodData_GetSpecE(21), 7.2);
  EXPECT_EQ(RodData_GetSpecR(21), 153.0);
  ASSERT_EQ(RodData_GetSizeCount(21), 13);
  EXPECT_EQ(RodData_GetSizeOD(21, 0), 0.74);
  EXPECT_EQ(RodData_GetSizeWeight(21, 0), 0.4831);
  EXPECT_EQ(RodData_GetSizeOD(21, 12), 1.5);
  EXPECT_EQ(RodData_GetSizeWeight(21, 12), 2.36);
  // Row 44 and row 56.
  EXPECT_EQ(RodData_GetSpecTensile(44), 135176.0);
  ASSERT_EQ(RodData_GetSizeCount(44), 3);
  EXPECT_EQ(RodData_GetSizeWeight(44, 0), 1.599);
  EXPECT_EQ(RodData_GetSizeWeight(44, 1), 2.13);
  EXPECT_EQ(RodData_GetSizeWeight(44, 2), 2.782);
  EXPECT_EQ(RodData_GetSpecTensile(56), -1.0);
  EXPECT_EQ(RodData_GetSpecColor(56), 0xe6e6fa);
  EXPECT_EQ(RodData_GetSpecM(56), 0.2143);
}

TEST(RodCatalogue, OutOfRangeAnswers) {
  // Covers -1, one past the end, a large value and INT_MIN.
  for (int i : {-1, 67, 1000, -2147483647 - 1}) {
    EXPECT_EQ(RodData_GetSpecName(i), nullptr) << i;
    EXPECT_EQ(RodData_GetSpecColor(i), 0);
    EXPECT_EQ(RodData_GetSpecTensile(i), 0.0);
    EXPECT_EQ(RodData_GetSpecE(i), 0.0);
    EXPECT_EQ(RodData_GetSpecR(i), 0.0);
    // Out of range, K and M answer 2.8 and 0.375, the same as the in-range rows checked here,
    // rather than 0.
    EXPECT_EQ(RodData_GetSpecK(i), 2.8);
    EXPECT_EQ(RodData_GetSpecM(i), 0.375);
    EXPECT_EQ(RodData_GetSizeCount(i), 0);
    EXPECT_EQ(RodData_GetSizeOD(i, 0), 0.0);
    EXPECT_EQ(RodData_GetSizeWeight(i, 0), 0.0);
  }
  // Size slots run 0..15, so 16 and -1 are out of range and answer 0.
  EXPECT_EQ(RodData_GetSizeOD(0, 16), 0.0);
  EXPECT_EQ(RodData_GetSizeOD(0, -1), 0.0);
  EXPECT_EQ(RodData_GetSizeWeight(0, 16), 0.0);
}

TEST(RodCatalogue, RodByIndex) {
  LogCapture log;
  TaperBase_t t;
  // Filling with 0x5a makes any field the export leaves unwritten visible.
  std::memset(&t, 0x5a, sizeof t);
  ASSERT_EQ(RodData_GetRodByIndex(7, &t, 0.9375), 1);
  EXPECT_STREQ(t.name, specs[7].name);
  EXPECT_EQ(t.diameter, 0.9375);
  EXPECT_EQ(t.weight, 2.35);
  EXPECT_EQ(t.modulus, 29.0e6);  // Mpsi in the table, psi in a section
  EXPECT_EQ(t.tensileStrength, 90000.0);
  EXPECT_EQ(t.density, 492.0);
  // The export sets rodLength to 25 and leaves the section length at 0.
  EXPECT_EQ(t.rodLength, 25.0);
  EXPECT_EQ(t.kFactor, 2.8);
  EXPECT_EQ(t.mFactor, 0.375);
  EXPECT_EQ(t.length, 0.0);

  // No 0.8-in size: 0, but the material values are written.
  std::memset(&t, 0x5a, sizeof t);
  // Any size not in the row gives 0, yet the material fields are still written and diameter and
  // weight are zeroed.
  EXPECT_EQ(RodData_GetRodByIndex(0, &t, 0.8), 0);
  EXPECT_EQ(t.modulus, 30.5e6);
  EXPECT_EQ(t.diameter, 0.0);
  EXPECT_EQ(t.weight, 0.0);
  EXPECT_EQ(t.rodLength, 25.0);

  // Names longer than the record's field are cut to 31 bytes.
  for (int i = 0; i < 67; ++i) {
    // A diameter of 0.0 matches no size, so the result is 0 while the name is still copied.
    ASSERT_GE(RodData_GetRodByIndex(i, &t, 0.0), 0);
    EXPECT_EQ(std::string(t.name), std::string(specs[i].name).substr(0, 31)) << i;
  }
  bool anyLong = false;
  // At least one table name is longer than 31 bytes, so the loop above really tests the cut.
  for (int i = 0; i < 67; ++i) anyLong = anyLong || std::strlen(specs[i].name) > 31;
  EXPECT_TRUE(anyLong) << "the catalogue should exercise the cut";

  std::memset(&t, 0x5a, sizeof t);
  EXPECT_EQ(RodData_GetRodByIndex(67, &t, 0.75), 0);
  EXPECT_EQ(RodData_GetRodByIndex(-1, &t, 0.75), 0);
  // An out-of-range row writes nothing, not even the first byte.
  EXPECT_EQ(reinterpret_cast<unsigned char*>(&t)[0], 0x5a);  // untouched
  // A null output record returns 0 and logs the error checked next.
  EXPECT_EQ(RodData_GetRodByIndex(0, nullptr, 0.75), 0);
  EXPECT_EQ(log.last(), "FFI Error: null pointer");
}

TEST(RodCatalogue, ASectionFromTheCatalogueBuildsARodString) {
  Engine e;
  TaperBase_t t;
  // Row 21 has a 1.0-inch size.
  ASSERT_EQ(RodData_GetRodByIndex(21, &t, 1.0), 1);
  t.length = 3000.0;
  // The catalogue section is handed over as a single taper.
  ASSERT_EQ(SetDiagTapers(e, &t, 1, 1.0), 1);
  TaperBase_t back;
  ASSERT_EQ(GetDiagTapers(e, &back), 1);
  // The section read back is byte-identical to the one set.
  EXPECT_EQ(std::memcmp(&back, &t, sizeof t), 0);
}
