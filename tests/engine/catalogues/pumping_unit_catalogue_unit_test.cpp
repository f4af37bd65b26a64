// Every catalogue unit is a working machine: its geometry, handed to the
// library's own pumping-unit kinematics, reproduces each listed crank-hole
// stroke within 0.5%, both as the dead-centre stroke and as the travel of
// the polished rod sampled over a crank revolution.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/model/pumping_unit.h"
#include "engine/catalogues/pumping_unit_catalogue.h"
#include "vorn.h"

namespace {

// A unit's geometry as a host would copy it into the engine's pumping unit.
PuObj unitFor(const PumpingUnit_t& u, char type, int hole) {
  PuObj pu;
  pu.type = type;
  pu.A = u.A;
  pu.C = u.C;
  pu.I = u.I;
  pu.K = u.K;
  pu.P = u.P;
  pu.R = u.holeCrankRadius[hole];
  pu.maxStroke = u.MaxStroke;
  pu.tau = u.Tau;
  pu.torque = 1000.0 * u.GearboxRating;
  pu.structure = 100.0 * u.StructRating;
  pu.B = u.Unbalance;
  pu.ResetDefaults();
  pu.RecalcParams();
  return pu;
}

}  // namespace

TEST(PumpingUnitCatalogueGeometry, EveryHoleStrokeFollowsFromTheLinkage) {
  // Belt and hydraulic units log that beam kinematics do not apply to them.
  SetLoggingCallback([](const char*) {});
  struct Restore {
    ~Restore() { SetLoggingCallback(nullptr); }
  } restore;
  const PumpingUnitData cat;
  const int n = 720;  // half a degree per point
  int beams = 0, belts = 0, hydraulics = 0;
  for (unsigned short id = 0; id < cat.GetCount(); ++id) {
    const PumpingUnit_t& u = *cat.GetByID(id);
    const char type = cat.GetAPIDesignation(u.apiDesignationIndex)[0];
    SCOPED_TRACE("unit " + std::to_string(id) + " type " + type);
    for (int hole = 0; hole < u.crankHoles; ++hole) {
      const double listed = u.holeStroke[hole];
      PuObj pu = unitFor(u, type, hole);
      ASSERT_NEAR(pu.strokeLength, listed, 0.005 * listed) << "hole " << hole + 1;
      if (type == 'H' || type == 'X') continue;
      double lo = 1e300, hi = -1e300;
      for (int i = 0; i < n; ++i) {
        const double x = pu.CalculateSurfacePositionFromTimeStep(i, n, 0.01, 0, 0);
        ASSERT_TRUE(std::isfinite(x)) << "hole " << hole + 1 << " point " << i;
        lo = std::min(lo, x);
        hi = std::max(hi, x);
      }
      ASSERT_NEAR(hi - lo, listed, 0.005 * listed) << "hole " << hole + 1;
      ASSERT_GT(lo, -0.005 * listed);
      ASSERT_TRUE(std::isfinite(pu.torqueFactor90));
    }
    switch (type) {
      case 'X':
        // Belt units: half round each sprocket plus the run between them.
        ASSERT_EQ(u.crankHoles, 1);
        ASSERT_NEAR(2.0 * u.SprocketRadius + u.SprocketDistance, u.holeStroke[0], 1e-3);
        ASSERT_EQ(u.holeCrankRadius[0], u.SprocketRadius);
        ++belts;
        break;
      case 'H':
        ASSERT_EQ(u.crankHoles, 1);
        ASSERT_EQ(u.GearboxRating, 0.0f);
        ++hydraulics;
        break;
      default:
        ASSERT_NE(std::string("CRMA").find(type), std::string::npos);
        ASSERT_GT(u.A, 0.0f);
        ++beams;
    }
  }
  EXPECT_EQ(beams + belts + hydraulics, 3278);
  EXPECT_GT(belts, 0);
  EXPECT_GT(hydraulics, 0);
}
