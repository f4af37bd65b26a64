// The parameter and settings blocks through the exported interface: defaults,
// reading back, the limits the setters hold values to, refused values, the
// derived grid values and the configuration dump of the design summary.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "tests/log_capture.h"
#include "vorn.h"
#include "tests/engine/rod_sections.h"

namespace {

// Reads the object's raw bytes, padding included, so it holds only when the whole struct, not just
// its fields, is zero-filled.
template <class T>
bool allZero(const T& t) {
  unsigned char bytes[sizeof(T)];
  std::memcpy(bytes, &t, sizeof t);
  for (unsigned char b : bytes)
    if (b) return false;
  return true;
}

// Field by field: a copy need not carry the padding bytes along.
bool sameSettings(const WaveSettings_t& a, const WaveSettings_t& b) {
  return a.predAlgorithmType == b.predAlgorithmType && a.predNodesPerSection == b.predNodesPerSection &&
         a.hydrostaticLoads == b.hydrostaticLoads && a.normalizePumpPosition == b.normalizePumpPosition &&
         a.extraParams == b.extraParams && a.skipMeas == b.skipMeas && a.skipUpsc == b.skipUpsc &&
         a.skipPred == b.skipPred && a.runPfric == b.runPfric && a.suppressDataSync == b.suppressDataSync &&
         a.fluidInertia == b.fluidInertia && a.maxOutputPoints == b.maxOutputPoints;
}

// Every field of the parameters lies before the trailing padding.
bool sameParams(const WaveParams_t& a, const WaveParams_t& b) {
  // The compared length ends one byte past the start of usePumpingUnitForPosition, which takes in
  // every earlier field and that field's first byte but not the padding after it.
  return std::memcmp(&a, &b, offsetof(WaveParams_t, usePumpingUnitForPosition) + 1) == 0;
}

// Gives the diagnostic and the predictive string the same single 0.875 section, so a length of
// 5000 puts the rod bottom at 5000 for both; an ASSERT failure returns only from this helper, not
// from the test.
void setRods(vorn_opaque* h, double length) {
  const TaperBase_t t = rod(length, 0.875);
  ASSERT_EQ(SetDiagTapers(h, &t, 1, 1.0), 1);
  ASSERT_EQ(SetPredTapers(h, &t, 1, 1.0), 1);
}

}  // namespace

// Apart from predNodesPerSection at 10 and maxOutputPoints at -1, every default compared here is
// zero or false; the memset also clears padding, which sameSettings ignores anyway.
TEST(WaveSettings, DefaultsAndReadingBack) {
  Engine e;
  WaveSettings_t want;
  std::memset(&want, 0, sizeof want);
  want.predNodesPerSection = 10;
  want.maxOutputPoints = -1;
  EXPECT_TRUE(sameSettings(GetWaveSettings(e), want));

  WaveSettings_t s = want;
  s.predAlgorithmType = EXPERIMENTAL;
  s.predNodesPerSection = 1000;
  s.hydrostaticLoads = s.normalizePumpPosition = true;
  s.extraParams = 3;
  s.skipMeas = s.skipUpsc = s.skipPred = true;
  s.runPfric = s.suppressDataSync = s.fluidInertia = true;
  s.maxOutputPoints = 400;
  ASSERT_EQ(SetWaveSettings(e, s), 1);
  EXPECT_TRUE(sameSettings(GetWaveSettings(e), s));
}

// OLD with one node per section is taken as set, so 1 is an allowed node count; 1000 is allowed
// too, per the test above.
TEST(WaveSettings, RefusedValues) {
  LogCapture log;
  Engine e;
  WaveSettings_t s = GetWaveSettings(e);
  s.predAlgorithmType = OLD;
  s.predNodesPerSection = 1;
  SetWaveSettings(e, s);
  EXPECT_EQ(GetWaveSettings(e).predAlgorithmType, OLD);

  s.predAlgorithmType = 7;
  s.predNodesPerSection = 0;
  // Drains earlier lines so the comparison below sees only what this call logged.
  log.take();
  SetWaveSettings(e, s);
  EXPECT_EQ(log.take(), (std::vector<std::string>{"Invalid predAlgorithmType 7, using STANDARD",
                                                   "Invalid predNodesPerSection"}));
  // Both refusals settle on fixed values: an unknown type becomes STANDARD and the node count
  // reads back 1.
  EXPECT_EQ(GetWaveSettings(e).predAlgorithmType, STANDARD);
  EXPECT_EQ(GetWaveSettings(e).predNodesPerSection, 1);

  // Each pair has an out-of-range type and node count: types -1, 4 and 1001 and counts -1, 1001
  // and 0 all end as STANDARD and 1.
  const int badTypeAndNodes[][2] = {{-1, -1}, {4, 1001}, {1001, 0}};
  for (const auto& bad : badTypeAndNodes) {
    s.predAlgorithmType = bad[0];
    s.predNodesPerSection = bad[1];
    SetWaveSettings(e, s);
    EXPECT_EQ(GetWaveSettings(e).predAlgorithmType, STANDARD) << bad[0];
    EXPECT_EQ(GetWaveSettings(e).predNodesPerSection, 1) << bad[1];
  }

  // Re-reads the corrected block so that only extraParams differs; a nonzero value is echoed as
  // one line, zero logs nothing.
  s = GetWaveSettings(e);
  s.extraParams = 2;
  log.take();
  SetWaveSettings(e, s);
  EXPECT_EQ(log.take(), std::vector<std::string>{"extraParams: 2"});
  s.extraParams = 0;
  SetWaveSettings(e, s);
  EXPECT_TRUE(log.take().empty());
}

