// The pumping unit's kinematics against plane geometry: each beam unit is
// rebuilt here as a four-bar linkage in Cartesian coordinates (circle
// intersections, no law-of-cosines shortcuts), and the unit's stroke,
// positions, torque factors, counterbalance and permissible loads are checked
// against it. Belt and hydraulic motions are checked by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/engine.h"
#include "engine/model/pumping_unit.h"

namespace {

constexpr double kPi = 3.141592653589793;
double rad(double degrees) { return degrees * kPi / 180.0; }

struct Point {
  double x, y;
};

// The linkage in the frame that the unit's crank-angle convention implies:
// crank shaft O at the origin, crank pin at R (sin(s theta), cos(s theta)).
// Conventional and reverse units have the pivot G at (I, H) above the crank
// and the pitman bearing E on the upper intersection; class-three units
// ('M', 'A') measure the crank angle from the opposite vertical, which is the
// same picture turned upside down: G at (I, -H), E on the lower intersection,
// and 'M' turning the other way.
struct FourBar {
  char type;
  double A, C, I, K, P, R;

  Point pivot() const {
    const double H = std::sqrt(K * K - I * I);
    return {I, isClassThree() ? -H : H};
  }
  bool isClassThree() const { return type == 'M' || type == 'A'; }
  int turn() const { return type == 'M' ? -1 : 1; }

  // E at distance C from G and distance len from point q.
  Point bearing(Point q, double len) const {
    const Point g = pivot();
    const double dx = q.x - g.x, dy = q.y - g.y, d = std::hypot(dx, dy);
    const double a = (C * C - len * len + d * d) / (2.0 * d);
    const double h = std::sqrt(C * C - a * a);
    const Point m{g.x + a * dx / d, g.y + a * dy / d};
    const Point e1{m.x - h * dy / d, m.y + h * dx / d};
    const Point e2{m.x + h * dy / d, m.y - h * dx / d};
    const bool upper = !isClassThree();
    return (e1.y > e2.y) == upper ? e1 : e2;
  }
  // Beam angle between GO and GE.
  double psiOf(Point e) const {
    const Point g = pivot();
    const double ox = -g.x, oy = -g.y, ex = e.x - g.x, ey = e.y - g.y;
    return std::acos((ox * ex + oy * ey) / (std::hypot(ox, oy) * std::hypot(ex, ey)));
  }
  double psi(double theta) const {
    const double t = turn() * theta;
    return psiOf(bearing({R * std::sin(t), R * std::cos(t)}, P));
  }
  // Dead centres: crank and pitman in line, E at P + R or P - R from O.
  double psiStretched() const { return psiOf(bearing({0.0, 0.0}, P + R)); }
  double psiFolded() const { return psiOf(bearing({0.0, 0.0}, P - R)); }
  // Polished rod above the bottom of the stroke.
  double position(double theta) const {
    return isClassThree() ? A * (psi(theta) - psiFolded()) : A * (psiStretched() - psi(theta));
  }
  double stroke() const { return A * std::fabs(psiStretched() - psiFolded()); }
  // Torque factor = polished-rod travel per radian of crank (virtual work).
  double torqueFactor(double theta) const {
    const double h = 1e-6;
    return (position(theta + h) - position(theta - h)) / (2.0 * h);
  }
};

PuObj beamUnit(const FourBar& g) {
  PuObj pu;
  pu.type = g.type;
  pu.A = g.A;
  pu.C = g.C;
  pu.I = g.I;
  pu.K = g.K;
  pu.P = g.P;
  pu.R = g.R;
  pu.ResetDefaults();
  pu.RecalcParams();
  return pu;
}

const FourBar kDefault{'C', 129.0, 111.07205, 111.0, 175.55, 132.0, 42.0};
// One unit of each beam type; the class-three pair is long-stroke geometry.
const FourBar kBeams[] = {
    kDefault,
    {'R', 129.0, 111.07205, 90.0, 175.55, 132.0, 42.0},
    {'M', 200.0, 120.0, 120.0, 150.0, 150.0, 45.0},
    {'A', 200.0, 120.0, 100.0, 160.0, 150.0, 45.0},
};

}  // namespace

