// The rod-string model's physics, checked against hand calculation: weights
// in air and in fluid, stretch and spring constant, wave speeds and travel
// times, and the section lookups along the string.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>

#include "engine/engine.h"
#include "tests/log_capture.h"
#include "engine/model/rod_string.h"
#include "tests/engine/rod_sections.h"

namespace {

// Steel: E = 3.05e7 psi, 492 lb/ft3. c = sqrt(E g_c / rho) with E in lb/ft2:
// sqrt(3.05e7 x 144 x 32.1739 / 492) = sqrt(2.87211e8) = 16947.3 ft/s.
constexpr double kSteelWaveSpeed = 16947.3;
// Buoyancy factor in water (sg 1): 1 - 62.4 / 492 = 0.873171.
constexpr double kSteelInWater = 1.0 - 62.4 / 492.0;

}  // namespace

TEST(TaperItem, DefaultsAndDerivedValues) {
  TaperBase_t b = rod(1000.0, 0.875);
  TaperItem t(b);
  EXPECT_EQ(t.weight, 2.224);
  EXPECT_EQ(t.density, 492.0);
  EXPECT_DOUBLE_EQ(t.specificGravity, 7.884615384615385);  // 492 / 62.4
  EXPECT_EQ(t.modulus, 3.05e7);
  EXPECT_EQ(t.rodLength, 25.0);
  EXPECT_EQ(t.kFactor, 2.8);
  EXPECT_EQ(t.mFactor, 0.375);
  EXPECT_NEAR(t.area, 0.601320, 1e-6);                // pi/4 x 0.875^2
  EXPECT_NEAR(t.axialStiffness, 0.601320 * 3.05e7, 30.0);
  EXPECT_NEAR(t.waveVelocity, kSteelWaveSpeed, 0.1);
  EXPECT_NEAR(t.stretchPerFoot, 12.0 / (0.601320 * 3.05e7), 1e-12);
  EXPECT_EQ(t.startDepth, 0.0);
  EXPECT_EQ(t.elementCount, 0);

  // Fibreglass: 7.2e6 psi, 153 lb/ft3: sqrt(7.2e6 x 4633.0416 / 153) = 14765.7 ft/s.
  b.modulus = 7.2e6;
  b.density = 153.0;
  b.weight = 0.905;
  EXPECT_NEAR(TaperItem(b).waveVelocity, 14765.7, 0.1);
}

TEST(TaperItem, StandardWeightsByExactDiameter) {
  const double d[] = {0.625, 0.75, 0.875, 1.0, 1.125, 1.25, 1.287, 1.5, 1.75, 2.0};
  const double w[] = {1.13, 1.63, 2.224, 2.904, 3.67, 4.172, 1.552, 6.5, 8.2, 10.7};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(TaperItem::GetRodWeight(d[i]), w[i]);
  EXPECT_EQ(TaperItem::GetRodWeight(0.8), 0.0);
  EXPECT_EQ(TaperItem::GetRodWeight(0.8750001), 0.0);
}

TEST(TaperItem, UnlistedDiameterWithoutWeightIsABarOfItsOwnMaterial) {
  // 0.7-in steel bar: 492 lb/ft3 x (pi/4 x 0.49 in2) / 144 = 189.3437 / 144 = 1.314887 lb/ft.
  TaperBase_t b{};
  b.length = 1000.0;
  b.diameter = 0.7;
  EXPECT_NEAR(TaperItem(b).weight, 1.314887, 1e-6);
  // 0.8-in bar at 153 lb/ft3: 153 x 0.502655 / 144 = 0.534071 lb/ft.
  b.diameter = 0.8;
  b.density = 153.0;
  EXPECT_NEAR(TaperItem(b).weight, 0.534071, 1e-6);
  // A listed diameter keeps the standard weight (couplings included).
  b.diameter = 0.875;
  EXPECT_EQ(TaperItem(b).weight, 2.224);
}

