// The run driver inside the engine: which analyses a RunDesign call runs
// (only those out of date and not switched off, in a fixed order), how their
// failures are kept, and what happens without a measured card. A run is
// recognised by the pump card it overwrites: the tests plant a value there
// and look whether it survives.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "tests/log_capture.h"
#include "tests/engine/rod_sections.h"

namespace {

constexpr double kPlanted = 1.0e9;

void setTapers(vorn& v, double topDiameter = 1.0) {
  const TaperBase_t t[3] = {rod(2000.0, topDiameter, 2.904), rod(2500.0, 0.875, 2.224), rod(3500.0, 0.75, 1.63)};
  ASSERT_EQ(v.SetDiagTapers(t, 3, 1.0), 1);
}

// The upscaled card at its own point count, as the design readers set it.
void setUpscaledPoints(vorn& v, int n) {
  v.upscConfig.SetPointCount(n);
  ASSERT_EQ(v.upscConfig.ClearAndReallocArrays(), 1);
  ASSERT_TRUE(v.RecalculateUpscaledPoints());
}

void loadCard(vorn& v) {
  const int n = 200;
  std::vector<double> pos(n), load(n);
  for (int i = 0; i < n; ++i) {
    pos[i] = 50.0 * (1.0 - std::cos(2.0 * M_PI * i / n));
    load[i] = 17000.0 + 3000.0 * std::sin(2.0 * M_PI * i / n);
  }
  ASSERT_TRUE(v.LoadDyn(8.0, pos.data(), load.data(), n));
}

// A well with a measured card and an upscaled card of 300 points.
std::unique_ptr<vorn> readyWell() {
  auto v = std::make_unique<vorn>();
  v->SetFourierCoeffCountPos(12);
  v->SetFourierCoeffCountLoad(12);
  setTapers(*v);
  loadCard(*v);
  setUpscaledPoints(*v, 300);
  return v;
}

void plant(vorn& v) {
  v.measConfig.pumpLoad[0] = kPlanted;
  v.upscConfig.pumpLoad[0] = kPlanted;
}
bool measRan(const vorn& v) { return v.measConfig.pumpLoad[0] != kPlanted; }
bool upscRan(const vorn& v) { return v.upscConfig.pumpLoad[0] != kPlanted; }

void changeSettings(vorn& v, void (*edit)(WaveSettings_t&)) {
  WaveSettings_t s = v.GetWaveSettings();
  edit(s);
  ASSERT_EQ(v.SetWaveSettings(s), 1);
}

size_t lineOf(const std::vector<std::string>& lines, const std::string& text) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find(text) != std::string::npos) return i;
  return lines.size();
}

TEST(RunDriver, RerunsOnlyWhatIsOutOfDate) {
  auto v = readyWell();
  ASSERT_EQ(v->RunDesign(), 1);
  EXPECT_FALSE(v->measDirty || v->upscDirty || v->predDirty);
  EXPECT_FALSE(v->measFailed);
  EXPECT_FALSE(v->upscFailed);
  EXPECT_TRUE(v->predFailed);  // no predictive solver yet, and no predictive rod string
  EXPECT_GE(v->runTimeMs, 0);

  // Nothing changed: nothing runs.
  plant(*v);
  ASSERT_EQ(v->RunDesign(), 1);
  EXPECT_TRUE(!measRan(*v) && !upscRan(*v));

  // A value only the prediction reads leaves both diagnostic runs alone.
  WaveParams_t p = v->GetWaveParams();
  p.predSpm = 6.5;
  v->SetWaveParams(p);
  EXPECT_TRUE(v->predDirty);
  EXPECT_FALSE(v->measDirty || v->upscDirty);
  ASSERT_EQ(v->RunDesign(), 1);
  EXPECT_TRUE(!measRan(*v) && !upscRan(*v));

  // Diagnostic damping reruns both diagnostic analyses.
  p.diagDampUp = 0.2;
  v->SetWaveParams(p);
  ASSERT_EQ(v->RunDesign(), 1);
  EXPECT_TRUE(measRan(*v) && upscRan(*v));
  EXPECT_FALSE(v->measFailed || v->upscFailed);
}

TEST(RunDriver, SkipsWhatTheSettingsSwitchOffAndKeepsItOutOfDate) {
  auto v = readyWell();
  changeSettings(*v, [](WaveSettings_t& s) { s.skipMeas = true; s.skipPred = true; s.runPfric = true; });
  LogCapture log;
  ASSERT_EQ(v->RunDesign(), 1);
  EXPECT_TRUE(v->measDirty);
  EXPECT_TRUE(v->predDirty);
  EXPECT_FALSE(v->upscDirty);
  EXPECT_FALSE(v->upscFailed);
  EXPECT_FALSE(log.contains("not available"));  // neither prediction nor pump-friction pass
  EXPECT_FALSE(v->pfricFailed);

  // The skipped run catches up once it is switched back on.
  plant(*v);
  changeSettings(*v, [](WaveSettings_t& s) { s.skipMeas = false; });
  ASSERT_EQ(v->RunDesign(), 1);
  EXPECT_TRUE(measRan(*v));
  EXPECT_FALSE(upscRan(*v));
  EXPECT_FALSE(v->measDirty);
}

