// Rodstar XML design files: what the reader sets from hand-written files, how
// lenient it is inside a document, and what the writer puts into a template.
// What it shares with Srod (refusing a text that is not XML, the writer's
// failures) is tested for both formats in xml_formats_unit_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/log_capture.h"
#include "engine/logging.h"
#include "tests/files/xml_design_helpers.h"

namespace {

bool readRodstar(vorn& v, const std::string& text) { return readText(v, &vorn::ParseDesignFileRodstar, text); }
bool readRodstarFixture(vorn& v, const char* name) {
  return readRodstar(v, readFile(designFixture(std::string("rodstar/") + name)));
}

// The steel wall area of 2-7/8 in tubing: pi/4 (2.875^2 - 2.441^2) in2.
const double kArea2875 = M_PI / 4 * (2.875 * 2.875 - 2.441 * 2.441);

// A text with n tapers of 100 ft of 3/4 in steel and further elements.
std::string taperText(int n, const std::string& more = "") {
  std::string s = "<d><r:input><r:fluid-spgr>1</r:fluid-spgr><r:rod-tapers>";
  for (int i = 1; i <= n; ++i)
    s += "<r:rod-taper Order=\"" + std::to_string(i) +
         "\"><r:taper-length>100</r:taper-length><r:taper-size>0.75</r:taper-size>"
         "<r:taper-tensile-strength>115000</r:taper-tensile-strength><r:rodtype-steel>Steel</r:rodtype-steel></r:rod-taper>";
  return s + "</r:rod-tapers>" + more + "</r:input></d>";
}

}  // namespace

TEST(RodstarRead, AWholeDesignFile) {
  LogCapture log;
  vorn v;
  clearRunFlags(v);
  ASSERT_TRUE(readRodstarFixture(v, "well.rsdx"));
  EXPECT_TRUE(allOutOfDate(v));
  EXPECT_STREQ(v.GetDesignTitle(), "Smith 4-12");
  EXPECT_STREQ(v.GetComment(), "Three-taper steel string, anchored tubing");
  EXPECT_EQ(v.predConfig.spm, 8.5);
  EXPECT_EQ(v.predConfig.dampUp, 0.05);
  EXPECT_EQ(v.predConfig.dampDn, 0.05);
  for (const WaveConfig* c : {&v.measConfig, &v.upscConfig, &v.predConfig}) {
    SCOPED_TRACE(c->name);
    EXPECT_EQ(c->fluidLevel, 4200.0);
    EXPECT_EQ(c->sgFluid, 0.95);
    EXPECT_EQ(c->plungerDia, 1.75);
    EXPECT_EQ(c->plungerLen, 0.0);
    EXPECT_EQ(c->plungerFit, 0.0);
    EXPECT_EQ(c->pressureTubing, 100.0);
    EXPECT_EQ(c->pressureCasing, 40.0);
    EXPECT_EQ(c->GetPumpDepth(), 5000.0);
    EXPECT_EQ(c->GetAnchorDepth(), 4800.0);
    // Free tubing between anchor and pump: k = A E / (12 x 200 ft), lb/in.
    EXPECT_NEAR(c->tubingObj->ktFree, kArea2875 * 30.5e6 / (12.0 * 200.0), 1e-6);
    EXPECT_NEAR(c->tubingObj->ktPump, kArea2875 * 30.5e6 / (12.0 * 5000.0), 1e-6);
  }

  ASSERT_EQ(v.GetDeviationSurveyCount(), 3);
  EXPECT_EQ(v.deviationSurvey[1].measuredDepth, 2500.0);
  EXPECT_EQ(v.deviationSurvey[1].inclination, 12.5);
  EXPECT_EQ(v.deviationSurvey[2].azimuth, 50.0);
  EXPECT_EQ(v.wellDepth, 5000.0);

  // Each rod is the catalogue's grade and size; the name stays as the file
  // gives it, alternate names included.
  const std::vector<TaperBase_t> t = predTapers(v);
  ASSERT_EQ(t.size(), 3u);
  const struct {
    const char* name;
    double length, diameter, weight, tensile;
  } want[] = {{"Grade D Carbon", 1500, 1.0, 2.904, 115000},
              {"API D", 1750, 0.875, 2.224, 115000},
              {"HS 140", 1750, 0.75, 1.634, 140000}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(t[i].name, want[i].name);
    EXPECT_EQ(t[i].length, want[i].length);
    EXPECT_EQ(t[i].diameter, want[i].diameter);
    EXPECT_EQ(t[i].weight, want[i].weight);
    EXPECT_EQ(t[i].tensileStrength, want[i].tensile);
    EXPECT_EQ(t[i].modulus, 30.5e6);
    EXPECT_EQ(t[i].density, 492.0);
  }
  // Weight in fluid of steel (SG 492 / 62.4) in a fluid of SG 0.95:
  // sum of w L (1 - 0.95 x 62.4 / 492).
  const double air = 2.904 * 1500 + 2.224 * 1750 + 1.634 * 1750;
  EXPECT_NEAR(v.predConfig.taperObj->rwf, air * (1.0 - 0.95 * 62.4 / 492.0), 1e-6);

  // The tubing runs to the pump, on both sides.
  for (bool pred : {true, false}) {
    const std::vector<TubingBase_t> tb = tubings(v, pred);
    ASSERT_EQ(tb.size(), 1u);
    EXPECT_EQ(tb[0].length, 5000.0);
    EXPECT_EQ(tb[0].outerDiameter, 2.875);
    EXPECT_EQ(tb[0].innerDiameter, 2.441);
    EXPECT_EQ(tb[0].modulus, 30.5e6);
  }
  EXPECT_FALSE(log.contains("tensile strength"));
  EXPECT_FALSE(log.contains("Order"));
}

