// The hydraulics calculators through the exported interface, over a well set
// by the host: Fo of the prediction, and net lift, fluid over the pump and
// intake pressure of the measured-card well for a given Fo; in vertical and
// deviated wells, with the fluid level above and below the pump.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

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

namespace {

// 7000 ft of hole: vertical to 1500 ft, a build of 3 degrees per 100 ft to
// 30 degrees at 2500 ft (a circular arc of radius 6000/pi ft), then straight.
// Vertical depths by hand:
//   at 2500 ft: 1500 + R sin 30 = 1500 + 3000/pi           = 2454.930
//   at 4000 ft: 2454.930 + 1500 cos 30                      = 3753.968
//   at 7000 ft: 2454.930 + 4500 cos 30                      = 6352.044
const double kBuildEndTvd = 1500.0 + 3000.0 / kPi;
const double kCos30 = std::sqrt(3.0) / 2.0;
double slantTvd(double md) { return kBuildEndTvd + (md - 2500.0) * kCos30; }

void setSlant(vorn_opaque* h) {
  const double md[] = {0.0, 1500.0, 2500.0, 7000.0};
  const double inc[] = {0.0, 0.0, 30.0, 30.0};
  const double azi[] = {45.0, 45.0, 45.0, 45.0};
  ASSERT_EQ(SetDeviationSurvey(h, 4, md, inc, azi), 1);
}

// 7000 ft of 7/8-in rods on both sides, the pump at their bottom, a 1.25-in
// plunger (1.227185 in2), water.
void describeDeepWell(vorn_opaque* h, bool slant, double fluidLevel, double pt, double pc) {
  const TaperBase_t t = rod(7000.0, 0.875);
  ASSERT_EQ(SetDiagTapers(h, &t, 1, 1.0), 1);
  ASSERT_EQ(SetPredTapers(h, &t, 1, 1.0), 1);
  if (slant) setSlant(h);
  WaveParams_t p = GetWaveParams(h);
  p.diagPlungerDia = p.predPlungerDia = 1.25;
  p.diagPressureTubing = p.predPressureTubing = pt;
  p.diagPressureCasing = p.predPressureCasing = pc;
  p.diagFluidLevel = p.predFluidLevel = fluidLevel;
  ASSERT_EQ(SetWaveParams(h, p), 1);
}

const double kArea125 = kPi / 4.0 * 1.25 * 1.25;

}  // namespace