TEST(RunDriver, RunsMeasuredUpscaledPredictionAndPumpFrictionInThisOrder) {
  auto v = readyWell();
  // A string too short for the predictive grid: the prediction fails with a
  // line of its own.
  const TaperBase_t predRods[1] = {rod(150.0, 0.875, 2.224)};
  ASSERT_EQ(v->SetPredTapers(predRods, 1, 1.0), 1);
  WaveParams_t p = v->GetWaveParams();
  p.predSpm = 8.0;
  v->SetWaveParams(p);
  changeSettings(*v, [](WaveSettings_t& s) { s.runPfric = true; });
  // Make both diagnostic runs fail so that each leaves a line.
  const TaperBase_t broken[2] = {rod(4000.0, 1.0, 2.904), rod(4000.0, 0.0, 2.224)};
  ASSERT_EQ(v->SetDiagTapers(broken, 2, 1.0), 1);
  LogCapture log;
  ASSERT_EQ(v->RunDesign(), 1);
  const auto lines = log.take();
  const size_t meas = lineOf(lines, "MEAS: rod section 1");
  const size_t upsc = lineOf(lines, "UPSC: rod section 1");
  const size_t pred = lineOf(lines, "PRED: the grid has");
  const size_t pfric = lineOf(lines, "PFRIC: the prediction failed");
  ASSERT_LT(pfric, lines.size());
  EXPECT_LT(meas, upsc);
  EXPECT_LT(upsc, pred);
  EXPECT_LT(pred, pfric);
  EXPECT_TRUE(v->measFailed && v->upscFailed && v->predFailed && v->pfricFailed);
}

// A section without area has no stiffness and no wave speed: the analysis
// fails with a line that names it, and that failure stands until the
// analysis runs again.
TEST(RunDriver, FailedAnalysisKeepsItsFailureUntilItRunsAgain) {
  auto v = std::make_unique<vorn>();
  setTapers(*v, 0.0);
  loadCard(*v);
  LogCapture log;
  ASSERT_EQ(v->RunDesign(), 1);
  EXPECT_TRUE(v->measFailed);
  EXPECT_TRUE(log.contains("MEAS: rod section 0 () cannot carry a wave"));
  for (double x : v->measDynoMaxMin) EXPECT_EQ(x, 0.0);

  ASSERT_EQ(v->RunDesign(), 1);  // nothing out of date
  EXPECT_TRUE(v->measFailed);
  EXPECT_TRUE(v->predFailed);

  setTapers(*v);
  ASSERT_EQ(v->RunDesign(), 1);
  EXPECT_FALSE(v->measFailed);
  // Extremes of the successful run: surface position 0..100 in.
  EXPECT_DOUBLE_EQ(v->measDynoMaxMin[0], 100.0);
  EXPECT_DOUBLE_EQ(v->measDynoMaxMin[1], 0.0);
  EXPECT_LT(v->measDynoMaxMin[5], v->measDynoMaxMin[4]);
}

TEST(RunDriver, WithoutMeasuredCardOnlyAPumpingUnitPredictionRuns) {
  {
    vorn v;
    setTapers(v);
    v.predDirty = true;
    LogCapture log;
    ASSERT_EQ(v.RunDesign(), 1);
    EXPECT_FALSE(v.measDirty || v.upscDirty || v.predDirty);
    EXPECT_FALSE(v.measFailed || v.upscFailed || v.predFailed);
    EXPECT_TRUE(log.contains("no measured card"));
    EXPECT_FALSE(log.contains("Cannot run the PRED prediction"));
  }
  {
    vorn v;
    setTapers(v);
    WaveParams_t p = v.GetWaveParams();
    p.usePumpingUnitForPosition = true;
    v.SetWaveParams(p);
    LogCapture log;
    ASSERT_EQ(v.RunDesign(), 1);
    EXPECT_FALSE(v.measFailed || v.upscFailed);
    EXPECT_TRUE(v.predFailed);
    EXPECT_TRUE(log.contains("Cannot run the PRED prediction"));  // no predictive rod string
  }
}

