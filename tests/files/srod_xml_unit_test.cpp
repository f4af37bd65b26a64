// Srod XML design files: what the reader sets from hand-written files in
// field and metric units, what it reads past in lists (white space, a
// trailing delimiter, values beyond the count), and what the writer puts into
// a template. What it shares with Rodstar
// (refusing a text that is not XML, the writer's failures) is tested for
// both formats in xml_formats_unit_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/log_capture.h"
#include "tests/files/xml_design_helpers.h"

namespace {

bool readSrod(vorn& v, const std::string& text) { return readText(v, &vorn::ParseDesignFileSrod, text); }
bool readSrodFixture(vorn& v, const char* name) {
  return readSrod(v, readFile(designFixture(std::string("srod/") + name)));
}

double wallArea(double outer, double inner) { return M_PI / 4 * (outer * outer - inner * inner); }

// A Case with n tapers of 100 ft of 3/4 in Grade D rods, pump at 1000 ft.
std::string taperCase(int n) {
  std::string types, dia, len, mod, wt;
  for (int i = 0; i < n; ++i) {
    const char* sep = i ? ":" : "";
    types += std::string(sep) + "0";
    dia += std::string(sep) + "0.75";
    len += std::string(sep) + "100";
    mod += std::string(sep) + "30.5";
    wt += std::string(sep) + "1.634";
  }
  return "<f><Case><PumpDepth>1000</PumpDepth><TaperCount>" + std::to_string(n) + "</TaperCount><RodTypeArray>" +
         types + "</RodTypeArray><TaperDiameterArray>" + dia + "</TaperDiameterArray><TaperLengthArray>" + len +
         "</TaperLengthArray><TaperModulusArray>" + mod + "</TaperModulusArray><TaperWeightArray>" + wt +
         "</TaperWeightArray><TubingSize>2.875</TubingSize><TubingAnchorLocation>900</TubingAnchorLocation>"
         "</Case></f>";
}

}  // namespace

TEST(SrodRead, AWholeDesignFileInFieldUnits) {
  LogCapture log;
  vorn v;
  WaveParams_t p = v.GetWaveParams();
  p.diagSgFluid = 1.1;
  p.predSgFluid = 0.9;
  v.SetWaveParams(p);
  clearRunFlags(v);
  ASSERT_TRUE(readSrodFixture(v, "well.inp"));
  const std::vector<std::string> lines = log.take();
  EXPECT_TRUE(allOutOfDate(v));
  EXPECT_TRUE(hasLine(lines, "-----Case"));
  EXPECT_STREQ(v.GetDesignTitle(), "Brown 2");
  EXPECT_STREQ(v.GetComment(), "Grade D over high strength, 2-3/8 tubing");
  EXPECT_EQ(v.predConfig.spm, 7.25);
  EXPECT_EQ(v.predConfig.dampUp, 0.08);
  EXPECT_EQ(v.predConfig.dampDn, 0.06);
  // The format has no specific gravity: each side keeps its own.
  EXPECT_EQ(v.measConfig.sgFluid, 1.1);
  EXPECT_EQ(v.predConfig.sgFluid, 0.9);

  // Tubing of 2.375 in with a 0.217 in wall, hung to the bottom of the rods;
  // free between the anchor at 4800 ft and the pump at 5000 ft:
  // k = A E / (12 x 200 ft) lb/in.
  const double area = wallArea(2.375, 1.941);
  for (const WaveConfig* c : {&v.measConfig, &v.upscConfig, &v.predConfig}) {
    SCOPED_TRACE(c->name);
    EXPECT_EQ(c->fluidLevel, 4200.0);  // 5000 ft pump less 800 ft of fluid over it
    EXPECT_EQ(c->plungerDia, 1.5);
    EXPECT_EQ(c->plungerLen, 48.0);
    EXPECT_EQ(c->plungerFit, 0.003);
    EXPECT_EQ(c->pressureTubing, 120.0);
    EXPECT_EQ(c->pressureCasing, 35.0);
    EXPECT_EQ(c->GetPumpDepth(), 5000.0);
    EXPECT_EQ(c->GetAnchorDepth(), 4800.0);
    EXPECT_NEAR(c->tubingObj->ktFree, area * 30.5e6 / (12.0 * 200.0), 1e-6);
  }
  for (bool pred : {true, false}) {
    const std::vector<TubingBase_t> tb = tubings(v, pred);
    ASSERT_EQ(tb.size(), 1u);
    EXPECT_EQ(tb[0].length, 5000.0);
    EXPECT_EQ(tb[0].outerDiameter, 2.375);
    EXPECT_DOUBLE_EQ(tb[0].innerDiameter, 1.941);
  }

  ASSERT_EQ(v.GetDeviationSurveyCount(), 3);
  EXPECT_EQ(v.deviationSurvey[1].measuredDepth, 2500.0);
  EXPECT_EQ(v.deviationSurvey[1].azimuth, 270.0);  // -90 turned into the circle
  EXPECT_EQ(v.deviationSurvey[2].azimuth, 275.0);
  EXPECT_EQ(v.deviationSurvey[2].inclination, 22.5);

  // Rod types 0, 0 and 32: Grade D twice, then High Strength 140.
  const std::vector<TaperBase_t> t = predTapers(v);
  ASSERT_EQ(t.size(), 3u);
  const double length[] = {1400, 1700, 1900}, dia[] = {1.0, 0.875, 0.75}, w[] = {2.904, 2.224, 1.634};
  const double tensile[] = {115000, 115000, 140000};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(t[i].length, length[i]);
    EXPECT_EQ(t[i].diameter, dia[i]);
    EXPECT_EQ(t[i].weight, w[i]);
    EXPECT_EQ(t[i].modulus, 30.5e6);
    EXPECT_EQ(t[i].tensileStrength, tensile[i]);
    EXPECT_EQ(t[i].density, 492.0);
  }
  // The string hangs in the kept fluid of SG 0.9.
  const double air = 2.904 * 1400 + 2.224 * 1700 + 1.634 * 1900;
  EXPECT_NEAR(v.predConfig.taperObj->rwf, air * (1.0 - 0.9 * 62.4 / 492.0), 1e-6);
  EXPECT_FALSE(hasLine(lines, "in the rod catalogue"));
  EXPECT_FALSE(hasLine(lines, "modulus differs"));
}