TEST(PumpingUnitKinematics, DefaultUnitStrokeTorqueFactorAndCounterbalance) {
  PuObj pu;
  EXPECT_EQ(pu.type, 'C');
  EXPECT_EQ(pu.rotate, 1);
  // Stroke: with C^2 = 12337.0003, K^2 = 30817.8025, 2CK = 38997.3968,
  // psi bottom = acos((C^2 + K^2 - 174^2) / 2CK) = acos(0.330248) = 1.234230,
  // psi top = acos((C^2 + K^2 - 90^2) / 2CK) = acos(0.898901) = 0.453541,
  // stroke = 129 x 0.780689 = 100.7089 in.
  EXPECT_NEAR(pu.psiBottom, 1.234230, 1e-6);
  EXPECT_NEAR(pu.psiTop, 0.453541, 1e-6);
  EXPECT_NEAR(pu.strokeLength, 100.7089, 1e-4);
  EXPECT_NEAR(pu.strokeLength, kDefault.stroke(), 1e-9);
  EXPECT_DOUBLE_EQ(pu.CalcStrokeLength(), pu.strokeLength);
  // Crank offset phi = asin(111 / 175.55) = 0.684516 rad (39.22 degrees).
  EXPECT_NEAR(pu.crankOffsetAngle, 0.684516, 1e-6);
  // Torque factor at 90 degrees = d(position)/d(theta) there: 47.4815 in.
  EXPECT_NEAR(pu.torqueFactor90, kDefault.torqueFactor(rad(90)), 1e-5);
  EXPECT_NEAR(pu.torqueFactor90, 47.4815, 1e-4);
  // Counterbalance moment: (cbe - B) x TF90 = 14868 x 47.481482 = 705954.68,
  // truncated to 705954 in-lb.
  EXPECT_DOUBLE_EQ(pu.cbMoment, 705954.0);
  EXPECT_NEAR(pu.CalcCbeTorque(rad(90)), 705954.0, 1e-6);
  EXPECT_NEAR(pu.CalcCbeTorque(rad(30)), 352977.0, 1e-6);
}

TEST(PumpingUnitKinematics, EveryBeamTypeFollowsItsLinkage) {
  for (const FourBar& g : kBeams) {
    SCOPED_TRACE(g.type);
    PuObj pu = beamUnit(g);
    EXPECT_NEAR(pu.strokeLength, g.stroke(), 1e-6 * g.stroke());
    const int n = 72;
    double lo = 1e9, hi = -1e9;
    for (int i = 0; i < n; ++i) {
      const double theta = rad(360.0 / n * i);
      const double x = pu.CalculateSurfacePositionFromTimeStep(i, n, 0.1, 0.0, 0.0);
      EXPECT_NEAR(x, g.position(theta), 1e-6) << "point " << i;
      EXPECT_NEAR(pu.CalcTorqueParams(5.0 * i).TF, g.torqueFactor(theta), 1e-4) << "point " << i;
      lo = std::min(lo, x);
      hi = std::max(hi, x);
    }
    // The travel stays between the two dead centres.
    EXPECT_GE(lo, -1e-9);
    EXPECT_LE(hi, pu.strokeLength + 1e-9);
    // The stroke repeats: point n is point 0 again.
    EXPECT_NEAR(pu.CalculateSurfacePositionFromTimeStep(n, n, 0.1, 0, 0),
                pu.CalculateSurfacePositionFromTimeStep(0, n, 0.1, 0, 0), 1e-9);
  }
}

TEST(PumpingUnitKinematics, RotationReversesTheTorqueFactorOnly) {
  PuObj pu;
  const double tf = pu.CalcTorqueParams(60).TF;
  const double x = pu.CalculateSurfacePositionFromTimeStep(12, 72, 0.1, 0, 0);
  pu.rotate = -1;
  pu.RecalcParams();
  EXPECT_NEAR(pu.CalcTorqueParams(60).TF, -tf, 1e-12);
  EXPECT_NEAR(pu.CalculateSurfacePositionFromTimeStep(12, 72, 0.1, 0, 0), x, 1e-12);
}

