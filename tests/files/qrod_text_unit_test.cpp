// Qrod design text: line cutting and number reading, the reader over the
// hand-written fixtures, the writer through the built-in and a user template,
// the round trip through a fresh engine object, and failures to save.
#include <gtest/gtest.h>


#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "files/qrod_text.h"
#include "tests/files/design_file_fixtures.h"
#include "tests/log_capture.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string fixturePath(const char* name) { return designFixture(std::string("qrod/") + name); }

// 6000 ft of 2 7/8 in tubing (2.441 in bore) and 5000 ft of 7/8 in steel rods.
const TubingBase_t kTubing = {6000.0, 2.441, 2.875, 6.5, 6.5, 80000.0, 3.0e7, 490.0};
TaperBase_t rods() {
  TaperBase_t t{};
  std::strcpy(t.name, "D");
  t.length = 5000.0;
  t.diameter = 0.875;
  t.weight = 2.224;
  t.tensileStrength = 115000.0;
  t.modulus = 3.0e7;
  t.density = 490.0;
  t.rodLength = 25.0;
  return t;
}

void setWell(vorn& v) {
  const TaperBase_t t = rods();
  ASSERT_EQ(v.SetDiagTapers(&t, 1, 1.0), 1);
  ASSERT_EQ(v.SetPredTapers(&t, 1, 1.0), 1);
  ASSERT_EQ(v.SetDiagTubings(&kTubing, 1), 1);
  ASSERT_EQ(v.SetPredTubings(&kTubing, 1), 1);
}

// The design of the fixture full.qrd, set through the setters.
void setDesign(vorn& v) {
  setWell(v);
  v.SetDesignTitle("Pilot Well 12");
  WaveParams_t p = v.GetWaveParams();
  p.predSpm = 8.5;
  p.predDampUp = 0.05;
  p.predDampDn = 0.05;
  p.predSgFluid = 1.02;
  p.predViscFluid = 2.5;
  p.predPlungerDia = 1.75;
  p.predPlungerLen = 48.0;
  p.predPlungerFit = 0.004;
  p.predPressureTubing = 100.0;
  p.predPressureCasing = 50.0;
  p.predPumpDepth = 5000.0;
  p.predAnchorDepth = 4800.0;
  ASSERT_EQ(v.SetWaveParams(p), 1);
}

bool sameOrBothNaN(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

void clearFlags(vorn& v) { v.measDirty = v.upscDirty = v.predDirty = v.pfricDirty = false; }

}  // namespace

// ---- Cutting and number reading

TEST(QrodLines, CutsKeyValueTextAndNumber) {
  const std::string longValue(200, 'x');
  const std::string text =
      "StrokeRate: 8.5\r\n"
      "PumpDepth :  5000 ft \n"
      "\n"
      "no separator here\n"
      "Title:Well:North\n"
      "Note:\"quoted\"\t\n"
      "Long:" +
      longValue +
      "\n"
      ":only a value\n"
      "Last:42";
  const std::vector<QrodLineItem_t> items = splitQrodLines(text);
  struct Expected {
    const char* key;
    std::string valueText;
    double value;
  };
  const Expected expected[] = {
      {"StrokeRate", "8.5", 8.5},
      {"PumpDepth ", "5000 ft", kNaN},  // a number with a unit after it is no number
      {"Title", "Well:North", kNaN},
      {"Note", "quoted", kNaN},
      {"Long", std::string(127, 'x'), kNaN},
      {"", "only a value", kNaN},
      {"Last", "42", 42.0},
  };
  ASSERT_EQ(items.size(), std::size(expected));
  for (size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(items[i].key, expected[i].key);
    EXPECT_EQ(items[i].valueText, expected[i].valueText);
    EXPECT_TRUE(sameOrBothNaN(items[i].value, expected[i].value)) << items[i].value;
  }
}

