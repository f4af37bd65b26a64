// The own design document through the exported design-file calls, as a host
// uses them: the exact document a new engine writes, the rounding of the
// design values, a design read and written back byte for byte, refused
// documents with their log lines (and the engine left as it was), the version
// messages, the reader's defaults and limits, and the file handling around it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/log_capture.h"
#include "vorn.h"

namespace {

std::string samplePath() { return std::string(VORN_SOURCE_DIR) + "/examples/sample_well.vorn"; }

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// A scratch directory of its own for each test.
class DesignFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vorn_design_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  // The document the engine writes now.
  std::string document(vorn_opaque* h) {
    const std::string p = path("written.vorn");
    EXPECT_EQ(WriteDesignFile(h, p.c_str()), 1);
    return readFile(p);
  }

  int load(vorn_opaque* h, const std::string& text) { return ParseDesignFileContents(h, text.c_str(), 'V'); }

  std::string dir_;
};

// The smallest document the reader takes, with members added to either side
// or to the top level.
std::string doc(const std::string& top = "", const std::string& diag = "", const std::string& pred = "") {
  return R"({"diag":{"sg_fluid":1.0,"spm":5.0)" + diag + R"(},"pred":{"sg_fluid":1.0)" + pred + "}" + top + "}";
}

// The pumping unit of a new engine object, as written.
const char* const kDefaultPu =
    R"("pu":{"api":{"A":129.0,"B":550.0,"C":111.07205,"CBE":15418.0,"Cyl":2.2250738585072014e-308,)"
    R"("CylFactor":2.2250738585072014e-308,"I":111.0,"K":175.55,"MaxStroke":100.0,"P":132.0,"R":42.0,)"
    R"("Rotate":1,"S":2.2250738585072014e-308,"Structure":29800.0,"Tau":0.0,"Torque":320000.0,"Type":"C",)"
    R"("isDoubleReducer":false}})";

// Members of every object in byte order of their keys (capitals before "_"
// before small letters), compact, integral doubles with ".0", integers
// without, the engine's defaults: no survey, card, rod string, tubing or
// casing; pump depth 0 and anchor -1 without tubing; the pumping unit's
// air-balance values are the smallest normal double that marks them unset.
TEST_F(DesignFiles, NewEngineWritesTheExactDocument) {
  Engine e;
  const std::string expected =
      std::string(R"({"casing":[],"comment":"","designid":"","designtitle":"New Design",)") +
      R"("diag":{"anchor_depth":-1.0,"damp_dn":0.0,"damp_up":0.0,"dyn":[],"fluid_level":0.0,)"
      R"("pressure_casing":0.0,"pressure_tubing":0.0,"pump":{"dia":1.5,"fit":0.005,"len":48.0},)"
      R"("pump_depth":0.0,"sg_fluid":1.0,"spm":0.0,"taper":[],"tubing":[],"visc_fluid":1.0},)"
      R"("lib":[1,0,3,20],"mia":[],"platform":"UNKNOWN",)"
      R"("pred":{"algorithmType":0,"anchor_depth":-1.0,"compression":0.0,"damp_dn":0.0,"damp_up":0.0,)"
      R"("fillage":1.0,"fluidCompressibility":3.0,"fluidInertia":false,"fluid_level":0.0,"fo":1000.0,)"
      R"("fourier":{"l":0,"p":0},"frictionCoef":0.3,"frictionCoefStatic":0.4,"pressure_casing":0.0,)"
      R"("pressure_tubing":0.0,)" +
      kDefaultPu +
      R"(,"pump":{"dia":1.5,"fit":0.005,"len":48.0},"pump_depth":0.0,"sg_fluid":1.0,"spm":0.0,"taper":[],)"
      R"("tubing":[],"upsc_count":0,"usePumpingUnitForPosition":false,"visc_fluid":1.0},)"
      R"("schema":1,"version":[0,0,0,0],"well_depth":10000.0})";
  EXPECT_EQ(document(e), expected);
}