TEST(PumpingUnitKinematics, CounterbalanceOfEachType) {
  // Phased cranks divide the moment by cos(tau); tau = 12 degrees.
  for (char type : {'M', 'R'}) {
    SCOPED_TRACE(type);
    FourBar g = type == 'M' ? kBeams[2] : kBeams[1];
    PuObj pu = beamUnit(g);
    pu.cbe = 12000.0;
    pu.B = -300.0;
    pu.tau = 12.0;
    pu.RecalcParams();
    const double tf90 = g.torqueFactor(rad(90));
    EXPECT_NEAR(pu.torqueFactor90, tf90, 1e-4);
    EXPECT_NEAR(pu.cbMoment, std::trunc(std::fabs(12300.0 * pu.torqueFactor90 / std::cos(rad(12)))), 1.0);
    const double shift = type == 'M' ? rad(12) : -rad(12);
    EXPECT_NEAR(pu.CalcCbeTorque(rad(40)), pu.cbMoment * std::sin(rad(40) + shift), 1e-6);
  }
  // Air balance: cbe and B come from the cylinder, the moment is not cut.
  PuObj air = beamUnit(kBeams[3]);
  air.cyl = 250.0;
  air.S = 30.0;
  air.cylFactor = 80.0;
  air.RecalcParams();
  EXPECT_DOUBLE_EQ(air.cbe, (250.0 - 30.0) * 80.0);  // 17600 lb
  EXPECT_DOUBLE_EQ(air.B, 80.0 * 30.0);               // 2400 lb
  EXPECT_NEAR(air.cbMoment, 15200.0 * air.torqueFactor90, 1e-6);
}

TEST(PumpingUnitKinematics, PermissibleLoadsOfTheDefaultUnitAtFourCrankAngles) {
  // W = min(structure, (M sin(theta) + T) / TF(theta) + B) with M = 705954,
  // T = 320000, B = 550, structure 29800, TF from the geometry:
  //   90 deg: TF 47.4815, (705954 + 320000) / 47.4815 + 550 = 22157.46
  //  180 deg: TF 4.2610, 320000 / 4.2610 + 550 = 75649 -> structure 29800
  //  270 deg: TF -50.7413, (-705954 + 320000) / -50.7413 + 550 = 8156.31
  //    0 deg: TF -2.5396 (the crank is just short of its dead centre),
  //           320000 / -2.5396 + 550 = -125452: the gearbox rules there.
  PuObj pu;
  std::vector<double> x(72), w(72);
  ASSERT_EQ(pu.GetPermissibleLoads(10.0, x.data(), w.data(), 72), 1);
  const double M = 705954.0;
  for (int k : {0, 18, 36, 54}) {
    const double theta = rad(5.0 * k);
    const double expected = std::min(29800.0, (M * std::sin(theta) + 320000.0) / kDefault.torqueFactor(theta) + 550.0);
    EXPECT_NEAR(x[k], kDefault.position(theta), 1e-6) << k;
    EXPECT_NEAR(w[k], expected, 1e-3 * std::fabs(expected)) << k;
  }
  EXPECT_NEAR(w[18], 22157.46, 0.05);
  EXPECT_DOUBLE_EQ(w[36], 29800.0);
  EXPECT_NEAR(w[54], 8156.31, 0.05);
  EXPECT_NEAR(w[0], -125452.5, 1.0);
}

TEST(PumpingUnitKinematics, BeamEnvelopeNeverWritesPastTheCount) {
  PuObj pu;
  const double sentinel = -7.0;
  std::vector<double> x(80, sentinel), w(80, sentinel);
  pu.GetPermissibleLoads(0.0, x.data(), w.data(), 40);
  EXPECT_NE(x[39], sentinel);
  for (int k = 40; k < 80; ++k) EXPECT_EQ(x[k], sentinel) << k;
  for (int k = 40; k < 80; ++k) EXPECT_EQ(w[k], sentinel) << k;
  // A larger count gets the 72 points and NaN after them.
  pu.GetPermissibleLoads(0.0, x.data(), w.data(), 80);
  EXPECT_FALSE(std::isnan(x[71]));
  for (int k = 72; k < 80; ++k) EXPECT_TRUE(std::isnan(x[k]) && std::isnan(w[k])) << k;
}