TEST(QrodLines, ValueTextIsCutOnACharacterBoundary) {
  // 126 ASCII bytes and a two-byte character across the 127-byte limit: the
  // character goes whole rather than leaving half of it behind.
  const std::string text = "K:" + std::string(126, 'a') + "\xc3\xa9" + "tail\n";
  const std::vector<QrodLineItem_t> items = splitQrodLines(text);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].valueText, std::string(126, 'a'));
}

// The whole value must be one finite decimal number, blanks around it
// aside: no number is taken by its prefix ("12abc" is not 12), in
// hexadecimal ("0x10" is not 16, nor "0x" 0) or infinite ("inf").
TEST(QrodLines, NumbersAreTakenOnlyWhole) {
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {" 8.5", 8.5},     {"\t-3", -3.0},    {"+2", 2.0},       {"12abc", kNaN},  {".5", 0.5},
      {"1e3", 1000.0},   {"0x10", kNaN},    {"0x", kNaN},      {"0xg", kNaN},    {"inf", kNaN},
      {"nan", kNaN},     {"abc", kNaN},     {"", kNaN},        {"--1", kNaN},    {"+-1", kNaN},
      {"1e999", kNaN},   {"-1e999", kNaN},  {"\"2.5\"", kNaN}, {"8.5 \r", 8.5},  {"5 7", kNaN},
      {"1,5", kNaN},     {" \t ", kNaN},    {"-0", -0.0},      {"1e-400", kNaN}, {"4.9e-324", 4.9e-324},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const double v = qrodNumber(c.text, c.text + std::strlen(c.text));
    EXPECT_TRUE(sameOrBothNaN(v, c.value)) << v;
  }
}

// ---- Reader

TEST(QrodRead, FullFixtureSetsTheThreeDesignSides) {
  vorn v;
  setWell(v);
  clearFlags(v);
  LogCapture log;
  ASSERT_TRUE(v.ParseDesignFileQrod(readFile(fixturePath("full.qrd")).c_str()));

  EXPECT_STREQ(v.designTitle, "Pilot Well 12");
  for (const WaveConfig* c : {&v.measConfig, &v.upscConfig, &v.predConfig}) {
    SCOPED_TRACE(c->name);
    EXPECT_EQ(c->GetPumpDepth(), 5000.0);
    EXPECT_EQ(c->GetAnchorDepth(), 4800.0);
    EXPECT_EQ(c->fluidLevel, 5000.0);
    EXPECT_EQ(c->plungerDia, 1.75);
    EXPECT_EQ(c->plungerLen, 48.0);
    EXPECT_EQ(c->plungerFit, 0.004);
    EXPECT_EQ(c->sgFluid, 1.02);
    EXPECT_EQ(c->viscFluid, 2.5);
    EXPECT_EQ(c->pressureTubing, 100.0);
    EXPECT_EQ(c->pressureCasing, 50.0);
    // Spring constants of the moved tubing, lb/in: a wall of
    // A = pi/4 (2.875^2 - 2.441^2) in^2 stretches 12 / (A E) in per ft and
    // lb, so k = A E / (12 L) over the length L it spans: anchor to pump
    // 200 ft, surface to pump 5000 ft.
    const double ae = M_PI / 4 * (2.875 * 2.875 - 2.441 * 2.441) * 3.0e7;
    EXPECT_NEAR(c->tubingObj->ktFree, ae / (12.0 * 200.0), 1e-6 * ae / 2400.0);
    EXPECT_NEAR(c->tubingObj->ktPump, ae / (12.0 * 5000.0), 1e-6 * ae / 60000.0);
  }
  // Speed and damping belong to the prediction alone.
  EXPECT_EQ(v.predConfig.spm, 8.5);
  EXPECT_EQ(v.measConfig.spm, 0.0);
  EXPECT_EQ(v.predConfig.dampUp, 0.05);
  EXPECT_EQ(v.predConfig.dampDn, 0.05);
  EXPECT_EQ(v.measConfig.dampUp, 0.0);
  EXPECT_TRUE(v.measDirty && v.upscDirty && v.predDirty && v.pfricDirty);

  // The rod weight in fluid follows the new gravity, as if the rods had been
  // set in it.
  vorn ref;
  const TaperBase_t t = rods();
  ref.SetPredTapers(&t, 1, 1.02);
  EXPECT_DOUBLE_EQ(v.predConfig.GetRwf(), ref.predConfig.GetRwf());
  EXPECT_TRUE(v.predConfig.gridDirty);

  EXPECT_TRUE(log.contains("ParseDesignFileQrod"));
  EXPECT_TRUE(log.contains("QROD NAME ---Pilot Well 12---"));
  EXPECT_TRUE(log.contains("QROD SPM ---8.500---"));
  EXPECT_TRUE(log.contains("TODO: QROD set tubing"));
  EXPECT_TRUE(log.contains("TODO: sort out anchor in qrod"));
}

