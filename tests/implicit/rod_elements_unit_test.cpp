// Element properties of a two-taper string (7/8 in steel over 1 1/2 in sinker
// bars) checked by hand: stiffness and weights per element, the string's
// hanging weight below every node, the tubing pressure on the shoulder and on
// the rod end, pump pressures and loads, the tubing spring and the steps of a
// cycle; and the weight split along and across a slanted hole.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "implicit/rod_elements.h"
#include "implicit/survey_mesh.h"
#include "tests/implicit/steel_taper.h"

namespace {

using mxc::RodTaper;

constexpr double kGradient = 0.43333;  // psi/ft of water

double area(double d) { return M_PI / 4.0 * d * d; }

RodTaper taper(double length, double diameter, double weight, double bottom) {
  RodTaper t = steelTaper(4097, length, diameter, weight, bottom);
  t.dampUp = 0.05;
  t.dampDown = 0.15;
  t.frictionCoef = 0.2;
  t.frictionCoefStatic = 0.3;
  return t;
}

// 4000 ft of 7/8 in rods over 500 ft of 1 1/2 in sinker bars, 45 elements of
// 100 ft in a vertical hole.
std::vector<RodTaper> rodsOverSinkers() {
  RodTaper sinker = taper(500.0, 1.5, 5.15, 4500.0);
  sinker.gradeCode = 8193;
  return {taper(4000.0, 0.875, 2.224, 4000.0), sinker};
}

mxc::RodElementParams wellParams() {
  mxc::RodElementParams p;
  p.pumpDepth = 4500.0;
  p.fluidLevelTvd = 3000.0;
  p.sgFluid = 1.0;
  p.buoyancy = true;
  p.pressureTubing = 100.0;
  p.pressureCasing = 50.0;
  p.plungerDia = 1.75;
  p.tubingInnerDiameter = 2.441;
  p.tubingOuterDiameter = 2.875;
  p.anchorDepth = 4500.0;  // anchored at the pump
  p.spm = 30.0;
  return p;
}

struct Built {
  mxc::SurveyMesh mesh;
  mxc::RodElementParams params;
};

Built build(const std::vector<mxc::SurveyPoint>& survey, mxc::RodElementParams params) {
  Built b{mxc::build_survey_mesh(survey, rodsOverSinkers(), 45, 4500.0), params};
  EXPECT_EQ(b.mesh.status, mxc::kMeshOk);
  EXPECT_EQ(b.mesh.elementCount, 45);
  mxc::calc_rod_elements(b.mesh, rodsOverSinkers(), b.params);
  return b;
}

TEST(RodElements, NodePropertiesOfTwoTapersWithSinkerBars) {
  const Built b = build({}, wellParams());
  const auto& n = b.mesh.nodes;
  ASSERT_EQ(n.size(), 46u);
  const double aRod = area(0.875), aBar = area(1.5);
  const double water = 62.4 / 144.0;  // lb per ft per in2 of displaced water
  // Quarter-period rate pi c / (2 L) of the 4500-ft string.
  const double c = std::sqrt(30.5e6 / 491.0 * 144.0 * 32.17405);
  const double rate = M_PI * c / (2.0 * 4500.0);
  for (int k = 1; k <= 45; ++k) {
    const bool bar = k > 40;
    const double a = bar ? aBar : aRod, w = bar ? 5.15 : 2.224;
    EXPECT_NEAR(n[k].axialStiffness, a * 30.5e6, 1e-6) << k;
    EXPECT_NEAR(n[k].weight, 100.0 * w, 1e-9) << k;
    EXPECT_NEAR(n[k].airWeight, 100.0 * w, 1e-9) << k;
    EXPECT_NEAR(n[k].effectiveWeight, 100.0 * (w - water * a), 1e-9) << k;
    EXPECT_NEAR(n[k].axialWeight, 100.0 * w, 1e-9) << k;  // vertical: all of it
    EXPECT_EQ(n[k].lateralWeight.x, 0.0);
    EXPECT_EQ(n[k].lateralWeight.z, 0.0);
    EXPECT_NEAR(n[k].dampUp, 0.05 * rate, 1e-9) << k;
    EXPECT_NEAR(n[k].dampDown, 0.15 * rate, 1e-9) << k;
    EXPECT_EQ(n[k].frictionCoef, 0.2);
    EXPECT_EQ(n[k].frictionCoefStatic, 0.3);
    EXPECT_NEAR(n[k].tubingPressure, 100.0 * k * kGradient + 14.7 + 100.0, 1e-9) << k;
    const double z = 100.0 * k;
    EXPECT_NEAR(n[k].casingPressure, (z <= 3000.0 ? 0.0 : (z - 3000.0) * kGradient) + 14.7 + 50.0, 1e-9) << k;
  }
  // The string hangs from each node: 500 ft of bars below the shoulder,
  // nothing below the last node, everything but the top element below node 1.
  EXPECT_NEAR(n[40].segmentForce, 500.0 * 5.15, 1e-9);
  EXPECT_EQ(n[45].segmentForce, 0.0);
  EXPECT_NEAR(n[1].segmentForce, 3900.0 * 2.224 + 500.0 * 5.15, 1e-9);
  // Tubing pressure on the changes of section: the stuffing box (1.5 in
  // polished rod over 7/8 in rods, the 100 psi wellhead pressure below the
  // box and the atmosphere on the polished rod's top), the shoulder at
  // 4000 ft, the rod end.
  EXPECT_NEAR(n[1].pressureAreaForce, (aRod - area(1.5)) * 114.7 + area(1.5) * 14.7, 1e-9);
  EXPECT_NEAR(n[40].pressureAreaForce, (aBar - aRod) * (4000.0 * kGradient + 114.7), 1e-9);
  EXPECT_NEAR(n[45].pressureAreaForce, -aBar * (4500.0 * kGradient + 114.7), 1e-9);
  for (int k : {2, 20, 39, 41, 44}) EXPECT_EQ(n[k].pressureAreaForce, 0.0) << k;
  EXPECT_NEAR(b.params.rodWeight, 4000.0 * (2.224 - water * aRod) + 500.0 * (5.15 - water * aBar), 1e-6);
}

TEST(RodElements, PumpPressuresLoadsAndSprings) {
  const Built b = build({}, wellParams());
  const mxc::RodElementParams& p = b.params;
  const double aBar = area(1.5), aP = area(1.75);
  const double pd = 4500.0 * kGradient + 14.7 + 100.0;
  const double pi = (4500.0 - 3000.0) * kGradient + 14.7 + 50.0;
  EXPECT_NEAR(p.plungerArea, aP, 1e-12);
  EXPECT_NEAR(p.dischargePressure, pd, 1e-9);
  EXPECT_NEAR(p.intakePressure, pi, 1e-9);
  EXPECT_NEAR(p.downstrokeLoad, -aBar * pd, 1e-9);
  EXPECT_NEAR(p.upstrokeLoad, (aP - aBar) * pd - aP * pi, 1e-9);
  EXPECT_EQ(p.foCorrection, 0.0);
  // Half-element springs, 2 E A / dx, at both ends.
  EXPECT_NEAR(p.rodEndStiffness, 2.0 * 30.5e6 * aBar / 100.0, 1e-6);
  EXPECT_EQ(p.pumpSpringStiffness, p.rodEndStiffness);
  EXPECT_NEAR(p.rodTopStiffness, 2.0 * 30.5e6 * area(0.875) / 100.0, 1e-6);
  // Anchored at the pump: rigid tubing, the series spring is the rod end's,
  // no tubing stretch.
  EXPECT_EQ(p.tubingStiffness, 1e20);
  EXPECT_NEAR(p.seriesStiffness, p.rodEndStiffness, 1e-6);
  EXPECT_NEAR(p.tubingStretch, 0.0, 1e-12);
  const double aId = area(2.441), aOd = area(2.875);
  EXPECT_NEAR(p.tubingEndForce, aId * pd - aOd * pi, 1e-9);
  EXPECT_NEAR(p.tubingEndForceLifting, (aId - aP) * pd - (aOd - aId) * pi, 1e-9);
}

TEST(RodElements, FreeTubingStretchesUnderTheFluidLoad) {
  mxc::RodElementParams params = wellParams();
  params.anchorDepth = -1.0;  // unanchored: the whole 4500 ft is free
  const Built b = build({}, params);
  const double aId = area(2.441), aOd = area(2.875), aP = area(1.75);
  const double kt = (aOd - aId) * 30.5e6 / 4500.0;
  EXPECT_NEAR(b.params.tubingStiffness, kt, 1e-9);
  const double kr = b.params.rodEndStiffness;
  EXPECT_NEAR(b.params.seriesStiffness, kr * kt / (kr + kt), 1e-6);
  // The fluid load moves between rods and tubing: A_p P_d - A_ID P_i.
  EXPECT_NEAR(b.params.tubingStretch, (aP * b.params.dischargePressure - aId * b.params.intakePressure) / kt, 1e-12);
}

TEST(RodElements, NoTubingIsRigidTubing) {
  mxc::RodElementParams params = wellParams();
  params.anchorDepth = -1.0;
  params.tubingInnerDiameter = params.tubingOuterDiameter = 0.0;
  const Built b = build({}, params);
  EXPECT_EQ(b.params.tubingStiffness, 1e20);
  EXPECT_NEAR(b.params.seriesStiffness, b.params.rodEndStiffness, 1e-6);
  EXPECT_TRUE(std::isfinite(b.params.tubingStretch));
}

TEST(RodElements, FluidLoadSetsTheDischargePressure) {
  mxc::RodElementParams params = wellParams();
  params.fo = 3000.0;
  const Built b = build({}, params);
  const double aP = area(1.75), aBar = area(1.5);
  const double pi = (4500.0 - 3000.0) * kGradient + 14.7 + 50.0;
  const double pd = 3000.0 / aP + pi;
  EXPECT_NEAR(b.params.dischargePressure, pd, 1e-9);
  // The pressure difference across the plunger lifts exactly Fo.
  EXPECT_NEAR(aP * (b.params.dischargePressure - b.params.intakePressure), 3000.0, 1e-9);
  EXPECT_NEAR(b.params.foCorrection, (pd - (4500.0 * kGradient + 114.7)) * aBar, 1e-9);
}

TEST(RodElements, BuoyancyOffLeavesTheAirWeight) {
  mxc::RodElementParams params = wellParams();
  params.buoyancy = false;
  const Built b = build({}, params);
  for (int k = 1; k <= 45; ++k) EXPECT_EQ(b.mesh.nodes[k].effectiveWeight, b.mesh.nodes[k].airWeight);
}

TEST(RodElements, StepsPerCycle) {
  const struct {
    double spm, timeStep;
    int steps;
  } cases[] = {
      {30.0, 0.01, 201},      // floor(2 s / 0.01 s) + 1
      {6.0, 0.004, 2501},
      {0.0, 0.01, 0},         // no speed, no cycle
      {-5.0, 0.01, 0},
      {NAN, 0.01, 0},
      {1e-6, 0.01, 0},        // a cycle of 6e9 steps is refused
  };
  for (const auto& c : cases) {
    mxc::SurveyMesh mesh = mxc::build_survey_mesh({}, rodsOverSinkers(), 45, 4500.0);
    mesh.timeStep = c.timeStep;
    mxc::RodElementParams params = wellParams();
    params.spm = c.spm;
    mxc::calc_rod_elements(mesh, rodsOverSinkers(), params);
    EXPECT_EQ(params.stepsPerCycle, c.steps) << c.spm;
    EXPECT_EQ(params.timeStep, c.timeStep);
    if (c.steps > 0) {
      EXPECT_NEAR(params.cycleTimeStep, 60.0 / c.spm / c.steps, 1e-15);
    }
  }
}

TEST(RodElements, SlantSplitsWeightAlongAndAcrossTheHole) {
  mxc::SurveyPoint top, bottom;
  top.inclination = bottom.inclination = 40.0 * M_PI / 180.0;
  top.azimuth = bottom.azimuth = 0.0;  // north
  bottom.md = 4500.0;
  const Built b = build({top, bottom}, wellParams());
  const double s = std::sin(40.0 * M_PI / 180.0), c = std::cos(40.0 * M_PI / 180.0);
  for (int k : {1, 25, 45}) {
    const mxc::MeshNode& n = b.mesh.nodes[k];
    // Along the hole the whole weight in air (the pressure on the rod ends
    // carries the buoyancy); across it the weight in water x sin(inc),
    // pointing off the axis: (0, -sin cos, sin^2) for a hole leaning north.
    EXPECT_NEAR(n.axialWeight, c * n.weight, 1e-9) << k;
    const double a = k <= 40 ? area(0.875) : area(1.5);
    const double inWater = n.weight - 62.4 * a / 144.0 * n.elementLength;
    EXPECT_NEAR(mxc::norm(n.lateralWeight), s * inWater, 1e-9) << k;
    EXPECT_NEAR(n.lateralWeight.y, -s * c * inWater, 1e-9) << k;
    EXPECT_NEAR(n.lateralWeight.z, s * s * inWater, 1e-9) << k;
    // Pressures follow the vertical depth, not the measured one.
    EXPECT_NEAR(n.tubingPressure, n.md * c * kGradient + 114.7, 1e-9) << k;
  }
  EXPECT_NEAR(b.params.dischargePressure, 4500.0 * c * kGradient + 114.7, 1e-9);
}

}  // namespace