// The 32 design values of the two sides are written to four decimals, halves
// away from zero; the well depth and the section items keep every digit.
// Each value is chosen so its rounding is known by hand: k/3, k/7, k/9, k/11
// repeat their digits; 1/32 = 0.03125 and 1.03125 are exact binary fractions
// whose ten-thousandths end in exactly 5, so halves away from zero give
// 0.0313 and -1.0313 where rounding halves to even would give 0.0312.
TEST_F(DesignFiles, DesignValuesAreRoundedToFourDecimals) {
  Engine e;
  const TubingBase_t tubing = {5000.0, 2.441, 2.875, 6.5, 6.5, 0.0, 0.0, 0.0};
  ASSERT_EQ(SetDiagTubings(e, &tubing, 1), 1);
  ASSERT_EQ(SetPredTubings(e, &tubing, 1), 1);
  TaperBase_t taper = BuildTaperBase_t("Grade D", 2.0 / 3.0, 0.75, 1.63, 115000.0, 3.05e7, 490.0, 25.0);
  ASSERT_EQ(SetPredTapers(e, &taper, 1, 1.0), 1);

  WaveParams_t p = GetWaveParams(e);
  p.wellDepth = 2.0 / 3.0;
  p.diagSpm = 20.0 / 3.0;
  p.predSpm = 5.5 + 1.0 / 3.0;
  p.diagDampUp = 1.0 / 3.0;
  p.diagDampDn = -2.0 / 3.0;
  p.predDampUp = 0.03125;
  p.predDampDn = -0.03125;
  p.diagSgFluid = 1.0 + 1.0 / 7.0;
  p.predSgFluid = 1.0 + 2.0 / 7.0;
  p.diagViscFluid = 10.0 / 3.0;
  p.predViscFluid = 20.0 / 9.0;
  p.diagPlungerDia = 1.75001;
  p.predPlungerDia = 1.0 + 2.0 / 3.0;
  p.diagPlungerLen = 48.0 + 1.0 / 3.0;
  p.predPlungerLen = 36.0 + 2.0 / 3.0;
  p.diagPlungerFit = 1.0 / 256.0;  // 0.00390625
  p.predPlungerFit = 3.0 / 512.0;  // 0.005859375
  p.diagPressureTubing = 100.0 + 1.0 / 3.0;
  p.diagPressureCasing = -1.03125;
  p.predPressureTubing = 250.0 + 5.0 / 9.0;
  p.predPressureCasing = 1.03125;
  p.diagFluidLevel = 4000.0 + 1.0 / 3.0;
  p.predFluidLevel = 3000.0 + 2.0 / 3.0;
  p.diagPumpDepth = 4500.0 + 1.0 / 3.0;
  p.predPumpDepth = 4600.0 + 2.0 / 3.0;
  p.diagAnchorDepth = 4400.0 + 1.0 / 9.0;
  p.predAnchorDepth = 4450.0 + 7.0 / 9.0;
  p.fo = 1234.0 + 5.0 / 9.0;
  p.fillage = 1.0 / 3.0;
  p.compression = 1.0 / 7.0;
  p.frictionCoef = 0.1 + 1.0 / 30.0;
  p.frictionCoefStatic = 0.2 + 1.0 / 70.0;
  p.fluidCompressibility = 2.0 + 1.0 / 11.0;
  ASSERT_EQ(SetWaveParams(e, p), 1);

  // A modulus given as 0 is held as 3.05e7 psi once the tubing is finalised.
  const std::string tubingItem =
      R"([{"E":30500000.0,"ID":2.441,"L":5000.0,"OD":2.875,"R":0.0,"T":0.0,"W":6.5,"weight":6.5}])";
  const std::string expected =
      std::string(R"({"casing":[],"comment":"","designid":"","designtitle":"New Design",)") +
      R"("diag":{"anchor_depth":4400.1111,"damp_dn":-0.6667,"damp_up":0.3333,"dyn":[],)"
      R"("fluid_level":4000.3333,"pressure_casing":-1.0313,"pressure_tubing":100.3333,)"
      R"("pump":{"dia":1.75,"fit":0.0039,"len":48.3333},"pump_depth":4500.3333,"sg_fluid":1.1429,)"
      R"("spm":6.6667,"taper":[],"tubing":)" +
      tubingItem + R"(,"visc_fluid":3.3333},)" + R"("lib":[1,0,3,20],"mia":[],"platform":"UNKNOWN",)" +
      R"("pred":{"algorithmType":0,"anchor_depth":4450.7778,"compression":0.1429,"damp_dn":-0.0313,)"
      R"("damp_up":0.0313,"fillage":0.3333,"fluidCompressibility":2.0909,"fluidInertia":false,)"
      R"("fluid_level":3000.6667,"fo":1234.5556,"fourier":{"l":0,"p":0},"frictionCoef":0.1333,)"
      R"("frictionCoefStatic":0.2143,"pressure_casing":1.0313,"pressure_tubing":250.5556,)" +
      kDefaultPu +
      R"(,"pump":{"dia":1.6667,"fit":0.0059,"len":36.6667},"pump_depth":4600.6667,"sg_fluid":1.2857,)"
      R"("spm":5.8333,"taper":[{"D":0.75,"E":30500000.0,"K":2.8,"L":0.6666666666666666,"M":0.375,)"
      R"("R":490.0,"RL":25.0,"T":115000.0,"W":1.63,"id":"Grade D"}],"tubing":)" +
      tubingItem + R"(,"upsc_count":0,"usePumpingUnitForPosition":false,"visc_fluid":2.2222},)" +
      R"("schema":1,"version":[0,0,0,0],"well_depth":0.6666666666666666})";
  EXPECT_EQ(document(e), expected);
}