TEST(PumpingUnitKinematics, HydraulicUnitStrokesItsMaximum) {
  PuObj pu;
  pu.type = 'H';
  pu.maxStroke = 240.0;
  pu.structure = 30000.4;
  pu.ResetDefaults();
  pu.RecalcParams();
  EXPECT_DOUBLE_EQ(pu.strokeLength, 240.0);
  // No timing given: even rise over the first half of the cycle, even fall
  // over the second. n = 100 points of 0.06 s, a 6 s cycle.
  EXPECT_DOUBLE_EQ(pu.CalculateSurfacePositionFromTimeStep(0, 100, 0.06, 0, 0), 0.0);
  EXPECT_NEAR(pu.CalculateSurfacePositionFromTimeStep(25, 100, 0.06, 0, 0), 120.0, 1e-9);
  EXPECT_NEAR(pu.CalculateSurfacePositionFromTimeStep(50, 100, 0.06, 0, 0), 240.0, 1e-9);
  EXPECT_NEAR(pu.CalculateSurfacePositionFromTimeStep(75, 100, 0.06, 0, 0), 120.0, 1e-9);
  EXPECT_NEAR(pu.CalculateSurfacePositionFromTimeStep(125, 100, 0.06, 0, 0), 120.0, 1e-9);
  // A trapezoid: up 2 s, hold to 2.5 s, down 3 s to 5.5 s, rest to the end.
  pu.hydUpTime = 2.0;
  pu.hydHoldEndTime = 2.5;
  pu.hydDownTime = 3.0;
  pu.hydDownEndTime = 5.5;
  EXPECT_NEAR(pu.CalculateSurfacePositionFromTimeStep(10, 100, 0.06, 0, 0), 240.0 * 0.6 / 2.0, 1e-9);
  EXPECT_NEAR(pu.CalculateSurfacePositionFromTimeStep(40, 100, 0.06, 0, 0), 240.0, 1e-9);
  EXPECT_NEAR(pu.CalculateSurfacePositionFromTimeStep(60, 100, 0.06, 0, 0), 240.0 * (1 - 1.1 / 3.0), 1e-9);
  EXPECT_DOUBLE_EQ(pu.CalculateSurfacePositionFromTimeStep(95, 100, 0.06, 0, 0), 0.0);
  // Envelope: count points evenly over the stroke at the rounded rating.
  double x[4], w[4];
  ASSERT_EQ(pu.GetPermissibleLoads(0.0, x, w, 4), 1);
  for (int k = 0; k < 4; ++k) {
    EXPECT_DOUBLE_EQ(x[k], 60.0 * k);
    EXPECT_DOUBLE_EQ(w[k], 30000.0);
  }
}

TEST(PumpingUnitKinematics, BeltUnitRunsRoundItsSprockets) {
  // Sprocket radius 15 in, stroke 300 in: centres 270 in apart, belt
  // 2 x 270 + 2 pi x 15 = 634.25 in, a cycle of 634.25 / 15 = 42.28 rad.
  PuObj pu;
  pu.type = 'X';
  pu.R = 15.0;
  pu.maxStroke = 300.0;
  pu.torque = 600000.0;
  pu.structure = 36500.0;
  pu.ResetDefaults();
  pu.RecalcParams();
  EXPECT_DOUBLE_EQ(pu.sprocketRadius, 15.0);
  EXPECT_DOUBLE_EQ(pu.sprocketDistance, 270.0);
  EXPECT_DOUBLE_EQ(pu.strokeLength, 300.0);
  EXPECT_NEAR(pu.beltLength, 540.0 + 30.0 * kPi, 1e-9);
  const double b = pu.beltCycleAngle, c = b / 2.0;
  EXPECT_NEAR(b, (540.0 + 30.0 * kPi) / 15.0, 1e-12);
  // Half round the lower sprocket, straight up, half round the upper one.
  EXPECT_NEAR(pu.CalcRotaflexPosition(kPi / 2, 0).position, 15.0, 1e-9);
  EXPECT_NEAR(pu.CalcRotaflexPosition(kPi / 2, 0).arm, 15.0, 1e-9);
  EXPECT_NEAR(pu.CalcRotaflexPosition(c - kPi / 2, 0).position, 285.0, 1e-9);
  EXPECT_NEAR(pu.CalcRotaflexPosition(c, 0).position, 300.0, 1e-9);
  EXPECT_NEAR(pu.CalcRotaflexPosition(c, 0).arm, 0.0, 1e-9);
  EXPECT_NEAR(pu.CalcRotaflexPosition(c + kPi / 2 + 1.0, 0).position, 270.0, 1e-9);
  EXPECT_NEAR(pu.CalcRotaflexPosition(c + kPi / 2 + 1.0, 0).arm, -15.0, 1e-9);
  // Turning the lower sprocket at 4 strokes/min: omega = 4 b / 60 rad/s.
  const double w = 4.0 * b / 60.0;
  EXPECT_NEAR(pu.CalcRotaflexPosition(0.0, 4.0).acceleration, w * w * 15.0, 1e-9);
  // The motion over a cycle at constant chain speed.
  EXPECT_NEAR(pu.CalculateSurfacePositionFromTimeStep(50, 100, 0.1, 0, 0), 300.0, 1e-9);
  EXPECT_NEAR(pu.CalculateSurfacePositionFromTimeStep(0, 100, 0.1, 0, 0), 0.0, 1e-9);
  // On the straight upstroke the chain's lever is r: 600000 / 15 = 40000,
  // capped at the structure; on the downstroke the lever is -r and the load
  // turns negative, which the envelope reports as 0.
  double x[8], load[8];
  ASSERT_EQ(pu.GetPermissibleLoads(4.0, x, load, 8), 1);
  EXPECT_DOUBLE_EQ(x[0], 0.0);
  EXPECT_DOUBLE_EQ(load[0], 36500.0);  // arm 0 at the bottom: the structure
  EXPECT_DOUBLE_EQ(load[2], 36500.0);
  EXPECT_DOUBLE_EQ(load[6], 0.0);
  EXPECT_NEAR(x[2], 15.0 + (2.0 / 8.0 * b - kPi / 2) * 15.0, 1e-9);
}

