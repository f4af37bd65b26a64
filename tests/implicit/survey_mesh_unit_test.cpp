// The well-path mesh against geometry by hand: a vertical hole, a straight
// slant, a constant build (radius and vertical depth of the pump from the arc
// formulas), what lies beyond the survey's ends, the element counts by wave
// travel time, the checks, and the builds that must fail.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "implicit/survey_mesh.h"
#include "tests/implicit/steel_taper.h"

namespace {

using mxc::RodTaper;
using mxc::SurveyPoint;

constexpr double kDeg = M_PI / 180.0;

// 3000 ft of 7/8 in over 2000 ft of 3/4 in steel: one wave speed, so 50
// elements split 30/20 at 100 ft each.
std::vector<RodTaper> twoSteelTapers() {
  return {steelTaper(0, 3000.0, 0.875, 2.224, 3000.0), steelTaper(0, 2000.0, 0.75, 1.634, 5000.0)};
}

SurveyPoint station(double md, double incDeg, double aziDeg) {
  SurveyPoint p;
  p.md = md;
  p.inclination = incDeg * kDeg;
  p.azimuth = aziDeg * kDeg;
  return p;
}

void expectVec(const mxc::Vec3& v, double x, double y, double z, double tol) {
  EXPECT_NEAR(v.x, x, tol);
  EXPECT_NEAR(v.y, y, tol);
  EXPECT_NEAR(v.z, z, tol);
}

TEST(SurveyMesh, VerticalHoleWithoutSurvey) {
  for (const std::vector<SurveyPoint>& survey :
       {std::vector<SurveyPoint>{}, std::vector<SurveyPoint>{station(2000.0, 0, 0)}}) {
    const mxc::SurveyMesh m = mxc::build_survey_mesh(survey, twoSteelTapers(), 50, 5000.0);
    ASSERT_EQ(m.status, mxc::kMeshOk);
    ASSERT_EQ(m.elementCount, 50);
    ASSERT_EQ(m.nodes.size(), 51u);
    EXPECT_EQ(m.sections[0].elementCount, 30);
    EXPECT_EQ(m.sections[1].elementCount, 20);
    EXPECT_NEAR(m.sections[0].elementLength, 100.0, 1e-9);
    // Steel: sqrt(E / rho x 144 x g) ft/s; 5000 ft of it one way.
    const double c = std::sqrt(30.5e6 / 491.0 * 144.0 * 32.17405);
    EXPECT_NEAR(m.sections[0].waveSpeed, c, 1e-6);
    EXPECT_NEAR(m.travelTime, 5000.0 / c, 1e-12);
    EXPECT_NEAR(m.timeStep, 100.0 / c, 1e-12);
    for (int k = 1; k <= 50; ++k) {
      const mxc::MeshNode& n = m.nodes[k];
      EXPECT_NEAR(n.md, 100.0 * k, 1e-9);
      expectVec(n.tangent, 0, 0, 1, 1e-15);
      expectVec(n.position, 0, 0, 100.0 * k, 1e-9);
      EXPECT_EQ(n.inclination, 0.0);
      EXPECT_EQ(n.dogleg, 0.0);
      EXPECT_EQ(n.radius, mxc::kNoValue);
      EXPECT_EQ(n.area, k <= 30 ? M_PI / 4.0 * 0.875 * 0.875 : M_PI / 4.0 * 0.75 * 0.75);
    }
    expectVec(m.pumpPoint, 0, 0, 5000.0, 1e-9);
    expectVec(m.meshEndPoint, 0, 0, 5000.0, 1e-9);
    EXPECT_TRUE(mxc::validate_taper_lengths(m, twoSteelTapers()));
    EXPECT_TRUE(mxc::validate_mesh_dogleg(m, survey, 1e-6));
  }
}

TEST(SurveyMesh, NodesBelowThePumpStayAtThePump) {
  const mxc::SurveyMesh m = mxc::build_survey_mesh({}, twoSteelTapers(), 50, 4450.0);
  ASSERT_EQ(m.status, mxc::kMeshOk);
  for (int k = 45; k <= 50; ++k) expectVec(m.nodes[k].position, 0, 0, 4450.0, 1e-9);
  expectVec(m.nodes[44].position, 0, 0, 4400.0, 1e-9);
}

TEST(SurveyMesh, StraightSlant) {
  // 30 degrees from vertical towards east all the way, the first station at
  // the surface or at 1000 ft (the hole is straight above it either way).
  for (double firstMd : {0.0, 1000.0}) {
    const std::vector<SurveyPoint> survey = {station(firstMd, 30.0, 90.0), station(5000.0, 30.0, 90.0)};
    const mxc::SurveyMesh m = mxc::build_survey_mesh(survey, twoSteelTapers(), 50, 5000.0);
    ASSERT_EQ(m.status, mxc::kMeshOk);
    // Pump: 5000 ft along the hole, cos 30 of it down, sin 30 of it east.
    expectVec(m.pumpPoint, 2500.0, 0.0, 5000.0 * std::cos(30.0 * kDeg), 1e-6);
    expectVec(m.meshEndPoint, 2500.0, 0.0, 5000.0 * std::cos(30.0 * kDeg), 1e-6);
    for (int k = 1; k <= 50; ++k) {
      EXPECT_NEAR(m.nodes[k].inclination, 30.0, 1e-9);
      EXPECT_NEAR(m.nodes[k].position.z, 100.0 * k * std::cos(30.0 * kDeg), 1e-6);
      EXPECT_NEAR(m.nodes[k].dogleg, 0.0, 1e-7);
    }
    EXPECT_TRUE(mxc::validate_mesh_pump_position(m, survey, 0.0));
  }
}

// Vertical to a kick-off at 1000 ft, a constant build of 3 deg/100 ft to
// 60 deg at 3000 ft, then a tangent held to 5000 ft, all towards north.
std::vector<SurveyPoint> buildAndHold() {
  return {station(0, 0, 0), station(1000.0, 0, 0), station(3000.0, 60.0, 0), station(5000.0, 60.0, 0)};
}

TEST(SurveyMesh, ConstantBuildRadiusAndPumpDepthByHand) {
  const mxc::SurveyMesh m = mxc::build_survey_mesh(buildAndHold(), twoSteelTapers(), 50, 5000.0);
  ASSERT_EQ(m.status, mxc::kMeshOk);
  // Arc of 60 deg over 2000 ft: radius 2000 / (pi/3).
  const double R = 2000.0 / (M_PI / 3.0);
  const double tvdEndOfBuild = 1000.0 + R * std::sin(60.0 * kDeg);
  const double northEndOfBuild = R * (1.0 - std::cos(60.0 * kDeg));
  // The hold adds 2000 ft at 60 deg.
  expectVec(m.pumpPoint, 0.0, northEndOfBuild + 2000.0 * std::sin(60.0 * kDeg),
            tvdEndOfBuild + 2000.0 * std::cos(60.0 * kDeg), 1e-6);
  for (int k = 11; k <= 30; ++k) {
    const mxc::MeshNode& n = m.nodes[k];  // inside the build (1000..3000 ft)
    const double phi = (n.md - 1000.0) / R;
    EXPECT_NEAR(n.inclination, phi / kDeg, 1e-9) << k;
    EXPECT_NEAR(n.position.z, 1000.0 + R * std::sin(phi), 1e-6) << k;
    EXPECT_NEAR(n.position.y, R * (1.0 - std::cos(phi)), 1e-6) << k;
    if (k > 11) {
      EXPECT_NEAR(n.radius, R, 1e-6) << k;  // node to node on the arc
      EXPECT_NEAR(n.dogleg, 100.0 / R, 1e-12) << k;
      // The turn from the node above, normal to that node's direction and
      // towards the centre of the bend.
      const double phiAbove = phi - 100.0 / R;
      expectVec(n.normal, 0.0, std::cos(phiAbove), -std::sin(phiAbove), 1e-9);
    }
  }
  EXPECT_NEAR(m.nodes[40].inclination, 60.0, 1e-9);
  EXPECT_NEAR(m.nodes[40].dogleg, 0.0, 1e-7);
  EXPECT_TRUE(mxc::validate_mesh_pump_position(m, buildAndHold(), 0.0));
  EXPECT_TRUE(mxc::validate_mesh_dogleg(m, buildAndHold(), 1e-6));
}

TEST(SurveyMesh, BelowTheLastStationTheHoleRunsStraightOn) {
  // The survey stops at the end of the build; the pump is 2000 ft deeper.
  // Continuing the arc would turn the hole through another 60 deg and
  // upwards; the hole goes on straight at 60 deg instead.
  std::vector<SurveyPoint> survey = buildAndHold();
  survey.pop_back();
  const mxc::SurveyMesh m = mxc::build_survey_mesh(survey, twoSteelTapers(), 50, 5000.0);
  ASSERT_EQ(m.status, mxc::kMeshOk);
  const double R = 2000.0 / (M_PI / 3.0);
  const double tvd = 1000.0 + R * std::sin(60.0 * kDeg) + 2000.0 * std::cos(60.0 * kDeg);
  EXPECT_NEAR(m.pumpPoint.z, tvd, 1e-6);
  EXPECT_NEAR(m.nodes[50].position.z, tvd, 1e-6);
  for (int k = 31; k <= 50; ++k) EXPECT_NEAR(m.nodes[k].inclination, 60.0, 1e-9) << k;

  std::vector<SurveyPoint> filled = survey;
  mxc::compute_trajectory(filled);
  EXPECT_NEAR(mxc::interpolate_survey_position(filled, 5000.0).z, tvd, 1e-6);
  EXPECT_NEAR(mxc::interpolate_survey_position(filled, 2000.0).z, 1000.0 + R * std::sin(M_PI / 6.0), 1e-6);
  EXPECT_NEAR(mxc::interpolate_survey_position({}, 1234.0).z, 1234.0, 0.0);
}

TEST(SurveyMesh, ElementCountsFollowTravelTime) {
  // Fibreglass above steel: fibreglass carries waves at sqrt(7.2e6/130) vs
  // steel's sqrt(30.5e6/491) per unit, so equal travel times per element
  // give it elements of a different length; the counts still add up.
  RodTaper glass = steelTaper(0, 3000.0, 1.0, 1.0, 3000.0);
  glass.modulus = 7.2e6;
  glass.density = 130.0;
  const std::vector<RodTaper> tapers = {glass, steelTaper(0, 1500.0, 0.875, 2.224, 4500.0),
                                        steelTaper(0, 500.0, 1.5, 5.15, 5000.0)};
  for (int request : {20, 37, 100, 230}) {
    const mxc::SurveyMesh m = mxc::build_survey_mesh({}, tapers, request, 5000.0);
    ASSERT_EQ(m.status, mxc::kMeshOk);
    int sum = 0;
    for (size_t i = 0; i < tapers.size(); ++i) {
      const mxc::MeshSection& s = m.sections[i];
      sum += s.elementCount;
      EXPECT_NEAR(s.elementLength * s.elementCount, tapers[i].length, 1e-9);
      // Each element's travel time within one element of the common step.
      const double ideal = tapers[i].length / (s.waveSpeed * m.timeStep);
      EXPECT_LE(std::fabs(s.elementCount - ideal), 1.0) << request << " taper " << i;
    }
    EXPECT_EQ(sum, m.elementCount);
    EXPECT_LE(std::abs(m.elementCount - request), 1) << request;
    EXPECT_EQ(m.nodes.size(), static_cast<size_t>(m.elementCount) + 1);
    EXPECT_NEAR(m.nodes.back().md, 5000.0, 1e-9);
  }
}

TEST(SurveyMesh, SharpTurnFailsTheDoglegCheck) {
  // A turn of 170 deg within 10 ft: neighbouring nodes point nearly opposite.
  const std::vector<SurveyPoint> survey = {station(0, 0, 0), station(1000.0, 0, 0), station(1010.0, 170.0, 0)};
  const mxc::SurveyMesh m = mxc::build_survey_mesh(survey, twoSteelTapers(), 50, 5000.0);
  ASSERT_EQ(m.status, mxc::kMeshOk);
  EXPECT_FALSE(mxc::validate_mesh_dogleg(m, survey, 1e-6));
}

TEST(SurveyMesh, BuildsThatCannotBeMadeFail) {
  const struct {
    const char* what;
    std::vector<RodTaper> tapers;
    int request;
    double pumpDepth;
    int status;
  } cases[] = {
      {"no rods", {}, 50, 5000.0, mxc::kMeshNoTapers},
      {"zero-length taper",
       {steelTaper(0, 3000.0, 0.875, 2.224, 3000.0), steelTaper(0, 0.0, 0.75, 1.634, 3000.0)},
       50,
       5000.0,
       mxc::kMeshBadTaperLength},
      {"negative taper", {steelTaper(0, -10.0, 0.875, 2.224, -10.0)}, 50, 5000.0, mxc::kMeshBadTaperLength},
      {"undefined taper", {steelTaper(0, NAN, 0.875, 2.224, NAN)}, 50, 5000.0, mxc::kMeshBadTaperLength},
      {"no elements", twoSteelTapers(), 0, 5000.0, mxc::kMeshBadRequest},
      {"undefined pump depth", twoSteelTapers(), 50, NAN, mxc::kMeshBadRequest},
  };
  for (const auto& c : cases) {
    const mxc::SurveyMesh m = mxc::build_survey_mesh({}, c.tapers, c.request, c.pumpDepth);
    EXPECT_EQ(m.status, c.status) << c.what;
    EXPECT_EQ(m.elementCount, 0) << c.what;
    EXPECT_TRUE(m.nodes.empty()) << c.what;
  }
}

TEST(SurveyMesh, VectorRoutines) {
  const mxc::Vec3 down = mxc::compute_tangent(0.0, 1.0);
  expectVec(down, 0, 0, 1, 0.0);
  const mxc::Vec3 east = mxc::compute_tangent(M_PI / 2.0, M_PI / 2.0);
  expectVec(east, 1, 0, 0, 1e-15);
  EXPECT_NEAR(mxc::compute_dogleg(down, east), M_PI / 2.0, 1e-15);
  // Parallel tangents have no principal normal: the zero vector, not the marker.
  expectVec(mxc::compute_normal(down, down), 0, 0, 0, 0.0);
  expectVec(mxc::compute_normal(down, mxc::compute_tangent(0.3, M_PI / 2.0)), 1, 0, 0, 1e-12);
  // A quarter circle of radius 100 from going down to going east.
  expectVec(mxc::propagate_curved({0, 0, 0}, down, {1, 0, 0}, M_PI / 2.0, 100.0), 100, 0, 100, 1e-12);
}

}  // namespace
