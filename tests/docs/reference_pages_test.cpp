// The reference pages under docs/ hold what a host engineer copies: the
// design documents the library writes must validate against the published
// schema, the schema must turn away what the reader refuses, and the
// examples on the pages must do what the pages say when fed to the library.
// Schema validation runs python3-jsonschema on files written here.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/log_capture.h"
#include "vorn.h"

namespace {

const std::string kSource = VORN_SOURCE_DIR;
const std::string kSchema = kSource + "/docs/design-format.schema.json";

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The fenced blocks of one language on a page, in page order.
std::vector<std::string> fencedBlocks(const std::string& page, const std::string& language) {
  std::vector<std::string> blocks;
  const std::regex fence("```" + language + "\n([\\s\\S]*?)```");
  for (std::sregex_iterator it(page.begin(), page.end(), fence), end; it != end; ++it) blocks.push_back((*it)[1]);
  return blocks;
}

class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/vorn-docs-XXXXXX";
    if (mkdtemp(pattern)) path_ = pattern;
  }
  ~TempDir() {
    if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
  }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  bool ok() const { return !path_.empty(); }

 private:
  std::string path_;
};

// Runs the schema check; each argument is valid:PATH or invalid:PATH.
bool schemaAgrees(const std::vector<std::string>& args, std::string* report) {
  std::string cmd = std::string(VORN_PYTHON) + " '" + kSource + "/tests/docs/validate_json_schema.py' '" + kSchema + "'";
  for (const auto& a : args) cmd += " '" + a + "'";
  cmd += " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return false;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) *report += buf;
  return pclose(p) == 0;
}

std::string writtenDesign(vorn_opaque* h, const std::string& path) {
  EXPECT_EQ(WriteDesignFile(h, path.c_str()), 1) << path;
  return path;
}

// ---- Designs as the writer writes them

TEST(DesignSchema, EveryWrittenDesignValidates) {
  LogCapture quiet;
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  std::vector<std::string> docs;

  {  // A new engine object: defaults, no lists, a title that is not UTF-8.
    Engine h;
    ASSERT_EQ(SetDesignTitle(h, "Well \xff 9"), 1);
    docs.push_back("valid:" + writtenDesign(h, dir.file("new.vorn")));
  }
  {  // The sample well: survey, casing, both rod strings, tubing, card, unit.
    Engine h;
    ASSERT_EQ(ParseDesignFile(h, (kSource + "/examples/sample_well.vorn").c_str()), 1);
    docs.push_back("valid:" + writtenDesign(h, dir.file("sample.vorn")));
  }
  {  // A predictive design built through the setters, with values too large
     // to round (written as they are) and every setting off its default.
    Engine h;
    ASSERT_EQ(SetPredApiTaperByNumber(h, 76, 1.5, 6000.0), 1);
    const TubingBase_t tubing = {6000.0, 2.441, 2.875, 6.5, 6.5, 80000.0, 30.5e6, 490.0};
    ASSERT_EQ(SetPredTubings(h, &tubing, 1), 1);
    CasingBase_t casing = {6100.0, 4.892, 5.5, 17.0, "Production \"A\"", "J-55"};
    ASSERT_EQ(SetCasings(h, &casing, 1), 1);
    const double mia[] = {0, 0, 0, 3000, 8.5, 120, 6100, 21, 131.5};
    ASSERT_EQ(SetDeviationSurveyWithMIA(h, 3, mia), 1);
    ASSERT_EQ(LoadDynFromFile(h, (kSource + "/examples/sample_card.txt").c_str()), 1);
    WaveParams_t p = GetWaveParams(h);
    p.predSpm = 7.5;
    p.predPumpDepth = 6000.0;
    p.predAnchorDepth = 5800.0;
    p.predDampUp = 1e308;
    p.frictionCoefStatic = -std::numeric_limits<double>::max();
    p.usePumpingUnitForPosition = true;
    ASSERT_EQ(SetWaveParams(h, p), 1);
    WaveSettings_t s = GetWaveSettings(h);
    s.predAlgorithmType = OLD;
    s.fluidInertia = true;
    ASSERT_EQ(SetWaveSettings(h, s), 1);
    PuApi_t unit = GetPuInfo(h).api;
    unit.type = 'M';
    unit.A = 210.0;
    unit.isDoubleReducer = true;
    ASSERT_EQ(SetPuApi(h, unit), 1);
    docs.push_back("valid:" + writtenDesign(h, dir.file("predictive.vorn")));
  }
  {  // A unit named from the catalogue writes its reference keys too.
    Engine h;
    const char* doc =
        R"({"diag":{"sg_fluid":1.0,"spm":6.0,"dyn":[]},)"
        R"("pred":{"sg_fluid":0.9,"pu":{"unitId":"C-228-213-86","crankHoleIndex":2,"inputMode":"B","api":{"Type":"C"}}}})";
    ASSERT_EQ(ParseDesignFileContents(h, doc, 'V'), 1);
    const std::string path = writtenDesign(h, dir.file("catalogue-unit.vorn"));
    EXPECT_NE(readFile(path).find("\"unitId\":\"C-228-213-86\""), std::string::npos);
    docs.push_back("valid:" + path);
  }

  std::string report;
  EXPECT_TRUE(schemaAgrees(docs, &report)) << report;
}

