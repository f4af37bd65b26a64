// The set-up's sizing decisions by hand: elements from the survey spacing
// and from 25-ft joints, the sinker-bar equivalence, the steps-per-cycle
// target, the crank starting at the bottom of the stroke for every unit
// kind, and the runs it refuses to set up.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "implicit/simulation_setup.h"
#include "implicit/time_stepping.h"
#include "tests/implicit/steel_taper.h"

namespace {

double area(double d) { return M_PI / 4.0 * d * d; }

mxc::SurveyPoint station(double md) {
  mxc::SurveyPoint p;
  p.md = md;
  return p;
}

// One steel taper down to the pump, 1 stroke/min: the element refinement
// then asks for no more than 10 elements, and the survey decides.
mxc::WellData well(double depth) {
  mxc::WellData w;
  w.sgFluid = 1.0;
  w.pumpDepth = depth;
  w.fluidLevel = depth;
  w.fillageMode = 1;
  w.plungerDia = 1.5;
  w.spm = 1.0;
  w.anchorDepth = depth;
  w.tubingInnerDiameter = 2.441;
  w.tubingOuterDiameter = 2.875;
  w.tapers = {steelTaper(4099, depth, 0.875, 2.224, depth)};
  w.taperCount = 1;
  EXPECT_TRUE(mxc::lookup_pu_geometry("CL51", w.pumpingUnit));
  return w;
}

TEST(SimulationSetup, SurveySpacingSetsTheElementCount) {
  // Stations every 100 ft above a 5000-ft pump: 5000 / 100 = 50 elements,
  // already whole 25-ft joints of 100 ft.
  mxc::WellData w = well(5000.0);
  w.survey = {station(0.0), station(100.0)};
  const mxc::SimulationConfig cfg = mxc::build_simulation(w);
  ASSERT_EQ(cfg.setupStatus, mxc::kSetupOk);
  EXPECT_EQ(cfg.mesh.elementCount, 50);
}

TEST(SimulationSetup, SteelElementsAreWholeJoints) {
  // Stations every 80 ft over 4000 ft ask for 50 elements of 80 ft; steel
  // rods come in 25-ft joints, so 75-ft elements: round(4000 / 75) = 53.
  mxc::WellData w = well(4000.0);
  w.survey = {station(0.0), station(80.0)};
  EXPECT_EQ(mxc::build_simulation(w).mesh.elementCount, 53);
  // Fibreglass rods keep the survey's count.
  mxc::WellData glass = well(4000.0);
  glass.survey = w.survey;
  glass.tapers[0].gradeCode = 16385;
  glass.tapers[0].modulus = 7.2e6;
  glass.tapers[0].density = 130.0;
  EXPECT_EQ(mxc::build_simulation(glass).mesh.elementCount, 50);
}

TEST(SimulationSetup, SinkerBarsBetweenRodsTakeTheRodDiameterAboveForTheMesh) {
  // 1 in rods, 1 1/2 in bars, 7/8 in rods: the bars are meshed as 1-in bars
  // of the same weight (density x (1.5/1)^2), the rods keep their own.
  mxc::WellData w = well(5000.0);
  w.tapers = {steelTaper(4097, 3000.0, 1.0, 2.904, 3000.0), steelTaper(8193, 1000.0, 1.5, 6.0, 4000.0),
              steelTaper(4097, 1000.0, 0.875, 2.224, 5000.0)};
  w.taperCount = 3;
  const mxc::SimulationConfig cfg = mxc::build_simulation(w);
  ASSERT_EQ(cfg.setupStatus, mxc::kSetupOk);
  for (int k = 1; k <= cfg.mesh.elementCount; ++k) {
    const mxc::MeshNode& n = cfg.mesh.nodes[k];
    const double d = n.md <= 3000.0 + 1e-6 ? 1.0 : n.md <= 4000.0 + 1e-6 ? 1.0 : 0.875;
    EXPECT_NEAR(n.area, area(d), 1e-12) << n.md;
    EXPECT_NEAR(n.weight, n.elementLength * (n.md <= 3000.0 + 1e-6 ? 2.904 : n.md <= 4000.0 + 1e-6 ? 6.0 : 2.224),
                1e-9)
        << n.md;
  }
  // The well's tapers are given back as they were.
  EXPECT_EQ(w.tapers[1].diameter, 1.5);
  EXPECT_EQ(w.tapers[1].density, 491.0);

  // A bar at the bottom keeps its own diameter.
  mxc::WellData bottom = well(5000.0);
  bottom.tapers = {steelTaper(4097, 4000.0, 0.875, 2.224, 4000.0), steelTaper(8193, 1000.0, 1.5, 6.0, 5000.0)};
  const mxc::SimulationConfig last = mxc::build_simulation(bottom);
  EXPECT_NEAR(last.mesh.nodes[last.mesh.elementCount].area, area(1.5), 1e-12);
}

TEST(SimulationSetup, PartFilledPumpAimsAtThreeHundredStepsPerCycle) {
  mxc::WellData w = well(5000.0);
  w.spm = 6.0;
  w.fillageMode = 3;
  w.fillagePercent = 60.0;
  const mxc::SimulationConfig cfg = mxc::build_simulation(w);
  ASSERT_EQ(cfg.setupStatus, mxc::kSetupOk);
  EXPECT_GE(w.stepsPerCycleTarget, 300);
  EXPECT_LE(w.stepsPerCycleTarget, 325);
  EXPECT_DOUBLE_EQ(cfg.fillage, 0.6);
}

TEST(SimulationSetup, CycleStartsAtTheBottomOfTheStroke) {
  for (int type : {mxc::kUnitBeam, mxc::kUnitBeamM, mxc::kUnitBeamR}) {
    for (int rotation : {1, -1}) {
      for (const char* code : {"CL18", "CO24", "CAP17"}) {
        mxc::PumpingUnitData u;
        ASSERT_TRUE(mxc::lookup_pu_geometry(code, u));
        u.type = type;
        u.rotation = rotation;
        const mxc::KinematicState ks = mxc::compute_kinematic_constants(u, 8.0);
        const double start = mxc::crank_start_angle(u, ks, 2.0 * M_PI, 8.0);
        EXPECT_NEAR(mxc::compute_kinematics(start, u, ks, 8.0).position, 0.0, 1e-6)
            << code << " type " << type << " rotation " << rotation;
      }
    }
  }
  mxc::PumpingUnitData slider;
  slider.type = mxc::kUnitSliderCrank;
  slider.K = 150.0;
  slider.R = 36.0;
  slider.rotation = -1;
  const mxc::KinematicState ks = mxc::compute_kinematic_constants(slider, 8.0);
  const double start = mxc::crank_start_angle(slider, ks, 2.0 * M_PI, 8.0);
  // The lowest of 720 sampled angles; the slider's bottom is at angle 0.
  EXPECT_EQ(start, 0.0);

  // The surface motion of a set-up run starts and ends there.
  mxc::WellData w = well(5000.0);
  const mxc::SimulationConfig cfg = mxc::build_simulation(w);
  EXPECT_NEAR(cfg.motionPosition[1], 0.0, 1e-6);
  EXPECT_NEAR(cfg.motionPosition[cfg.knotCount], 0.0, 1e-6);
}

TEST(SimulationSetup, RunsThatCannotBeSetUp) {
  struct Case {
    const char* what;
    mxc::WellData well;
    int status;
  };
  mxc::WellData noRods = well(5000.0);
  noRods.tapers.clear();
  mxc::WellData emptyTaper = well(5000.0);
  emptyTaper.tapers.push_back(steelTaper(4097, 0.0, 0.75, 1.634, 5000.0));
  mxc::WellData noPlunger = well(5000.0);
  noPlunger.plungerDia = 0.0;
  mxc::WellData crawl = well(5000.0);
  crawl.spm = 0.01;  // a 100-minute cycle
  mxc::WellData race = well(5000.0);
  race.spm = 5000.0;  // a cycle far shorter than the rods' travel time
  mxc::WellData endless = well(5000.0);
  endless.spm = INFINITY;
  mxc::WellData track = well(5000.0);
  track.pumpingUnit = mxc::PumpingUnitData{};
  track.pumpingUnit.type = mxc::kUnitTrackH;  // no sprockets given
  const Case cases[] = {
      {"no rods", noRods, mxc::kSetupNoRods},
      {"zero-length taper", emptyTaper, mxc::kSetupNoRods},
      {"no plunger", noPlunger, mxc::kSetupNoPlunger},
      {"too slow", crawl, mxc::kSetupBadSpeed},
      {"too fast", race, mxc::kSetupBadSpeed},
      {"infinitely fast", endless, mxc::kSetupBadSpeed},
      {"track without sprockets", track, mxc::kSetupNoUnitGeometry},
  };
  for (Case c : cases) {
    const mxc::SimulationConfig cfg = mxc::build_simulation(c.well);
    EXPECT_EQ(cfg.setupStatus, c.status) << c.what;
  }
}

}  // namespace