TEST(QrodRead, CrLfAndLfFilesReadTheSame) {
  vorn a, b;
  setWell(a);
  setWell(b);
  a.ParseDesignFileQrod(readFile(fixturePath("full.qrd")).c_str());
  b.ParseDesignFileQrod(readFile(fixturePath("full_crlf.qrd")).c_str());
  EXPECT_STREQ(a.designTitle, b.designTitle);
  const WaveParams_t pa = a.GetWaveParams(), pb = b.GetWaveParams();
  EXPECT_EQ(std::memcmp(&pa, &pb, sizeof pa), 0);
}

TEST(QrodRead, LenientFixture) {
  vorn v;
  setWell(v);
  ASSERT_TRUE(v.ParseDesignFileQrod(readFile(fixturePath("lenient.qrd")).c_str()));

  EXPECT_STREQ(v.designTitle, "Well:North");
  // "StrokeRate :12" is another key; the spaced value is read.
  EXPECT_EQ(v.predConfig.spm, 7.25);
  EXPECT_EQ(v.predConfig.plungerLen, 60.0);  // blanks around a number
  EXPECT_EQ(v.predConfig.plungerDia, 2.0);  // the later line wins
  EXPECT_EQ(v.measConfig.pressureCasing, 75.0);  // last line, no line end
}

// A value that is no finite number, or one the parameter setter would not
// take, refuses the whole file: nothing of it is applied, not even the lines
// before it.
TEST(QrodRead, FilesWithAValueThatCannotBeTakenAreRefusedWhole) {
  const struct {
    const char* line;
    const char* log;
  } cases[] = {
      {"DampingFactor:low", "Qrod design refused: DampingFactor: \"low\" is not a finite number"},
      {"FluidViscosity:nan", "Qrod design refused: FluidViscosity: \"nan\" is not a finite number"},
      {"TubingPressure:1e999", "Qrod design refused: TubingPressure: \"1e999\" is not a finite number"},
      {"Clearance:", "Qrod design refused: Clearance: \"\" is not a finite number"},
      {"PlungerLength:60 in", "Qrod design refused: PlungerLength: \"60 in\" is not a finite number"},
      {"CasingPressure:75    else", "Qrod design refused: CasingPressure: \"75    else\" is not a finite number"},
      {"PumpDiameter:0x2", "Qrod design refused: PumpDiameter: \"0x2\" is not a finite number"},
      {"FluidSpecificGravity:1\x1b", "Qrod design refused: FluidSpecificGravity: \"1\\x1B\" is not a finite number"},
      {"StrokeRate:-5", "Qrod design refused: StrokeRate: -5.000000 is below 0"},
      {"PumpDepth:-1", "Qrod design refused: PumpDepth: -1.000000 is below 0"},
  };
  for (const auto& c : cases) {
    vorn v;
    setWell(v);
    const WaveParams_t before = v.GetWaveParams();
    clearFlags(v);
    LogCapture log;
    EXPECT_FALSE(v.ParseDesignFileQrod((std::string("Title:Changed\nStrokeRate:9\nPumpDiameter:2.25\n") + c.line +
                                        "\nCasingPressure:80\n")
                                           .c_str()))
        << c.line;
    EXPECT_EQ(log.last(), c.log);
    const WaveParams_t after = v.GetWaveParams();
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << c.line;
    EXPECT_STRNE(v.designTitle, "Changed");
    EXPECT_FALSE(v.measDirty || v.upscDirty || v.predDirty || v.pfricDirty) << c.line;
  }
}