TEST(RodstarRead, AFibreglassGradeUnderItsOwnElementStaysFibreglass) {
  vorn v;
  ASSERT_TRUE(readRodstarFixture(v, "fiberglass.rsdx"));
  EXPECT_STREQ(v.GetComment(), "");
  const std::vector<TaperBase_t> t = predTapers(v);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_STREQ(t[0].name, "Fibreglass 7.2");
  EXPECT_EQ(t[0].modulus, 7.2e6);
  EXPECT_EQ(t[0].density, 153.0);
  EXPECT_EQ(t[0].weight, 0.905);
  EXPECT_STREQ(t[1].name, "Sinker Bar Grade D");
  EXPECT_EQ(t[1].weight, 6.0);
  // 2.87 in lies within 0.01 in of 2-7/8 in tubing. Without a pump depth the
  // tubing is as long as the rod string and the pump sits at 0 ft.
  const std::vector<TubingBase_t> tb = tubings(v, true);
  ASSERT_EQ(tb.size(), 1u);
  EXPECT_EQ(tb[0].outerDiameter, 2.875);
  EXPECT_EQ(tb[0].innerDiameter, 2.441);
  EXPECT_EQ(tb[0].length, 4500.0);
  EXPECT_EQ(v.predConfig.GetPumpDepth(), 0.0);
  EXPECT_EQ(v.measConfig.GetPumpDepth(), 0.0);
  EXPECT_EQ(v.GetDeviationSurveyCount(), 0);
}

TEST(RodstarRead, OddValuesAreNotedAndReadLeniently) {
  LogCapture log;
  vorn v;
  v.predConfig.SetSpm(6.0);
  ASSERT_TRUE(readRodstarFixture(v, "odd.rsdx"));
  const std::vector<std::string> lines = log.take();
  // A speed left out reads as 0, which is no speed: the held one stays.
  EXPECT_EQ(v.predConfig.spm, 6.0);
  EXPECT_STREQ(v.GetComment(), "");
  EXPECT_EQ(v.predConfig.pressureTubing, 0.0);

  // Orders 1, 3, 2: taken in document order, the two strays noted.
  EXPECT_TRUE(hasLine(lines, "Rodstar survey point Order 3 read as point 2"));
  EXPECT_TRUE(hasLine(lines, "Rodstar survey point Order 2 read as point 3"));
  ASSERT_EQ(v.GetDeviationSurveyCount(), 3);
  EXPECT_EQ(v.deviationSurvey[1].measuredDepth, 1000.0);
  EXPECT_EQ(v.deviationSurvey[2].measuredDepth, 2000.0);
  EXPECT_EQ(v.deviationSurvey[2].azimuth, 0.0);  // an element left out

  // A grade the catalogue lacks gets its steel fallback, a size it lacks
  // keeps the file's diameter; the names stay.
  const std::vector<TaperBase_t> t = predTapers(v);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_STREQ(t[0].name, "Mystery Grade");
  EXPECT_EQ(t[0].diameter, 0.8);
  EXPECT_EQ(t[0].length, 1200.0);
  EXPECT_EQ(t[0].tensileStrength, 115000.0);
  EXPECT_STREQ(t[1].name, "Grade C");
  EXPECT_EQ(t[1].diameter, 0.9);
  EXPECT_EQ(t[1].tensileStrength, 90000.0);
  EXPECT_TRUE(hasLine(lines, "Rodstar rod taper Order 1: size 0.800000 of \"Mystery Grade\" is not in the rod catalogue"));
  EXPECT_TRUE(hasLine(lines, "Rodstar rod taper Order 1: tensile strength 100000.000000 differs"));
  EXPECT_FALSE(hasLine(lines, "Rodstar rod taper Order 2: tensile"));

  // 2.86 in is no standard size.
  EXPECT_TRUE(hasLine(lines, "Rodstar tubing OD 2.860000 ID 2.400000 is not a standard size"));
  const std::vector<TubingBase_t> tb = tubings(v, false);
  ASSERT_EQ(tb.size(), 1u);
  EXPECT_EQ(tb[0].outerDiameter, 2.875);
  EXPECT_EQ(tb[0].innerDiameter, 2.441);
  EXPECT_EQ(tb[0].length, 1900.0);
  EXPECT_EQ(v.upscConfig.GetAnchorDepth(), 1500.0);
}