// The sample design, read and written: the same bytes as the file (it was
// written with its keys sorted and its values at the writer's precision), and
// read into a new engine and written again: the same bytes once more.
TEST_F(DesignFiles, ReadThenWriteGivesTheSameBytes) {
  const std::string sample = readFile(samplePath());
  ASSERT_FALSE(sample.empty());
  Engine a;
  ASSERT_EQ(ParseDesignFile(a, samplePath().c_str()), 1);
  ASSERT_EQ(SetClientVersion(a, "vorn-example", 1, 0, 0, 0), 1);
  const std::string first = document(a);
  EXPECT_EQ(first, sample);

  Engine b;
  ASSERT_EQ(load(b, first), 1);
  ASSERT_EQ(SetClientVersion(b, "vorn-example", 1, 0, 0, 0), 1);
  EXPECT_EQ(document(b), first);

  // What the sample holds arrived: three tapers a side, tubing with its pump
  // and anchor, the casing, nine survey stations, 637 card points, the
  // upscaled count and the pumping unit.
  EXPECT_EQ(GetDiagTaperCount(b), 3);
  EXPECT_EQ(GetPredTaperCount(b), 3);
  EXPECT_EQ(GetDiagTubingCount(b), 1);
  EXPECT_EQ(GetDeviationSurveyCount(b), 9);
  ASSERT_EQ(GetCasingCount(b), 1);
  CasingBase_t casing;
  GetCasings(b, &casing);
  EXPECT_STREQ(casing.grade, "J-55");
  const WaveParams_t p = GetWaveParams(b);
  EXPECT_EQ(p.wellDepth, 8000.0);
  EXPECT_EQ(p.diagPumpDepth, 8000.0);
  EXPECT_EQ(p.predAnchorDepth, 7900.0);
  EXPECT_EQ(p.diagSpm, 8.0);
  EXPECT_EQ(p.predPlungerFit, 0.004);
  const WaveParamsReadOnly_t r = GetWaveParamsReadOnly(b);
  EXPECT_EQ(r.measPointCount, 637);
  EXPECT_EQ(r.upscPointCount, 400);
  EXPECT_EQ(GetPuInfo(b).api.torque, 320000.0);
}

