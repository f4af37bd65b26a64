// The hydraulics calculators through the exported interface, over a well set
// by the host: Fo of the prediction, and net lift, fluid over the pump and
// intake pressure of the measured-card well for a given Fo.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/log_capture.h"
#include "vorn.h"
#include "tests/engine/rod_sections.h"

namespace {

constexpr double kPi = 3.141592653589793;

// 5000 ft of 7/8-in rods on both sides (pump at the string's bottom), a
// 1.5-in plunger, water, 100 psi tubing and 50 psi casing pressure, fluid
// level 4000 ft.
void describeWell(vorn_opaque* h) {
  const TaperBase_t t = rod(5000.0, 0.875);
  ASSERT_EQ(SetDiagTapers(h, &t, 1, 1.0), 1);
  ASSERT_EQ(SetPredTapers(h, &t, 1, 1.0), 1);
  WaveParams_t p = GetWaveParams(h);
  p.diagPlungerDia = p.predPlungerDia = 1.5;
  p.diagPressureTubing = p.predPressureTubing = 100.0;
  p.diagPressureCasing = p.predPressureCasing = 50.0;
  p.diagFluidLevel = p.predFluidLevel = 4000.0;
  ASSERT_EQ(SetWaveParams(h, p), 1);
}

}  // namespace

TEST(Calculators, FoOfThePredictionAndItsNetLiftBack) {
  Engine e;
  describeWell(e);
  // (4000 x 0.433 + 100 - 50) x pi/4 x 1.5^2 = 1782 x 1.767146 = 3149.05 lb.
  const double fo = CalculateFo(e);
  EXPECT_NEAR(fo, 3149.054, 1e-3);
  EXPECT_NEAR(CalculateNetLiftFromFo(e, fo), 4000.0, 1e-9);
  EXPECT_NEAR(CalculateFOPFromFo(e, fo), 1000.0, 1e-9);
  // 1000 ft of water over the pump plus the casing's 50 psi.
  EXPECT_NEAR(CalculatePIPFromFo(e, fo), 483.0, 1e-9);

  // An Fo too large for the well puts the level at the pump.
  EXPECT_EQ(CalculateNetLiftFromFo(e, 1e7), 5000.0);
  EXPECT_EQ(CalculateFOPFromFo(e, 1e7), 0.0);
  EXPECT_NEAR(CalculatePIPFromFo(e, 1e7), 50.0, 1e-9);
}

TEST(Calculators, TheDiagnosticWellServesTheNetLift) {
  Engine e;
  describeWell(e);
  WaveParams_t p = GetWaveParams(e);
  p.predPlungerDia = 2.0;  // the prediction's plunger plays no part
  p.diagSgFluid = 0.5;
  ASSERT_EQ(SetWaveParams(e, p), 1);
  // Net lift = (Pc + Fo/Ap - Pt) / (0.433 sg): 2000 lb on 1.767146 in2 is
  // 1131.77 psi, so (50 + 1131.77 - 100) / 0.2165 = 4996.6 ft.
  const double lift = (50.0 + 2000.0 / (kPi / 4 * 2.25) - 100.0) / (0.433 * 0.5);
  EXPECT_NEAR(CalculateNetLiftFromFo(e, 2000.0), lift, 1e-9);
}

TEST(Calculators, FoFollowsThePredictionsPlunger) {
  Engine e;
  describeWell(e);
  WaveParams_t p = GetWaveParams(e);
  p.predPlungerDia = 2.0;
  ASSERT_EQ(SetWaveParams(e, p), 1);
  EXPECT_NEAR(CalculateFo(e), 1782.0 * kPi, 1e-9);  // 1782 psi x pi/4 x 4 in2
}

TEST(Calculators, NullHandle) {
  LogCapture log;
  EXPECT_EQ(CalculateFo(nullptr), 0.0);
  EXPECT_EQ(CalculateNetLiftFromFo(nullptr, 1000), 0.0);
  EXPECT_EQ(CalculateFOPFromFo(nullptr, 1000), 0.0);
  EXPECT_EQ(CalculatePIPFromFo(nullptr, 1000), 0.0);
  auto lines = log.take();
  ASSERT_EQ(lines.size(), 4u);
  for (const auto& l : lines) EXPECT_EQ(l, "FFI Error: null handle");
}