TEST(Calculators, HeadsStandOnTheVerticalDepthAndNoLiquidBelowThePump) {
  struct Case {
    const char* name;
    bool slant;
    double fluidLevel, pt, pc;
    double pumpTvd;  // ft, by hand
    double levelTvd;  // ft, by hand; the liquid stands no deeper than the pump
  };
  const Case cases[] = {
      // 7000 x 0.433 x 1.227185 = 3719.6 lb.
      {"vertical, level at the pump", false, 7000.0, 0.0, 0.0, 7000.0, 7000.0},
      // No liquid over the intake: the intake sees the casing pressure only
      // and the load stays 3719.6 lb (not 8000 x 0.433 x Ap = 4251.0).
      {"vertical, level below the pump", false, 8000.0, 0.0, 0.0, 7000.0, 7000.0},
      // (4000 x 0.433 + 100 - 50) x Ap = 1782 x 1.227185 = 2186.8 lb.
      {"vertical, level above the pump", false, 4000.0, 100.0, 50.0, 7000.0, 4000.0},
      // 6352.044 x 0.433 x Ap = 3375.3 lb, not 3719.6 by the measured depth.
      {"slant, level at the pump", true, 7000.0, 0.0, 0.0, slantTvd(7000.0), slantTvd(7000.0)},
      {"slant, level below the pump", true, 8000.0, 0.0, 0.0, slantTvd(7000.0), slantTvd(7000.0)},
      // (3753.968 x 0.433 + 50) x Ap = 2056.1 lb; intake
      // (6352.044 - 3753.968) x 0.433 + 50 = 1175.0 psi.
      {"slant, level above the pump", true, 4000.0, 100.0, 50.0, slantTvd(7000.0), slantTvd(4000.0)},
      // Halfway through the build, at 15 degrees: 1500 + R sin 15 = 1994.3 ft.
      {"slant, level in the build", true, 2000.0, 0.0, 0.0, slantTvd(7000.0),
       1500.0 + 6000.0 / kPi * std::sin(15.0 * kPi / 180.0)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Engine e;
    describeDeepWell(e, k.slant, k.fluidLevel, k.pt, k.pc);
    const double pdp = k.pumpTvd * 0.433 + k.pt;
    const double pip = (k.pumpTvd - k.levelTvd) * 0.433 + k.pc;
    const double fo = (k.levelTvd * 0.433 + k.pt - k.pc) * kArea125;
    EXPECT_NEAR(CalculateFo(e), fo, 1e-6);
    const WaveResults_t r = GetWaveResults(e);
    EXPECT_NEAR(r.foCalculated, fo, 1e-6);
    EXPECT_NEAR(r.pip, pip, 1e-6);
    EXPECT_NEAR(r.pdp, pdp, 1e-6);
    // The load on the plunger is the pressure across it, whatever the level.
    EXPECT_NEAR(r.foCalculated, (r.pdp - r.pip) * kArea125, 1e-6);
    // Each side's Fo with the whole column over the pump.
    const double full = (k.pumpTvd * 0.433 + k.pt - k.pc) * kArea125;
    EXPECT_NEAR(r.pred.foCalculated, full, 1e-6);
    EXPECT_NEAR(r.diag.foCalculated, full, 1e-6);
  }
}

TEST(Calculators, NetLiftFromFoIsAHeightWithinThePumpsVerticalDepth) {
  Engine e;
  describeDeepWell(e, true, 4000.0, 100.0, 50.0);
  const double fo = CalculateFo(e);
  const double pumpTvd = slantTvd(7000.0);
  // Back from the load to the level's height, 3753.968 ft, and the 2598.1 ft
  // of liquid over the pump that the intake pressure sees.
  EXPECT_NEAR(CalculateNetLiftFromFo(e, fo), slantTvd(4000.0), 1e-6);
  EXPECT_NEAR(CalculateFOPFromFo(e, fo), pumpTvd - slantTvd(4000.0), 1e-6);
  EXPECT_NEAR(CalculatePIPFromFo(e, fo), GetWaveResults(e).pip, 1e-6);
  // A load beyond the full column holds the level at the pump's height.
  EXPECT_NEAR(CalculateNetLiftFromFo(e, 1e7), pumpTvd, 1e-6);
  EXPECT_NEAR(CalculateFOPFromFo(e, 1e7), 0.0, 1e-6);
  EXPECT_NEAR(CalculatePIPFromFo(e, 1e7), 50.0, 1e-6);
}

TEST(Calculators, ASurveySetAfterTheParametersMovesTheStoredPressures) {
  Engine e;
  describeDeepWell(e, false, 7000.0, 0.0, 0.0);
  EXPECT_NEAR(GetWaveResults(e).pdp, 7000.0 * 0.433, 1e-9);
  setSlant(e);
  const WaveResults_t r = GetWaveResults(e);
  EXPECT_NEAR(r.pdp, slantTvd(7000.0) * 0.433, 1e-6);
  EXPECT_NEAR(r.foCalculated, slantTvd(7000.0) * 0.433 * kArea125, 1e-6);
  // Surveyed vertical again.
  const double md[] = {0.0, 7000.0}, inc[] = {0.0, 0.0}, azi[] = {0.0, 0.0};
  ASSERT_EQ(SetDeviationSurvey(e, 2, md, inc, azi), 1);
  EXPECT_NEAR(GetWaveResults(e).foCalculated, 7000.0 * 0.433 * kArea125, 1e-9);
}