// The implicit solver keeps its cards at depth in arrays of its own. Cards
// that another solver recorded on the grid are gone once it has run: with
// recording off it has none, and a card of the same point count must not
// bring the old ones back to the getters.
TEST(RunDriver, TheImplicitSolverLeavesNoCardsOfAnotherSolverBehind) {
  LogCapture quiet;
  vorn v;
  const TaperBase_t rods[2] = {rod(3000.0, 0.875, 2.224), rod(2000.0, 0.75, 1.634)};
  ASSERT_EQ(v.SetPredTapers(rods, 2, 1.0), 1);
  WaveParams_t p = v.GetWaveParams();
  p.predSpm = 4.0;
  p.predDampUp = p.predDampDn = 0.1;
  p.predPlungerDia = 1.75;
  p.fo = 4000.0;
  p.usePumpingUnitForPosition = true;
  ASSERT_EQ(v.SetWaveParams(p), 1);
  v.SetSaveIntermediateCards(false, true);
  ASSERT_EQ(v.RunDesign(), 1);
  ASSERT_FALSE(v.predFailed);
  ASSERT_GT(v.predConfig.cards.rowCount, 0);

  v.SetSaveIntermediateCards(false, false);
  changeSettings(v, [](WaveSettings_t& s) { s.predAlgorithmType = EXPERIMENTAL; });
  ASSERT_EQ(v.RunDesign(), 1);
  ASSERT_FALSE(v.predFailed);
  EXPECT_EQ(v.predConfig.cards.rowCount, 0);
  EXPECT_EQ(v.predConfig.cards.positions, nullptr);
  EXPECT_EQ(v.predConfig.cardCount, 0);
}

TEST(RunDriver, AlgorithmTypeChoosesThePredictiveSolver) {
  const struct {
    int type;
    const char* line;
  } cases[] = {{STANDARD, "Cannot run the PRED prediction"},
               {OLD, "Cannot run CalcWavePred() because all fields have not been set."},
               {EXPERIMENTAL, "CalcWavePredExperimental(): PRED has no rod string"},
               {STANDARD_LOADING_MODEL, "Cannot run the PRED prediction"}};
  for (const auto& c : cases) {
    auto v = readyWell();
    WaveSettings_t s = v->GetWaveSettings();
    s.predAlgorithmType = c.type;
    v->SetWaveSettings(s);
    LogCapture log;
    ASSERT_EQ(v->RunDesign(), 1);
    EXPECT_TRUE(log.contains(c.line)) << c.type;
    EXPECT_TRUE(v->predFailed);
    for (double x : v->predDynoMaxMin) EXPECT_EQ(x, 0.0);
  }
}

}  // namespace

// The two run budgets at their edges. Work: nodes x points x strokes, so
// 100000 x 200000 x 5 = 1e11 is the last allowed; one point more is over.
// Cards: (nodes + 1) x points x 16 bytes; 8 GiB = 8589934592 bytes is
// 1024 rows of 524288 points exactly.
TEST(RunBudget, NodeUpdatesAtTheEdgeOfTheBudget) {
  WaveConfig c("PRED", false);
  c.feaNodeCount = 100000;
  c.pointCount = 200000;
  EXPECT_EQ(vorn::NodeUpdates(100000, 200000, 5), 1.0e11);
  LogCapture log;
  EXPECT_TRUE(vorn::WithinRunBudget(c, 5));
  EXPECT_TRUE(log.take().empty());
  c.pointCount = 200001;
  EXPECT_FALSE(vorn::WithinRunBudget(c, 5));
  EXPECT_TRUE(log.contains("PRED: 100000 grid nodes x 200001 points x 5 strokes = 1e+11 node updates"));
  EXPECT_TRUE(vorn::WithinRunBudget(c, 4));
  c.feaNodeCount = 0;  // no grid: the solver reports that itself
  EXPECT_TRUE(vorn::WithinRunBudget(c, 50));
}

TEST(RunBudget, CardsOverTheMemoryBudgetAreNotRecordedAndRecordingStaysOn) {
  EXPECT_EQ(IntermediateCards::RecordingBytes(1023, 524288), VORN_MAX_CARD_RECORDING_BYTES);
  IntermediateCards cards;
  cards.enabled = true;
  LogCapture log;
  EXPECT_EQ(cards.ReallocIntermediateCards(1023, 524289), 0);
  EXPECT_TRUE(log.contains("Intermediate cards of 1024 depths x 524289 points need 8192 MiB"));
  EXPECT_EQ(cards.loads, nullptr);
  EXPECT_EQ(cards.positions, nullptr);
  EXPECT_EQ(cards.rowCount, 0);
  EXPECT_TRUE(cards.enabled);
  // Within the budget the same object records again.
  EXPECT_EQ(cards.ReallocIntermediateCards(9, 100), 1);
  EXPECT_EQ(cards.rowCount, 10);
  EXPECT_EQ(cards.columnCount, 100);
}