// A refused document is reported in one line and changes nothing: every case
// sets a title and a rod string before the point where it fails.
TEST_F(DesignFiles, RefusedDocumentsLeaveTheEngineAsItWas) {
  Engine e;
  ASSERT_EQ(ParseDesignFile(e, samplePath().c_str()), 1);
  const std::string before = document(e);
  const std::string title = R"(,"designtitle":"Changed")";
  const std::string taper = R"(,"taper":[{"id":"New","L":1000.0,"D":0.75}])";
  const std::string deep = std::string(40, '[') + std::string(40, ']');
  const std::string typeError = "ParseDesignFileVorn: JSON type error - [json.exception.type_error.";
  const std::string rangeError = "ParseDesignFileVorn: JSON out of range error - [json.exception.out_of_range.";
  const struct {
    std::string text;
    std::string line;
  } cases[] = {
      {"not json", "A JSON error occurred"},
      {doc(title) + " trailing", "A JSON error occurred"},
      {"/* note */ " + doc(title), "A JSON error occurred"},
      {"[1,2]", typeError + "306] cannot use value() with array (id: 306)"},
      {"{}", typeError + "302] type must be number, but is null (id: 302)"},
      {doc(title + R"(,"comment":null)", taper), typeError + "302] type must be string, but is null (id: 302)"},
      {doc(title + R"(,"schema":"one")"), typeError + "302] type must be number, but is string (id: 302)"},
      {doc(title + R"(,"lib":[1,"zero",3,20])"), typeError + "302] type must be number, but is string (id: 302)"},
      {doc(title + R"(,"mia":[[0,0]])"), rangeError + "401] array index 2 is out of range (id: 401)"},
      {doc(title + R"(,"mia":[7])"), typeError + "302] type must be array, but is number (id: 302)"},
      {R"({"designtitle":"Changed","pred":{"sg_fluid":1.0}})",
       typeError + "302] type must be number, but is null (id: 302)"},
      {R"({"designtitle":"Changed","diag":{"sg_fluid":"heavy"},"pred":{"sg_fluid":1.0}})",
       typeError + "302] type must be number, but is string (id: 302)"},
      {R"({"designtitle":"Changed","diag":[1],"pred":{"sg_fluid":1.0}})",
       typeError + "305] cannot use operator[] with a string argument with array (id: 305)"},
      {doc(title, R"(,"taper":[{"L":100.0}])"), typeError + "302] type must be string, but is null (id: 302)"},
      {doc(title, R"(,"taper":[{"id":5}])"), typeError + "302] type must be string, but is number (id: 302)"},
      {doc(title, R"(,"taper":[{"id":"x","L":"long"}])"),
       typeError + "302] type must be number, but is string (id: 302)"},
      {doc(title, R"(,"taper":5)"),
       typeError + "305] cannot use operator[] with a string argument with number (id: 305)"},
      {doc(title, R"(,"taper":[7])"),
       typeError + "305] cannot use operator[] with a string argument with number (id: 305)"},
      {doc(title, taper, R"(,"taper":[{"D":0.75}])"), typeError + "302] type must be string, but is null (id: 302)"},
      {doc(title, taper + R"(,"tubing":[7])"), typeError + "306] cannot use value() with number (id: 306)"},
      {doc(title, taper + R"(,"dyn":[[1]])"), rangeError + "401] array index 1 is out of range (id: 401)"},
      {doc(title, taper + R"(,"dyn":[5])"), typeError + "302] type must be array, but is number (id: 302)"},
      {R"({"designtitle":"Changed","diag":{"sg_fluid":1.0,"dyn":[[1,2]]},"pred":{"sg_fluid":1.0}})",
       typeError + "302] type must be number, but is null (id: 302)"},
      {R"({"designtitle":"Changed","diag":{"sg_fluid":1.0},"pred":{"sg_fluid":1.0}})",
       typeError + "302] type must be number, but is null (id: 302)"},
      {doc(title + R"(,"casing":["steel"])", taper), typeError + "306] cannot use value() with string (id: 306)"},
      {doc(title + R"(,"x":)" + deep, taper), "ParseDesignFileVorn: arrays and objects nested deeper than 32 levels"},
  };
  LogCapture log;
  for (const auto& c : cases) {
    log.take();
    EXPECT_EQ(load(e, c.text), 0) << c.text;
    EXPECT_EQ(log.last(), c.line) << c.text;
    EXPECT_EQ(document(e), before) << c.text;
  }
  // The same members in a document that passes do change the design.
  EXPECT_EQ(load(e, doc(title, taper)), 1);
  EXPECT_NE(document(e), before);
}

// An empty object logs the version lines and the missing survey, then fails
// on the missing diagnostic side.
TEST_F(DesignFiles, EmptyObjectLogsItsWayToTheFailure) {
  Engine e;
  LogCapture log;
  EXPECT_EQ(load(e, "{}"), 0);
  const std::vector<std::string> expected = {
      "ParseDesignFileVorn()",
      "VORN file schema version: 0",
      "Migrating from schema 0 to schema 1",
      "WARNING: Missing or invalid 'lib' version field",
      "WARNING: Invalid lib version array (size=0), expected 4 elements",
      "VORN file version: 0 0 0 0",
      "\tNew major version relative to the file",
      "No Deviation survey",
      "ParseDesignFileVorn: JSON type error - [json.exception.type_error.302] type must be number, but is null "
      "(id: 302)",
  };
  EXPECT_EQ(log.take(), expected);
}

