// Change tracking of the parameter and settings setters: which analyses each
// changed value marks out of date, and the side effects a change has inside
// the configurations (rod weight in fluid, grid flags, the released
// pump-friction configuration, the grid values read back).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "engine/engine.h"
#include "tests/log_capture.h"
#include "tests/engine/rod_sections.h"

namespace {

// The analyses a change marks out of date, as bits.
constexpr unsigned None = 0, Meas = 1, Upsc = 2, Pred = 4, Pfric = 8, All = 15;

// A well on both sides: 5000 ft of 7/8-in steel rods in 2 3/8-in tubing,
// pump at 5000 ft, anchor at 4800 ft, 8 strokes/min.
std::unique_ptr<vorn> wellEngine() {
  auto v = std::make_unique<vorn>();
  const TaperBase_t t = rod(5000.0, 0.875);
  const TubingBase_t tb{5000.0, 1.995, 2.375, 4.7, 4.6, 80000.0, 0.0, 490.0};
  v->SetDiagTapers(&t, 1, 1.0);
  v->SetPredTapers(&t, 1, 1.0);
  v->SetDiagTubings(&tb, 1);
  v->SetPredTubings(&tb, 1);
  WaveParams_t p = v->GetWaveParams();
  p.diagSpm = p.predSpm = 8.0;
  p.diagAnchorDepth = p.predAnchorDepth = 4800.0;
  v->SetWaveParams(p);
  return v;
}

// Clears all four flags so that only the setter under test can raise them. Whatever wellEngine's
// own setters left set would otherwise show up in every row's result.
void clearMarks(vorn& v) { v.measDirty = v.upscDirty = v.predDirty = v.pfricDirty = false; }

// Packs the four flags into the bit layout of the constants above, so a row's expected set is
// checked with one comparison. For example, measDirty and upscDirty alone give 1 | 2 = 3, which is
// Meas | Upsc.
unsigned marks(const vorn& v) {
  return (v.measDirty ? Meas : 0) | (v.upscDirty ? Upsc : 0) | (v.predDirty ? Pred : 0) |
         (v.pfricDirty ? Pfric : 0);
}

// Turns an edit of one WaveParams_t field into a full get, edit and set round trip on the engine.
// Every other field goes back exactly as it was read, which is why the empty edit must mark
// nothing. The edit is captured by value, so the returned closure does not depend on the
// argument's lifetime.
std::function<void(vorn&)> param(std::function<void(WaveParams_t&)> edit) {
  return [edit](vorn& v) {
    WaveParams_t p = v.GetWaveParams();
    edit(p);
    v.SetWaveParams(p);
  };
}

// Does the same round trip as param for WaveSettings_t, through GetWaveSettings and
// SetWaveSettings.
std::function<void(vorn&)> setting(std::function<void(WaveSettings_t&)> edit) {
  return [edit](vorn& v) {
    WaveSettings_t s = v.GetWaveSettings();
    edit(s);
    v.SetWaveSettings(s);
  };
}

}  // namespace

