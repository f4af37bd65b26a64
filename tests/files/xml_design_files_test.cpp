// Rodstar and Srod design files through the exported design-file calls, as a
// host uses them: reading by extension, refusing text that is not XML,
// designs written and read back under every extension of the two formats,
// writing through a user's template, and the built-in templates.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/files/design_file_fixtures.h"
#include "tests/log_capture.h"
#include "vorn.h"

namespace {

// Scans the catalogue from row 0 for an exact, case-sensitive name match and returns the first
// matching row, or -1 if none matches; rows whose name is null are skipped.
int rowNamed(const char* name) {
  for (int i = 0; i < RodData_GetSpecCount(); ++i)
    if (RodData_GetSpecName(i) && std::strcmp(RodData_GetSpecName(i), name) == 0) return i;
  return -1;
}

// The getter fills a caller-sized buffer, so the vector is sized from the count first; the two
// helpers below follow the same pattern.
std::vector<TaperBase_t> predTapers(vorn_opaque* h) {
  std::vector<TaperBase_t> t(GetPredTaperCount(h));
  GetPredTapers(h, t.data());
  return t;
}

std::vector<TubingBase_t> predTubings(vorn_opaque* h) {
  std::vector<TubingBase_t> t(GetPredTubingCount(h));
  GetPredTubings(h, t.data());
  return t;
}

std::vector<DeviationSurveyPoint_t> survey(vorn_opaque* h) {
  std::vector<DeviationSurveyPoint_t> s(GetDeviationSurveyCount(h));
  GetDeviationSurvey(h, s.data());
  return s;
}

// A design each format holds whole, built the way a host builds one. Rodstar
// names its rods by catalogue grade and has one damping factor and no plunger
// length or fit; Srod gives no grade, so its rods are the catalogue's plain
// steel with the file's own weights and moduli.
void buildDesign(vorn_opaque* h, bool rodstar) {
  SetDesignTitle(h, rodstar ? "Host design R" : "Host design S");
  // The ampersand and angle brackets must be escaped on writing and restored on reading, since the
  // round trip compares comment strings exactly.
  SetComment(h, "Written & read <back>");
  std::vector<TaperBase_t> rods;
  if (rodstar) {
    const struct {
      const char* grade;
      double diameter, length;
    } r[] = {{"Grade D Carbon", 1.0, 2000}, {"Fibreglass 7.2", 1.25, 3000}, {"Sinker Bar Grade D", 1.5, 1000}};
    for (const auto& x : r) {
      TaperBase_t t;
      // The grade is streamed into the failure message so a name missing from the catalogue is
      // identified; rowNamed would give -1 for it.
      EXPECT_EQ(RodData_GetRodByIndex(rowNamed(x.grade), &t, x.diameter), 1) << x.grade;
      // Length is set after the lookup, which fills the taper from the catalogue row.
      t.length = x.length;
      rods.push_back(t);
    }
  } else {
    // Lengths 2000 + 2500 + 1500 also total 6000; weights and moduli differ per taper, so the
    // reader must take them from the file, not from the catalogue.
    const double dia[] = {1.0, 0.875, 0.75}, length[] = {2000, 2500, 1500}, weight[] = {2.95, 2.25, 1.6};
    const double modulus[] = {30.5e6, 30e6, 29.5e6};
    for (int i = 0; i < 3; ++i) {
      TaperBase_t t;
      RodData_GetRodByIndex(0, &t, dia[i]);
      // Srod holds no grade, so the name is emptied to match what a read-back taper holds; the
      // round trip compares whole tapers with memcmp.
      t.name[0] = '\0';
      t.length = length[i];
      t.weight = weight[i];
      t.modulus = modulus[i];
      rods.push_back(t);
    }
  }
  ASSERT_EQ(SetPredTapers(h, rods.data(), 3, 1.0), 1);
  // A single tubing string, compared byte for byte after the round trip, so every field must
  // survive both formats.
  const TubingBase_t tubing{6000, 2.441, 2.875, 1, 1, 1, 30.5e6, 1};
  ASSERT_EQ(SetPredTubings(h, &tubing, 1), 1);
  // Nine values for the three survey points given as the count, three values per point, starting
  // at the surface.
  const double mia[] = {0, 0, 0, 2000, 8.5, 30, 6000, 21.25, 42.75};
  ASSERT_EQ(SetDeviationSurveyWithMIA(h, 3, mia), 1);
  // Starts from the engine's current parameters, so fields not set here, such as predSgFluid and
  // wellDepth, keep their defaults and are still compared after the round trip.
  WaveParams_t p = GetWaveParams(h);
  p.predSpm = 8.25;
  p.predDampUp = 0.06;
  // Rodstar holds one damping factor, so both strokes must be equal for it to come back unchanged;
  // Srod keeps them apart.
  p.predDampDn = rodstar ? 0.06 : 0.09;
  p.predPlungerDia = 1.75;
  // Rodstar has no plunger length or fit, so only 0 survives its round trip.
  p.predPlungerLen = rodstar ? 0.0 : 60.0;
  p.predPlungerFit = rodstar ? 0.0 : 0.004;
  p.predPressureTubing = 100;
  p.predPressureCasing = 30;
  p.predFluidLevel = 4800;
  p.predPumpDepth = 6000;
  p.predAnchorDepth = 5600;
  ASSERT_EQ(SetWaveParams(h, p), 1);
}

using XmlDesignFiles = ScratchDirTest;

}  // namespace