// With rods of 5000 and no tubing, the diagnostic pump depth defaults to 5000 and the anchor to
// -1.
TEST(WaveParams, ReadBackUnchanged) {
  Engine e;
  setRods(e, 5000.0);
  WaveParams_t p = GetWaveParams(e);
  EXPECT_EQ(p.wellDepth, 10000.0);
  EXPECT_EQ(p.fo, 1000.0);
  EXPECT_EQ(p.fillage, 1.0);
  EXPECT_EQ(p.strokesSimulated, 5);
  EXPECT_EQ(p.strokesRecorded, 1);
  EXPECT_EQ(p.frictionCoef, 0.3);
  EXPECT_EQ(p.diagPumpDepth, 5000.0);  // the rod string's bottom without tubing
  EXPECT_EQ(p.diagAnchorDepth, -1.0);

  p.wellDepth = 5200.0;
  p.diagSpm = 7.5;
  p.predSpm = 8.25;
  p.diagDampUp = 0.05;
  p.predDampDn = 0.2;
  p.diagSgFluid = 1.05;
  p.predViscFluid = 3.0;
  p.predPlungerDia = 1.75;
  p.diagPressureTubing = 120.0;
  p.predFluidLevel = 4200.0;
  p.fo = 2500.0;
  p.fillage = 0.85;
  p.compression = 0.2;
  p.frictionCoef = 0.25;
  p.frictionCoefStatic = 0.35;
  p.fluidCompressibility = 2.5;
  p.strokesSimulated = 12;
  p.strokesRecorded = 3;
  p.usePumpingUnitForPosition = true;
  ASSERT_EQ(SetWaveParams(e, p), 1);
  EXPECT_TRUE(sameParams(GetWaveParams(e), p));
}

// Each case starts from the values held after the one before. Traced: fo is held at 0 or above,
// fillage within 0..1, strokes simulated at most 50, and strokes recorded at least 1 and never
// more than simulated, so row three's 7 recorded with 3 simulated reads back 3.
TEST(WaveParams, LimitsOfTheHeldValues) {
  Engine e;
  struct Case {
    double fo, fillage;
    int simulated, recorded;
    double wantFo, wantFillage;
    int wantSimulated, wantRecorded;
  } cases[] = {
      // Values that are not finite refuse the whole record (finite_inputs_test).
      {-5, 1.7, 0, 0, 0, 1, 5, 1},
      {-1e308, -0.2, 80, 1, 0, 0, 50, 1},
      {300, -1e308, 3, 7, 300, 0, 3, 3},  // never more strokes recorded than simulated
      {300, 0.5, 60, 55, 300, 0.5, 50, 50},
      {300, 0.5, 10, -4, 300, 0.5, 10, 1},
  };
  for (const Case& c : cases) {
    WaveParams_t p = GetWaveParams(e);
    p.fo = c.fo;
    p.fillage = c.fillage;
    p.strokesSimulated = c.simulated;
    p.strokesRecorded = c.recorded;
    EXPECT_EQ(SetWaveParams(e, p), 1);
    const WaveParams_t back = GetWaveParams(e);
    EXPECT_EQ(back.fo, c.wantFo) << c.fo;
    EXPECT_EQ(back.fillage, c.wantFillage) << c.fillage;
    EXPECT_EQ(back.strokesSimulated, c.wantSimulated) << c.simulated;
    EXPECT_EQ(back.strokesRecorded, c.wantRecorded) << c.recorded;
  }
}