TEST(PumpingUnitKinematics, DegenerateUnitsStayQuiet) {
  // No geometry at all: numbers may be NaN, nothing traps.
  PuObj pu;
  pu.A = pu.C = pu.I = pu.K = pu.P = pu.R = 0.0;
  pu.ResetDefaults();
  EXPECT_EQ(pu.RecalcParams(), 1);
  double x[72], w[72];
  EXPECT_EQ(pu.GetPermissibleLoads(0.0, x, w, 72), 1);
  EXPECT_DOUBLE_EQ(pu.CalculateSurfacePositionFromTimeStep(3, 0, 0.1, 0, 0), 0.0);
  pu.type = 'X';
  pu.RecalcParams();
  EXPECT_EQ(pu.GetPermissibleLoads(0.0, x, w, 72), 1);
  pu.type = 'H';
  pu.RecalcParams();
  EXPECT_DOUBLE_EQ(pu.CalculateSurfacePositionFromTimeStep(0, 10, 0.0, 0, 0), 0.0);
}

TEST(PumpingUnitKinematics, MaskingNeedsTwoFiniteBounds) {
  const double inf = std::numeric_limits<double>::infinity();
  double w[4] = {100.0, 2000.0, 5000.0, 9000.0};
  maskLoadsOutside(w, 4, -inf, 4000.0);
  EXPECT_EQ(w[3], 9000.0);
  maskLoadsOutside(w, 4, 1000.0, 6000.0);
  EXPECT_TRUE(std::isnan(w[0]));
  EXPECT_EQ(w[1], 2000.0);
  EXPECT_EQ(w[2], 5000.0);
  EXPECT_TRUE(std::isnan(w[3]));
}

TEST(PumpingUnitEngine, SettingTheUnitMarksOnlyThePrediction) {
  vorn v;
  v.measDirty = v.upscDirty = v.predDirty = v.pfricDirty = false;
  std::strcpy(v.pu.unitId, "KEEP-ME");
  v.pu.crankHoleIndex = 3;
  PuApi_t api = v.GetPuInfo().api;
  api.R = 36.0;
  EXPECT_EQ(v.SetPuApi(api), 1);
  EXPECT_TRUE(v.predDirty);
  EXPECT_FALSE(v.measDirty || v.upscDirty || v.pfricDirty);
  EXPECT_STREQ(v.pu.unitId, "KEEP-ME");
  EXPECT_EQ(v.pu.crankHoleIndex, 3);
  // The derived part follows the new crank radius.
  const FourBar shorter{'C', 129.0, 111.07205, 111.0, 175.55, 132.0, 36.0};
  EXPECT_NEAR(v.pu.strokeLength, shorter.stroke(), 1e-9);
  v.predDirty = false;
  PuInfo_t info{};
  info.api = api;
  EXPECT_EQ(v.SetPuInfo(info), 1);
  EXPECT_TRUE(v.predDirty);
}