// Each row applies one setter call to a freshly built well whose marks are cleared, then compares
// the analyses it marked with the expected mask. Rows named refused expect the value to be
// rejected and nothing marked, except the predNodesPerSection 0 row, which expects Pred. For
// fillage 1.7, the row expects the value to be held at 1, and None shows that this equals the
// value already stored.
TEST(RunParameters, EachChangeMarksTheAnalysesThatReadIt) {
  struct Row {
    const char* setter;
    const char* field;
    std::function<void(vorn&)> change;
    // The expected mask, built from Meas, Upsc, Pred and Pfric. All means every analysis,
    // including the pump-friction pass.
    unsigned marked;
  };
  const Row rows[] = {
      {"SetWaveParams", "nothing changed", param([](WaveParams_t&) {}), None},
      {"SetWaveParams", "wellDepth", param([](WaveParams_t& p) { p.wellDepth = 6000; }), None},
      {"SetWaveParams", "diagSpm", param([](WaveParams_t& p) { p.diagSpm = 9; }), Meas | Upsc},
      {"SetWaveParams", "diagSpm refused (0)", param([](WaveParams_t& p) { p.diagSpm = 0; }), None},
      {"SetWaveParams", "diagSpm refused (NaN)", param([](WaveParams_t& p) { p.diagSpm = NAN; }), None},
      {"SetWaveParams", "predSpm", param([](WaveParams_t& p) { p.predSpm = 9; }), Pred},
      {"SetWaveParams", "predSpm refused (-1)", param([](WaveParams_t& p) { p.predSpm = -1; }), None},
      {"SetWaveParams", "predSpm refused (inf)", param([](WaveParams_t& p) { p.predSpm = INFINITY; }), None},
      {"SetWaveParams", "diagDampUp", param([](WaveParams_t& p) { p.diagDampUp = 0.1; }), Meas | Upsc},
      {"SetWaveParams", "diagDampDn", param([](WaveParams_t& p) { p.diagDampDn = 0.1; }), Meas | Upsc},
      {"SetWaveParams", "predDampUp", param([](WaveParams_t& p) { p.predDampUp = 0.1; }), Pred},
      {"SetWaveParams", "predDampDn", param([](WaveParams_t& p) { p.predDampDn = 0.1; }), Pred},
      {"SetWaveParams", "diagSgFluid", param([](WaveParams_t& p) { p.diagSgFluid = 0.8; }), Meas | Upsc},
      {"SetWaveParams", "predSgFluid", param([](WaveParams_t& p) { p.predSgFluid = 0.8; }), Pred},
      // The diagnostic solver reads neither fluid viscosity nor pump nor
      // pressures nor fluid level; the prediction's pump model reads them all.
      {"SetWaveParams", "diagViscFluid", param([](WaveParams_t& p) { p.diagViscFluid = 5; }), None},
      {"SetWaveParams", "diagPlungerDia", param([](WaveParams_t& p) { p.diagPlungerDia = 2; }), None},
      {"SetWaveParams", "diagPlungerLen", param([](WaveParams_t& p) { p.diagPlungerLen = 60; }), None},
      {"SetWaveParams", "diagPlungerFit", param([](WaveParams_t& p) { p.diagPlungerFit = 0.003; }), None},
      {"SetWaveParams", "diagPressureTubing", param([](WaveParams_t& p) { p.diagPressureTubing = 100; }), None},
      {"SetWaveParams", "diagPressureCasing", param([](WaveParams_t& p) { p.diagPressureCasing = 50; }), None},
      {"SetWaveParams", "diagFluidLevel", param([](WaveParams_t& p) { p.diagFluidLevel = 4000; }), None},
      {"SetWaveParams", "predViscFluid", param([](WaveParams_t& p) { p.predViscFluid = 5; }), Pred},
      {"SetWaveParams", "predPlungerDia", param([](WaveParams_t& p) { p.predPlungerDia = 2; }), Pred},
      {"SetWaveParams", "predPlungerLen", param([](WaveParams_t& p) { p.predPlungerLen = 60; }), Pred},
      {"SetWaveParams", "predPlungerFit", param([](WaveParams_t& p) { p.predPlungerFit = 0.003; }), Pred},
      {"SetWaveParams", "predPressureTubing", param([](WaveParams_t& p) { p.predPressureTubing = 100; }), Pred},
      {"SetWaveParams", "predPressureCasing", param([](WaveParams_t& p) { p.predPressureCasing = 50; }), Pred},
      {"SetWaveParams", "predFluidLevel", param([](WaveParams_t& p) { p.predFluidLevel = 4000; }), Pred},
      {"SetWaveParams", "diagPumpDepth", param([](WaveParams_t& p) { p.diagPumpDepth = 4900; }), Meas | Upsc},
      {"SetWaveParams", "diagAnchorDepth", param([](WaveParams_t& p) { p.diagAnchorDepth = 4500; }), Meas | Upsc},
      {"SetWaveParams", "predPumpDepth", param([](WaveParams_t& p) { p.predPumpDepth = 4900; }), Pred},
      {"SetWaveParams", "predAnchorDepth", param([](WaveParams_t& p) { p.predAnchorDepth = 4500; }), Pred},
      {"SetWaveParams", "fo", param([](WaveParams_t& p) { p.fo = 2000; }), Pred},
      {"SetWaveParams", "fillage", param([](WaveParams_t& p) { p.fillage = 0.7; }), Pred},
      {"SetWaveParams", "fillage above 1, held 1", param([](WaveParams_t& p) { p.fillage = 1.7; }), None},
      {"SetWaveParams", "compression", param([](WaveParams_t& p) { p.compression = 0.5; }), Pred},
      {"SetWaveParams", "frictionCoef", param([](WaveParams_t& p) { p.frictionCoef = 0.2; }), All},
      {"SetWaveParams", "frictionCoefStatic", param([](WaveParams_t& p) { p.frictionCoefStatic = 0.5; }), Pred},
      {"SetWaveParams", "fluidCompressibility", param([](WaveParams_t& p) { p.fluidCompressibility = 4; }), Pred},
      {"SetWaveParams", "strokesSimulated", param([](WaveParams_t& p) { p.strokesSimulated = 8; }), Pred},
      {"SetWaveParams", "strokesRecorded", param([](WaveParams_t& p) { p.strokesRecorded = 2; }), Pred},
      {"SetWaveParams", "usePumpingUnitForPosition",
       param([](WaveParams_t& p) { p.usePumpingUnitForPosition = true; }), Pred},
      {"SetWaveSettings", "nothing changed", setting([](WaveSettings_t&) {}), None},
      {"SetWaveSettings", "predAlgorithmType", setting([](WaveSettings_t& s) { s.predAlgorithmType = OLD; }), Pred},
      {"SetWaveSettings", "predNodesPerSection", setting([](WaveSettings_t& s) { s.predNodesPerSection = 20; }),
       Pred},
      {"SetWaveSettings", "predNodesPerSection refused (0)",
       setting([](WaveSettings_t& s) { s.predNodesPerSection = 0; }), Pred},
      {"SetWaveSettings", "hydrostaticLoads", setting([](WaveSettings_t& s) { s.hydrostaticLoads = true; }),
       Meas | Upsc | Pred},
      {"SetWaveSettings", "normalizePumpPosition",
       setting([](WaveSettings_t& s) { s.normalizePumpPosition = true; }), Meas | Upsc | Pred},
      {"SetWaveSettings", "extraParams", setting([](WaveSettings_t& s) { s.extraParams = 1; }), Pred},
      {"SetWaveSettings", "skipMeas", setting([](WaveSettings_t& s) { s.skipMeas = true; }), None},
      {"SetWaveSettings", "skipUpsc", setting([](WaveSettings_t& s) { s.skipUpsc = true; }), None},
      {"SetWaveSettings", "skipPred", setting([](WaveSettings_t& s) { s.skipPred = true; }), None},
      {"SetWaveSettings", "runPfric on", setting([](WaveSettings_t& s) { s.runPfric = true; }), Pred | Pfric},
      {"SetWaveSettings", "suppressDataSync", setting([](WaveSettings_t& s) { s.suppressDataSync = true; }), None},
      {"SetWaveSettings", "fluidInertia", setting([](WaveSettings_t& s) { s.fluidInertia = true; }), Pred},
      {"SetWaveSettings", "maxOutputPoints", setting([](WaveSettings_t& s) { s.maxOutputPoints = 500; }), None},
      {"SetPredFrictionCoefOverride", "frictionCoef", [](vorn& v) { v.SetPredFrictionCoefOverride(0.2); }, All},
      {"SetPredFrictionCoefOverride", "frictionCoef unchanged",
       [](vorn& v) { v.SetPredFrictionCoefOverride(0.3); }, None},
  };
  LogCapture log;  // keeps the refusals' lines out of the test output
  // A new engine for each row keeps one row's change from becoming the next row's baseline. For
  // example, after the predSpm 9 row, a later predSpm row would otherwise compare against 9 rather
  // than the well's 8.
  for (const Row& row : rows) {
    auto v = wellEngine();
    clearMarks(*v);
    row.change(*v);
    // The setter and field names go into the failure message because, inside the table loop, they
    // are the only way to tell which row failed. The SetPredFrictionCoefOverride(0.3) row
    // expecting None shows that the well's coefficient is already 0.3.
    EXPECT_EQ(marks(*v), row.marked) << row.setter << " " << row.field;
  }
}