TEST(QrodRead, DepthsWithoutTubingSetTheFluidLevelOnly) {
  vorn v;
  clearFlags(v);
  LogCapture log;
  ASSERT_TRUE(v.ParseDesignFileQrod("PumpDepth:4000\nAnchorDepth:3900\n"));
  for (const WaveConfig* c : {&v.measConfig, &v.upscConfig, &v.predConfig}) {
    EXPECT_EQ(c->fluidLevel, 4000.0);
    EXPECT_EQ(c->GetPumpDepth(), 0.0);
    EXPECT_EQ(c->GetAnchorDepth(), -1.0);
  }
  EXPECT_TRUE(v.measDirty && v.upscDirty && v.predDirty && v.pfricDirty);
}

TEST(QrodRead, EmptyOrUnknownTextChangesNothingButTheRunFlags) {
  for (const char* text : {"", "no key value lines at all", "Software:Qrod\n"}) {
    SCOPED_TRACE(text);
    vorn v;
    const WaveParams_t before = v.GetWaveParams();
    clearFlags(v);
    EXPECT_TRUE(v.ParseDesignFileQrod(text));
    const WaveParams_t after = v.GetWaveParams();
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    EXPECT_STREQ(v.designTitle, "DEFAULT NAME");
    EXPECT_TRUE(v.measDirty && v.upscDirty && v.predDirty && v.pfricDirty);
  }
  vorn v;
  EXPECT_TRUE(v.ParseDesignFileQrod(nullptr));
}

TEST(QrodRead, LongTitleIsCutToTheTitleField) {
  vorn v;
  const std::string text = "Title:" + std::string(200, 'T') + "\n";
  v.ParseDesignFileQrod(text.c_str());
  EXPECT_EQ(std::string(v.designTitle), std::string(63, 'T'));
}

// ---- Writer

TEST(QrodWrite, BuiltInTemplateGetsEveryPredictiveValue) {
  vorn v;
  setDesign(v);
  v.predConfig.SetDampingFactors(0.05, 0.2);  // only the up-stroke value is written
  ScratchFile out("builtin.qrd");
  LogCapture log;
  ASSERT_TRUE(v.WriteDesignFileQrod(out.c_str(), splitQrodLines(DesignFileTemplateQrod)));
  EXPECT_EQ(readFile(out.path),
            "Title:Pilot Well 12\n"
            "PumpDepth:5000.000000\n"
            "AnchorDepth:4800.000000\n"
            "StrokeRate:8.500000\n"
            "PumpDiameter:1.750000\n"
            "PlungerLength:48.000000\n"
            "Clearance:0.004000\n"
            "DampingFactor:0.050000\n"
            "FluidSpecificGravity:1.020000\n"
            "FluidViscosity:2.500000\n"
            "TubingPressure:100.000000\n"
            "CasingPressure:50.000000\n");
  EXPECT_TRUE(log.contains("WriteDesignFileQrod " + out.path));
}

TEST(QrodWrite, UserTemplatePassesOtherLinesThroughTrimmed) {
  vorn v;
  setDesign(v);
  ScratchFile out("user.qrd");
  ASSERT_TRUE(v.WriteDesignFileQrod(out.c_str(), splitQrodLines(readFile(fixturePath("user_template.qrd")))));
  // The line without ':' and the empty line are gone, a key held twice is
  // written twice, and the last line gains its line end.
  EXPECT_EQ(readFile(out.path),
            "Software:Qrod 3\n"
            "Title:Pilot Well 12\n"
            "  Units  :Field\n"
            "StrokeRate:8.500000\n"
            "StrokeRate:8.500000\n"
            "PumpDepth:5000.000000\n");
}