TEST(RodstarRead, TubingSizeChoice) {
  const struct {
    const char* od;
    const char* id;
    double outer, inner;
    const char* logged;
  } cases[] = {
      {"1.9", "", 1.9, 1.61, nullptr},
      {"2.38", "1.995", 2.375, 1.995, nullptr},
      {"2.87", "", 2.875, 2.441, nullptr},
      {"2.86", "", 2.875, 2.441, "is not a standard size"},
      {"2.875", "2.5", 2.875, 2.441, "Rodstar tubing ID 2.500000 differs from the standard ID 2.441000 of OD 2.875000"},
      {"3.5", "2.995", 3.5, 2.992, nullptr},
      {"4.5", "", 4.5, 3.958, nullptr},
      {"", "", 2.875, 2.441, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.od);
    LogCapture log;
    vorn v;
    // A diameter not given is left out: an empty element is no number.
    const auto element = [](const char* name, const char* value) {
      return *value ? std::string("<") + name + ">" + value + "</" + name + ">" : std::string();
    };
    const std::string text = taperText(1, element("r:tubing-od", c.od) + element("r:tubing-id", c.id));
    ASSERT_TRUE(readRodstar(v, text));
    const std::vector<TubingBase_t> tb = tubings(v, true);
    ASSERT_EQ(tb.size(), 1u);
    EXPECT_EQ(tb[0].outerDiameter, c.outer);
    EXPECT_EQ(tb[0].innerDiameter, c.inner);
    const std::vector<std::string> lines = log.take();
    if (c.logged)
      EXPECT_TRUE(hasLine(lines, c.logged));
    else
      EXPECT_FALSE(hasLine(lines, "Rodstar tubing OD") || hasLine(lines, "Rodstar tubing ID"));
  }
}

// 99 tapers are taken; a file of 100 is refused whole (its title with it),
// and one of none keeps the rod string held.
TEST(RodstarRead, NinetyNineTapersAreTakenAHundredAreNot) {
  vorn v;
  ASSERT_TRUE(readRodstar(v, taperText(99)));
  EXPECT_EQ(v.GetPredTaperCount(), 99);
  LogCapture log;
  EXPECT_FALSE(readRodstar(v, taperText(100, "<r:well-name>Hundred</r:well-name>")));
  EXPECT_EQ(v.GetPredTaperCount(), 99);
  EXPECT_STRNE(v.GetDesignTitle(), "Hundred");
  EXPECT_EQ(log.last(), "Rodstar design refused: 100 rod tapers, at most 99");
  ASSERT_TRUE(readRodstar(v, taperText(0)));
  EXPECT_EQ(v.GetPredTaperCount(), 99);
  EXPECT_TRUE(log.contains("Rodstar design lists no rod tapers; the predictive rod string stays"));
}

TEST(RodstarRead, ANewFluidGravityReachesTheRodStringItKeeps) {
  vorn v;
  ASSERT_TRUE(readRodstar(v, taperText(2)));
  // No tapers this time: the 200 ft of 3/4 in steel stays and now hangs in
  // a fluid of SG 1.2: 1.634 x 200 x (1 - 1.2 x 62.4 / 492) lb.
  ASSERT_TRUE(readRodstar(v, "<d><r:input><r:fluid-spgr>1.2</r:fluid-spgr></r:input></d>"));
  EXPECT_EQ(v.GetPredTaperCount(), 2);
  EXPECT_NEAR(v.predConfig.taperObj->rwf, 1.634 * 200 * (1.0 - 1.2 * 62.4 / 492.0), 1e-9);
}