// Changing diagSgFluid recomputes the rod weight in fluid on the measured and upscaled
// configurations and marks their grids. The predictive configuration keeps its water gravity and
// its clean grid.
TEST(RunParameters, FluidGravityRefinalisesTheDiagnosticRodStringsOnly) {
  auto v = wellEngine();
  // 5000 ft x 2.224 lb/ft in air; buoyancy factor 1 - sg x 62.4 / 492.
  const double inWater = 5000.0 * 2.224 * (1.0 - 62.4 / 492.0);
  // Worked numbers: 5000 × 2.224 = 11120 lb in air. Water gives a factor of 1 − 0.12683 = 0.87317,
  // so about 9709.7 lb. An sg of 0.8 gives 1 − 0.10146 = 0.89854, so about 9991.7 lb.
  const double inOil = 5000.0 * 2.224 * (1.0 - 0.8 * 62.4 / 492.0);
  // Shows that the diagnostic side starts with the gravity of water, before any edit.
  ASSERT_NEAR(v->measConfig.GetRwf(), inWater, 1e-6);
  // The grid flags are cleared after setup so that only the gravity change can raise them.
  v->measConfig.gridDirty = v->upscConfig.gridDirty = v->predConfig.gridDirty = false;

  WaveParams_t p = v->GetWaveParams();
  p.diagSgFluid = 0.8;
  v->SetWaveParams(p);
  EXPECT_NEAR(v->measConfig.GetRwf(), inOil, 1e-6);
  EXPECT_NEAR(v->upscConfig.GetRwf(), inOil, 1e-6);
  // Only diagSgFluid changed, so the prediction still has the water weight computed at setup.
  EXPECT_NEAR(v->predConfig.GetRwf(), inWater, 1e-6);
  EXPECT_EQ(v->upscConfig.sgFluid, 0.8);
  // Every buoyancy term of the grid changes with the gravity.
  EXPECT_TRUE(v->measConfig.gridDirty && v->upscConfig.gridDirty);
  EXPECT_FALSE(v->predConfig.gridDirty);
}