// Documents the reader turns away are outside the schema as well, so a host
// that validates its documents first learns the same thing.
TEST(DesignSchema, RefusesWhatTheReaderRefuses) {
  LogCapture quiet;
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  const struct {
    const char* name;
    const char* doc;
  } cases[] = {
      {"taper-without-id", R"({"pred":{"sg_fluid":1,"taper":[{"L":1000,"D":0.75}]},"diag":{"sg_fluid":1,"spm":5}})"},
      {"card-point-of-one-number", R"({"pred":{"sg_fluid":1},"diag":{"sg_fluid":1,"spm":5,"dyn":[[1.5]]}})"},
      {"survey-row-of-two", R"({"mia":[[0,0]],"pred":{"sg_fluid":1},"diag":{"sg_fluid":1,"spm":5}})"},
      {"comment-not-text", R"({"comment":5,"pred":{"sg_fluid":1},"diag":{"sg_fluid":1,"spm":5}})"},
      {"document-not-object", R"([1,2,3])"},
      {"negative-length", R"({"pred":{"taper":[{"id":"D","L":-5,"D":0.75}]}})"},
      {"algorithm-as-text", R"({"pred":{"algorithmType":"0"}})"},
      {"algorithm-out-of-range", R"({"pred":{"algorithmType":4}})"},
      {"speed-below-zero", R"({"diag":{"spm":-8}})"},
      {"card-point-not-finite", R"({"diag":{"spm":8,"dyn":[[0,1000],[1,null]]}})"},
      {"number-null", R"({"pred":{"damp_dn":null}})"},
      {"unit-number-null", R"({"pred":{"pu":{"api":{"CBE":null}}}})"},
      {"taper-number-null", R"({"pred":{"taper":[{"id":"D","L":1000,"D":0.75,"E":null}]}})"},
      {"too-many-sections", R"({"casing":[)" R"({},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},)"
                            R"({},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},)"
                            R"({},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},)"
                            R"({},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},)"
                            R"({},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{}]})"},
  };
  std::vector<std::string> args;
  for (const auto& c : cases) {
    Engine h;
    EXPECT_EQ(ParseDesignFileContents(h, c.doc, 'V'), 0) << c.name;
    const std::string path = dir.file(std::string(c.name) + ".vorn");
    std::ofstream(path) << c.doc;
    args.push_back("invalid:" + path);
  }
  // A key the reader does not know is ignored, but a host validating its
  // documents learns of the misspelling.
  const struct {
    const char* name;
    const char* doc;
  } schemaOnly[] = {
      {"misspelt-key", R"({"pred":{"sg_fliud":1.0}})"},
  };
  for (const auto& c : schemaOnly) {
    const std::string path = dir.file(std::string(c.name) + ".vorn");
    std::ofstream(path) << c.doc;
    args.push_back("invalid:" + path);
  }
  std::string report;
  EXPECT_TRUE(schemaAgrees(args, &report)) << report;
}

// ---- The design-format page