TEST(SrodRead, AMetricFileIsConvertedToOilfieldUnits) {
  LogCapture log;
  vorn v;
  ASSERT_TRUE(readSrodFixture(v, "metric.inp6e"));
  // 1524 m = 1524 / 0.3048 = 5000 ft; fluid over the pump 304.8 m, so the
  // level is (1524 - 304.8) / 0.3048 = 4000 ft.
  EXPECT_EQ(v.predConfig.GetPumpDepth(), 5000.0);
  EXPECT_EQ(v.measConfig.GetPumpDepth(), 5000.0);
  EXPECT_EQ(v.predConfig.fluidLevel, 4000.0);
  EXPECT_EQ(v.upscConfig.fluidLevel, 4000.0);
  // 1219.2 m and 304.8 m of rods are 4000 and 1000 ft; 22.225 and 19.05 mm
  // are 7/8 and 3/4 in, the catalogue's sizes.
  const std::vector<TaperBase_t> t = predTapers(v);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].length, 4000.0);
  EXPECT_EQ(t[1].length, 1000.0);
  EXPECT_EQ(t[0].diameter, 0.875);
  EXPECT_EQ(t[1].diameter, 0.75);
  EXPECT_FALSE(log.contains("in the rod catalogue"));
  // Values the format keeps in oilfield units stay as they are.
  EXPECT_EQ(v.predConfig.plungerDia, 1.25);
  EXPECT_EQ(v.predConfig.pressureTubing, 80.0);
  EXPECT_EQ(v.predConfig.GetAnchorDepth(), 4000.0);
  const std::vector<TubingBase_t> tb = tubings(v, true);
  ASSERT_EQ(tb.size(), 1u);
  EXPECT_EQ(tb[0].length, 5000.0);
  EXPECT_EQ(tb[0].outerDiameter, 2.875);
  EXPECT_EQ(tb[0].innerDiameter, 2.441);
  EXPECT_EQ(v.GetDeviationSurveyCount(), 0);
}