// A diagnostic pump depth moves only the measured and upscaled configurations, and a predictive
// anchor depth moves only the predictive one.
TEST(RunParameters, DepthsMoveTheTubingOnEachSide) {
  auto v = wellEngine();
  WaveParams_t p = v->GetWaveParams();
  // wellEngine never sets a pump depth, yet it reads 5000, the length of the rods and tubing it
  // did set.
  EXPECT_EQ(p.diagPumpDepth, 5000.0);
  EXPECT_EQ(p.diagAnchorDepth, 4800.0);
  p.diagPumpDepth = 4900.0;
  p.predAnchorDepth = 4000.0;
  v->SetWaveParams(p);
  EXPECT_EQ(v->measConfig.GetPumpDepth(), 4900.0);
  EXPECT_EQ(v->upscConfig.GetPumpDepth(), 4900.0);
  EXPECT_EQ(v->predConfig.GetPumpDepth(), 5000.0);
  EXPECT_EQ(v->predConfig.GetAnchorDepth(), 4000.0);
  EXPECT_EQ(v->measConfig.GetAnchorDepth(), 4800.0);
}

// Uses an engine with no well, clearing the predictive flags so that the settings change alone
// must raise them.
TEST(RunParameters, SettingsReachThePredictiveGrid) {
  LogCapture log;
  vorn v;
  v.predConfig.configDirty = v.predConfig.gridDirty = false;
  WaveSettings_t s = v.GetWaveSettings();
  s.predAlgorithmType = OLD;
  s.predNodesPerSection = 25;
  v.SetWaveSettings(s);
  EXPECT_EQ(v.predAlgorithm(), OLD);
  // Choosing the OLD algorithm turns on the fixed grid, and the node count is copied into the
  // predictive configuration.
  EXPECT_TRUE(v.predConfig.fixedGrid);
  EXPECT_EQ(v.predConfig.nodesPerSection, 25);
  EXPECT_TRUE(v.predConfig.configDirty && v.predConfig.gridDirty);

  // Both values are out of range. Algorithm 7 falls back to STANDARD, which turns the fixed grid
  // off, while 1001 nodes is refused and 25 stays in both the configuration and the settings.
  s.predAlgorithmType = 7;
  s.predNodesPerSection = 1001;
  v.SetWaveSettings(s);
  EXPECT_EQ(v.predAlgorithm(), STANDARD);
  EXPECT_FALSE(v.predConfig.fixedGrid);
  EXPECT_EQ(v.predConfig.nodesPerSection, 25);
  EXPECT_EQ(v.GetWaveSettings().predNodesPerSection, 25);
  EXPECT_EQ(v.measConfig.nodesPerSection, 4);  // the diagnostic grids keep theirs
}