std::vector<std::string> designExamples() {
  return fencedBlocks(readFile(kSource + "/docs/design-format.md"), "json");
}

// The full example is what the writer writes: read into an engine of the
// same host program and written back, it comes out the same document.
TEST(ReferencePages, FullDesignExampleIsWhatTheWriterWrites) {
  LogCapture quiet;
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  const auto blocks = designExamples();
  const std::string* full = nullptr;
  for (const auto& b : blocks)
    if (b.find("\"schema\"") != std::string::npos) full = &b;
  ASSERT_NE(full, nullptr);
  const nlohmann::json shown = nlohmann::json::parse(*full);
  Engine h;
  ASSERT_EQ(SetClientVersion(h, shown["platform"].get<std::string>().c_str(), 2, 1, 0, 0), 1);
  ASSERT_EQ(ParseDesignFileContents(h, full->c_str(), 'V'), 1);
  const std::string path = writtenDesign(h, dir.file("full.vorn"));
  EXPECT_EQ(nlohmann::json::parse(readFile(path)), shown);
  std::string report;
  EXPECT_TRUE(schemaAgrees({"valid:" + path}, &report)) << report;
}

// The smallest example changes nothing; the diagnostic one sets what it
// names and leaves the prediction alone. Every example is inside the schema.
TEST(ReferencePages, DesignExamplesAreReadAsThePageSays) {
  LogCapture log;
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  const auto blocks = designExamples();
  ASSERT_EQ(blocks.size(), 3u);
  std::vector<std::string> args;
  for (size_t i = 0; i < blocks.size(); ++i) {
    const std::string path = dir.file("example" + std::to_string(i) + ".vorn");
    std::ofstream(path) << blocks[i];
    args.push_back("valid:" + path);
  }
  std::string report;
  EXPECT_TRUE(schemaAgrees(args, &report)) << report;

  {
    Engine h;
    ASSERT_EQ(ParseDesignFile(h, (kSource + "/examples/sample_well.vorn").c_str()), 1);
    const std::string before = readFile(writtenDesign(h, dir.file("before.vorn")));
    log.take();
    ASSERT_EQ(ParseDesignFileContents(h, blocks[0].c_str(), 'V'), 1);
    // Without "lib", the two lines the page names, and no other warning.
    std::vector<std::string> warnings;
    for (const std::string& line : log.take())
      if (line.find("WARNING") != std::string::npos) warnings.push_back(line);
    EXPECT_EQ(warnings, (std::vector<std::string>{"WARNING: Missing or invalid 'lib' version field",
                                                  "WARNING: Invalid lib version array (size=0), expected 4 elements"}));
    EXPECT_EQ(nlohmann::json::parse(readFile(writtenDesign(h, dir.file("after.vorn")))),
              nlohmann::json::parse(before));
  }
  {
    Engine h;
    log.take();
    ASSERT_EQ(ParseDesignFileContents(h, blocks[1].c_str(), 'V'), 1);
    for (const std::string& line : log.take()) EXPECT_EQ(line.find("WARNING"), std::string::npos) << line;
    EXPECT_STREQ(GetDesignTitle(h), "Well 7");
    EXPECT_EQ(GetDiagTaperCount(h), 2);
    EXPECT_EQ(GetDiagTubingCount(h), 1);
    EXPECT_EQ(GetMeasuredDynoPointCount(h), 4);
    const WaveParams_t p = GetWaveParams(h);
    EXPECT_DOUBLE_EQ(p.diagSpm, 8.0);
    EXPECT_DOUBLE_EQ(p.diagDampUp, 0.05);
    EXPECT_DOUBLE_EQ(p.diagPlungerDia, 1.5);
    EXPECT_DOUBLE_EQ(p.diagPumpDepth, 5000.0);
    EXPECT_DOUBLE_EQ(p.diagAnchorDepth, 4900.0);
    EXPECT_EQ(GetPredTaperCount(h), 0);
    EXPECT_EQ(GetUpscaledDynoPointCount(h), 400);
    // A host that only diagnoses: both cards are diagnosed, and what is
    // listed is what the page says the prediction lacks.
    WaveSettings_t s = GetWaveSettings(h);
    s.skipPred = true;
    ASSERT_EQ(SetWaveSettings(h, s), 1);
    ASSERT_EQ(RunDesign(h), 1);
    std::vector<double> x(400), f(400);
    EXPECT_EQ(GetMeasuredPump(h, x.data(), f.data()), 1);
    EXPECT_EQ(GetUpscaledPump(h, x.data(), f.data()), 1);
    ValidationIssue_t issues[32];
    std::vector<int> codes;
    for (int i = 0, n = ValidateDesign(h, issues, 32); i < n; ++i) codes.push_back(issues[i].code);
    EXPECT_EQ(codes, (std::vector<int>{1002, 2002, 3003, 7002}));
    // Without skipPred the prediction fails as well, and says so.
    s.skipPred = false;
    ASSERT_EQ(SetWaveSettings(h, s), 1);
    ASSERT_EQ(RunDesign(h), 1);
    codes.clear();
    for (int i = 0, n = ValidateDesign(h, issues, 32); i < n; ++i) codes.push_back(issues[i].code);
    EXPECT_EQ(codes, (std::vector<int>{1002, 2002, 3003, 7002, 8003}));
  }
}