TEST(SrodRead, LenientListsAndAMissingTubingSize) {
  LogCapture log;
  vorn v;
  ASSERT_TRUE(readSrodFixture(v, "lenient.inp"));
  const std::vector<std::string> lines = log.take();
  EXPECT_STREQ(v.GetComment(), "");
  EXPECT_EQ(v.predConfig.fluidLevel, 2500.0);

  // Four stations announced: white space around a value and a trailing ':'
  // are read past, a fifth value is not read, -40 degrees is 320.
  const std::vector<std::array<double, 3>> want = {{0, 0, 10}, {1000, 2, 20}, {2000, 4, 30}, {3000, 6, 320}};
  EXPECT_EQ(v.GetDeviationSurveyVec(), want);

  // Two tapers of rod type 0; the third type listed is not read.
  const std::vector<TaperBase_t> t = predTapers(v);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].tensileStrength, 115000.0);
  EXPECT_EQ(t[1].tensileStrength, 115000.0);
  EXPECT_EQ(t[1].diameter, 0.75);

  // No tubing size: a real 2-7/8 in tubing instead of a negative bore.
  EXPECT_TRUE(hasLine(lines, "Srod tubing size 0.000000 is no tubing; 2.875 x 2.441 in is used"));
  const std::vector<TubingBase_t> tb = tubings(v, false);
  ASSERT_EQ(tb.size(), 1u);
  EXPECT_EQ(tb[0].outerDiameter, 2.875);
  EXPECT_EQ(tb[0].innerDiameter, 2.441);
  EXPECT_EQ(tb[0].length, 3000.0);
  EXPECT_EQ(v.measConfig.GetPumpDepth(), 3000.0);
  EXPECT_EQ(v.predConfig.GetAnchorDepth(), 2500.0);
}

TEST(SrodRead, CatalogueDifferencesAreNotedAndTheFileWins) {
  // Rod type 19 is Fibreglass 7.2: 0.8 in weighs 0.57 lb/ft, E = 7.2e6 psi.
  const struct {
    const char* dia;
    const char* weight;
    const char* modulus;
    bool diaLine, weightLine, modulusLine;
  } cases[] = {
      {"0.8", "0.57", "7.2", false, false, false},
      {"0.81", "0.57", "7.2", true, true, false},  // no such size: diameter and weight 0 in the catalogue
      {"0.8", "0.6", "7.2", false, true, false},
      {"0.8", "0.57", "7.0", false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.dia) + " " + c.weight + " " + c.modulus);
    LogCapture log;
    vorn v;
    const std::string text = std::string("<f><Case><TaperCount>1</TaperCount><RodTypeArray>19</RodTypeArray>") +
                             "<TaperDiameterArray>" + c.dia + "</TaperDiameterArray><TaperLengthArray>2000" +
                             "</TaperLengthArray><TaperModulusArray>" + c.modulus +
                             "</TaperModulusArray><TaperWeightArray>" + c.weight + "</TaperWeightArray></Case></f>";
    ASSERT_TRUE(readSrod(v, text));
    const std::vector<std::string> lines = log.take();
    EXPECT_EQ(hasLine(lines, "Srod taper 0: diameter"), c.diaLine);
    EXPECT_EQ(hasLine(lines, "Srod taper 0: weight"), c.weightLine);
    EXPECT_EQ(hasLine(lines, "Srod taper 0: modulus differs"), c.modulusLine);
    const std::vector<TaperBase_t> t = predTapers(v);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].diameter, std::stod(c.dia));
    EXPECT_EQ(t[0].weight, std::stod(c.weight));
    EXPECT_EQ(t[0].modulus, std::stod(c.modulus) * 1e6);
    EXPECT_EQ(t[0].density, 153.0);
  }
}

TEST(SrodRead, TaperCountsOutsideOneToNinetyNineLeaveTheStringAndTubing) {
  vorn v;
  ASSERT_TRUE(readSrod(v, taperCase(99)));
  EXPECT_EQ(v.GetPredTaperCount(), 99);
  EXPECT_EQ(v.predConfig.GetPumpDepth(), 1000.0);
  EXPECT_EQ(v.predConfig.GetAnchorDepth(), 900.0);
  const double fluidLevel = v.measConfig.fluidLevel;
  for (int n : {100, 0}) {
    SCOPED_TRACE(n);
    std::string text = taperCase(n);
    const std::string::size_type at = text.find("<PumpDepth>1000");
    text.replace(at, 15, "<PumpDepth>2000");
    clearRunFlags(v);
    LogCapture log;
    // 100 tapers are more than the format holds: the file is refused whole.
    EXPECT_EQ(readSrod(v, text), n == 0);
    EXPECT_EQ(allOutOfDate(v), n == 0);
    EXPECT_EQ(v.GetPredTaperCount(), 99);
    EXPECT_EQ(v.predConfig.GetPumpDepth(), 1000.0);
    EXPECT_EQ(v.predConfig.GetAnchorDepth(), 900.0);
    EXPECT_EQ(v.GetDiagTubingCount(), 1);
    EXPECT_EQ(v.measConfig.fluidLevel, n == 0 ? 2000.0 : fluidLevel);
    if (n == 100) {
      EXPECT_EQ(log.last(), "Srod design refused: 100 tapers, at most 99");
    }
  }
}