// The file's library version against this library's 1.0.3.20: the first field
// that differs tells which side is newer.
TEST_F(DesignFiles, VersionMessages) {
  const struct {
    std::string members;
    std::vector<std::string> lines;
  } cases[] = {
      {R"("schema":1,"lib":[1,0,3,20])", {"VORN file schema version: 1", "VORN file version: 1 0 3 20"}},
      {R"("schema":1,"lib":[0,9,9,99])",
       {"VORN file schema version: 1", "VORN file version: 0 9 9 99", "\tNew major version relative to the file"}},
      {R"("schema":1,"lib":[1,0,2,99])",
       {"VORN file schema version: 1", "VORN file version: 1 0 2 99", "\tNew revision version relative to the file"}},
      {R"("schema":1,"lib":[1,0,3,19])",
       {"VORN file schema version: 1", "VORN file version: 1 0 3 19", "\tNew build version relative to the file"}},
      {R"("schema":1,"lib":[2,0,0,0])",
       {"VORN file schema version: 1", "VORN file version: 2 0 0 0",
        "\tWARNING: File created with newer major version"}},
      {R"("schema":1,"lib":[1,1,0,0])",
       {"VORN file schema version: 1", "VORN file version: 1 1 0 0",
        "\tWARNING: File created with newer minor version"}},
      {R"("schema":1,"lib":[1,0,4,0])",
       {"VORN file schema version: 1", "VORN file version: 1 0 4 0", "\tWARNING: File created with newer revision"}},
      {R"("schema":1,"lib":[1,0,3,21])",
       {"VORN file schema version: 1", "VORN file version: 1 0 3 21", "\tFile created with newer build version"}},
      // A short list is padded with zeros; a long one is compared over four.
      {R"("schema":1,"lib":[1,0])",
       {"VORN file schema version: 1", "WARNING: Invalid lib version array (size=2), expected 4 elements",
        "VORN file version: 1 0 0 0", "\tNew revision version relative to the file"}},
      {R"("schema":1,"lib":[1,0,3,20,99])", {"VORN file schema version: 1", "VORN file version: 1 0 3 20"}},
      {R"("schema":0,"lib":"1.0.3.20")",
       {"VORN file schema version: 0", "Migrating from schema 0 to schema 1",
        "WARNING: Missing or invalid 'lib' version field",
        "WARNING: Invalid lib version array (size=0), expected 4 elements", "VORN file version: 0 0 0 0",
        "\tNew major version relative to the file"}},
  };
  LogCapture log;
  for (const auto& c : cases) {
    Engine e;
    log.take();
    EXPECT_EQ(load(e, doc("," + c.members + R"(,"mia":[])")), 1) << c.members;
    std::vector<std::string> lines = log.take();
    ASSERT_GE(lines.size(), c.lines.size() + 1);
    EXPECT_EQ(lines[0], "ParseDesignFileVorn()");
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.begin() + 1 + c.lines.size()), c.lines)
        << c.members;
    // Nothing else about versions follows.
    for (size_t i = 1 + c.lines.size(); i < lines.size(); ++i)
      EXPECT_EQ(lines[i].find("version"), std::string::npos) << lines[i];
  }
}

// What the reader fills in itself, and where it draws the line.
TEST_F(DesignFiles, ReaderDefaultsAndRounding) {
  Engine e;
  ASSERT_EQ(load(e, doc(R"(,"designtitle":7,"wellname":"From wellname")",
                        R"(,"pump":{"dia":1.23456,"fit":0.0048,"len":48.123456789},"tubing":[{"L":3000.0}])",
                        R"(,"pump":{"fit":0.0043},"fourier":{},"fo":-5,"fillage":1.5,"algorithmType":2)")),
            1);
  EXPECT_STREQ(GetDesignTitle(e), "From wellname");
  const WaveParams_t p = GetWaveParams(e);
  // The plunger diameter to four decimals, the fit to three, the length as given.
  EXPECT_EQ(p.diagPlungerDia, 1.2346);
  EXPECT_EQ(p.diagPlungerFit, 0.005);
  EXPECT_EQ(p.predPlungerFit, 0.004);
  EXPECT_EQ(p.diagPlungerLen, 48.123456789);
  // Damping not given is 0.2; tubing without a pump depth puts the pump at 0.
  EXPECT_EQ(p.predDampUp, 0.2);
  EXPECT_EQ(p.diagDampDn, 0.2);
  EXPECT_EQ(p.diagPumpDepth, 0.0);
  EXPECT_EQ(p.fo, 0.0);
  EXPECT_EQ(p.fillage, 1.5);
  EXPECT_EQ(GetWaveSettings(e).predAlgorithmType, 2);
  EXPECT_EQ(GetWaveParamsReadOnly(e).upscPointCount, 4000);
  // An empty "fourier" asks for 23 position and 50 load terms.
  EXPECT_NE(document(e).find(R"("fourier":{"l":50,"p":23})"), std::string::npos);

  // An algorithm outside 0..3, or not an integer, is passed over.
  for (const char* a : {R"(,"algorithmType":4)", R"(,"algorithmType":3.0)", R"(,"algorithmType":-1)"}) {
    ASSERT_EQ(load(e, doc("", "", a)), 1);
    EXPECT_EQ(GetWaveSettings(e).predAlgorithmType, 2) << a;
  }
}