// ---- The measured-card page

// The card text example: four points at 8 strokes/min, so a period of
// 60 / 8 = 7.5 s, and the title on the eighth line after the speed.
TEST(ReferencePages, CardTextExampleLoadsAsTheMeasuredCardPageSays) {
  LogCapture quiet;
  const auto blocks = fencedBlocks(readFile(kSource + "/docs/measured-card.md"), "text");
  ASSERT_EQ(blocks.size(), 1u);
  Engine h;
  ASSERT_EQ(LoadDynFromFileContents(h, blocks[0].c_str()), 1);
  ASSERT_EQ(GetMeasuredDynoPointCount(h), 4);
  double x[4], f[4];
  ASSERT_EQ(GetMeasuredDyno(h, x, f), 1);
  const double wantX[] = {0.0, 50.0, 100.0, 50.0}, wantF[] = {15000.0, 22000.0, 17000.0, 11000.0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_DOUBLE_EQ(x[i], wantX[i]) << i;
    EXPECT_DOUBLE_EQ(f[i], wantF[i]) << i;
  }
  EXPECT_DOUBLE_EQ(GetWaveParams(h).diagSpm, 8.0);
  EXPECT_DOUBLE_EQ(GetWaveParamsReadOnly(h).measPeriod, 7.5);
  EXPECT_STREQ(GetDesignTitle(h), "Well 7, test card");
}

// ---- The card-export page

std::vector<std::string> textLines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The table a spreadsheet reads: the page's header row, nine columns in
// every row, the shorter card's cells left empty, and every cell that no run
// worked out empty too. A four-point card never diagnosed leaves the five
// predicted cells and its two pump cells empty; a prediction from the unit
// without a card leaves the four measured ones, and the explicit solver,
// which models no chamber pressure, the chamber cell.
TEST(ReferencePages, CardExportIsLaidOutAsItsPageSays) {
  LogCapture quiet;
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  const auto blocks = fencedBlocks(readFile(kSource + "/docs/card-export.md"), "text");
  ASSERT_EQ(blocks.size(), 1u);
  const std::string header = textLines(blocks[0]).at(0);

  Engine measured;
  const double position[] = {0.0, 50.0, 100.0, 50.0}, load[] = {9000.0, 13000.0, 10000.0, 6500.0};
  ASSERT_EQ(LoadDyn(measured, position, load, 4, 8.0), 1);
  const std::string a = dir.file("measured.csv");
  ASSERT_EQ(WriteDesignFile(measured, a.c_str()), 1);
  const auto rowsA = textLines(readFile(a));
  ASSERT_EQ(rowsA.size(), 5u);
  EXPECT_EQ(rowsA[0], header);
  EXPECT_EQ(rowsA[2], ",,,,,50.000000,13000.00,,");

  Engine predicted;
  ASSERT_EQ(ParseDesignFile(predicted, (kSource + "/examples/sample_well.vorn").c_str()), 1);
  ASSERT_EQ(ParseDesignFileContents(predicted, R"({"diag":{"dyn":[]},"pred":{"usePumpingUnitForPosition":true}})",
                                    'V'),
            1);
  ASSERT_EQ(RunDesign(predicted), 1);
  const int n = GetPredDynoPointCount(predicted);
  ASSERT_GT(n, 100);
  const std::string b = dir.file("predicted.csv");
  ASSERT_EQ(WriteDesignFile(predicted, b.c_str()), 1);
  const auto rowsB = textLines(readFile(b));
  ASSERT_EQ(rowsB.size(), static_cast<size_t>(n) + 1);
  EXPECT_EQ(rowsB[0], header);
  for (size_t i = 1; i < rowsB.size(); ++i) {
    const std::string& row = rowsB[i];
    ASSERT_EQ(std::count(row.begin(), row.end(), ','), 8) << i;
    ASSERT_EQ(row.substr(row.size() - 5), ",,,,,") << i;  // no chamber pressure, no measured card
    ASSERT_NE(row[0], ',') << i;
    ASSERT_EQ(std::count(row.begin(), row.end() - 5, ','), 3) << i;
  }
}