TEST(WaveParams, ARefusedSpeedKeepsTheHeldOne) {
  LogCapture log;
  Engine e;
  WaveParams_t p = GetWaveParams(e);
  p.diagSpm = 8.0;
  p.predSpm = 10.0;
  SetWaveParams(e, p);
  // Zero and -6 are finite but give no stroke; NaN and both infinities are not numbers at all, so
  // the two groups fail in different ways.
  for (double bad : {0.0, -6.0, (double)NAN, (double)INFINITY, -(double)INFINITY}) {
    p.diagSpm = p.predSpm = bad;
    // Drains the lines of the previous round before this call.
    log.take();
    const int result = SetWaveParams(e, p);
    const auto lines = log.take();
    if (std::isfinite(bad)) {
      // A speed of no stroke: MEAS, UPSC and PRED each refuse it, the rest
      // of the record is taken.
      EXPECT_EQ(result, 1) << bad;
      EXPECT_EQ(lines.size(), 3u) << bad;
      for (const auto& l : lines) EXPECT_NE(l.find("pumping speed"), std::string::npos) << l;
    } else {
      // No number: the whole record is refused, each speed named.
      EXPECT_EQ(result, 0) << bad;
      ASSERT_EQ(lines.size(), 2u) << bad;
      EXPECT_EQ(lines[0].rfind("SetWaveParams refused: diagSpm ", 0), 0u) << lines[0];
      EXPECT_EQ(lines[1].rfind("SetWaveParams refused: predSpm ", 0), 0u) << lines[1];
    }
    // Either way the speeds held before stay in force, and the read-only periods still come from 8
    // and 10 strokes per minute.
    const WaveParams_t back = GetWaveParams(e);
    EXPECT_EQ(back.diagSpm, 8.0) << bad;
    EXPECT_EQ(back.predSpm, 10.0) << bad;
    const WaveParamsReadOnly_t r = GetWaveParamsReadOnly(e);
    EXPECT_DOUBLE_EQ(r.measPeriod, 7.5) << bad;  // 60 s / 8
    EXPECT_DOUBLE_EQ(r.predPeriod, 6.0) << bad;
  }
}

// Without tubing a pump depth above the rod bottom is refused with a warning and the depth stays
// at the rod bottom of 5000.
TEST(WaveParams, PumpDepthNeedsTubing) {
  LogCapture log;
  Engine e;
  setRods(e, 5000.0);
  WaveParams_t p = GetWaveParams(e);
  p.diagPumpDepth = 4500.0;
  SetWaveParams(e, p);
  EXPECT_TRUE(log.contains("Warning: MEAS Trying to get a Tubing before it was set"));
  EXPECT_EQ(GetWaveParams(e).diagPumpDepth, 5000.0);

  // The same tubing of length 5000 on both sides lets the diagnostic pump and anchor and the
  // predictive pump be set within it.
  const TubingBase_t tubing{5000.0, 1.995, 2.375, 4.7, 4.6, 80000.0, 0.0, 490.0};
  ASSERT_EQ(SetDiagTubings(e, &tubing, 1), 1);
  ASSERT_EQ(SetPredTubings(e, &tubing, 1), 1);
  p = GetWaveParams(e);
  p.diagPumpDepth = 4500.0;
  p.diagAnchorDepth = 4400.0;
  p.predPumpDepth = 4950.0;
  SetWaveParams(e, p);
  const WaveParams_t back = GetWaveParams(e);
  EXPECT_EQ(back.diagPumpDepth, 4500.0);
  EXPECT_EQ(back.diagAnchorDepth, 4400.0);
  EXPECT_EQ(back.predPumpDepth, 4950.0);
  EXPECT_EQ(back.predAnchorDepth, -1.0);  // no anchor set on the predictive tubing
}

// The override is read back through the frictionCoef field of the parameters.
TEST(WaveParams, FrictionOverride) {
  Engine e;
  SetPredFrictionCoefOverride(e, 0.12);
  EXPECT_EQ(GetWaveParams(e).frictionCoef, 0.12);
}

