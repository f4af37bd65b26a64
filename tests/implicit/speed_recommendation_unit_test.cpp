// The speed choice and its helpers: the displacement formula and the speed
// limit by hand, the buoyant rod weight, the damping rule, and a speed
// chosen for a production target that the solver then delivers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "implicit/simulation_setup.h"
#include "implicit/speed_recommendation.h"
#include "implicit/time_stepping.h"
#include "tests/implicit/steel_taper.h"

namespace {

double area(double d) { return M_PI / 4.0 * d * d; }

// 5000 ft of 7/8 over 3/4 in rods under the table's CL51 unit, 1.75-in pump
// at 5000 ft in water, anchored tubing.
mxc::WellData well() {
  mxc::WellData w;
  w.sgFluid = 1.0;
  w.pumpDepth = 5000.0;
  w.fluidLevel = 5000.0;
  w.fillageMode = 1;
  w.plungerDia = 1.75;
  w.plungerLength = 4.0;
  w.tubingInnerDiameter = 2.441;
  w.tubingOuterDiameter = 2.875;
  w.anchorDepth = 5000.0;
  w.tapers = {steelTaper(4099, 3000.0, 0.875, 2.224, 3000.0), steelTaper(4099, 2000.0, 0.75, 1.634, 5000.0)};
  w.taperCount = 2;
  EXPECT_TRUE(mxc::lookup_pu_geometry("CL51", w.pumpingUnit));
  return w;
}

TEST(SpeedRecommendation, DisplacementAndSpeedLimit) {
  EXPECT_NEAR(mxc::surface_bpd_capacity(100.0, 10.0, 1.5, 1.0), 262.35, 1e-9);
  const struct {
    int type;
    double stroke, limit;
  } cases[] = {
      {mxc::kUnitBeam, 100.0, 39.04 - 34.7 + 17.1 - 3.15},  // the cubic at 100 in
      {mxc::kUnitBeam, 0.0, 25.0},                          // held to 25
      {mxc::kUnitBeam, 400.0, 2.0},                         // held to 2
      {mxc::kUnitLongStroke, 288.0, 2.5},                   // 60 / (288 / 12)
      {mxc::kUnitTrackH, 480.0, 2.0},
  };
  for (const auto& c : cases) EXPECT_NEAR(mxc::max_recommended_spm(c.type, c.stroke), c.limit, 1e-9) << c.stroke;
}

TEST(SpeedRecommendation, BuoyantRodWeightWithSinkerAllowance) {
  mxc::WellData w = well();
  const double byHand = 3000.0 * (2.224 - 62.4 * area(0.875) / 144.0) + 2000.0 * (1.634 - 62.4 * area(0.75) / 144.0);
  EXPECT_NEAR(mxc::weight_of_rods_in_fluid(w), byHand, 1e-9);
  // 200 ft of pump depth below the rods add 3.6 lb/ft.
  w.pumpDepth = 5200.0;
  EXPECT_NEAR(mxc::weight_of_rods_in_fluid(w), byHand + 720.0, 1e-9);
}

TEST(SpeedRecommendation, DampingRule) {
  // A scale this small puts the factor at its floor of 0.5; split, the
  // upstroke gets half and the downstroke one and a half of it.
  const auto split = mxc::calc_damping(5.0, 500.0, 5000.0, 1.0, false, false, true);
  EXPECT_EQ(split.first, 0.25);
  EXPECT_EQ(split.second, 0.75);
  // Deep and fast: 0.12187 x + 0.3447 with x = 720 / 360 = 2, cut to two decimals.
  const auto deep = mxc::calc_damping(12.0, 720.0, 7000.0, 1.0, true, false, false);
  EXPECT_EQ(deep.first, std::floor(100.0 * (0.12187 * 2.0 + 0.3447)) / 100.0);
  EXPECT_EQ(deep.first, deep.second);
}

TEST(SpeedRecommendation, WithoutATargetTakesAShareOfTheLimit) {
  mxc::WellData w = well();
  const mxc::KinematicState ks = mxc::compute_kinematic_constants(w.pumpingUnit, 10.0);
  const double stroke = mxc::compute_kinematic_stroke(w.pumpingUnit, ks);
  const double expected = std::min(10.0, 0.85 * mxc::max_recommended_spm(mxc::kUnitBeam, stroke));
  EXPECT_NEAR(mxc::recommend_spm(w), expected, 1e-12);
  EXPECT_EQ(w.spm, w.recommendedSpm);
  EXPECT_NEAR(w.pumpingUnit.strokeLength, stroke, 1e-12);
}

TEST(SpeedRecommendation, TargetRateIsMetBySimulation) {
  mxc::WellData w = well();
  w.targetRate = 250.0;  // bbl/day
  const double spm = mxc::recommend_spm(w);
  ASSERT_GE(spm, 2.0);
  // Run the well at the speed chosen: the pump's simulated stroke gives the
  // target within the accepted band.
  mxc::WellData check = w;
  check.spm = spm;
  const mxc::SimulationConfig cfg = mxc::build_simulation(check);
  const mxc::SimulationResult r = mxc::simulate(cfg);
  ASSERT_TRUE(r.ok);
  const auto mm = std::minmax_element(r.pumpPosition.begin(), r.pumpPosition.end());
  const double produced = mxc::surface_bpd_capacity(*mm.second - *mm.first, spm, 1.75, 1.0);
  EXPECT_GE(produced / 250.0, 0.985);
  EXPECT_LE(produced / 250.0, 1.025);
}

}  // namespace