// ---- The validation page

// Fo of the diagnostic checks is "(0.433 x SG x the pump's vertical depth +
// Pt - Pc) x plunger area". A hole drilled straight at 30 degrees (two
// stations of equal inclination: minimum curvature gives a straight line)
// puts the pump at 8000 ft measured depth 8000 cos 30 = 6928.2 ft down. With
// SG 1, Pt 100 and Pc 50 psi and a 2.75-in plunger (5.9396 in^2):
// Fo = (0.433 x 6928.2 + 50) x 5.9396 = 18,115 lb, 2,756 lb less than over
// the measured depth. On 3/4-in steel (0.4418 in^2, E 30.5e6 psi) that is a
// strain of 18,115 / 13,474,000 = 0.001344, which code 1009 reports (over
// the measured depth it would be 0.001549).
TEST(ReferencePages, ValidationFoIsTakenOverThePumpsVerticalDepth) {
  LogCapture quiet;
  Engine h;
  const TaperBase_t rod = BuildTaperBase_t("D", 8000.0, 0.75, 1.634, 115000.0, 30.5e6, 490.0, 25.0);
  ASSERT_EQ(SetDiagTapers(h, &rod, 1, 1.0), 1);
  const TubingBase_t tubing = {8000.0, 2.992, 3.5, 9.3, 9.3, 80000.0, 30.5e6, 490.0};
  ASSERT_EQ(SetDiagTubings(h, &tubing, 1), 1);
  const double mia[] = {0.0, 30.0, 0.0, 8000.0, 30.0, 0.0};
  ASSERT_EQ(SetDeviationSurveyWithMIA(h, 2, mia), 1);
  WaveParams_t p = GetWaveParams(h);
  p.diagPumpDepth = 8000.0;
  p.diagSgFluid = 1.0;
  p.diagPressureTubing = 100.0;
  p.diagPressureCasing = 50.0;
  p.diagPlungerDia = 2.75;
  ASSERT_EQ(SetWaveParams(h, p), 1);
  const double position[] = {0.0, 50.0, 100.0, 50.0}, load[] = {9000.0, 22000.0, 17000.0, 6000.0};
  ASSERT_EQ(LoadDyn(h, position, load, 4, 8.0), 1);

  const double area = 3.14159265358979323846 / 4.0 * 2.75 * 2.75;
  const double fo = (0.433 * 8000.0 * std::cos(30.0 * 3.14159265358979323846 / 180.0) + 50.0) * area;
  const double ea = 30.5e6 * 3.14159265358979323846 / 4.0 * 0.75 * 0.75;
  std::vector<ValidationIssue_t> issues(64);
  issues.resize(static_cast<size_t>(ValidateDesign(h, issues.data(), 64)));
  bool found = false;
  for (const ValidationIssue_t& i : issues) {
    if (i.code != 1009) continue;
    found = true;
    EXPECT_EQ(i.valueA, 1.0);
    EXPECT_NEAR(i.valueB, fo / ea, 1e-9);
  }
  EXPECT_TRUE(found);
}

}  // namespace