TEST(TaperObj, WeightsStretchAndTravelTimes) {
  TaperBase_t in[] = {rod(2000.0, 0.875), rod(0.0, 1.0), rod(3000.0, 0.75)};
  TaperObj s(in, 3);
  s.finalizeTapers(1.0);
  EXPECT_EQ(s.count, 3);
  EXPECT_EQ(s.validCount, 2);
  EXPECT_EQ(s.totalLength, 5000.0);
  // In air: 2000 x 2.224 + 3000 x 1.63 = 4448 + 4890 = 9338 lb.
  EXPECT_NEAR(s.weightInAir, 9338.0, 1e-9);
  // In water every steel section floats by the same factor: 9338 x 0.873171 = 8153.67 lb.
  EXPECT_NEAR(s.rwf, 9338.0 * kSteelInWater, 1e-6);
  EXPECT_NEAR(s.rwf, 8153.67, 0.01);
  EXPECT_NEAR(s.items[0].buoyantWeight, 2.224 * kSteelInWater, 1e-12);
  // Brine of sg 1.2: factor 1 - 1.2 x 62.4 / 492 = 0.847805.
  s.finalizeTapers(1.2);
  EXPECT_NEAR(s.rwf, 9338.0 * 0.847805, 0.01);
  s.finalizeTapers(1.0);

  EXPECT_EQ(s.items[0].startDepth, 0.0);
  EXPECT_EQ(s.items[1].startDepth, 0.0);  // the empty section gets no depth
  EXPECT_EQ(s.items[2].startDepth, 2000.0);
  // Stretch: 12 L / (E A) per section; kr = 1 / sum.
  const double e = 3.05e7;
  const double stretch = 12 * 2000.0 / (e * M_PI / 4 * 0.875 * 0.875) + 12 * 3000.0 / (e * M_PI / 4 * 0.75 * 0.75);
  EXPECT_NEAR(s.stretchSum, stretch, 1e-15);
  EXPECT_NEAR(s.kr, 1.0 / stretch, 1e-9);
  // 24000 / 18340260 + 36000 / 13474476 = 1.308597e-3 + 2.671718e-3 in/lb.
  EXPECT_NEAR(s.kr, 251.24, 0.01);
  // All steel: one wave speed, 5000 ft one way in 0.29503 s.
  EXPECT_NEAR(s.avgWaveVelocity, kSteelWaveSpeed, 0.1);
  EXPECT_NEAR(s.oneWayTravelTime, 5000.0 / kSteelWaveSpeed, 1e-5);
  EXPECT_NEAR(s.GetRoundTripTime(), 2 * 5000.0 / kSteelWaveSpeed, 1e-5);
  EXPECT_DOUBLE_EQ(s.piOverTwoLength, M_PI / 10000.0);
}

TEST(TaperObj, MixedStringTravelTimeAndAverageSpeed) {
  // 3000 ft of fibreglass over 2000 ft of steel.
  TaperBase_t in[] = {rod(3000.0, 1.0), rod(2000.0, 0.75)};
  in[0].modulus = 7.2e6;
  in[0].density = 153.0;
  in[0].weight = 0.905;
  TaperObj s(in, 2);
  s.finalizeTapers(1.0);
  const double cf = 14765.7, cs = kSteelWaveSpeed;
  EXPECT_NEAR(s.oneWayTravelTime, 3000.0 / cf + 2000.0 / cs, 1e-5);  // 0.20317 + 0.11801
  EXPECT_NEAR(s.avgWaveVelocity, (3000.0 * cf + 2000.0 * cs) / 5000.0, 0.1);
  EXPECT_NEAR(s.GetSlowestWaveVelocity(), cf, 0.1);
  EXPECT_NEAR(s.GetFastestWaveVelocity(), cs, 0.1);
  // Fibreglass floats more: 1 - 62.4 / 153 = 0.592157.
  EXPECT_NEAR(s.rwf, 3000.0 * 0.905 * (1 - 62.4 / 153.0) + 2000.0 * 1.63 * kSteelInWater, 1e-6);
}