TEST_F(DesignFiles, UpscaledPointCountWithinItsLimits) {
  const struct {
    const char* members;
    int count;
    bool logged;
  } cases[] = {
      {R"(,"upsc_count":30000)", 30000, false},
      {R"(,"upsc_count":1)", 1, false},
      {R"(,"upsc_count":2.0,"upsc":600)", 600, false},
      {R"(,"upsc":500)", 500, false},
      {R"(,"upsc_count":0)", 4000, true},
      {R"(,"upsc_count":30001)", 4000, true},
      {R"(,"upsc_count":-7)", 4000, true},
      {R"(,"upsc_count":4294967297)", 4000, true},
  };
  LogCapture log;
  for (const auto& c : cases) {
    Engine e;
    log.take();
    ASSERT_EQ(load(e, doc("", "", c.members)), 1) << c.members;
    EXPECT_EQ(GetWaveParamsReadOnly(e).upscPointCount, c.count) << c.members;
    EXPECT_EQ(log.contains("is outside 1..30000; 4000 is used"), c.logged) << c.members;
  }
}

// A list given empty clears what the engine held; a list left out keeps it.
TEST_F(DesignFiles, EmptyListsClearMissingListsKeep) {
  Engine e;
  ASSERT_EQ(ParseDesignFile(e, samplePath().c_str()), 1);
  ASSERT_EQ(load(e, doc(R"(,"designtitle":"Kept lists")")), 1);
  EXPECT_EQ(GetDiagTaperCount(e), 3);
  EXPECT_EQ(GetPredTubingCount(e), 1);
  EXPECT_EQ(GetCasingCount(e), 1);
  EXPECT_EQ(GetDeviationSurveyCount(e), 9);
  EXPECT_EQ(GetWaveParamsReadOnly(e).measPointCount, 637);

  ASSERT_EQ(load(e, doc(R"(,"mia":[],"casing":[])", R"(,"dyn":[],"taper":[],"tubing":[])",
                        R"(,"taper":[],"tubing":[])")),
            1);
  EXPECT_EQ(GetDiagTaperCount(e), 0);
  EXPECT_EQ(GetPredTaperCount(e), 0);
  EXPECT_EQ(GetDiagTubingCount(e), 0);
  EXPECT_EQ(GetPredTubingCount(e), 0);
  EXPECT_EQ(GetCasingCount(e), 0);
  EXPECT_EQ(GetDeviationSurveyCount(e), 0);
  EXPECT_EQ(GetWaveParamsReadOnly(e).measPointCount, 0);
  const std::string written = document(e);
  EXPECT_NE(written.find(R"("dyn":[])"), std::string::npos);
  EXPECT_NE(written.find(R"("casing":[])"), std::string::npos);
}

// The writer writes a NaN or infinity as null; the reader takes null back as NaN.
TEST_F(DesignFiles, NullNumbersReadBackAsNaN) {
  Engine e;
  WaveParams_t p = GetWaveParams(e);
  p.compression = NAN;
  p.wellDepth = INFINITY;
  ASSERT_EQ(SetWaveParams(e, p), 1);
  const std::string written = document(e);
  EXPECT_NE(written.find(R"("compression":null)"), std::string::npos);
  EXPECT_NE(written.find(R"("well_depth":null)"), std::string::npos);

  Engine f;
  ASSERT_EQ(load(f, written), 1);
  EXPECT_TRUE(std::isnan(GetWaveParams(f).compression));
  EXPECT_TRUE(std::isnan(GetWaveParams(f).wellDepth));
}

TEST_F(DesignFiles, SectionAndCardLimits) {
  Engine e;
  LogCapture log;
  // 101 rod sections: the list is not applied, the rest of the document is.
  std::string tapers = R"(,"taper":[)";
  for (int i = 0; i < 101; ++i) tapers += std::string(i ? "," : "") + R"({"id":"Grade D","L":10.0,"D":0.75})";
  tapers += "]";
  ASSERT_EQ(load(e, doc(R"(,"designtitle":"Many tapers")", tapers)), 1);
  EXPECT_EQ(GetDiagTaperCount(e), 0);
  EXPECT_STREQ(GetDesignTitle(e), "Many tapers");
  EXPECT_TRUE(log.contains("diag taper: 101 sections, more than 100; the list is not applied"));

  // A casing of a length alone.
  ASSERT_EQ(load(e, doc(R"(,"casing":[{"L":100}])")), 1);
  ASSERT_EQ(GetCasingCount(e), 1);
  CasingBase_t c;
  GetCasings(e, &c);
  EXPECT_EQ(c.length, 100.0);
  EXPECT_EQ(c.innerDiameter, 0.0);
  EXPECT_EQ(c.outerDiameter, 0.0);
  EXPECT_STREQ(c.casingType, "");
  EXPECT_STREQ(c.grade, "");

  // A card of 30000 points is loaded; one of 30001 is passed over.
  for (int n : {30000, 30001}) {
    std::string dyn = R"(,"dyn":[)";
    for (int i = 0; i < n; ++i) dyn += std::string(i ? "," : "") + "[" + std::to_string(i % 100) + ",15000]";
    dyn += "]";
    Engine f;
    log.take();
    ASSERT_EQ(load(f, doc("", dyn)), 1);
    EXPECT_EQ(GetWaveParamsReadOnly(f).measPointCount, n == 30000 ? 30000 : 0);
    EXPECT_EQ(log.contains("Measured card of 30001 points is longer than 30000; the card is not loaded"),
              n == 30001);
  }
}