// Each fixture is read through the extension-based dispatcher; the expected values show that
// reading fills both the predictive and the diagnostic sides.
TEST_F(XmlDesignFiles, ReadByExtension) {
  const struct {
    const char* file;
    const char* title;
    double pumpDepth, fluidLevel;
    int tapers;
  } cases[] = {
      {"rodstar/well.rsdx", "Smith 4-12", 5000, 4200, 3},
      {"rodstar/fiberglass.rsdx", "Jones 7", 0, 3000, 2},
      {"srod/well.inp", "Brown 2", 5000, 4200, 3},
      {"srod/metric.inp6e", "Metric 1", 5000, 4000, 2},
      {"srod/lenient.inp", "Lenient", 3000, 2500, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // A fresh engine per case keeps one file's design from leaking into the next check.
    Engine e;
    ASSERT_EQ(ParseDesignFile(e, designFixture(c.file).c_str()), 1);
    EXPECT_STREQ(GetDesignTitle(e), c.title);
    const WaveParams_t p = GetWaveParams(e);
    EXPECT_EQ(p.predPumpDepth, c.pumpDepth);
    EXPECT_EQ(p.diagPumpDepth, c.pumpDepth);
    EXPECT_EQ(p.predFluidLevel, c.fluidLevel);
    EXPECT_EQ(p.diagFluidLevel, c.fluidLevel);
    EXPECT_EQ(GetPredTaperCount(e), c.tapers);
    EXPECT_EQ(GetDiagTubingCount(e), 1);
  }
}

TEST_F(XmlDesignFiles, TextThatIsNotXmlIsRefusedAndTheDesignStays) {
  Engine e;
  ASSERT_EQ(ParseDesignFile(e, designFixture("rodstar/well.rsdx").c_str()), 1);
  LogCapture log;
  // rfind with position 0 is a prefix test: only the start of each line is compared, since the
  // offsets that follow depend on the fixture text.
  const auto lastStartsWith = [&](const std::string& text) { return log.last().rfind(text, 0) == 0; };
  EXPECT_EQ(ParseDesignFile(e, designFixture("rodstar/broken.rsdx").c_str()), 0);
  EXPECT_TRUE(lastStartsWith("Rodstar design text is not readable XML: Start-end tags mismatch at offset "));
  EXPECT_EQ(ParseDesignFile(e, designFixture("srod/broken.inp").c_str()), 0);
  EXPECT_TRUE(lastStartsWith("Srod design text is not readable XML: Start-end tags mismatch at offset "));
  // 'S' picks the Srod reader, as the expected log line shows.
  EXPECT_EQ(ParseDesignFileContents(e, "plain words", 'S'), 0);
  EXPECT_TRUE(lastStartsWith("Srod design text is not readable XML: No document element found at offset "));
  // All three refusals left the first design in place: same title, tapers and survey.
  EXPECT_STREQ(GetDesignTitle(e), "Smith 4-12");
  EXPECT_EQ(GetPredTaperCount(e), 3);
  EXPECT_EQ(GetDeviationSurveyCount(e), 3);
}

TEST_F(XmlDesignFiles, DesignsWrittenAndReadBackUnderEveryExtension) {
  // The upper-case RSDX shows that extension matching ignores case at least for that spelling.
  for (const char* ext : {"rsdx", "rsvx", "RSDX", "inp", "inp6", "inp6e"}) {
    SCOPED_TRACE(ext);
    // The first letter decides the format; inp, inp6 and inp6e all fall to Srod.
    const bool rodstar = ext[0] == 'r' || ext[0] == 'R';
    Engine a;
    buildDesign(a, rodstar);
    const std::string first = path(std::string("first.") + ext), second = path(std::string("second.") + ext);
    ASSERT_EQ(WriteDesignFile(a, first.c_str()), 1);
    Engine b;
    ASSERT_EQ(ParseDesignFile(b, first.c_str()), 1);
    ASSERT_EQ(WriteDesignFile(b, second.c_str()), 1);
    // Byte-equal files show that the reader keeps everything the writer puts out and that writing
    // is repeatable.
    EXPECT_EQ(readFile(first), readFile(second));

    EXPECT_STREQ(GetDesignTitle(b), GetDesignTitle(a));
    EXPECT_STREQ(GetComment(b), GetComment(a));
    const WaveParams_t pa = GetWaveParams(a), pb = GetWaveParams(b);
    // Pointers to members let one loop compare these 13 fields; the index in the message names the
    // field that differs.
    const double WaveParams_t::*pred[] = {
        &WaveParams_t::predSpm,          &WaveParams_t::predDampUp,         &WaveParams_t::predDampDn,
        &WaveParams_t::predSgFluid,      &WaveParams_t::predPlungerDia,     &WaveParams_t::predPlungerLen,
        &WaveParams_t::predPlungerFit,   &WaveParams_t::predPressureTubing, &WaveParams_t::predPressureCasing,
        &WaveParams_t::predFluidLevel,   &WaveParams_t::predPumpDepth,      &WaveParams_t::predAnchorDepth,
        &WaveParams_t::wellDepth};
    for (size_t i = 0; i < sizeof pred / sizeof pred[0]; ++i) EXPECT_EQ(pb.*pred[i], pa.*pred[i]) << "field " << i;

    const std::vector<TaperBase_t> ta = predTapers(a), tb = predTapers(b);
    ASSERT_EQ(tb.size(), ta.size());
    // memcmp compares every byte of each taper, name included.
    for (size_t i = 0; i < ta.size(); ++i) EXPECT_EQ(std::memcmp(&ta[i], &tb[i], sizeof(TaperBase_t)), 0) << i;
    const std::vector<TubingBase_t> ua = predTubings(a), ub = predTubings(b);
    ASSERT_EQ(ub.size(), 1u);
    EXPECT_EQ(std::memcmp(&ua[0], &ub[0], sizeof(TubingBase_t)), 0);
    const std::vector<DeviationSurveyPoint_t> sa = survey(a), sb = survey(b);
    ASSERT_EQ(sb.size(), sa.size());
    for (size_t i = 0; i < sa.size(); ++i) {
      EXPECT_EQ(sb[i].measuredDepth, sa[i].measuredDepth) << i;
      EXPECT_EQ(sb[i].inclination, sa[i].inclination) << i;
      EXPECT_EQ(sb[i].azimuth, sa[i].azimuth) << i;
    }
  }
}

TEST_F(XmlDesignFiles, WritingThroughAUsersTemplate) {
  Engine e;
  ASSERT_EQ(ParseDesignFile(e, designFixture("rodstar/well.rsdx").c_str()), 1);
  const std::string rsdx = path("mine.rsdx"), inp = path("mine.inp");
  // The user's template carries an attribute, an element the writer doesn't know and a units
  // value; the checks below show which of them survive.
  writeFile(rsdx,
            "<?xml version=\"1.0\"?>\n<project version=\"3\"><r:input><r:well-name>x</r:well-name>"
            "<r:comment/><r:pump-depth>0</r:pump-depth><r:rod-tapers/><r:units>field</r:units></r:input>"
            "<extra>kept</extra></project>");
  writeFile(inp, "<SrodFile><Case><WellName>x</WellName><TaperCount>0</TaperCount><Units>1</Units></Case></SrodFile>");

  const std::string out = path("out.rsdx");
  ASSERT_EQ(WriteDesignFileWithTemplate(e, out.c_str(), rsdx.c_str()), 1);
  const std::string r = readFile(out);
  EXPECT_NE(r.find("<project version=\"3\">"), std::string::npos);
  EXPECT_NE(r.find("<r:well-name>Smith 4-12</r:well-name>"), std::string::npos);
  EXPECT_NE(r.find("<r:comment>Three-taper steel string, anchored tubing</r:comment>"), std::string::npos);
  // Numbers are written in fixed form with six decimals.
  EXPECT_NE(r.find("<r:pump-depth>5000.000000</r:pump-depth>"), std::string::npos);
  // The rod type comes from the design read in, not from the template, which had an empty
  // rod-tapers element.
  EXPECT_NE(r.find("<r:rodtype-steel>HS 140</r:rodtype-steel>"), std::string::npos);
  EXPECT_NE(r.find("<r:units>field</r:units>"), std::string::npos);
  EXPECT_NE(r.find("<extra>kept</extra>"), std::string::npos);
  EXPECT_EQ(r.find("r:fluid-level"), std::string::npos);  // not in the template, not added

  const std::string outS = path("out.inp6");
  ASSERT_EQ(WriteDesignFileWithTemplate(e, outS.c_str(), inp.c_str()), 1);
  const std::string s = readFile(outS);
  EXPECT_NE(s.find("<WellName>Smith 4-12</WellName>"), std::string::npos);
  // The template's TaperCount of 0 is replaced by the design's 3, while Units keeps the template's
  // 1.
  EXPECT_NE(s.find("<TaperCount>3</TaperCount>"), std::string::npos);
  EXPECT_NE(s.find("<Units>1</Units>"), std::string::npos);
}

TEST_F(XmlDesignFiles, TemplatesAndTargetsThatFail) {
  Engine e;
  LogCapture log;
  writeFile(path("broken.rsdx"), "<r:input><r:well-name></r:input>");
  // Element names are case-sensitive, so the lowercase case element is not the Case element the
  // Srod writer looks for.
  writeFile(path("nocase.inp"), "<SrodFile><case/></SrodFile>");
  // A directory under a template's name fails the regular-file check rather than the open.
  ASSERT_EQ(mkdir(path("folder.inp").c_str(), 0700), 0);
  const struct {
    const char* target;
    const char* templ;
    std::string line;
  } cases[] = {
      {"a.rsdx", "broken.rsdx", "Couldn't load custom rodstar file template: Start-end tags mismatch"},
      {"a.inp", "missing.inp", "Couldn't load custom srod file template: cannot open it, errno:2"},
      {"a.inp", "folder.inp", "Couldn't load custom srod file template: " + path("folder.inp") + " is not a regular file"},
      {"a.inp", "nocase.inp", "The Srod template has no Case element; nothing written"},
  };
  for (const auto& c : cases) {
    // Each failure returns 0, logs exactly the expected line, and leaves no target file behind.
    EXPECT_EQ(WriteDesignFileWithTemplate(e, path(c.target).c_str(), path(c.templ).c_str()), 0) << c.templ;
    EXPECT_EQ(log.last(), c.line);
    EXPECT_FALSE(std::filesystem::exists(path(c.target))) << c.templ;
  }
  // The parent directories don't exist, so saving fails with errno 2 (ENOENT), reported for each
  // format.
  const std::string nowhere = path("no/such/dir/a.rsdx");
  EXPECT_EQ(WriteDesignFile(e, nowhere.c_str()), 0);
  EXPECT_EQ(log.last(), "Could not save the Rodstar design file " + nowhere + " errno:2");
  EXPECT_EQ(WriteDesignFile(e, path("no/such/dir/a.inp6e").c_str()), 0);
  EXPECT_EQ(log.last(), "Could not save the Srod design file " + path("no/such/dir/a.inp6e") + " errno:2");
}

TEST_F(XmlDesignFiles, BuiltInTemplatesHoldEveryElementTheWritersFill) {
  const char* rodstar[] = {"r:well-name",       "r:comment",        "r:pumping-speed",    "r:fluid-damping",
                           "r:fluid-level",     "r:fluid-spgr",     "r:plunger-size",     "r:tubing-pressure",
                           "r:casing-pressure", "r:deviation-survey", "r:rod-tapers",     "r:pump-depth",
                           "r:tubing-anchor-depth", "r:tubing-od",  "r:tubing-id"};
  for (const char* name : rodstar)
    EXPECT_NE(std::strstr(DesignFileTemplateRodstar, (std::string("<") + name + ">").c_str()), nullptr) << name;
  const char* srod[] = {"WellName",
                        "Comments",
                        "UnitsSelection",
                        "PumpingSpeed",
                        "UpStrokeDampingFactor",
                        "DownStrokeDampingFactor",
                        "PumpDepth",
                        "TrueFluidDepth",
                        "PumpDiameter",
                        "PumpCPumpPlungerLength",
                        "PumpCPumpPlungerClearance",
                        "FlowlinePressure",
                        "CasingHeadPressure",
                        "DeviationDataCount",
                        "MeasuredDepthArray",
                        "InclinationFromVerticalArray",
                        "AzimuthFromNorthArray",
                        "TaperCount",
                        "RodTypeArray",
                        "TaperDiameterArray",
                        "TaperLengthArray",
                        "TaperModulusArray",
                        "TaperMTSArray",
                        "TaperWeightArray",
                        "TubingSize",
                        "TubingAnchorLocation"};
  for (const char* name : srod) {
    // Each holds text, so that a writer that replaces text finds some.
    const std::string open = std::string("<") + name + ">", close = std::string("</") + name + ">";
    // strstr finds the first opening tag; only that occurrence is checked for text.
    const char* at = std::strstr(DesignFileTemplateSrod, open.c_str());
    ASSERT_NE(at, nullptr) << name;
    EXPECT_NE(std::strncmp(at + open.size(), close.c_str(), close.size()), 0) << name;
  }

  // A new engine's design written with them reads back.
  Engine e;
  const std::string r = path("new.rsdx"), s = path("new.inp");
  // A new engine's default design is written with the built-in templates, then read back in turn
  // into one engine, the second read replacing the first.
  ASSERT_EQ(WriteDesignFile(e, r.c_str()), 1);
  ASSERT_EQ(WriteDesignFile(e, s.c_str()), 1);
  Engine f;
  EXPECT_EQ(ParseDesignFile(f, r.c_str()), 1);
  EXPECT_EQ(ParseDesignFile(f, s.c_str()), 1);
}

// The built-in template with the text of every element taken out: a user's
// template that leaves all its values empty.
std::string emptied(const char* templateText) {
  // For "<a>1</a>": '<' and 'a' are kept, '>' sets inText but is still kept, '1' is dropped, and
  // "</a>" is kept, giving "<a></a>"; whitespace between elements is dropped too.
  std::string out;
  bool inText = false;
  for (const char* p = templateText; *p; ++p) {
    if (*p == '>') inText = true;
    if (*p == '<') inText = false;
    if (!inText || *p == '>') out += *p;
  }
  return out;
}

// Empty number elements are refused on reading, so no file that the
// library writes may hold one, whatever design it writes and through which
// template: the built-in ones, or a user's with every value left empty,
// for designs without tubing, rods or survey, with rods but no tubing, and
// the sample well. Each file written reads back, the template's blanks
// filled with the design's values or with 0 where the design has none.
TEST_F(XmlDesignFiles, EveryFileWrittenReadsBack) {
  const std::string userRodstar = path("blank.rsdx"), userSrod = path("blank.inp");
  writeFile(userRodstar, emptied(DesignFileTemplateRodstar));
  writeFile(userSrod, emptied(DesignFileTemplateSrod));
  // Confirms that the emptying left a number element with no text, the case the writers must fill.
  ASSERT_EQ(readFile(userSrod).find("<PumpDepth></PumpDepth>") != std::string::npos, true);
  ASSERT_EQ(readFile(userRodstar).find("<r:tubing-od></r:tubing-od>") != std::string::npos, true);

  // Design 0 is a new engine with no tubing, rods or survey; 1 adds one rod and still no tubing; 2
  // is the sample well.
  for (int design = 0; design < 3; ++design) {
    Engine e;
    if (design == 1) {
      const TaperBase_t rod = BuildTaperBase_t("D", 3000.0, 0.875, 2.224, 115000.0, 30.5e6, 490.0, 25.0);
      ASSERT_EQ(SetPredTapers(e, &rod, 1, 1.0), 1);
    } else if (design == 2) {
      ASSERT_EQ(ParseDesignFile(e, sampleWellPath().c_str()), 1);
    }
    for (const char* ext : {"rsdx", "inp"}) {
      const bool rodstar = ext[0] == 'r';
      SCOPED_TRACE(std::string(ext) + " design " + std::to_string(design));
      const std::string builtIn = path(std::string("built_in.") + ext), user = path(std::string("user.") + ext);
      ASSERT_EQ(WriteDesignFile(e, builtIn.c_str()), 1);
      ASSERT_EQ(WriteDesignFileWithTemplate(e, user.c_str(), (rodstar ? userRodstar : userSrod).c_str()), 1);
      // Both the built-in and the user-template file are read back into fresh engines.
      for (const std::string& written : {builtIn, user}) {
        Engine back;
        // The file text goes into the failure message, so the offending empty element can be seen.
        EXPECT_EQ(ParseDesignFile(back, written.c_str()), 1) << readFile(written);
        EXPECT_EQ(GetPredTaperCount(back), GetPredTaperCount(e));
        EXPECT_EQ(GetWaveParams(back).predPlungerDia, GetWaveParams(e).predPlungerDia);
      }
    }
  }
}
