// The solver's pumping-unit model for every kind of unit: the built-in
// geometry table, positions at chosen crank angles from the linkage
// triangles by hand, the whole stroke swept (bottom at 0, top at the stroke)
// and the velocity checked against the derivative of the position at the
// crank speed, the acceleration against the derivative of the velocity.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "implicit/pumping_unit_kinematics.h"

namespace {

using mxc::PumpingUnitData;

constexpr double kSpm = 8.0;
constexpr double kOmega = kSpm * 2.0 * M_PI / 60.0;  // rad/s of crank

TEST(PuGeometryTable, LooksUpCodesInAnyCase) {
  PumpingUnitData u;
  ASSERT_TRUE(mxc::lookup_pu_geometry("cl51", u));
  EXPECT_EQ(u.type, mxc::kUnitBeam);
  EXPECT_EQ(u.A, 129.0);
  EXPECT_EQ(u.C, 111.09);
  EXPECT_EQ(u.I, 111.0);
  EXPECT_EQ(u.K, 175.55);
  EXPECT_EQ(u.P, 132.0);
  EXPECT_EQ(u.torque, 456000.0);
  EXPECT_EQ(u.structure, 550.0);
  EXPECT_EQ(u.unbalance, 550.0);
  EXPECT_EQ(u.crankRadii, (std::vector<double>{42.0, 36.0, 30.0}));
  EXPECT_EQ(u.R, 42.0);

  PumpingUnitData untouched;
  untouched.A = 11.0;
  EXPECT_FALSE(mxc::lookup_pu_geometry("XX", untouched));
  EXPECT_EQ(untouched.A, 11.0);
  EXPECT_TRUE(untouched.crankRadii.empty());
}

TEST(PuGeometryTable, CrankHoleSelectsRadiusAndFallsBackToFirst) {
  const struct {
    int hole;
    double radius;
  } cases[] = {{1, 47.0}, {2, 41.0}, {3, 35.0}, {4, 47.0}, {0, 47.0}, {-3, 47.0}};
  for (const auto& c : cases) {
    PumpingUnitData u;
    u.crankHoleIndex = c.hole;
    ASSERT_TRUE(mxc::lookup_pu_geometry("CL18", u));
    EXPECT_EQ(u.R, c.radius) << c.hole;
  }
}

// A beam unit with the crank shaft straight below the bearing (I = 0), so
// that the crank angle is the angle e of the crank-pin triangle.
PumpingUnitData plainBeam() {
  PumpingUnitData u;
  u.type = mxc::kUnitBeam;
  u.A = 120.0;
  u.C = 60.0;
  u.I = 0.0;
  u.K = 100.0;
  u.P = 100.0;
  u.R = 20.0;
  return u;
}

// Beam angle at the bearing between the C arm and K for a crank-pin distance
// L, when the crank lies along K (b = 0): the law of cosines in the
// C-P-L triangle.
double beamAngle(double L, double C, double P) { return std::acos((L * L + C * C - P * P) / (2.0 * C * L)); }

TEST(PuKinematics, BeamPositionIsArcOfBeamFromTheBottom) {
  const PumpingUnitData u = plainBeam();
  const mxc::KinematicState ks = mxc::compute_kinematic_constants(u, kSpm);
  // Bottom of the stroke: pitman and crank in line, L = P + R = 120 in.
  const double chiBottom = std::acos((60.0 * 60.0 + 100.0 * 100.0 - 120.0 * 120.0) / (2.0 * 60.0 * 100.0));
  const double chiTop = std::acos((60.0 * 60.0 + 100.0 * 100.0 - 80.0 * 80.0) / (2.0 * 60.0 * 100.0));
  EXPECT_NEAR(mxc::compute_kinematic_stroke(u, ks), 120.0 * (chiBottom - chiTop), 1e-9);
  // Crank along K: towards the bearing (theta 0, L = K - R = 80) and away
  // from it (theta pi, L = K + R = 120). Polished rod = A x turn of the beam.
  EXPECT_NEAR(mxc::compute_kinematics(0.0, u, ks, kSpm).position, 120.0 * (chiBottom - beamAngle(80.0, 60.0, 100.0)),
              1e-9);
  EXPECT_NEAR(mxc::compute_kinematics(M_PI, u, ks, kSpm).position,
              120.0 * (chiBottom - beamAngle(120.0, 60.0, 100.0)), 1e-9);
}

TEST(PuKinematics, SliderCrankAtQuarterTurn) {
  PumpingUnitData u;
  u.type = mxc::kUnitSliderCrank;
  u.K = 100.0;
  u.R = 20.0;
  const mxc::KinematicState ks = mxc::compute_kinematic_constants(u, kSpm);
  EXPECT_EQ(mxc::compute_kinematic_stroke(u, ks), 40.0);
  // theta = 90 deg: crank pin sqrt(100^2 + 20^2) from the far pivot; the rod
  // has risen B - (K - R); dB/dtheta = K R sin(theta) / B.
  const double B = std::sqrt(100.0 * 100.0 + 20.0 * 20.0);
  const mxc::KinematicPoint p = mxc::compute_kinematics(M_PI / 2.0, u, ks, kSpm);
  EXPECT_NEAR(p.position, B - 80.0, 1e-9);
  EXPECT_NEAR(p.torqueFactor, 100.0 * 20.0 / B, 1e-9);
  EXPECT_NEAR(p.velocity, kOmega * (100.0 * 20.0 / B) / 12.0, 1e-9);
  EXPECT_EQ(mxc::compute_kinematics(0.0, u, ks, kSpm).position, 0.0);
  EXPECT_NEAR(mxc::compute_kinematics(M_PI, u, ks, kSpm).position, 40.0, 1e-9);
}

TEST(PuKinematics, TrackUnitRunsRoundTheSprockets) {
  PumpingUnitData u;
  u.type = mxc::kUnitLongStroke;
  u.trackLength = 200.0;
  u.sprocketRadius = 20.0;
  const mxc::KinematicState ks = mxc::compute_kinematic_constants(u, kSpm);
  const double e = 200.0 / 20.0;  // phase of one straight
  EXPECT_NEAR(ks.cycleLength, 2.0 * e + 2.0 * M_PI, 1e-12);
  EXPECT_EQ(mxc::compute_kinematic_stroke(u, ks), 240.0);
  EXPECT_NEAR(mxc::compute_kinematics(0.0, u, ks, kSpm).position, 0.0, 1e-12);
  EXPECT_NEAR(mxc::compute_kinematics(M_PI + e, u, ks, kSpm).position, 240.0, 1e-12);
  // Middle of the upward straight: the sprocket radius plus half the track.
  const mxc::KinematicPoint mid = mxc::compute_kinematics(M_PI / 2.0 + e / 2.0, u, ks, kSpm);
  EXPECT_NEAR(mid.position, 120.0, 1e-12);
  // On the straight the carriage runs at the chain speed: phase rate x radius.
  const double phaseRate = kSpm * ks.cycleLength / 60.0;
  EXPECT_NEAR(mid.velocity, phaseRate * 20.0 / 12.0, 1e-12);
  // A torque factor this small is returned as 0: 50 in x sin(1e-6).
  u.sprocketRadius = 50.0;
  const mxc::KinematicState ks50 = mxc::compute_kinematic_constants(u, kSpm);
  EXPECT_EQ(mxc::compute_kinematics(1e-6, u, ks50, kSpm).torqueFactor, 0.0);
}

struct SweepCase {
  std::string name;
  PumpingUnitData unit;
  bool velocityIsDerivative;  // a track unit with a link gives the chain speed only
};

std::vector<SweepCase> sweepCases() {
  std::vector<SweepCase> cases;
  for (int type : {mxc::kUnitBeam, mxc::kUnitBeamM, mxc::kUnitBeamR}) {
    for (int rotation : {1, -1}) {
      PumpingUnitData u;
      EXPECT_TRUE(mxc::lookup_pu_geometry("CL18", u));
      u.type = type;
      u.rotation = rotation;
      cases.push_back({"beam type " + std::to_string(type) + " rotation " + std::to_string(rotation), u, true});
    }
  }
  for (int rotation : {1, -1}) {
    PumpingUnitData u;
    u.type = mxc::kUnitSliderCrank;
    u.K = 150.0;
    u.R = 36.0;
    u.rotation = rotation;
    cases.push_back({"slider-crank rotation " + std::to_string(rotation), u, true});
  }
  for (int type : {mxc::kUnitLongStroke, mxc::kUnitTrackH, mxc::kUnitTrack}) {
    PumpingUnitData u;
    u.type = type;
    u.trackLength = 240.0;
    u.sprocketRadius = 24.0;
    cases.push_back({"track type " + std::to_string(type), u, true});
  }
  PumpingUnitData linked;
  linked.type = mxc::kUnitTrack;
  linked.trackLength = 240.0;
  linked.sprocketRadius = 24.0;
  linked.P = 60.0;
  cases.push_back({"track with link", linked, false});
  return cases;
}

TEST(PuKinematics, EveryUnitSweepsFromZeroToItsStrokeWithConsistentVelocity) {
  for (const SweepCase& c : sweepCases()) {
    SCOPED_TRACE(c.name);
    const PumpingUnitData& u = c.unit;
    const mxc::KinematicState ks = mxc::compute_kinematic_constants(u, kSpm);
    const double stroke = mxc::compute_kinematic_stroke(u, ks);
    const bool track = mxc::is_track_unit(u.type);
    const double period = track ? ks.cycleLength : 2.0 * M_PI;
    const double phaseRate = kSpm * period / 60.0;  // abscissa per second
    const int n = 7200;
    double lo = 1e300, hi = -1e300;
    for (int i = 0; i < n; ++i) {
      const double a = period * (i + 0.5) / n;
      const mxc::KinematicPoint p = mxc::compute_kinematics(a, u, ks, kSpm);
      lo = std::min(lo, p.position);
      hi = std::max(hi, p.position);
      const double h = 1e-6;
      const mxc::KinematicPoint up = mxc::compute_kinematics(a + h, u, ks, kSpm);
      const mxc::KinematicPoint dn = mxc::compute_kinematics(a - h, u, ks, kSpm);
      if (c.velocityIsDerivative) {
        // ft/s from in per unit abscissa times abscissa per second.
        const double dPos = (up.position - dn.position) / (2.0 * h) * phaseRate / 12.0;
        ASSERT_NEAR(p.velocity, dPos, 1e-5 * (1.0 + std::fabs(dPos))) << "at " << a;
      }
      if (!track && u.type != mxc::kUnitSliderCrank) {
        const double dVel = (up.velocity - dn.velocity) / (2.0 * h) * phaseRate;
        ASSERT_NEAR(p.acceleration, dVel, 1e-3 * (1.0 + std::fabs(dVel))) << "at " << a;
      }
    }
    EXPECT_NEAR(lo, 0.0, 1e-3 * stroke);
    EXPECT_GE(lo, -1e-9);
    EXPECT_NEAR(hi, stroke, 1e-3 * stroke);
  }
}

TEST(PuKinematics, GivenStrokeScalesThePosition) {
  PumpingUnitData u;
  ASSERT_TRUE(mxc::lookup_pu_geometry("CL18", u));
  const mxc::KinematicState ks = mxc::compute_kinematic_constants(u, kSpm);
  const double own = mxc::compute_kinematic_stroke(u, ks);
  const double at = 2.0;
  const double ownPos = mxc::compute_kinematics(at, u, ks, kSpm).position;
  u.strokeLength = 2.0 * own;
  EXPECT_NEAR(mxc::compute_kinematics(at, u, ks, kSpm).position, 2.0 * ownPos, 1e-9);
}

TEST(PuKinematics, UndefinedGeometryGivesNoMotionRatherThanNaN) {
  PumpingUnitData track;
  track.type = mxc::kUnitTrackH;  // no sprocket radius given
  track.trackLength = 200.0;
  PumpingUnitData beam;  // all lengths zero
  PumpingUnitData slider;
  slider.type = mxc::kUnitSliderCrank;
  slider.K = 20.0;
  slider.R = 20.0;  // crank as long as the pivot distance
  for (const PumpingUnitData& u : {track, beam, slider}) {
    EXPECT_FALSE(mxc::unit_geometry_valid(u));
    const mxc::KinematicState ks = mxc::compute_kinematic_constants(u, kSpm);
    EXPECT_TRUE(std::isfinite(mxc::compute_kinematic_stroke(u, ks)));
    for (double a : {0.0, 1.0, 3.0, 5.0}) {
      const mxc::KinematicPoint p = mxc::compute_kinematics(a, u, ks, kSpm);
      EXPECT_EQ(p.position, 0.0);
      EXPECT_EQ(p.velocity, 0.0);
      EXPECT_EQ(p.acceleration, 0.0);
      EXPECT_EQ(p.torqueFactor, 0.0);
    }
  }
}

}  // namespace