// Nesting is counted before anything is parsed; brackets inside strings are text.
TEST_F(DesignFiles, NestingLimit) {
  Engine e;
  auto nested = [](int levels) { return std::string(levels, '[') + std::string(levels, ']'); };
  // The document object is level 1: 31 more levels are taken, 32 are not.
  EXPECT_EQ(load(e, doc(R"(,"x":)" + nested(31))), 1);
  LogCapture log;
  EXPECT_EQ(load(e, doc(R"(,"x":)" + nested(32))), 0);
  EXPECT_EQ(log.last(), "ParseDesignFileVorn: arrays and objects nested deeper than 32 levels");
  EXPECT_EQ(load(e, std::string(1000000, '[')), 0);
  EXPECT_EQ(load(e, doc(R"(,"comment":")" + std::string(100, '[') + R"(\"{")")), 1);
  EXPECT_EQ(std::string(GetComment(e)), std::string(100, '[') + "\"{");
}

// Text that is not UTF-8 is written with replacement characters (U+FFFD,
// bytes EF BF BD), never refused.
TEST_F(DesignFiles, TextThatIsNotUtf8IsWrittenReplaced) {
  Engine e;
  ASSERT_EQ(SetDesignTitle(e, "Caf\xe9 \xff"), 1);
  TaperBase_t t = BuildTaperBase_t("Stahl \xfc", 1000.0, 0.75, 1.63, 115000.0, 3.05e7, 490.0, 25.0);
  ASSERT_EQ(SetDiagTapers(e, &t, 1, 1.0), 1);
  const std::string written = document(e);
  EXPECT_NE(written.find("\"designtitle\":\"Caf\xEF\xBF\xBD \xEF\xBF\xBD\""), std::string::npos);
  EXPECT_NE(written.find("\"id\":\"Stahl \xEF\xBF\xBD\""), std::string::npos);
  Engine f;
  ASSERT_EQ(load(f, written), 1);
  EXPECT_STREQ(GetDesignTitle(f), "Caf\xEF\xBF\xBD \xEF\xBF\xBD");
}

TEST_F(DesignFiles, WritingReplacesAndReportsFailures) {
  Engine fresh;
  Engine sample;
  ASSERT_EQ(ParseDesignFile(sample, samplePath().c_str()), 1);
  const std::string target = path("out.vorn");
  ASSERT_EQ(WriteDesignFile(sample, target.c_str()), 1);
  ASSERT_EQ(WriteDesignFile(fresh, target.c_str()), 1);
  const std::string text = readFile(target);
  EXPECT_EQ(text, document(fresh));
  EXPECT_NE(text.back(), '\n');

  LogCapture log;
  const std::string missingDir = path("no/such/dir.vorn");
  EXPECT_EQ(WriteDesignFile(fresh, missingDir.c_str()), 0);
  EXPECT_EQ(log.last(), "Error opening design file for writing: " + missingDir + " errno:2");

  // A device that takes no data: the write fails when the file is closed.
  if (access("/dev/full", W_OK) == 0) {
    const std::string full = path("full.vorn");
    ASSERT_EQ(symlink("/dev/full", full.c_str()), 0);
    EXPECT_EQ(WriteDesignFile(fresh, full.c_str()), 0);
    EXPECT_EQ(log.last().rfind("Error writing design file: " + full, 0), 0u) << log.last();
  }
}

TEST_F(DesignFiles, ReadingOnlyRegularFilesOfBoundedSize) {
  Engine e;
  LogCapture log;
  const std::string missing = path("missing.vorn");
  EXPECT_EQ(ParseDesignFile(e, missing.c_str()), 0);
  EXPECT_EQ(log.take(), (std::vector<std::string>{"Opening design file: " + missing,
                                                  "Error opening design file! errno:2"}));

  const std::string empty = path("empty.vorn");
  writeFile(empty, "");
  EXPECT_EQ(ParseDesignFile(e, empty.c_str()), 0);
  EXPECT_EQ(log.last(), "Error reading design file! errno:0, filesize:0, items_read=0");

  const std::string directory = path("folder.vorn");
  ASSERT_EQ(mkdir(directory.c_str(), 0700), 0);
  EXPECT_EQ(ParseDesignFile(e, directory.c_str()), 0);
  EXPECT_EQ(log.last(), "Design file is not a regular file: " + directory);

  // A FIFO without a writer would block a plain open: it is refused at once.
  const std::string fifo = path("pipe.vorn");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(ParseDesignFile(e, fifo.c_str()), 0);
  EXPECT_EQ(log.last(), "Design file is not a regular file: " + fifo);

  // 16 MiB is the limit (a sparse file: no data written).
  const std::string large = path("large.vorn");
  writeFile(large, "");
  ASSERT_EQ(truncate(large.c_str(), (16 << 20) + 1), 0);
  EXPECT_EQ(ParseDesignFile(e, large.c_str()), 0);
  EXPECT_EQ(log.last(), "Design file too large: 16777217 bytes (at most 16777216)");
}

TEST_F(DesignFiles, TypeDispatch) {
  Engine e;
  LogCapture log;
  // Extensions compare without case and as a prefix of what follows the last dot.
  const std::string upper = path("design.VORNX");
  ASSERT_EQ(WriteDesignFile(e, upper.c_str()), 1);
  EXPECT_EQ(ParseDesignFile(e, upper.c_str()), 1);
  const std::string dotted = path("my.vorn/design");
  ASSERT_EQ(mkdir(path("my.vorn").c_str(), 0700), 0);
  EXPECT_EQ(WriteDesignFile(e, dotted.c_str()), 1);

  // A text of type 'C', or of no type, is refused without a word.
  log.take();
  EXPECT_EQ(ParseDesignFileContents(e, "{}", 'C'), 0);
  EXPECT_EQ(ParseDesignFileContents(e, "{}", 0), 0);
  EXPECT_TRUE(log.take().empty());

  EXPECT_EQ(WriteDesignFile(e, path("a.xml").c_str()), 0);
  EXPECT_EQ(log.last(), "No design file format for the extension of " + path("a.xml"));

  log.take();
  EXPECT_EQ(WriteDesignFileWithTemplate(e, "a.csv", "b.csv"), 0);
  EXPECT_EQ(log.take(), (std::vector<std::string>{"WriteDesignFileWithTemplate C", "Unsupported File Type"}));
  EXPECT_EQ(WriteDesignFileWithTemplate(e, "a.vorn", "b.vorn"), 0);
  EXPECT_EQ(log.take(), (std::vector<std::string>{"WriteDesignFileWithTemplate V", "Unsupported File Type"}));
  EXPECT_EQ(WriteDesignFileWithTemplate(e, "a.rsdx", "b.inp"), 0);
  EXPECT_EQ(log.take(), std::vector<std::string>{"Export file and template types do not match. Export Failed."});
}

// The reader never writes into the caller's text, whatever its type.
TEST_F(DesignFiles, ContentsAreOnlyRead) {
  Engine e;
  const std::string sample = readFile(samplePath());
  for (char type : {'V', 'R', 'S', 'Q', 'C'}) {
    std::vector<char> text(sample.begin(), sample.end());
    text.push_back('\0');
    const std::vector<char> copy = text;
    ParseDesignFileContents(e, text.data(), type);
    EXPECT_EQ(text, copy) << type;
  }
}

TEST_F(DesignFiles, FrameChecksAndTemplates) {
  Engine e;
  LogCapture log;
  const struct {
    int result;
    const char* line;
  } cases[] = {
      {ParseDesignFile(nullptr, "a.vorn"), "FFI Error: null handle"},
      {ParseDesignFile(e, nullptr), "FFI Error: null pointer"},
      {ParseDesignFileContents(nullptr, "{}", 'V'), "FFI Error: null handle"},
      {ParseDesignFileContents(e, nullptr, 'V'), "FFI Error: null pointer"},
      {WriteDesignFile(nullptr, "a.vorn"), "FFI Error: null handle"},
      {WriteDesignFile(e, nullptr), "FFI Error: null pointer"},
      {WriteDesignFileWithTemplate(nullptr, "a.qrd", "b.qrd"), "FFI Error: null handle"},
      {WriteDesignFileWithTemplate(e, nullptr, "b.qrd"), "FFI Error: null pointer"},
      {WriteDesignFileWithTemplate(e, "a.qrd", nullptr), "FFI Error: null pointer"},
  };
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    EXPECT_EQ(c.result, 0) << c.line;
    expected.push_back(c.line);
  }
  EXPECT_EQ(log.take(), expected);

  for (const char* t : {DesignFileTemplateRodstar, DesignFileTemplateSrod, DesignFileTemplateQrod})
    EXPECT_NE(t, nullptr);
}

}  // namespace