// Switching runPfric off must return the pump-friction configuration to empty and clear its dirty
// flag.
TEST(RunParameters, SwitchingThePumpFrictionPassOffReleasesIt) {
  vorn v;
  WaveSettings_t s = v.GetWaveSettings();
  s.runPfric = true;
  v.SetWaveSettings(s);

  WaveConfig& c = v.pfricConfig;
  // Every array, vector and count below is filled with something nonzero so that the reset of each
  // one can be seen.
  c.SetPointCount(300);
  ASSERT_EQ(c.ClearAndReallocArrays(), 1);
  // These raw arrays are handed to the configuration. After the switch, the test expects both
  // pointers back as nullptr.
  c.rodLoadMax = new double[11];
  c.rodLoadMin = new double[11];
  c.cards.enabled = true;
  ASSERT_EQ(c.cards.ReallocIntermediateCards(10, 300), 1);
  c.sideLoad.assign(10, 1.0);
  c.dragProfile.assign(10, 1.0);
  c.profileDepth.assign(10, 1.0);
  c.depthLoadMax.assign(10, 1.0);
  c.depthLoadMin.assign(10, 1.0);
  c.depthLoadCount = 10;
  c.cardPositions.assign(20, 1.0);
  c.cardLoads.assign(20, 1.0);
  c.cardCount = 2;
  c.cardPointCount = 10;
  // The flag is set by hand so that its clearing by the switch-off is visible.
  v.pfricDirty = true;

  s.runPfric = false;
  v.SetWaveSettings(s);
  EXPECT_EQ(c.pointCount, 0);
  EXPECT_FALSE(c.HasValidArrays());
  EXPECT_EQ(c.surfacePosition, nullptr);
  EXPECT_EQ(c.rodLoadMax, nullptr);
  EXPECT_EQ(c.rodLoadMin, nullptr);
  EXPECT_EQ(c.cards.loads, nullptr);
  EXPECT_EQ(c.cards.rowCount, 0);
  EXPECT_TRUE(c.sideLoad.empty() && c.dragProfile.empty() && c.profileDepth.empty());
  EXPECT_TRUE(c.depthLoadMax.empty() && c.depthLoadMin.empty());
  EXPECT_EQ(c.depthLoadCount, 0);
  EXPECT_TRUE(c.cardPositions.empty() && c.cardLoads.empty());
  EXPECT_EQ(c.cardCount, 0);
  EXPECT_EQ(c.cardPointCount, 0);
  EXPECT_FALSE(v.pfricDirty);
}

