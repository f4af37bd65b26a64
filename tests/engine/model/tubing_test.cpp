// Tubing and casings through the exported interface.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/log_capture.h"
#include "vorn.h"

namespace {

// Leaves the modulus field at 0, so the engine substitutes its steel default when the section is
// set.
TubingBase_t pipe(double length, double id = 1.995, double od = 2.375) {
  return TubingBase_t{length, id, od, 4.7, 4.6, 80000.0, 0.0, 490.0};
}

// Zero-initialised first, so bytes past each string's terminator are zero and a memcmp against the
// returned copy can match; type and grade must be shorter than their fields for strcpy.
CasingBase_t casing(double length, const char* type, const char* grade) {
  CasingBase_t c{};
  c.length = length;
  c.innerDiameter = 4.892;
  c.outerDiameter = 5.5;
  c.weight = 17.0;
  std::strcpy(c.casingType, type);
  std::strcpy(c.grade, grade);
  return c;
}

}  // namespace

TEST(Tubing, SectionsComeBackAsGivenWithTheDefaultModulus) {
  Engine e;
  TubingBase_t in[] = {pipe(3000.0), pipe(2000.0, 2.441, 2.875)};
  in[1].modulus = 2.9e7;
  ASSERT_EQ(SetDiagTubings(e, in, 2), 1);
  // Setting the diagnostic tubing leaves the prediction untouched, so its count stays 0.
  EXPECT_EQ(GetPredTubingCount(e), 0);
  ASSERT_EQ(GetDiagTubingCount(e), 2);
  TubingBase_t out[2];
  ASSERT_EQ(GetDiagTubings(e, out), 1);
  TubingBase_t want0 = in[0];
  // Only the first section had a zero modulus, so only it comes back changed; the second keeps its
  // explicit 2.9e7.
  want0.modulus = 3.05e7;  // a modulus of 0 means steel
  EXPECT_EQ(std::memcmp(&out[0], &want0, sizeof want0), 0);
  EXPECT_EQ(std::memcmp(&out[1], &in[1], sizeof in[1]), 0);

  // Feeding the diagnostic copy into the prediction side must round-trip byte for byte.
  ASSERT_EQ(SetPredTubings(e, out, 2), 1);
  TubingBase_t pred[2];
  ASSERT_EQ(GetPredTubings(e, pred), 1);
  EXPECT_EQ(std::memcmp(pred, out, sizeof out), 0);
}

TEST(Tubing, BadLengthsAndDiametersAreRefused) {
  LogCapture log;
  Engine e;
  TubingBase_t good = pipe(5000.0);
  ASSERT_EQ(SetDiagTubings(e, &good, 1), 1);
  ASSERT_EQ(SetPredTubings(e, &good, 1), 1);
  // Each bad value goes into the length, then the inner and then the outer diameter of the second
  // section only, so one bad section refuses the whole call on both sides.
  for (double x : {-1.0, (double)NAN, (double)INFINITY}) {
    for (int field = 0; field < 3; ++field) {
      TubingBase_t in[] = {pipe(1000.0), pipe(1000.0)};
      (field == 0 ? in[1].length : field == 1 ? in[1].innerDiameter : in[1].outerDiameter) = x;
      // Clears earlier lines so the "refused" check sees only this pass.
      log.take();
      EXPECT_EQ(SetDiagTubings(e, in, 2), 0);
      EXPECT_EQ(SetPredTubings(e, in, 2), 0);
      EXPECT_TRUE(log.contains("refused"));
    }
  }
  // After all nine refusals the single 5000-ft section set first is still in force.
  EXPECT_EQ(GetDiagTubingCount(e), 1);
  EXPECT_EQ(GetPredTubingCount(e), 1);
  TubingBase_t out;
  GetDiagTubings(e, &out);
  EXPECT_EQ(out.length, 5000.0);
}

TEST(Tubing, FrameChecks) {
  LogCapture log;
  Engine e;
  TubingBase_t t = pipe(100.0);
  // Counts outside 1 to 100 are refused: zero, negative and one past the maximum.
  for (int count : {0, -3, 101}) {
    EXPECT_EQ(SetDiagTubings(e, &t, count), 0);
    EXPECT_EQ(log.last(), "FFI Error: invalid count " + std::to_string(count) + " (max 100)");
    EXPECT_EQ(SetPredTubings(e, &t, count), 0);
  }
  EXPECT_EQ(SetPredTubings(e, nullptr, 1), 0);
  EXPECT_EQ(log.last(), "FFI Error: null pointer");
  EXPECT_EQ(GetDiagTubings(nullptr, &t), 0);
  EXPECT_EQ(log.last(), "FFI Error: null handle");
  log.take();
  EXPECT_EQ(GetDiagTubingCount(e), 0);
  EXPECT_EQ(log.last(), "Warning: MEAS Trying to get a Tubing before it was set");
  // A zero count with nothing to copy still returns success.
  EXPECT_EQ(GetDiagTubings(e, &t), 1);  // nothing to copy is no failure
}

TEST(Casings, ReplacedWholeAndHandedBack) {
  LogCapture log;
  Engine e;
  EXPECT_EQ(GetCasingCount(e), 0);
  std::vector<CasingBase_t> five;
  for (int i = 0; i < 5; ++i) five.push_back(casing(1000.0 * (i + 1), "surface", "J-55"));
  ASSERT_EQ(SetCasings(e, five.data(), 5), 1);
  EXPECT_EQ(GetCasingCount(e), 5);
  CasingBase_t three[] = {casing(500.0, "conductor", "H-40"), casing(3000.0, "intermediate", "N-80"),
                          casing(9000.0, "production", "P-110")};
  // A second set replaces all five casings, not just the first three.
  ASSERT_EQ(SetCasings(e, three, 3), 1);
  ASSERT_EQ(GetCasingCount(e), 3);
  CasingBase_t out[3];
  ASSERT_EQ(GetCasings(e, out), 1);
  EXPECT_EQ(std::memcmp(out, three, sizeof three), 0);

  // A host that fills a text field to the last byte gets it back terminated.
  CasingBase_t full = casing(100.0, "", "");
  // Filling every byte leaves no terminator; the engine returns each field cut to one byte less
  // than its size and terminated.
  std::memset(full.casingType, 'c', sizeof full.casingType);
  std::memset(full.grade, 'g', sizeof full.grade);
  ASSERT_EQ(SetCasings(e, &full, 1), 1);
  ASSERT_EQ(GetCasings(e, out), 1);
  EXPECT_EQ(std::string(out[0].casingType), std::string(31, 'c'));
  EXPECT_EQ(std::string(out[0].grade), std::string(31, 'g'));

  CasingBase_t bad = casing(-100.0, "x", "y");
  EXPECT_EQ(SetCasings(e, &bad, 1), 0);
  bad = casing(100.0, "x", "y");
  bad.outerDiameter = NAN;
  EXPECT_EQ(SetCasings(e, &bad, 1), 0);
  // Both bad sets were refused, so the single casing set before them is kept.
  EXPECT_EQ(GetCasingCount(e), 1);

  EXPECT_EQ(SetCasings(e, three, 0), 0);
  EXPECT_EQ(log.last(), "FFI Error: invalid count 0 (max 100)");
  EXPECT_EQ(GetCasings(e, nullptr), 0);
  EXPECT_EQ(log.last(), "FFI Error: null pointer");
  EXPECT_EQ(GetCasingCount(nullptr), 0);
}