TEST(QrodWrite, TitleWithLineBreaksIsWrittenOnOneLine) {
  vorn v;
  v.SetDesignTitle("North\r\nfield\nwell");
  ScratchFile out("title.qrd");
  ASSERT_TRUE(v.WriteDesignFileQrod(out.c_str(), splitQrodLines("Title:x\nStrokeRate:0\n")));
  EXPECT_EQ(readFile(out.path), "Title:North  field well\nStrokeRate:0.000000\n");
  vorn back;
  back.ParseDesignFileQrod(readFile(out.path).c_str());
  EXPECT_STREQ(back.designTitle, "North  field well");
}

TEST(QrodWrite, WithoutTubingThePumpSitsAtTheRodBottomAndNoAnchorIsMinusOne) {
  vorn v;
  const TaperBase_t t = rods();
  v.SetPredTapers(&t, 1, 1.0);
  ScratchFile out("notubing.qrd");
  ASSERT_TRUE(v.WriteDesignFileQrod(out.c_str(), splitQrodLines("PumpDepth:0\nAnchorDepth:0\n")));
  EXPECT_EQ(readFile(out.path), "PumpDepth:5000.000000\nAnchorDepth:-1.000000\n");
}

TEST(QrodWrite, FileThatCannotBeSavedFailsWithALogLine) {
  vorn v;
  const std::vector<QrodLineItem_t> items = splitQrodLines(DesignFileTemplateQrod);
  {
    LogCapture log;
    EXPECT_FALSE(v.WriteDesignFileQrod("/nonexistent-dir/design.qrd", items));
    EXPECT_TRUE(log.contains("Error opening qrod file for writing: /nonexistent-dir/design.qrd"));
  }
  {
    LogCapture log;
    EXPECT_FALSE(v.WriteDesignFileQrod("/dev/full", items));
    EXPECT_EQ(log.last(), "Not written: /dev/full is not a regular file");
  }
}

// ---- Round trip

TEST(QrodRoundTrip, WriteReadWriteGivesTheSameFileAndTheSameDesign) {
  vorn a;
  setDesign(a);
  ScratchFile first("first.qrd"), second("second.qrd");
  ASSERT_TRUE(a.WriteDesignFileQrod(first.c_str(), splitQrodLines(DesignFileTemplateQrod)));

  // A Qrod file carries no tubing: the fresh object gets the same well.
  vorn b;
  setWell(b);
  ASSERT_TRUE(b.ParseDesignFileQrod(readFile(first.path).c_str()));
  ASSERT_TRUE(b.WriteDesignFileQrod(second.c_str(), splitQrodLines(DesignFileTemplateQrod)));
  EXPECT_EQ(readFile(first.path), readFile(second.path));

  const WaveParams_t pa = a.GetWaveParams(), pb = b.GetWaveParams();
  EXPECT_STREQ(b.GetDesignTitle(), "Pilot Well 12");
  EXPECT_EQ(pb.predSpm, pa.predSpm);
  EXPECT_EQ(pb.predDampUp, pa.predDampUp);
  EXPECT_EQ(pb.predDampDn, pa.predDampDn);
  EXPECT_EQ(pb.predSgFluid, pa.predSgFluid);
  EXPECT_EQ(pb.predViscFluid, pa.predViscFluid);
  EXPECT_EQ(pb.predPlungerDia, pa.predPlungerDia);
  EXPECT_EQ(pb.predPlungerLen, pa.predPlungerLen);
  EXPECT_EQ(pb.predPlungerFit, pa.predPlungerFit);
  EXPECT_EQ(pb.predPressureTubing, pa.predPressureTubing);
  EXPECT_EQ(pb.predPressureCasing, pa.predPressureCasing);
  EXPECT_EQ(pb.predPumpDepth, pa.predPumpDepth);
  EXPECT_EQ(pb.predAnchorDepth, pa.predAnchorDepth);
  // The reader also puts the pump values on the diagnostic side.
  EXPECT_EQ(pb.diagPumpDepth, 5000.0);
  EXPECT_EQ(pb.diagPlungerDia, 1.75);
  EXPECT_EQ(pb.diagSgFluid, 1.02);
}