// Before any grid exists, node counts, point counts, time steps and periods are all zero, and so
// is the period at a zero speed.
TEST(WaveParams, ReadOnlyValuesBeforeAnyGrid) {
  Engine e;
  WaveParamsReadOnly_t r = GetWaveParamsReadOnly(e);
  EXPECT_EQ(r.measFeaNodeCount + r.upscFeaNodeCount + r.predFeaNodeCount, 0);
  EXPECT_EQ(r.measPointCount + r.upscPointCount + r.predPointCount, 0);
  EXPECT_EQ(r.measDt + r.upscDt + r.predDt + r.measPeriod + r.predPeriod, 0.0);
  WaveParams_t p = GetWaveParams(e);
  p.diagSpm = 6.0;
  p.predSpm = 12.0;
  SetWaveParams(e, p);
  // Periods follow the speeds at once, 60 / 6 = 10 and 60 / 12 = 5 seconds, while the node count
  // stays 0 because no run has built a grid.
  r = GetWaveParamsReadOnly(e);
  EXPECT_DOUBLE_EQ(r.measPeriod, 10.0);
  EXPECT_DOUBLE_EQ(r.predPeriod, 5.0);
  EXPECT_EQ(r.measFeaNodeCount, 0);
  EXPECT_EQ(r.measPumpBuoyancy, 0.0);
}

// Three getters, two setters and the override each log the same line once, six in all; the getters
// return fully zeroed structs.
TEST(WaveParams, NullHandle) {
  LogCapture log;
  EXPECT_TRUE(allZero(GetWaveParams(nullptr)));
  EXPECT_TRUE(allZero(GetWaveSettings(nullptr)));
  EXPECT_TRUE(allZero(GetWaveParamsReadOnly(nullptr)));
  WaveParams_t p;
  std::memset(&p, 0, sizeof p);
  WaveSettings_t s;
  std::memset(&s, 0, sizeof s);
  // Zeroed records are passed only to reach the handle check; the setters return 0 for a null
  // handle.
  EXPECT_EQ(SetWaveParams(nullptr, p), 0);
  EXPECT_EQ(SetWaveSettings(nullptr, s), 0);
  SetPredFrictionCoefOverride(nullptr, 0.2);
  const auto lines = log.take();
  ASSERT_EQ(lines.size(), 6u);
  for (const auto& l : lines) EXPECT_EQ(l, "FFI Error: null handle");
}

// The dump is a header, then the predictive block, a separator, the measured block and a closing
// separator.
TEST(DesignSummary, DumpsThePredictiveThenTheMeasuredConfiguration) {
  LogCapture log;
  Engine e;
  PrintVornObj(e);
  // Builds one configuration block for an empty engine, where speed, node count and step are still
  // zero; both calls pass the same anchor line.
  auto dump = [](const char* name, const char* anchor) {
    return std::vector<std::string>{std::string("Config: ") + name, "SPM: 0.00", "Rwf: 0.00",
                                    "  M: 0 (FeaNodeCount)", " DT: 0.000000", " SG: 1.00", "  Pump Depth: 0.00",
                                    anchor, "Plunger Dia: 1.50", "Plunger Len: 48.00", "Plunger Fit: 0.005",
                                    std::string(name) + " Taper:"};
  };
  std::vector<std::string> want{"Design Title: New Design", "Well Depth: 10000.00", "Fo: 1000.00",
                                "Fillage:  100 %", "--------------"};
  for (const auto& l : dump("PRED", "Anchor Depth: -1.00")) want.push_back(l);
  want.push_back("--------------");
  for (const auto& l : dump("MEAS", "Anchor Depth: -1.00")) want.push_back(l);
  want.push_back("--------------");
  EXPECT_EQ(log.take(), want);

  // With a rod string and tubing, each dump ends with theirs.
  setRods(e, 5000.0);
  const TubingBase_t tubing{5000.0, 1.995, 2.375, 4.7, 4.6, 80000.0, 0.0, 490.0};
  SetPredTubings(e, &tubing, 1);
  log.take();
  PrintVornObj(e);
  const auto lines = log.take();
  // Returns the index of the first line equal to the text, or -1 when none matches.
  auto at = [&](const std::string& text) {
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i] == text) return static_cast<long>(i);
    return -1L;
  };
  ASSERT_GE(at("PRED Taper:"), 0);
  // One line after a block's Taper heading comes the total rod length, and three lines after it
  // the tubing length when that side has tubing.
  EXPECT_EQ(lines[at("PRED Taper:") + 1], "Total Rod Length: 5000.00");
  EXPECT_EQ(lines[at("PRED Taper:") + 3], "Total Tubing Length: 5000.00");
  EXPECT_EQ(lines[at("MEAS Taper:") + 1], "Total Rod Length: 5000.00");
  // Only predictive tubing was set, so the measured block reaches the separator where the tubing
  // length would be.
  EXPECT_EQ(lines[at("MEAS Taper:") + 3], "--------------");  // no diagnostic tubing
  EXPECT_EQ(lines.back(), "--------------");
}