TEST(RodstarRead, ADocumentWithoutValuesSetsZerosAndKeepsTheRodString) {
  vorn v;
  ASSERT_TRUE(readRodstar(v, taperText(2)));
  v.predConfig.SetSpm(5.0);
  clearRunFlags(v);
  ASSERT_TRUE(readRodstar(v, "<nothing/>"));
  EXPECT_TRUE(allOutOfDate(v));
  EXPECT_STREQ(v.GetDesignTitle(), "");
  EXPECT_EQ(v.predConfig.spm, 5.0);
  EXPECT_EQ(v.predConfig.dampUp, 0.0);
  EXPECT_EQ(v.measConfig.sgFluid, 0.0);
  EXPECT_EQ(v.upscConfig.plungerDia, 0.0);
  EXPECT_EQ(v.GetDeviationSurveyCount(), 0);
  EXPECT_EQ(v.GetPredTaperCount(), 2);
}

TEST(RodstarWrite, WritesTheTemplateFilledWithThePredictiveDesign) {
  vorn v;
  ASSERT_TRUE(readRodstarFixture(v, "well.rsdx"));
  v.predConfig.SetDampingFactors(0.05, 0.2);  // only the upstroke factor has a place
  ScratchFile out("written.rsdx");
  pugi::xml_document doc = parsedTemplate(DesignFileTemplateRodstar);
  LogCapture log;
  ASSERT_TRUE(v.WriteDesignFileRodstar(out.path.c_str(), doc));
  EXPECT_EQ(log.take().front(), "WriteDesignFileRodstar " + out.path);

  pugi::xml_document written;
  ASSERT_TRUE(written.load_file(out.path.c_str()));
  const pugi::xml_node in = written.document_element().child("r:input");
  EXPECT_STREQ(in.child_value("r:well-name"), "Smith 4-12");
  EXPECT_STREQ(in.child_value("r:pumping-speed"), "8.500000");
  EXPECT_STREQ(in.child_value("r:fluid-damping"), "0.050000");
  EXPECT_STREQ(in.child_value("r:fluid-spgr"), "0.950000");
  EXPECT_STREQ(in.child_value("r:pump-depth"), "5000.000000");
  EXPECT_STREQ(in.child_value("r:tubing-anchor-depth"), "4800.000000");
  EXPECT_STREQ(in.child_value("r:tubing-id"), "2.441000");
  const pugi::xml_node point = in.child("r:deviation-survey").last_child();
  EXPECT_STREQ(point.attribute("Order").value(), "3");
  EXPECT_STREQ(point.child_value("r:inclination"), "20.000000");
  const pugi::xml_node taper = in.child("r:rod-tapers").first_child().next_sibling();
  EXPECT_STREQ(taper.attribute("Order").value(), "2");
  EXPECT_STREQ(taper.child_value("r:taper-length"), "1750.000000");
  EXPECT_STREQ(taper.child_value("r:taper-size"), "0.875000");
  EXPECT_STREQ(taper.child_value("r:taper-tensile-strength"), "115000.000000");
  EXPECT_STREQ(taper.child_value("r:rodtype-steel"), "API D");
  // Tab indentation, one level per element.
  EXPECT_NE(out.text().find("\n\t\t<r:well-name>Smith 4-12</r:well-name>\n"), std::string::npos);
}

TEST(RodstarWrite, WithoutTubingTheTemplatesTubingSizeStays) {
  vorn v;  // no rod string, no tubing, no survey
  ScratchFile out("no_tubing.rsdx");
  pugi::xml_document doc =
      parsedTemplate("<x><r:input><r:tubing-od>3.5</r:tubing-od><r:tubing-id>2.992</r:tubing-id>"
                     "<r:comment/><r:deviation-survey><old/></r:deviation-survey><r:rod-tapers>text</r:rod-tapers>"
                     "<kept>yes</kept></r:input></x>");
  v.SetComment("filled although the template had no text here");
  ASSERT_TRUE(v.WriteDesignFileRodstar(out.path.c_str(), doc));
  pugi::xml_document written;
  ASSERT_TRUE(written.load_file(out.path.c_str()));
  const pugi::xml_node in = written.document_element().child("r:input");
  EXPECT_STREQ(in.child_value("r:tubing-od"), "3.5");
  EXPECT_STREQ(in.child_value("r:tubing-id"), "2.992");
  EXPECT_STREQ(in.child_value("r:comment"), "filled although the template had no text here");
  EXPECT_FALSE(in.child("r:deviation-survey").first_child());
  EXPECT_FALSE(in.child("r:rod-tapers").first_child());
  EXPECT_STREQ(in.child_value("kept"), "yes");
}
