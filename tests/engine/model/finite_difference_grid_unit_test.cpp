// The finite-difference grid of an analysis configuration: time step, point
// count and damping, element sizing per section, the node coefficients against
// the physics of a lumped-mass rod, and the limits and failures that leave a
// configuration without a grid. Expected values are worked by hand from the
// rod data below.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "tests/log_capture.h"
#include "engine/model/wave_config.h"
#include "tests/engine/rod_sections.h"

namespace {

constexpr double kG = 32.1739;  // ft/s2
// Steel: E = 3.05e7 psi, 492 lb/ft3. Wave speed sqrt(E g / rho) with E in
// lb/ft2: sqrt(3.05e7 x 144 x 32.1739 / 492) = 16947.3 ft/s.
const double kSteelC = std::sqrt(3.05e7 * 144.0 * kG / 492.0);
// Fibreglass as given below: E = 7.2e6 psi, 150 lb/ft3: 14912.6 ft/s.
const double kGlassC = std::sqrt(7.2e6 * 144.0 * kG / 150.0);
// Rod areas, in2: pi/4 d^2.
const double kA100 = M_PI / 4.0;             // 1 in:     0.785398
const double kA088 = M_PI / 4.0 * 0.765625;  // 7/8 in:   0.601320
const double kA075 = M_PI / 4.0 * 0.5625;    // 3/4 in:   0.441786
// Buoyant weight per foot in water: weight x (1 - 62.4 / 492).
const double kInWater = 1.0 - 62.4 / 492.0;

TaperBase_t glass(double length) {
  TaperBase_t t = rod(length, 1.0);
  t.modulus = 7.2e6;
  t.density = 150.0;
  t.weight = 0.818;
  return t;
}

void setString(WaveConfig& c, std::vector<TaperBase_t> sections) {
  c.SetTaper(sections.data(), static_cast<int>(sections.size()), 1.0);
  ASSERT_TRUE(c.HasValidTaper());
}

// A diagnostic configuration as the engine sets MEAS up: 25-ft elements, at
// least 4 per section; 10 strokes/min and 600 card points give dt = 0.01 s.
void diagnostic(WaveConfig& c, std::vector<TaperBase_t> sections, int points = 600) {
  c.targetElementLength = 25.0;
  c.nodesPerSection = 4;
  setString(c, std::move(sections));
  c.SetSpm(10.0);
  c.SetPointCount(points);
}

// The predictive configuration as the engine sets PRED up.
void predictive(WaveConfig& c, std::vector<TaperBase_t> sections, double spm = 10.0) {
  c.targetElementLength = 100.0;
  c.nodesPerSection = 10;
  c.maxElementLength = 1000.0;
  setString(c, std::move(sections));
  c.SetSpm(spm);
}

std::vector<int> elementCounts(const WaveConfig& c) {
  std::vector<int> out;
  for (int i = 0; i < c.taperObj->count; ++i) out.push_back(c.taperObj->items[i].elementCount);
  return out;
}

bool logged(const std::vector<std::string>& lines, const std::string& text) {
  for (const auto& l : lines)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

#define EXPECT_REL(a, b) EXPECT_NEAR((a), (b), 1e-11 * std::fabs(b) + 1e-300)

}  // namespace

TEST(FeaGrid, DiagnosticSingleSection) {
  WaveConfig c("MEAS", true);
  diagnostic(c, {rod(5000.0, 1.0)});
  c.SetDampingFactors(0.5, 0.3);
  ASSERT_EQ(c.UpdateCalcdConfig(), 1);
  EXPECT_FALSE(c.configDirty || c.gridDirty);

  // dt = period / points = 6 s / 600. Damping at the first natural frequency
  // pi c / 2L of a 5000-ft string.
  const double dt = 0.01;
  EXPECT_REL(c.dt, dt);
  const double cU = 0.5 * M_PI * kSteelC / 10000.0;
  const double cD = 0.3 * M_PI * kSteelC / 10000.0;
  EXPECT_REL(c.dampCoefUp, cU);
  EXPECT_REL(c.dampCoefDnDt, cD * dt);

  // c dt = 169 ft, so the 25-ft target stands: 5000 / 25 = 200 elements.
  ASSERT_EQ(c.feaNodeCount, 200);
  EXPECT_EQ(c.taperObj->items[0].elementCount, 200);
  EXPECT_EQ(c.minElementLength, 25.0);
  EXPECT_TRUE(c.HasValidRodLoadingArrays());

  const double ea = kA100 * 3.05e7;                 // lb
  const double w = kA100 * 492.0 / 144.0;           // lb/ft in air
  const double m = w * 25.0 / kG;                   // slug, one element's mass
  const double bw = kInWater * 2.904;               // lb/ft in water
  for (int j : {0, 1, 117, 199}) {
    const FiniteElementNode& n = c.feaNodes[j];
    SCOPED_TRACE(j);
    EXPECT_REL(n.depth, 25.0 * (j + 1));
    EXPECT_REL(n.cumulativeLength, 25.0 * (j + 1));
    EXPECT_EQ(n.elementLength, 25.0);
    EXPECT_EQ(n.sectionIndex, 0);
    EXPECT_REL(n.stiffness, ea / 25.0);
    EXPECT_REL(n.stiffnessAbove, ea / 25.0);
    EXPECT_REL(n.massOverDt2, m / (dt * dt));
    EXPECT_REL(n.area, kA100 / 144.0);
    EXPECT_REL(n.modulus, 3.05e7 * 144.0);
    EXPECT_EQ(n.density, 492.0);
    EXPECT_REL(n.weightPerFoot, w);
    // Force balance at a point: m (u[k+1] - 2u + u[k-1]) / dt2 + m c (u[k+1]
    // - u) / dt = EA/dx (u(j+1) - u) - EA/dx (u - u(j-1)), solved for u(j+1).
    EXPECT_REL(n.diagCoefNextUp, (1.0 + cU * dt) * m / (dt * dt));
    EXPECT_REL(n.diagCoefCentreDn, 2.0 * ea / 25.0 - (2.0 + cD * dt) * m / (dt * dt));
    EXPECT_REL(n.diagCoefPrevTime, m / (dt * dt));
    EXPECT_REL(n.diagCoefAbove, -ea / 25.0);
    EXPECT_REL(n.invStiffness, 25.0 / ea);
    // Within one section the inertia is one element's weight over g, (dx/dt)^2.
    EXPECT_REL(n.inertiaTerm, std::pow(25.0 / dt, 2) * w / kG);
    EXPECT_NEAR(n.rwfBelow, bw * (5000.0 - n.depth), 1e-9);
    EXPECT_REL(n.buoyancyForce, 0.433 * n.depth * kA100);
  }
  EXPECT_EQ(c.feaNodes[199].depth, 5000.0);
  EXPECT_EQ(c.feaNodes[199].rwfBelow, 0.0);
  EXPECT_EQ(c.GetFeaNodePump()->buoyancyForce, c.feaNodes[199].buoyancyForce);
}

TEST(FeaGrid, DiagnosticMultiSectionChangesMaterialAtTheBoundaries) {
  WaveConfig c("MEAS", true);
  diagnostic(c, {rod(2000.0, 1.0), rod(2000.0, 0.875), rod(1000.0, 0.75)});
  ASSERT_EQ(c.UpdateCalcdConfig(), 1);
  ASSERT_EQ(c.feaNodeCount, 200);  // 80 + 80 + 40 elements of 25 ft
  EXPECT_EQ(elementCounts(c), (std::vector<int>{80, 80, 40}));

  const double dt = 0.01;
  const FiniteElementNode& lastOfFirst = c.feaNodes[79];
  const FiniteElementNode& firstOfSecond = c.feaNodes[80];
  EXPECT_EQ(lastOfFirst.depth, 2000.0);
  EXPECT_EQ(lastOfFirst.sectionIndex, 0);
  EXPECT_EQ(firstOfSecond.sectionIndex, 1);
  EXPECT_EQ(c.feaNodes[160].sectionIndex, 2);
  EXPECT_EQ(c.feaNodes[199].depth, 5000.0);

  // The first node of the 7/8-in section pulls on the 1-in element above.
  EXPECT_REL(firstOfSecond.axialStiffness, kA088 * 3.05e7);
  EXPECT_REL(firstOfSecond.axialStiffnessAbove, kA100 * 3.05e7);
  EXPECT_REL(firstOfSecond.stiffness, kA088 * 3.05e7 / 25.0);
  EXPECT_REL(firstOfSecond.stiffnessAbove, kA100 * 3.05e7 / 25.0);
  EXPECT_REL(firstOfSecond.weightPerFootAbove, kA100 * 492.0 / 144.0);
  // Its mass: half of each adjoining element, at their mean weight per foot.
  const double m = 25.0 * 0.5 * (kA100 + kA088) * 492.0 / 144.0 / kG;
  EXPECT_REL(firstOfSecond.massOverDt2, m / (dt * dt));
  // Across the change the fixed-grid inertia takes the own element only.
  EXPECT_REL(firstOfSecond.inertiaTerm, std::pow(25.0 / dt, 2) * kA088 * 492.0 / 144.0 / kG);

  // Rod weight in fluid below 2000 ft: the 7/8-in and 3/4-in sections.
  EXPECT_NEAR(lastOfFirst.rwfBelow, kInWater * (2.224 * 2000.0 + 1.63 * 1000.0), 1e-8);
  // Pump node: 0.433 psi/ft x 5000 ft on the 3/4-in area.
  EXPECT_REL(c.GetFeaNodePump()->buoyancyForce, 0.433 * 5000.0 * kA075);
}

TEST(FeaGrid, DiagnosticElementSizing) {
  struct Case {
    const char* what;
    double length;
    int points;
    int count;
    double element;
    const char* log;
  } cases[] = {
      {"a 1000-ft section takes the 25-ft target", 1000.0, 600, 40, 25.0, nullptr},
      {"an 80-ft section gets the minimum of 4", 80.0, 600, 4, 20.0, "using 4"},
      // 6000 points: dt = 0.001 s, c dt = 16.947 ft < 25 ft, so
      // ceil(1000 / 16.947) = 60 elements of 16.667 ft.
      {"elements longer than c dt are shortened", 1000.0, 6000, 60, 1000.0 / 60.0, "longer than c x dt"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    LogCapture log;
    WaveConfig c("MEAS", true);
    diagnostic(c, {rod(k.length, 1.0)}, k.points);
    ASSERT_EQ(c.UpdateCalcdConfig(), 1);
    EXPECT_EQ(c.feaNodeCount, k.count);
    EXPECT_REL(c.feaNodes[0].elementLength, k.element);
    EXPECT_EQ(c.feaNodes[k.count - 1].depth, k.length);
    const auto lines = log.take();
    if (k.log) {
      EXPECT_TRUE(logged(lines, k.log));
    }
    EXPECT_FALSE(logged(lines, "stable range"));  // no node built against its scheme
  }
}

TEST(FeaGrid, PredictiveSingleSection) {
  WaveConfig c("PRED", false);
  predictive(c, {rod(3000.0, 1.0)});
  c.SetDampingFactors(0.2, 0.4);
  ASSERT_EQ(c.UpdateCalcdConfig(), 1);

  // min(10, 3000 / 100) = 10 elements of 300 ft; dt their travel time, so
  // the Courant number is exactly 1 and all 10 stay.
  const double dt = 300.0 / kSteelC;  // 0.0177019 s
  EXPECT_REL(c.dt, dt);
  ASSERT_EQ(c.feaNodeCount, 10);
  EXPECT_EQ(c.minElementLength, 300.0);
  // ceil(6 s / 0.0177019 s) = ceil(338.95) = 339 points per stroke.
  EXPECT_EQ(c.pointCount, 339);
  EXPECT_EQ(c.pointCount, static_cast<int>(std::ceil(6.0 / dt)));
  EXPECT_TRUE(c.HasValidArrays());
  EXPECT_EQ(c.fixedNodeCount, 0);

  const FiniteElementNode& top = c.feaNodes[0];
  EXPECT_EQ(top.predMass, 0.0);
  EXPECT_EQ(top.predDamping, 0.0);
  EXPECT_EQ(top.predStiffness, 0.0);

  // In one material E A dx / (c2 dt2) = rho A dx / (g dt2): the predictive
  // mass of a point equals the lumped mass over dt2, and its damping per unit
  // factor is that mass times pi c / 2L times dt.
  const double ea = kA100 * 3.05e7;
  for (int j = 1; j < 10; ++j) {
    const FiniteElementNode& n = c.feaNodes[j];
    SCOPED_TRACE(j);
    EXPECT_REL(n.predMass, n.massOverDt2);
    EXPECT_REL(n.predMass, kA100 * 492.0 / 144.0 * 300.0 / kG / (dt * dt));
    EXPECT_REL(n.predDamping, n.predMass * M_PI * kSteelC / 6000.0 * dt);
    EXPECT_REL(n.predStiffness, ea / 300.0);
    EXPECT_REL(n.predStiffnessAbove, ea / 300.0);
  }
}

TEST(FeaGrid, PredictiveCourantNumberOfOneKeepsEveryElement) {
  // dt = e / c makes c dt equal e, but in floating point c x (e / c) can
  // come out a hair above e; that is still a Courant number of 1, and the
  // section keeps its 10 elements instead of dropping to 9.
  for (double length : {2270.0, 1580.0, 3160.0}) {
    SCOPED_TRACE(length);
    LogCapture log;
    WaveConfig c("PRED", false);
    predictive(c, {rod(length, 1.0)});
    ASSERT_EQ(c.UpdateCalcdConfig(), 1);
    EXPECT_EQ(c.feaNodeCount, 10);
    EXPECT_REL(c.feaNodes[0].elementLength, length / 10.0);
    EXPECT_TRUE(log.take().empty());
  }
}

TEST(FeaGrid, PredictiveShortMiddleSectionGetsTwoElements) {
  LogCapture log;
  WaveConfig c("PRED", false);
  predictive(c, {rod(3000.0, 1.0), rod(100.0, 0.875), rod(2000.0, 0.75)});
  ASSERT_EQ(c.UpdateCalcdConfig(), 1);
  // Preferred elements 300, 100 and 200 ft give dt = 100 ft / c, at which the
  // 100-ft section would be a single element; halving dt to 50 ft / c gives
  // it two, and every section is divided at c dt = 50 ft.
  EXPECT_REL(c.dt, 50.0 / kSteelC);
  EXPECT_EQ(elementCounts(c), (std::vector<int>{60, 2, 40}));
  EXPECT_EQ(c.feaNodeCount, 102);
  EXPECT_EQ(c.feaNodes[59].depth, 3000.0);
  EXPECT_EQ(c.feaNodes[61].depth, 3100.0);
  EXPECT_EQ(c.feaNodes[101].depth, 5100.0);
  EXPECT_TRUE(logged(log.take(), "fewer than two elements"));
}

TEST(FeaGrid, PredictiveSectionsAreSizedByTheirOwnWaveSpeed) {
  WaveConfig c("PRED", false);
  predictive(c, {rod(4000.0, 1.0), glass(4000.0)});
  ASSERT_EQ(c.UpdateCalcdConfig(), 1);
  // Both sections prefer 400-ft elements; dt = 400 ft / steel speed. The
  // slower glass then spans c dt = 352 ft per step: round(4000 / 352) = 11
  // elements of 363.6 ft, still no shorter than c dt.
  const double dt = 400.0 / kSteelC;
  EXPECT_REL(c.dt, dt);
  EXPECT_EQ(elementCounts(c), (std::vector<int>{10, 11}));
  EXPECT_REL(c.feaNodes[10].elementLength, 4000.0 / 11.0);
  EXPECT_GE(c.feaNodes[10].elementLength, kGlassC * dt);
  // Damping follows the slowest speed over the whole string.
  c.SetDampingFactors(1.0, 1.0);
  ASSERT_EQ(c.UpdateCalcdConfig(), 1);
  EXPECT_REL(c.dampCoefUp, M_PI * kGlassC / 16000.0);
}

TEST(FeaGrid, OlderSolverUsesTheFixedGrid) {
  WaveConfig c("PRED", false);
  predictive(c, {rod(2000.0, 1.0), rod(3000.0, 0.875)});
  c.fixedGrid = true;
  ASSERT_EQ(c.UpdateCalcdConfig(), 1);
  // dt = L / 22 / vmax / 1.15 and round(period / dt) points.
  const double e = 5000.0 / 22.0;  // 227.27 ft
  const double dt = e / kSteelC / 1.15;
  EXPECT_REL(c.dt, dt);
  EXPECT_EQ(c.pointCount, static_cast<int>(std::round(6.0 / dt)));  // 515
  EXPECT_EQ(c.fixedNodeCount, 23);
  ASSERT_EQ(c.feaNodeCount, 23);
  for (int j = 0; j < 23; ++j) EXPECT_REL(c.feaNodes[j].elementLength, e);

  // A node's own section is the one holding the point below it: node 8 spans
  // 1818..2045 ft, so it already belongs to the 7/8-in section, and its
  // inertia blends the two weights by the share of the element in each:
  // f = (2045.45 - 2000) / 227.27 = 0.2 below, 0.8 above.
  EXPECT_EQ(c.feaNodes[7].sectionIndex, 0);
  const FiniteElementNode& n = c.feaNodes[8];
  EXPECT_EQ(n.sectionIndex, 1);
  EXPECT_REL(n.depth, 9.0 * e);
  EXPECT_REL(n.axialStiffnessAbove, kA100 * 3.05e7);
  const double f = (9.0 * e - 2000.0) / e;
  const double w = f * kA088 * 492.0 / 144.0 + (1.0 - f) * kA100 * 492.0 / 144.0;
  EXPECT_NEAR(n.inertiaTerm, std::pow(e / dt, 2) * w / kG, 1e-9 * n.inertiaTerm);

  // 23 nodes of L/22: the 22nd ends on the string's bottom, the last one
  // element below it.
  EXPECT_EQ(c.feaNodes[21].depth, 5000.0);
  EXPECT_REL(c.feaNodes[22].depth, 5000.0 + e);

  // Back to the standard solver: the grid follows the sections again.
  c.fixedGrid = false;
  c.configDirty = c.gridDirty = true;
  ASSERT_EQ(c.UpdateCalcdConfig(), 1);
  EXPECT_EQ(c.fixedNodeCount, 0);
  EXPECT_EQ(elementCounts(c), (std::vector<int>{10, 15}));  // 200-ft elements at dt = 200 ft / c
}

TEST(FeaGrid, NodeLimit) {
  // 25-ft elements: 2,500,000 ft make 100,000 nodes; 25 ft more one too many.
  struct Case {
    double length;
    int nodes;
  } cases[] = {{2500000.0, 100000}, {2500025.0, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.nodes);
    LogCapture log;
    WaveConfig c("MEAS", true);
    diagnostic(c, {rod(k.length, 1.0)});
    EXPECT_EQ(c.UpdateCalcdConfig(), k.nodes > 0 ? 1 : 0);
    EXPECT_EQ(c.feaNodeCount, k.nodes);
    EXPECT_EQ(c.HasValidFeaNodes(), k.nodes > 0);
    if (k.nodes) {
      EXPECT_EQ(c.GetFeaNodePump()->depth, k.length);
    } else {
      EXPECT_TRUE(logged(log.take(), "at most 100000"));
    }
  }
}

TEST(FeaGrid, AbsurdSectionIsRefusedWithoutOverflow) {
  LogCapture log;
  WaveConfig c("MEAS", true);
  diagnostic(c, {rod(1e15, 1.0)});  // 4e13 elements would overflow an int
  EXPECT_EQ(c.UpdateCalcdConfig(), 0);
  EXPECT_FALSE(c.HasValidFeaNodes());
  EXPECT_TRUE(logged(log.take(), "no grid"));
}

TEST(FeaGrid, PredictivePointCountLimit) {
  LogCapture log;
  WaveConfig c("PRED", false);
  // 0.001 strokes/min: a 60000-s period over dt = 0.0177 s is 3.4 million points.
  predictive(c, {rod(3000.0, 1.0)}, 0.001);
  EXPECT_EQ(c.UpdateCalcdConfig(), 0);
  EXPECT_TRUE(logged(log.take(), "points per stroke"));
  EXPECT_FALSE(c.HasValidFeaNodes());
  EXPECT_FALSE(c.HasValidArrays());
  EXPECT_EQ(c.pointCount, 0);  // nothing of the refused count was kept

  // 0.01 strokes/min: 338,950 points are within the limit.
  c.SetSpm(0.01);
  ASSERT_EQ(c.UpdateCalcdConfig(), 1);
  EXPECT_EQ(c.pointCount, static_cast<int>(std::ceil(6000.0 / (300.0 / kSteelC))));
}

TEST(FeaGrid, UnusableTimeStepFailsEveryConfiguration) {
  // Diagnostic configurations without a speed: period 0, dt 0.
  for (const char* name : {"MEAS", "UPSC", "PFRIC"}) {
    SCOPED_TRACE(name);
    LogCapture log;
    WaveConfig c(name, true);
    setString(c, {rod(1000.0, 1.0)});
    c.SetPointCount(600);
    EXPECT_EQ(c.UpdateCalcdConfig(), 0);
    EXPECT_FALSE(c.HasValidFeaNodes());
    EXPECT_EQ(c.feaNodeCount, 0);
    EXPECT_TRUE(logged(log.take(), "not usable"));
    // The stale state is retried at the next run, and fails again.
    EXPECT_TRUE(c.configDirty && c.gridDirty);
  }
  // The predictive step comes from the fastest section, even one of no
  // length: an infinite wave speed gives dt = 0.
  LogCapture log;
  WaveConfig c("PRED", false);
  TaperBase_t stiff = rod(0.0, 1.0);
  stiff.modulus = 1e308;
  predictive(c, {rod(3000.0, 1.0), stiff});
  EXPECT_EQ(c.UpdateCalcdConfig(), 0);
  EXPECT_FALSE(c.HasValidFeaNodes());
  EXPECT_TRUE(logged(log.take(), "not usable"));
}

TEST(FeaGrid, FailedUpdateDropsTheEarlierGrid) {
  LogCapture log;
  WaveConfig c("UPSC", true);
  diagnostic(c, {rod(1000.0, 1.0)});
  ASSERT_EQ(c.UpdateCalcdConfig(), 1);
  ASSERT_TRUE(c.HasValidFeaNodes());
  c.SetPointCount(0);
  EXPECT_EQ(c.UpdateCalcdConfig(), 0);
  EXPECT_EQ(c.feaNodes, nullptr);
  EXPECT_EQ(c.feaNodeCount, 0);
  EXPECT_FALSE(c.HasValidRodLoadingArrays());
  EXPECT_TRUE(logged(log.take(), "no points"));

  c.FreeFeaNodes();  // twice is harmless
  EXPECT_EQ(c.feaNodeCount, 0);
}

TEST(FeaGrid, TimeStepChangeAloneKeepsTheGrid) {
  WaveConfig c("MEAS", true);
  diagnostic(c, {rod(1000.0, 1.0)});
  ASSERT_EQ(c.UpdateCalcdConfig(), 1);
  const FiniteElementNode* grid = c.feaNodes;
  c.pointCount = 300;
  c.configDirty = true;
  ASSERT_EQ(c.UpdateCalcdConfig(), 1);
  EXPECT_EQ(c.feaNodes, grid);
  EXPECT_REL(c.dt, 0.02);
  EXPECT_EQ(c.UpdateCalcdConfig(), 1);  // nothing stale: nothing done
  EXPECT_EQ(c.feaNodes, grid);
}

TEST(FeaGrid, StringsWithoutAUsableSectionGiveNoGrid) {
  struct Case {
    const char* what;
    std::vector<TaperBase_t> sections;
    const char* log;
  } cases[] = {
      {"only empty sections", {rod(0.0, 1.0), rod(0.0, 0.875)}, "no rod string"},
      {"a rod of no diameter", {rod(1000.0, 1.0), rod(500.0, 0.0)}, "cannot carry a wave"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    LogCapture log;
    WaveConfig c("MEAS", true);
    diagnostic(c, k.sections);
    EXPECT_EQ(c.UpdateCalcdConfig(), 0);
    EXPECT_FALSE(c.HasValidFeaNodes());
    EXPECT_TRUE(logged(log.take(), k.log));
  }
  LogCapture log;
  WaveConfig none("MEAS", true);
  none.SetPointCount(600);
  EXPECT_EQ(none.UpdateCalcdConfig(), 0);
  none.BuildFeaNodes();
  EXPECT_FALSE(none.HasValidFeaNodes());
}

TEST(FeaGrid, EmptySectionsTakeNoPart) {
  WaveConfig c("MEAS", true);
  diagnostic(c, {rod(0.0, 1.25), rod(1000.0, 1.0), rod(-5.0, 1.0), rod(500.0, 0.75)});
  ASSERT_EQ(c.UpdateCalcdConfig(), 1);
  EXPECT_EQ(elementCounts(c), (std::vector<int>{0, 40, 0, 20}));
  ASSERT_EQ(c.feaNodeCount, 60);
  EXPECT_EQ(c.feaNodes[0].sectionIndex, 1);
  EXPECT_EQ(c.feaNodes[40].sectionIndex, 3);
  EXPECT_REL(c.feaNodes[40].axialStiffnessAbove, kA100 * 3.05e7);
  EXPECT_EQ(c.feaNodes[59].depth, 1500.0);
}

TEST(FeaGrid, ShortElementsStayInTheirSection) {
  // A 0.2-ft section in four elements of 0.05 ft: every element keeps its
  // place, and the grid still ends at the string's bottom.
  WaveConfig c("MEAS", true);
  diagnostic(c, {rod(100.0, 1.0), rod(0.2, 0.875), rod(100.0, 0.75)});
  ASSERT_EQ(c.UpdateCalcdConfig(), 1);
  EXPECT_EQ(elementCounts(c), (std::vector<int>{4, 4, 4}));
  for (int j = 4; j < 8; ++j) EXPECT_EQ(c.feaNodes[j].sectionIndex, 1);
  EXPECT_DOUBLE_EQ(c.feaNodes[7].depth, 100.2);
  EXPECT_DOUBLE_EQ(c.feaNodes[11].depth, 200.2);
}

TEST(FeaGrid, SingleElementMiddleSectionIsReported) {
  LogCapture log;
  WaveConfig c("MEAS", true);
  diagnostic(c, {rod(1000.0, 1.0), rod(20.0, 0.875), rod(1000.0, 0.75)});
  c.nodesPerSection = 1;
  ASSERT_EQ(c.UpdateCalcdConfig(), 1);
  EXPECT_EQ(elementCounts(c), (std::vector<int>{40, 1, 40}));
  EXPECT_TRUE(logged(log.take(), "single element"));
}

TEST(FeaGrid, DumpsLogOneLinePerNode) {
  WaveConfig c("MEAS", true);
  diagnostic(c, {rod(100.0, 1.0)});
  ASSERT_EQ(c.UpdateCalcdConfig(), 1);
  LogCapture log;
  c.PrintFeaNodes();
  EXPECT_EQ(log.take().size(), 4u);
  vorn::PrintFeaNodes(c.feaNodeCount, c.feaNodes);
  EXPECT_EQ(log.take().size(), 5u);  // the count, then one per node
  vorn::PrintFeaNodes(3, nullptr);
  EXPECT_EQ(log.take().size(), 1u);
}

TEST(FeaGrid, EngineReportsTheBuiltGrids) {
  // A 600-point card at 10 strokes/min and a 5000-ft string of 1-in rods:
  // MEAS gets dt = 0.01 s and 200 nodes of 25 ft, and the pump node's
  // buoyancy is 0.433 psi/ft x 5000 ft x 0.785398 in2 = 1700.4 lb.
  LogCapture log;
  vorn v;
  TaperBase_t rods = rod(5000.0, 1.0);
  ASSERT_EQ(v.SetDiagTapers(&rods, 1, 1.0), 1);
  std::vector<double> position(600), load(600, 10000.0);
  for (int i = 0; i < 600; ++i) position[i] = 50.0 - 50.0 * std::cos(2.0 * M_PI * i / 600.0);
  ASSERT_TRUE(v.LoadDyn(10.0, position.data(), load.data(), 600));
  ASSERT_EQ(v.measConfig.UpdateCalcdConfig(), 1);
  const WaveParamsReadOnly_t r = v.GetWaveParamsReadOnly();
  EXPECT_EQ(r.measFeaNodeCount, 200);
  EXPECT_REL(r.measDt, 0.01);
  EXPECT_REL(r.measPumpBuoyancy, 0.433 * 5000.0 * kA100);
}