TEST(TaperObj, SectionLookupsSkipEmptySections) {
  TaperBase_t in[] = {rod(0.0, 1.0), rod(1000.0, 0.875), rod(0.0, 1.0), rod(2000.0, 0.75),
                      rod(0.0, 0.625)};
  TaperObj s(in, 5);
  s.finalizeTapers(1.0);
  EXPECT_EQ(s.GetRodSectionIndex(-10.0), 1);  // above the surface: the top valid section
  EXPECT_EQ(s.GetRodSectionIndex(0.0), 1);
  EXPECT_EQ(s.GetRodSectionIndex(999.9), 1);
  EXPECT_EQ(s.GetRodSectionIndex(1000.0), 3);
  EXPECT_EQ(s.GetRodSectionIndex(3000.0), 3);  // the very bottom
  EXPECT_EQ(s.GetRodSectionIndex(5000.0), 3);  // below it
  EXPECT_EQ(s.GetFirstValidTaper(), &s.items[1]);
  EXPECT_EQ(s.GetLastValidTaper(), &s.items[3]);
  EXPECT_EQ(s.GetNthValidTaper(2), &s.items[3]);
  EXPECT_EQ(s.GetNthValidTaper(3), nullptr);
  EXPECT_EQ(s.GetNthValidTaper(0), nullptr);
  EXPECT_EQ(s.GetShortestTaperLength(), 0.0);
  // Buoyant weight below 1500 ft: 1500 ft of 3/4-in rod.
  EXPECT_NEAR(s.GetRwfBelowDepth(1500.0), 1500.0 * 1.63 * kSteelInWater, 1e-9);
  EXPECT_NEAR(s.GetRwfBelowDepth(0.0), s.rwf, 1e-9);
  EXPECT_EQ(s.GetRwfBelowDepth(3000.0), 0.0);
  double d[3];
  s.GetDiametersArray(3, d);  // depths 0, 1000, 2000
  EXPECT_EQ(d[0], 0.875);
  EXPECT_EQ(d[1], 0.75);
  EXPECT_EQ(d[2], 0.75);

  LogCapture log;
  TaperBase_t empty = rod(0.0, 0.75);
  TaperObj none(&empty, 1);
  none.finalizeTapers(1.0);
  EXPECT_EQ(none.GetRodSectionIndex(10.0), -1);
  EXPECT_EQ(log.last(), "GetRodSectionIndex(10.000000) had an invalid result");
  EXPECT_EQ(none.GetSlowestWaveVelocity(), DBL_MAX);
  EXPECT_EQ(none.kr, 0.0);
  TaperObj nothing(nullptr, 0);
  EXPECT_EQ(nothing.GetFastestWaveVelocity(), DBL_MIN);
  EXPECT_EQ(nothing.GetShortestTaperLength(), DBL_MAX);
}

TEST(TaperObj, SpringConstantQueryLeavesTheStringAlone) {
  vorn v;
  TaperBase_t s = rod(4000.0, 0.75);
  ASSERT_EQ(v.SetDiagTapers(&s, 1, 1.0), 1);
  const double kr = v.measConfig.taperObj->kr;
  // 4000 ft of 3/4-in steel: EA / 12L = 0.441786 x 3.05e7 / 48000 = 280.72 lb/in.
  EXPECT_NEAR(kr, 280.72, 0.01);
  EXPECT_NEAR(v.CalculateKrToDepth(2000.0), 2 * kr, 1e-9);
  EXPECT_EQ(v.measConfig.taperObj->kr, kr);  // the run summary still reads the whole string
  EXPECT_NEAR(v.CalculateKrToDepth(4000.0), kr, 1e-9);
}