// A survey longer than the survey setter takes refuses the file; the survey
// held stays.
TEST(SrodRead, ASurveyLongerThanTheLimitIsRefused) {
  LogCapture log;
  vorn v;
  ASSERT_TRUE(v.SetDeviationSurveyWithVec({{0, 0, 0}, {100, 1, 1}}));
  EXPECT_FALSE(readSrod(v, "<f><Case><DeviationDataCount>20001</DeviationDataCount></Case></f>"));
  EXPECT_EQ(v.GetDeviationSurveyCount(), 2);
  EXPECT_EQ(log.last(), "Srod design refused: 20001 survey stations, at most 20000");
}

TEST(SrodWrite, WritesTheTemplateFilledInFieldUnits) {
  vorn v;
  ASSERT_TRUE(readSrodFixture(v, "metric.inp6e"));
  ASSERT_TRUE(v.SetDeviationSurveyWithVec({{0, 0, 0}, {2500, 12.5, 45}}));
  ScratchFile out("written.inp");
  pugi::xml_document doc = parsedTemplate(DesignFileTemplateSrod);
  LogCapture log;
  ASSERT_TRUE(v.WriteDesignFileSrod(out.path.c_str(), doc));
  EXPECT_EQ(log.take().front(), "WriteDesignFileSrod " + out.path);

  pugi::xml_document written;
  ASSERT_TRUE(written.load_file(out.path.c_str()));
  const pugi::xml_node c = written.document_element().child("Case");
  EXPECT_STREQ(c.child_value("WellName"), "Metric 1");
  EXPECT_STREQ(c.child_value("UnitsSelection"), "1");
  EXPECT_STREQ(c.child_value("PumpDepth"), "5000.000000");
  EXPECT_STREQ(c.child_value("TrueFluidDepth"), "1000.000000");  // 5000 ft pump, level at 4000 ft
  EXPECT_STREQ(c.child_value("PumpCPumpPlungerClearance"), "0.002000");
  EXPECT_STREQ(c.child_value("DeviationDataCount"), "2");
  EXPECT_STREQ(c.child_value("MeasuredDepthArray"), "0.000000:2500.000000");
  EXPECT_STREQ(c.child_value("AzimuthFromNorthArray"), "0.000000:45.000000");
  EXPECT_STREQ(c.child_value("TaperCount"), "2");
  EXPECT_STREQ(c.child_value("RodTypeArray"), "-1:-1");
  EXPECT_STREQ(c.child_value("TaperDiameterArray"), "0.875000:0.750000");
  EXPECT_STREQ(c.child_value("TaperLengthArray"), "4000.000000:1000.000000");
  // Millions of psi, the unit the reader reads.
  EXPECT_STREQ(c.child_value("TaperModulusArray"), "30.500000:30.500000");
  EXPECT_STREQ(c.child_value("TaperMTSArray"), "115000.000000:115000.000000");
  EXPECT_STREQ(c.child_value("TaperWeightArray"), "2.224000:1.634000");
  EXPECT_STREQ(c.child_value("TubingSize"), "2.875000");
  EXPECT_STREQ(c.child_value("TubingAnchorLocation"), "4000.000000");
  EXPECT_NE(out.text().find("\n\t\t<TaperCount>2</TaperCount>\n"), std::string::npos);
}

TEST(SrodWrite, WithoutSurveyRodsOrTubingTheTemplatesListsStay) {
  vorn v;
  ScratchFile out("empty.inp");
  pugi::xml_document doc = parsedTemplate(
      "<x><Case><DeviationDataCount>7</DeviationDataCount><MeasuredDepthArray>1:2</MeasuredDepthArray>"
      "<TaperCount>5</TaperCount><TaperLengthArray>9:9</TaperLengthArray><TubingSize>3.5</TubingSize>"
      "<Comments/><Other>kept</Other></Case></x>");
  ASSERT_TRUE(v.WriteDesignFileSrod(out.path.c_str(), doc));
  pugi::xml_document written;
  ASSERT_TRUE(written.load_file(out.path.c_str()));
  const pugi::xml_node c = written.document_element().child("Case");
  EXPECT_STREQ(c.child_value("DeviationDataCount"), "0");
  EXPECT_STREQ(c.child_value("MeasuredDepthArray"), "1:2");
  EXPECT_STREQ(c.child_value("TaperCount"), "0");
  EXPECT_STREQ(c.child_value("TaperLengthArray"), "9:9");
  EXPECT_STREQ(c.child_value("TubingSize"), "3.5");
  EXPECT_STREQ(c.child_value("Other"), "kept");
}
