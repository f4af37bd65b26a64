// Design validation on the engine object itself, for what no export can set up:
// sections without modulus or density (the setters put in the steel
// defaults), the run failed flags, the closure of a predicted pump card and
// fillage values outside the setter's 0..1.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/engine.h"
#include "tests/engine/rod_sections.h"

namespace {

std::vector<ValidationIssue_t> validate(const vorn& v) {
  std::vector<ValidationIssue_t> out(64);
  out.resize(static_cast<size_t>(v.ValidateDesign(out.data(), static_cast<int>(out.size()))));
  return out;
}

// Only the issues of codes lo..hi, in the order reported.
std::vector<ValidationIssue_t> only(const std::vector<ValidationIssue_t>& all, int lo, int hi) {
  std::vector<ValidationIssue_t> out;
  for (const auto& i : all)
    if (i.code >= lo && i.code <= hi) out.push_back(i);
  return out;
}

std::vector<int> codes(const std::vector<ValidationIssue_t>& issues) {
  std::vector<int> out;
  for (const auto& i : issues) out.push_back(i.code);
  return out;
}

// Loads a predicted pump card of n points into PRED as a run would leave it.
void setPredPumpCard(vorn& v, const std::vector<double>& position, const std::vector<double>& load) {
  v.predConfig.SetPointCount(static_cast<int>(position.size()));
  ASSERT_EQ(v.predConfig.ClearAndReallocArrays(), 1);
  for (size_t i = 0; i < position.size(); ++i) {
    v.predConfig.pumpPosition[i] = position[i];
    v.predConfig.pumpLoad[i] = load[i];
  }
  v.predConfig.resultsHeld = true;  // as a run of the prediction leaves it
}

}  // namespace

TEST(ValidateDesignUnit, SectionWithoutModulusOrDensity) {
  vorn v;
  const double card[] = {0.0, 100.0};
  const double loads[] = {5000.0, 9000.0};
  ASSERT_TRUE(v.LoadDyn(8.0, card, loads, 2));
  const TaperBase_t rods[] = {rod(2500.0, 0.875), rod(2500.0, 0.75)};
  ASSERT_EQ(v.SetDiagTapers(rods, 2, 1.0), 1);
  ASSERT_EQ(v.SetPredTapers(rods, 2, 1.0), 1);
  // Each check names the section's 1-based position; a section may be
  // missing either value.
  v.measConfig.taperObj->items[1].modulus = 0.0;
  v.predConfig.taperObj->items[0].density = 0.0;
  v.predConfig.taperObj->items[1].modulus = 0.0;
  const auto got = only(validate(v), 1001, 1008);
  ASSERT_EQ(codes(got), (std::vector<int>{1007, 1008, 1008}));
  EXPECT_EQ(got[0].severity, Error);
  EXPECT_EQ(got[0].valueA, 2.0);
  EXPECT_EQ(got[1].valueA, 1.0);
  EXPECT_EQ(got[2].valueA, 2.0);
  for (const auto& i : got) EXPECT_EQ(i.valueB, 0.0);
}

TEST(ValidateDesignUnit, RunFailedFlags) {
  struct Case {
    bool meas, upsc, pred, pfric;
    std::vector<int> want;
  };
  const Case cases[] = {
      {false, false, false, false, {}},
      {true, false, false, false, {8001}},
      {false, true, false, false, {8002}},
      {false, false, true, false, {8003}},
      {false, false, false, true, {8005}},
      {true, true, true, true, {8001, 8002, 8003, 8005}},
  };
  for (const Case& c : cases) {
    vorn v;
    v.measFailed = c.meas;
    v.upscFailed = c.upsc;
    v.predFailed = c.pred;
    v.pfricFailed = c.pfric;
    const auto got = only(validate(v), 8000, 8999);
    ASSERT_EQ(codes(got), c.want);
    for (const auto& i : got) {
      // A failed pump-friction pass leaves the prediction usable.
      EXPECT_EQ(i.severity, i.code == 8005 ? Warning : RunFailed) << i.code;
      EXPECT_EQ(i.valueA, 0.0);
      EXPECT_EQ(i.valueB, 0.0);
    }
  }
}

TEST(ValidateDesignUnit, PredictedPumpCardClosure) {
  // A square card over 0..100 in and 1000..3000 lb; its last point is moved
  // away from the first. Ranges: 100 in and 2000 lb, so the limits are 2 in
  // and 40 lb (open only beyond them).
  struct Case {
    const char* name;
    double lastPosition, lastLoad;
    bool open;
  };
  const Case cases[] = {
      {"closed", 0.0, 1000.0, false},
      {"2 in apart, at the limit", 2.0, 1000.0, false},
      {"3 in apart", 3.0, 1000.0, true},
      {"40 lb apart, at the limit", 0.0, 1040.0, false},
      {"60 lb apart", 0.0, 1060.0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vorn v;
    setPredPumpCard(v, {0.0, 100.0, 100.0, 0.0, c.lastPosition}, {1000.0, 1000.0, 3000.0, 3000.0, c.lastLoad});
    const auto got = only(validate(v), 8000, 8999);
    if (!c.open) {
      EXPECT_TRUE(got.empty());
      continue;
    }
    ASSERT_EQ(codes(got), std::vector<int>{8004});
    EXPECT_EQ(got[0].severity, Advisory);
    EXPECT_DOUBLE_EQ(got[0].valueA, c.lastPosition);
    EXPECT_DOUBLE_EQ(got[0].valueB, c.lastLoad - 1000.0);
  }

  // A flat card has no range to compare with; one point is no card.
  vorn flat;
  setPredPumpCard(flat, {5.0, 5.0, 5.0}, {100.0, 100.0, 100.0});
  EXPECT_TRUE(only(validate(flat), 8004, 8004).empty());
  vorn single;
  setPredPumpCard(single, {5.0}, {100.0});
  EXPECT_TRUE(only(validate(single), 8004, 8004).empty());

  // In the run order: failed prediction, open card, failed friction pass.
  vorn v;
  setPredPumpCard(v, {0.0, 100.0, 100.0, 0.0, 50.0}, {1000.0, 1000.0, 3000.0, 3000.0, 2000.0});
  v.predFailed = v.pfricFailed = true;
  EXPECT_EQ(codes(only(validate(v), 8000, 8999)), (std::vector<int>{8003, 8004, 8005}));
}

TEST(ValidateDesignUnit, FillageForTheImplicitSolver) {
  struct Case {
    double fillage;
    bool flagged;
  };
  // A fraction 0..1 or a percentage above 1.5 up to 100 is plausible.
  const Case cases[] = {{-0.1, true}, {0.0, false},  {0.75, false},  {1.0, false},  {1.2, true},
                        {1.5, true},  {1.6, false},  {75.0, false},  {100.0, false}, {100.5, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fillage);
    vorn v;
    WaveSettings_t s = v.GetWaveSettings();
    s.predAlgorithmType = EXPERIMENTAL;
    v.SetWaveSettings(s);
    v.fillage = c.fillage;
    const auto got = only(validate(v), 9000, 9999);
    if (!c.flagged) {
      EXPECT_TRUE(got.empty());
      continue;
    }
    ASSERT_EQ(codes(got), std::vector<int>{9004});
    EXPECT_EQ(got[0].severity, Warning);
    EXPECT_EQ(got[0].valueA, c.fillage);
  }
  // Other solvers read the fillage as it stands.
  vorn v;
  v.fillage = 1.2;
  EXPECT_TRUE(only(validate(v), 9000, 9999).empty());
}