TEST(TaperObj, DiagnosticSetterFeedsBothDiagnosticConfigurations) {
  vorn v;
  TaperBase_t s[] = {rod(2000.0, 0.875), rod(3000.0, 0.75)};
  v.measConfig.configDirty = v.measConfig.gridDirty = false;
  ASSERT_EQ(v.SetDiagTapers(s, 2, 1.1), 1);
  EXPECT_TRUE(v.measDirty && v.upscDirty);
  EXPECT_FALSE(v.predDirty || v.pfricDirty);
  EXPECT_EQ(v.measConfig.sgFluid, 1.1);
  EXPECT_EQ(v.upscConfig.sgFluid, 1.1);
  EXPECT_EQ(v.predConfig.sgFluid, 1.0);
  EXPECT_TRUE(v.measConfig.configDirty && v.measConfig.gridDirty);
  ASSERT_TRUE(v.measConfig.HasValidTaper() && v.upscConfig.HasValidTaper());
  EXPECT_NE(v.measConfig.taperObj.get(), v.upscConfig.taperObj.get());  // each its own copy
  EXPECT_EQ(v.measConfig.GetRwf(), v.upscConfig.GetRwf());
  EXPECT_EQ(v.measConfig.GetPumpDepth(), 5000.0);

  ASSERT_EQ(v.SetPredApiTaperByNumber(76, 1.5, 5000.0), 1);
  EXPECT_TRUE(v.predDirty);
  EXPECT_EQ(v.predConfig.plungerDia, 1.5);
  EXPECT_EQ(v.predConfig.taperObj->count, 2);
  ASSERT_EQ(v.SetDiagApiTaperByNumber(87, 2.25, 6000.0), 1);
  EXPECT_EQ(v.measConfig.plungerDia, 2.25);
  EXPECT_EQ(v.upscConfig.plungerDia, 2.25);
  EXPECT_EQ(v.measConfig.sgFluid, 1.1);  // kept from before
}

TEST(TaperObj, DumpLines) {
  LogCapture log;
  TaperBase_t in[] = {rod(1000.0, 0.875), rod(0.0, 0.75)};
  TaperObj s(in, 2);
  s.finalizeTapers(1.0);
  s.DumpTaperInfo();
  auto lines = log.take();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Total Rod Length: 1000.00");
  EXPECT_EQ(lines[1], "\tTaper[0] L: 1000.00 D: 0.8750 Start:     0.00 End:  1000.00 (E:  30500000.00 R: 492.00)");
  EXPECT_EQ(lines[2], "\tTaper[1] Invalid Taper Length");
}

TEST(ApiTaperTable, EveryRowSharesTheWholeString) {
  ASSERT_EQ(kApiTaperRowCount, 166);
  for (int i = 0; i < kApiTaperRowCount; ++i) {
    const ApiTaperData_t& r = kApiTaperTable[i];
    double sum = 0.0;
    for (double f : r.fractions) sum += f;
    EXPECT_NEAR(sum, 1.0, 1e-12) << r.apiNumber << " " << r.plungerDiameter;
  }
  // Hand-checked rows: 75 at 1.5 in is 0.3335 / 0.3335 / 0.333 of 7/8, 3/4, 5/8.
  ApiTaperData_t r = GetApiTaperByNumber(75, 1.5);
  EXPECT_EQ(r.apiNumber, 75);
  EXPECT_EQ(r.fractions[2], 0.3335);
  EXPECT_EQ(r.fractions[3], 0.3335);
  EXPECT_EQ(r.fractions[4], 0.333);
  EXPECT_EQ(r.fractions[0] + r.fractions[1], 0.0);
  r = GetApiTaperByNumber(109, 4.75);
  EXPECT_EQ(r.fractions[0], 0.515);
  EXPECT_EQ(r.fractions[1], 0.485);
  EXPECT_EQ(GetApiTaperByNumber(1010, 1.06).fractions[0], 1.0);
  EXPECT_EQ(GetApiTaperByNumber(55, 3.75).apiNumber, -1);  // 55 stops at 3.25 in
  LogCapture log;
  r = GetApiTaperByNumber(77, 4.75);
  EXPECT_EQ(r.apiNumber, -1);
  EXPECT_EQ(r.plungerDiameter, 0.0);
  EXPECT_EQ(r.fractions[0], 1.0);
  EXPECT_FALSE(log.take().empty());
}
