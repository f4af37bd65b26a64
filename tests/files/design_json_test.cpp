// The own design document through the exported design-file calls, as a host
// uses them: the exact document a new engine writes, the rounding of the
// design values, a design read and written back byte for byte, refused
// documents with their log lines (and the engine left as it was), the version
// messages, the reader's defaults and limits, and the file handling around it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/files/design_file_fixtures.h"
#include "tests/log_capture.h"
#include "vorn.h"

namespace {

class DesignFiles : public ScratchDirTest {
 protected:
  // The document the engine writes now.
  std::string document(vorn_opaque* h) {
    const std::string p = path("written.vorn");
    EXPECT_EQ(WriteDesignFile(h, p.c_str()), 1);
    return readFile(p);
  }

  int load(vorn_opaque* h, const std::string& text) { return ParseDesignFileContents(h, text.c_str(), 'V'); }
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
  const std::string sample = readFile(sampleWellPath());
  ASSERT_FALSE(sample.empty());
  Engine a;
  ASSERT_EQ(ParseDesignFile(a, sampleWellPath().c_str()), 1);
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

// A refused document is reported in one line naming the key and what was
// expected there, and changes nothing: every case sets a title and a rod
// string before the point where it fails.
TEST_F(DesignFiles, RefusedDocumentsLeaveTheEngineAsItWas) {
  Engine e;
  ASSERT_EQ(ParseDesignFile(e, sampleWellPath().c_str()), 1);
  const std::string before = document(e);
  const std::string title = R"(,"designtitle":"Changed")";
  const std::string taper = R"(,"taper":[{"id":"New","L":1000.0,"D":0.75}])";
  const std::string deep = std::string(40, '[') + std::string(40, ']');
  const std::string three = R"([{"id":"a","L":1},{"id":"b","L":2},{"id":"c","L":"x"}])";
  const struct {
    std::string text;
    std::string line;
  } cases[] = {
      {"not json", "A JSON error occurred"},
      {doc(title) + " trailing", "A JSON error occurred"},
      {"/* note */ " + doc(title), "A JSON error occurred"},
      {"[1,2]", "the document: an object"},
      {doc(title + R"(,"comment":null)", taper), "comment: a string"},
      {doc(R"(,"designtitle":7,"wellname":"Old name")", taper), "designtitle: a string"},
      {doc(title + R"(,"schema":"one")"), "schema: a number"},
      {doc(title + R"(,"lib":[1,"zero",3,20])"), "lib[1]: a number"},
      {doc(title + R"(,"mia":"none")"), "mia: an array of [measured depth, inclination, azimuth] rows"},
      {doc(title + R"(,"mia":[[0,0]])"), "mia[0]: an array of three numbers"},
      {doc(title + R"(,"mia":[[0,0,0],7])"), "mia[1]: an array of three numbers"},
      {doc(title + R"(,"mia":[[0,0,0],[100,null,0]])"), "mia[1][1]: a finite inclination"},
      {R"({"designtitle":"Changed","diag":{"sg_fluid":"heavy"}})", "diag.sg_fluid: a number"},
      {R"({"designtitle":"Changed","diag":[1]})", "diag: an object"},
      {doc(title, R"(,"taper":[{"L":100.0}])"), "diag.taper[0].id: a string"},
      {doc(title, R"(,"taper":[{"id":5}])"), "diag.taper[0].id: a string"},
      {doc(title, "", R"(,"taper":)" + three), "pred.taper[2].L: a number"},
      {doc(title, R"(,"taper":5)"), "diag.taper: an array of taper items"},
      {doc(title, R"(,"taper":[7])"), "diag.taper[0]: an object"},
      {doc(title, taper + R"(,"tubing":[7])"), "diag.tubing[0]: an object"},
      {doc(title, taper + R"(,"tubing":{"a":{"L":-1}})"), "diag.tubing.a.L: a length of at least 0"},
      {doc(title, taper + R"(,"pump":[1])"), "diag.pump: an object"},
      {doc(title, taper + R"(,"pump":{"fit":"tight"})"), "diag.pump.fit: a number"},
      {doc(title, taper + R"(,"dyn":[[1]])"), "diag.dyn[0]: an array of two numbers"},
      {doc(title, taper + R"(,"dyn":[5])"), "diag.dyn[0]: an array of two numbers"},
      {doc(title, taper + R"(,"dyn":{"0":[1,2]})"), "diag.dyn: an array of [position, load] points"},
      {doc(title, taper, R"(,"damp_dn":"NaN")"), "pred.damp_dn: a number"},
      {doc(title, taper, R"(,"spm":-8)"), "pred.spm: a speed above 0, or 0 for none"},
      {doc(title, taper, R"(,"pump_depth":-1)"), "pred.pump_depth: a depth of at least 0"},
      {doc(title, taper, R"(,"anchor_depth":null)"), "pred.anchor_depth: a number"},
      {doc(title, taper, R"(,"fluidInertia":1)"), "pred.fluidInertia: true or false"},
      {doc(title, taper, R"(,"algorithmType":2.0)"), "pred.algorithmType: a whole number"},
      {doc(title, taper, R"(,"algorithmType":4)"), "pred.algorithmType: an algorithm type of 0 to 3"},
      {doc(title, taper, R"(,"upsc_count":"400")"), "pred.upsc_count: a whole number"},
      {doc(title, taper, R"(,"fourier":{"p":101})"), "pred.fourier.p: a term count of 1 to 100, or 0 for none"},
      {doc(title, taper, R"(,"pu":"unit")"), "pred.pu: an object"},
      {doc(title, taper, R"(,"pu":{"crankHoleIndex":1.5})"), "pred.pu.crankHoleIndex: a whole number"},
      {doc(title, taper, R"(,"pu":{"api":{"Rotate":-4294967296}})"),
       "pred.pu.api.Rotate: a whole number from -2147483648 to 2147483647"},
      {doc(title, taper, R"(,"pu":{"api":{"Type":5}})"), "pred.pu.api.Type: a string"},
      {doc(title + R"(,"casing":["steel"])", taper), "casing[0]: an object"},
      {doc(title + R"(,"casing":{"a":{"L":1}})", taper), "casing: an array of casing items"},
      {doc(title + R"(,"x":)" + deep, taper), "arrays and objects nested deeper than 32 levels"},
  };
  LogCapture log;
  for (const auto& c : cases) {
    log.take();
    EXPECT_EQ(load(e, c.text), 0) << c.text;
    const std::string expected = c.line == "A JSON error occurred" ? c.line : "ParseDesignFileVorn: " + c.line;
    EXPECT_EQ(log.last(), expected) << c.text;
    EXPECT_EQ(document(e), before) << c.text;
  }
  // The same members in a document that passes do change the design.
  EXPECT_EQ(load(e, doc(title, taper)), 1);
  EXPECT_NE(document(e), before);
}

// What a document leaves out keeps the engine's value: an empty object is a
// valid document that changes nothing, and so is a side without its fluid,
// speed or damping.
TEST_F(DesignFiles, KeysLeftOutKeepTheirValues) {
  Engine e;
  ASSERT_EQ(ParseDesignFile(e, sampleWellPath().c_str()), 1);
  WaveParams_t p = GetWaveParams(e);
  p.predDampUp = 0.35;
  p.predDampDn = 0.15;
  ASSERT_EQ(SetWaveParams(e, p), 1);
  const std::string before = document(e);

  LogCapture log;
  for (const char* text : {"{}", R"({"diag":{},"pred":{}})", R"({"pred":{"pu":{},"fourier":{}},"diag":{"pump":{}}})",
                           R"({"platform":7,"version":"x","unknown":[1,2]})"}) {
    log.take();
    EXPECT_EQ(load(e, text), 1) << text;
    EXPECT_EQ(document(e), before) << text;
    EXPECT_TRUE(log.contains("No Deviation survey")) << text;
  }

  // One damping factor given: the other keeps its value (no default such
  // as 0.2 takes its place).
  ASSERT_EQ(load(e, R"({"pred":{"damp_up":0.3}})"), 1);
  EXPECT_EQ(GetWaveParams(e).predDampUp, 0.3);
  EXPECT_EQ(GetWaveParams(e).predDampDn, 0.15);

  // New tubing without depths keeps the pump and anchor where they were.
  ASSERT_EQ(load(e, R"({"diag":{"tubing":[{"L":8000,"ID":1.995,"OD":2.375}]}})"), 1);
  EXPECT_EQ(GetWaveParams(e).diagPumpDepth, 8000.0);
  EXPECT_EQ(GetWaveParams(e).diagAnchorDepth, 7900.0);
  EXPECT_EQ(GetWaveParams(e).diagAnchorDepth, GetWaveParams(e).predAnchorDepth);
  // Depths given for a side that already has tubing move it.
  ASSERT_EQ(load(e, R"({"pred":{"pump_depth":7500,"anchor_depth":-1}})"), 1);
  EXPECT_EQ(GetWaveParams(e).predPumpDepth, 7500.0);
  EXPECT_EQ(GetWaveParams(e).predAnchorDepth, -1.0);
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

// What the reader does with values: the plunger diameter to four decimals,
// the fit to three, the title from "wellname" when there is no
// "designtitle", and the parameter setter's own rules (no negative Fo,
// fillage within 0..1).
TEST_F(DesignFiles, ReaderRoundingAndTheSettersRules) {
  Engine e;
  ASSERT_EQ(load(e, doc(R"(,"wellname":"From wellname")",
                        R"(,"pump":{"dia":1.23456,"fit":0.0048,"len":48.123456789},"tubing":[{"L":3000.0}])",
                        R"(,"pump":{"fit":0.0043},"fo":-5,"fillage":1.5,"algorithmType":2)")),
            1);
  EXPECT_STREQ(GetDesignTitle(e), "From wellname");
  const WaveParams_t p = GetWaveParams(e);
  EXPECT_EQ(p.diagPlungerDia, 1.2346);
  EXPECT_EQ(p.diagPlungerFit, 0.005);
  EXPECT_EQ(p.predPlungerFit, 0.004);
  EXPECT_EQ(p.diagPlungerLen, 48.123456789);
  EXPECT_EQ(p.fo, 0.0);
  EXPECT_EQ(p.fillage, 1.0);
  EXPECT_EQ(GetWaveSettings(e).predAlgorithmType, 2);
  // A new engine's tubing starts at its rod string's foot, 0 without one.
  EXPECT_EQ(p.diagPumpDepth, 0.0);
}

TEST_F(DesignFiles, UpscaledPointCountWithinItsLimits) {
  const struct {
    const char* members;
    int count;  // -1: refused
  } cases[] = {
      {R"(,"upsc_count":30000)", 30000},
      {R"(,"upsc_count":1)", 1},
      {R"(,"upsc":500)", 500},
      // 0 is what the writer writes for a count never set: the held one stays.
      {R"(,"upsc_count":0)", 400},
      {"", 400},
      {R"(,"upsc_count":2.0,"upsc":600)", -1},
      {R"(,"upsc_count":30001)", -1},
      {R"(,"upsc_count":-7)", -1},
      {R"(,"upsc_count":4294967297)", -1},
  };
  for (const auto& c : cases) {
    Engine e;
    ASSERT_EQ(SetUpscaledDynoPointCount(e, 400), 1);
    EXPECT_EQ(load(e, doc("", "", c.members)), c.count < 0 ? 0 : 1) << c.members;
    EXPECT_EQ(GetWaveParamsReadOnly(e).upscPointCount, c.count < 0 ? 400 : c.count) << c.members;
  }
}

// A list given empty clears what the engine held; a list left out keeps it.
TEST_F(DesignFiles, EmptyListsClearMissingListsKeep) {
  Engine e;
  ASSERT_EQ(ParseDesignFile(e, sampleWellPath().c_str()), 1);
  ASSERT_EQ(load(e, doc(R"(,"designtitle":"Kept lists")")), 1);
  EXPECT_EQ(GetDiagTaperCount(e), 3);
  EXPECT_EQ(GetPredTubingCount(e), 1);
  EXPECT_EQ(GetCasingCount(e), 1);
  EXPECT_EQ(GetDeviationSurveyCount(e), 9);
  EXPECT_EQ(GetWaveParamsReadOnly(e).measPointCount, 637);
  const int upscaled = GetUpscaledDynoPointCount(e);
  ASSERT_GT(upscaled, 0);
  std::vector<double> position(upscaled), loads(upscaled);
  ASSERT_EQ(GetUpscaledDyno(e, position.data(), loads.data()), 1);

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
  // The upscaled card is drawn from the measured one and goes with it: no
  // points left behind to read as a card of zeros.
  EXPECT_EQ(GetUpscaledDynoPointCount(e), 0);
  EXPECT_EQ(GetWaveParamsReadOnly(e).upscPointCount, 0);
  EXPECT_EQ(GetUpscaledDyno(e, position.data(), loads.data()), 0);
  const std::string written = document(e);
  EXPECT_NE(written.find(R"("dyn":[])"), std::string::npos);
  EXPECT_NE(written.find(R"("upsc_count":0)"), std::string::npos);
  EXPECT_NE(written.find(R"("casing":[])"), std::string::npos);
}

// null is no number: in the place of any number of a design it refuses the
// document like a string does, rather than load as NaN. Every number of
// the sample well (the survey and the card points, whose rows say "a finite
// ..." of their own, and the version fields, which set nothing, aside) in
// turn.
TEST_F(DesignFiles, NullWhereANumberBelongsIsRefused) {
  const nlohmann::json sample = nlohmann::json::parse(readFile(sampleWellPath()));
  // The reader's name of a place: "pred.taper[0].E".
  std::vector<std::pair<nlohmann::json::json_pointer, std::string>> places;
  const std::function<void(const nlohmann::json&, const nlohmann::json::json_pointer&, const std::string&)> walk =
      [&](const nlohmann::json& v, const nlohmann::json::json_pointer& at, const std::string& where) {
        if (v.is_number_float()) places.emplace_back(at, where);
        if (v.is_object())
          for (auto it = v.begin(); it != v.end(); ++it)
            walk(it.value(), at / it.key(), where.empty() ? it.key() : where + "." + it.key());
        if (v.is_array())
          for (size_t i = 0; i < v.size(); ++i) walk(v[i], at / i, where + "[" + std::to_string(i) + "]");
      };
  for (auto it = sample.begin(); it != sample.end(); ++it)
    if (it.key() != "mia" && it.key() != "lib" && it.key() != "version") walk(it.value(), nlohmann::json::json_pointer("/" + it.key()), it.key());
  ASSERT_GE(places.size(), 60u);  // 32 design values, 30 of the sections, 15 of the unit, the well depth...

  Engine e;
  ASSERT_EQ(ParseDesignFile(e, sampleWellPath().c_str()), 1);
  const std::string before = document(e);
  LogCapture log;
  size_t kept = 0;
  for (const auto& [at, where] : places) {
    if (where.rfind("diag.dyn", 0) == 0) continue;  // card points: "a finite number"
    ++kept;
    nlohmann::json changed = sample;
    changed[at] = nullptr;
    changed["designtitle"] = "Changed";
    log.take();
    EXPECT_EQ(load(e, changed.dump()), 0) << where;
    EXPECT_EQ(log.last(), "ParseDesignFileVorn: " + where + ": a number") << where;
    EXPECT_EQ(document(e), before) << where;
  }
  EXPECT_GE(kept, 60u);
  // The card's points and the survey's stations keep words of their own.
  EXPECT_EQ(load(e, doc("", R"(,"dyn":[[0,1000],[1,null]])")), 0);
  EXPECT_EQ(log.last(), "ParseDesignFileVorn: diag.dyn[1][1]: a finite number");
  // A number past the largest double is no JSON the reader takes.
  EXPECT_EQ(load(e, doc("", "", R"(,"damp_dn":1e999)")), 0);
  EXPECT_EQ(log.last(), "A JSON error occurred");
  EXPECT_EQ(document(e), before);
}

// Whatever the setters take, a save writes a file that opens again with the
// same values: numbers too large to round to four decimals (where x * 10^4
// would overflow) are written as they are, not as null, which the reader
// would refuse. Below 2^52 / 10^4 (about 4.5e11) the design values are
// rounded to four decimals.
TEST_F(DesignFiles, SavedDesignsOpenAgainWithTheirValues) {
  const double kMax = std::numeric_limits<double>::max();
  const struct {
    const char* name;
    double WaveParams_t::*field;
    double value;
    double expected;  // as read back from the file
    const char* text;  // as written, when the test looks
  } cases[] = {
      {"anchor depth 1e308", &WaveParams_t::predAnchorDepth, 1e308, 1e308, R"("anchor_depth":1e+308)"},
      {"anchor depth -1e308", &WaveParams_t::diagAnchorDepth, -1e308, -1e308, R"("anchor_depth":-1e+308)"},
      {"pump depth 1e308", &WaveParams_t::predPumpDepth, 1e308, 1e308, nullptr},
      {"pump depth largest", &WaveParams_t::diagPumpDepth, kMax, kMax, nullptr},
      {"speed 1e308", &WaveParams_t::predSpm, 1e308, 1e308, R"("spm":1e+308)"},
      {"speed largest", &WaveParams_t::diagSpm, kMax, kMax, nullptr},
      {"fluid level -1e308", &WaveParams_t::predFluidLevel, -1e308, -1e308, nullptr},
      {"tubing pressure 1e308", &WaveParams_t::diagPressureTubing, 1e308, 1e308, nullptr},
      {"viscosity 1e308", &WaveParams_t::predViscFluid, 1e308, 1e308, nullptr},
      {"plunger length 1e308", &WaveParams_t::diagPlungerLen, 1e308, 1e308, nullptr},
      {"damping 1e308", &WaveParams_t::predDampUp, 1e308, 1e308, nullptr},
      {"Fo 1e308", &WaveParams_t::fo, 1e308, 1e308, R"("fo":1e+308)"},
      {"compression lowest", &WaveParams_t::compression, -kMax, -kMax, nullptr},
      {"friction 1e308", &WaveParams_t::frictionCoef, 1e308, 1e308, nullptr},
      {"static friction -1e308", &WaveParams_t::frictionCoefStatic, -1e308, -1e308, nullptr},
      {"compressibility 1e308", &WaveParams_t::fluidCompressibility, 1e308, 1e308, nullptr},
      {"well depth 1e308", &WaveParams_t::wellDepth, 1e308, 1e308, R"("well_depth":1e+308)"},
      // Rounded as ever: 123456.123456789 to four decimals is 123456.1235;
      // 5e11 + 0.123 has no fourth decimal to round (its neighbours lie
      // 6.1e-5 apart) and is kept.
      {"level to four decimals", &WaveParams_t::diagFluidLevel, 123456.123456789, 123456.1235,
       R"("fluid_level":123456.1235)"},
      {"past the rounding", &WaveParams_t::predPressureCasing, 5e11 + 0.123, 5e11 + 0.123, nullptr},
      {"minus zero", &WaveParams_t::frictionCoef, -0.0, -0.0, R"("frictionCoef":-0.0)"},
      {"denormal to four decimals", &WaveParams_t::fluidCompressibility, 4.9e-324, 0.0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Engine e;
    const TaperBase_t rods = BuildTaperBase_t("Grade D", 5000.0, 0.75, 0.0, 115000.0, 0.0, 0.0, 0.0);
    ASSERT_EQ(SetDiagTapers(e, &rods, 1, 1.0), 1);
    ASSERT_EQ(SetPredTapers(e, &rods, 1, 1.0), 1);
    const TubingBase_t tubing = {5000.0, 2.441, 2.875, 6.5, 6.5, 80000.0, 0.0, 490.0};
    ASSERT_EQ(SetDiagTubings(e, &tubing, 1), 1);
    ASSERT_EQ(SetPredTubings(e, &tubing, 1), 1);
    WaveParams_t p = GetWaveParams(e);
    p.*(c.field) = c.value;
    ASSERT_EQ(SetWaveParams(e, p), 1);
    const double held = GetWaveParams(e).*(c.field);
    ASSERT_EQ(std::memcmp(&held, &c.value, sizeof held), 0) << held;
    const std::string written = document(e);
    if (c.text) {
      EXPECT_NE(written.find(c.text), std::string::npos) << written;
    }
    EXPECT_EQ(written.find("null"), std::string::npos) << written;
    Engine f;
    ASSERT_EQ(load(f, written), 1);
    const double back = GetWaveParams(f).*(c.field);
    EXPECT_EQ(std::memcmp(&back, &c.expected, sizeof back), 0) << back;
    // And the file reopened writes the same file.
    EXPECT_EQ(document(f), written);
  }
}

// A design the reader would refuse is not written, and a file already at
// the path stays: a string of two 1e308-ft sections ends at an infinite
// depth, which without tubing is its pump depth; a card at 0.00004
// strokes/min is written at the speed 0.0, which no card is read at.
TEST_F(DesignFiles, ADesignThatWouldNotOpenAgainIsNotWritten) {
  // Rods whose lengths add up past the largest double would put the pump at
  // an infinite depth, which no document holds; the setter refuses such a
  // string, so the design keeps one it can write.
  Engine e;
  const TaperBase_t rods[] = {BuildTaperBase_t("Grade D", 1e308, 0.75, 0, 0, 0, 0, 0),
                              BuildTaperBase_t("Grade D", 1e308, 0.75, 0, 0, 0, 0, 0)};
  LogCapture log;
  ASSERT_EQ(SetPredTapers(e, rods, 2, 1.0), 0);
  const std::string target = path("kept.vorn");
  EXPECT_EQ(WriteDesignFile(e, target.c_str()), 1);
  writeFile(target, "earlier");

  // A speed that rounds to 0 at four decimals would open as no speed.
  Engine slow;
  const double position[] = {0.0, 40.0, 80.0, 40.0};
  const double loads[] = {9000.0, 13000.0, 10000.0, 6500.0};
  ASSERT_EQ(LoadDyn(slow, position, loads, 4, 0.00004), 1);
  EXPECT_EQ(WriteDesignFile(slow, target.c_str()), 0);
  EXPECT_EQ(log.last(), "WriteDesignFileVorn: " + target +
                            " not written: the design would not open again (diag.spm: a speed above 0 for the "
                            "measured card)");
  EXPECT_EQ(readFile(target), "earlier");
}

TEST_F(DesignFiles, SectionAndCardLimits) {
  // A casing of a length alone.
  Engine e;
  ASSERT_EQ(load(e, doc(R"(,"casing":[{"L":100}])")), 1);
  ASSERT_EQ(GetCasingCount(e), 1);
  CasingBase_t c;
  GetCasings(e, &c);
  EXPECT_EQ(c.length, 100.0);
  EXPECT_EQ(c.innerDiameter, 0.0);
  EXPECT_EQ(c.outerDiameter, 0.0);
  EXPECT_STREQ(c.casingType, "");
  EXPECT_STREQ(c.grade, "");

  // 100 rod sections and a card of 30000 points are taken; one more of
  // either refuses the document (see the table of partly refused documents).
  std::string tapers = R"(,"taper":[)";
  for (int i = 0; i < 100; ++i) tapers += std::string(i ? "," : "") + R"({"id":"Grade D","L":10.0,"D":0.75})";
  tapers += "]";
  std::string dyn = R"(,"dyn":[)";
  for (int i = 0; i < 30000; ++i) dyn += std::string(i ? "," : "") + "[" + std::to_string(i % 100) + ",15000]";
  dyn += "]";
  ASSERT_EQ(load(e, doc("", tapers + dyn)), 1);
  EXPECT_EQ(GetDiagTaperCount(e), 100);
  EXPECT_EQ(GetWaveParamsReadOnly(e).measPointCount, 30000);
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
  ASSERT_EQ(ParseDesignFile(sample, sampleWellPath().c_str()), 1);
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

  // A link to a device is followed to the device, which is no design file.
  const std::string full = path("full.vorn");
  ASSERT_EQ(symlink("/dev/full", full.c_str()), 0);
  EXPECT_EQ(WriteDesignFile(fresh, full.c_str()), 0);
  EXPECT_EQ(log.last(), "Not written: " + full + " is not a regular file");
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
  const std::string sample = readFile(sampleWellPath());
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