// GetWaveParamsReadOnly copies node counts, time steps, point counts and periods straight from
// each configuration.
TEST(RunParameters, ReadOnlyValuesFollowTheConfigurations) {
  vorn v;
  v.measConfig.feaNodeCount = 40;
  v.upscConfig.feaNodeCount = 41;
  v.predConfig.feaNodeCount = 12;
  v.measConfig.dt = 0.025;
  v.predConfig.dt = 0.001;
  v.measConfig.pointCount = 300;
  v.predConfig.pointCount = 7500;
  v.measConfig.period = 7.5;
  v.predConfig.period = 6.0;
  v.predConfig.cardCount = 31;
  WaveParamsReadOnly_t r = v.GetWaveParamsReadOnly();
  EXPECT_EQ(r.measFeaNodeCount, 40);
  EXPECT_EQ(r.upscFeaNodeCount, 41);
  EXPECT_EQ(r.predFeaNodeCount, 12);
  EXPECT_EQ(r.measDt, 0.025);
  EXPECT_EQ(r.predDt, 0.001);
  EXPECT_EQ(r.measPointCount, 300);
  EXPECT_EQ(r.predPointCount, 7500);
  EXPECT_EQ(r.measPeriod, 7.5);
  EXPECT_EQ(r.predPeriod, 6.0);
  EXPECT_EQ(r.measPumpBuoyancy, 0.0);  // no grid: no pump node
  EXPECT_EQ(r.predPumpBuoyancy, 0.0);

  // The implicit solver reports its own mesh and step, nothing before it
  // has run, never the explicit grid.
  v.waveSettings.predAlgorithmType = EXPERIMENTAL;
  // Under EXPERIMENTAL, the explicit values set above (12 nodes, 0.001 s) are ignored. The
  // implicit fields are still zero, so zero is reported.
  EXPECT_EQ(v.GetWaveParamsReadOnly().predFeaNodeCount, 0);
  EXPECT_EQ(v.GetWaveParamsReadOnly().predDt, 0.0);
  v.predConfig.implicitElementCount = 30;
  v.predConfig.implicitDt = 0.0075;
  EXPECT_EQ(v.GetWaveParamsReadOnly().predFeaNodeCount, 30);
  EXPECT_EQ(v.GetWaveParamsReadOnly().predDt, 0.0075);
}

TEST(RunParameters, StoresFoAndPumpPressuresOfThePrediction) {
  // Only the predictive side is edited here, so foCalculated, pip and pdp are all derived from the
  // prediction's values.
  auto v = wellEngine();
  WaveParams_t p = v->GetWaveParams();
  p.predPlungerDia = 2.0;
  p.predSgFluid = 0.9;
  p.predFluidLevel = 3000.0;
  p.predPressureTubing = 150.0;
  p.predPressureCasing = 40.0;
  p.diagPlungerDia = 1.0;  // the diagnostic side plays no part
  v->SetWaveParams(p);
  // Pump at 5000 ft. Fo = (3000 x 0.433 x 0.9 + 150 - 40) x pi/4 x 4
  // = 1279.1 x pi; PIP = 2000 x 0.433 x 0.9 + 40 = 819.4;
  // PDP = 5000 x 0.433 x 0.9 + 150 = 2098.5.
  EXPECT_NEAR(v->foCalculated, 1279.1 * 3.141592653589793, 1e-9);
  // The 2000 ft column is the pump depth less the fluid level, 5000 − 3000. 2000 × 0.433 × 0.9 =
  // 779.4, plus the casing's 40 psi.
  EXPECT_NEAR(v->pip, 819.4, 1e-9);
  // The full 5000 ft column gives 1948.5, plus the tubing's 150 psi.
  EXPECT_NEAR(v->pdp, 2098.5, 1e-9);
}
