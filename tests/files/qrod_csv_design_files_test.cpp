// Qrod text and the CSV card export through the exported design-file calls,
// as a host reaches them by extension: the sample well written as Qrod and
// read back, a user's Qrod template, a Qrod text handed over directly, and
// the sample well's cards after a run written as CSV.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/files/design_file_fixtures.h"
#include "tests/log_capture.h"
#include "vorn.h"

namespace {

std::string fixturePath(const char* name) { return designFixture(std::string("qrod/") + name); }

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream is(text);
  for (std::string l; std::getline(is, l);) out.push_back(l);
  return out;
}

std::string fixed(double v, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%0.*f", decimals, v);
  return buffer;
}

using QrodCsvFiles = ScratchDirTest;

}  // namespace

TEST_F(QrodCsvFiles, SampleWellRoundTripsThroughQrod) {
  Engine a;
  ASSERT_EQ(ParseDesignFile(a, sampleWellPath().c_str()), 1);
  const std::string first = path("first.qrd"), second = path("second.qrd");
  ASSERT_EQ(WriteDesignFile(a, first.c_str()), 1);

  // Every key of the built-in template, each with the design's value.
  const WaveParams_t pa = GetWaveParams(a);
  const std::vector<std::string> written = lines(readFile(first));
  const std::vector<std::string> expected = {
      std::string("Title:") + GetDesignTitle(a),
      "PumpDepth:" + fixed(pa.predPumpDepth, 6),
      "AnchorDepth:" + fixed(pa.predAnchorDepth, 6),
      "StrokeRate:" + fixed(pa.predSpm, 6),
      "PumpDiameter:" + fixed(pa.predPlungerDia, 6),
      "PlungerLength:" + fixed(pa.predPlungerLen, 6),
      "Clearance:" + fixed(pa.predPlungerFit, 6),
      "DampingFactor:" + fixed(pa.predDampUp, 6),
      "FluidSpecificGravity:" + fixed(pa.predSgFluid, 6),
      "FluidViscosity:" + fixed(pa.predViscFluid, 6),
      "TubingPressure:" + fixed(pa.predPressureTubing, 6),
      "CasingPressure:" + fixed(pa.predPressureCasing, 6),
  };
  EXPECT_EQ(written, expected);

  // A Qrod file holds no tubing: the fresh engine starts from the same well
  // with other values, and the file brings the design's back.
  Engine b;
  ASSERT_EQ(ParseDesignFile(b, sampleWellPath().c_str()), 1);
  WaveParams_t other = GetWaveParams(b);
  other.predSpm = 3.0;
  other.predPlungerDia = 3.25;
  other.predPumpDepth = 1000.0;
  ASSERT_EQ(SetWaveParams(b, other), 1);
  SetDesignTitle(b, "something else");
  ASSERT_EQ(ParseDesignFile(b, first.c_str()), 1);
  ASSERT_EQ(WriteDesignFile(b, second.c_str()), 1);
  EXPECT_EQ(readFile(first), readFile(second));

  const WaveParams_t pb = GetWaveParams(b);
  EXPECT_STREQ(GetDesignTitle(b), GetDesignTitle(a));
  EXPECT_EQ(pb.predSpm, pa.predSpm);
  EXPECT_EQ(pb.predPlungerDia, pa.predPlungerDia);
  EXPECT_EQ(pb.predPumpDepth, pa.predPumpDepth);
  EXPECT_EQ(pb.predAnchorDepth, pa.predAnchorDepth);
  EXPECT_EQ(pb.diagPumpDepth, pa.predPumpDepth);
  EXPECT_EQ(pb.predFluidLevel, pa.predPumpDepth);
}

TEST_F(QrodCsvFiles, QrodTextHandedOverDirectly) {
  Engine e;
  LogCapture log;
  EXPECT_EQ(ParseDesignFileContents(e, "StrokeRate: 8.5\r\nDampingFactor:0.1\n", 'Q'), 1);
  EXPECT_EQ(GetWaveParams(e).predSpm, 8.5);
  EXPECT_EQ(GetWaveParams(e).predDampDn, 0.1);
  EXPECT_TRUE(log.contains("QROD SPM ---8.500---"));
  // A word where a number belongs refuses the text whole.
  EXPECT_EQ(ParseDesignFileContents(e, "StrokeRate: 9\r\nDampingFactor:low\n", 'Q'), 0);
  EXPECT_EQ(log.last(), "Qrod design refused: DampingFactor: \"low\" is not a finite number");
  EXPECT_EQ(GetWaveParams(e).predSpm, 8.5);
}

// The same design with each line end a text editor may leave: LF, CR LF, CR
// alone (older editors) and a mix. Each reads the same, every value
// applied: a CR-only text is not one line whose title swallows the rest,
// and a title keeps no control character.
TEST_F(QrodCsvFiles, QrodLinesEndAtCrLfOrBoth) {
  const std::vector<std::string> lines = {"Title:T", "PumpDepth:6000", "StrokeRate:5", "DampingFactor:0.2",
                                          "PumpDiameter:1.5"};
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"LF", lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n" + lines[3] + "\n" + lines[4] + "\n"},
      {"CR LF", lines[0] + "\r\n" + lines[1] + "\r\n" + lines[2] + "\r\n" + lines[3] + "\r\n" + lines[4]},
      {"CR", lines[0] + "\r" + lines[1] + "\r" + lines[2] + "\r" + lines[3] + "\r" + lines[4] + "\r"},
      {"mixed, with empty lines", lines[0] + "\r\r\n" + lines[1] + "\n\n" + lines[2] + "\r" + lines[3] + "\r\n\r\n" +
                                      lines[4]},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Engine e;
    ASSERT_EQ(ParseDesignFile(e, sampleWellPath().c_str()), 1);  // tubing, so that the pump depth applies
    ASSERT_EQ(ParseDesignFileContents(e, c.text.c_str(), 'Q'), 1);
    EXPECT_STREQ(GetDesignTitle(e), "T");
    const WaveParams_t p = GetWaveParams(e);
    EXPECT_EQ(p.predPumpDepth, 6000.0);
    EXPECT_EQ(p.diagFluidLevel, 6000.0);
    EXPECT_EQ(p.predSpm, 5.0);
    EXPECT_EQ(p.predDampUp, 0.2);
    EXPECT_EQ(p.predDampDn, 0.2);
    EXPECT_EQ(p.diagPlungerDia, 1.5);
  }

  // Control characters inside a title become spaces (tab, ESC, DEL, the C1
  // control U+0085 and the line separator U+2028); blanks at its ends go.
  const struct {
    std::string text;
    const char* title;
  } titles[] = {
      {"Title:\tWell\x1b[1m 7\x7f\n", "Well [1m 7"},
      {"Title:North\xc2\x85South\xe2\x80\xa8" "End\n", "North South End"},
      {std::string("Title:a\0b\n", 11), "a"},  // a C string ends at its NUL
      {"Title:Caf\xc3\xa9 \xe2\x80\x94 7\n", "Caf\xc3\xa9 \xe2\x80\x94 7"},  // other characters stay
  };
  for (const auto& t : titles) {
    Engine e;
    ASSERT_EQ(ParseDesignFileContents(e, t.text.c_str(), 'Q'), 1);
    EXPECT_STREQ(GetDesignTitle(e), t.title);
  }
}

// A number is read only when the value is one decimal number, blanks around
// it aside, never by its prefix: 5abc, 0x5, "5 7", 1,5 and "60 in" are no
// numbers. Each is refused whole with a line naming the key, and the design
// held stays; the values that are not finite are refused as the XML readers
// refuse them.
TEST_F(QrodCsvFiles, QrodNumbersMustBeWholeOrTheTextIsRefused) {
  Engine e;
  ASSERT_EQ(ParseDesignFile(e, sampleWellPath().c_str()), 1);
  const WaveParams_t before = GetWaveParams(e);
  const std::string title = GetDesignTitle(e);
  const char* refused[] = {"5abc", "0x5", "5 7", "1,5", "60 in", "5.0.1", "+-5", "--5", "5e", ".", "+", "-",
                           "five", "inf", "-inf", "nan", "1e400", "-1e400", "1e-400", ""};
  LogCapture log;
  for (const char* value : refused) {
    const std::string text = std::string("Title:Changed\nPumpDiameter:2.25\nStrokeRate:") + value + "\n";
    EXPECT_EQ(ParseDesignFileContents(e, text.c_str(), 'Q'), 0) << value;
    EXPECT_EQ(log.last(), std::string("Qrod design refused: StrokeRate: \"") + value + "\" is not a finite number")
        << value;
  }
  // A number in double quotes is text, not a number.
  EXPECT_EQ(ParseDesignFileContents(e, "StrokeRate:\"5\"\n", 'Q'), 0);
  const WaveParams_t after = GetWaveParams(e);
  EXPECT_EQ(after.predSpm, before.predSpm);
  EXPECT_EQ(after.predPlungerDia, before.predPlungerDia);
  EXPECT_EQ(GetDesignTitle(e), title);

  // Blanks around a number, a sign, a point at either end, an exponent, -0
  // and a denormal number are numbers.
  const struct {
    const char* value;
    double read;
  } taken[] = {{"  7.25\t ", 7.25}, {"+8", 8.0},   {"6.", 6.0},         {".5", 0.5},
               {"1.2e1", 12.0},     {"1E+1", 10.0}, {"-0", 0.0},        {"4.9e-324", 4.9e-324}};
  for (const auto& t : taken) {
    const std::string text = std::string("PumpDiameter:") + t.value + "\n";
    ASSERT_EQ(ParseDesignFileContents(e, text.c_str(), 'Q'), 1) << t.value;
    EXPECT_EQ(GetWaveParams(e).predPlungerDia, t.read) << t.value;
  }
}

TEST_F(QrodCsvFiles, UserQrodTemplate) {
  Engine e;
  ASSERT_EQ(ParseDesignFile(e, fixturePath("full.qrd").c_str()), 1);  // no tubing: no pump depth
  const std::string out = path("user.qrd");
  LogCapture log;
  ASSERT_EQ(WriteDesignFileWithTemplate(e, out.c_str(), fixturePath("user_template.qrd").c_str()), 1);
  EXPECT_TRUE(log.contains("WriteDesignFileWithTemplate Q"));
  EXPECT_TRUE(log.contains("Opening qrod file: " + fixturePath("user_template.qrd")));
  EXPECT_EQ(readFile(out),
            "Software:Qrod 3\n"
            "Title:Pilot Well 12\n"
            "  Units  :Field\n"
            "StrokeRate:8.500000\n"
            "StrokeRate:8.500000\n"
            "PumpDepth:0.000000\n");
}

TEST_F(QrodCsvFiles, QrodTemplateThatCannotBeRead) {
  Engine e;
  std::ofstream(path("empty.qrd")).close();
  std::filesystem::create_directory(path("dir.qrd"));
  const struct {
    std::string templatePath;
    const char* line;
  } cases[] = {
      {path("missing.qrd"), "Error Opening qrod file!"},
      {path("empty.qrd"), "Error reading design file template! errno:0"},
      {path("dir.qrd"), "Qrod template is not a regular file: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.templatePath);
    LogCapture log;
    EXPECT_EQ(WriteDesignFileWithTemplate(e, path("out.qrd").c_str(), c.templatePath.c_str()), 0);
    EXPECT_TRUE(log.contains(c.line));
    EXPECT_FALSE(std::filesystem::exists(path("out.qrd")));
  }
}

TEST_F(QrodCsvFiles, QrodFileThatCannotBeSaved) {
  Engine e;
  LogCapture log;
  const std::string target = path("no-such-dir/design.qrd");
  EXPECT_EQ(WriteDesignFile(e, target.c_str()), 0);
  EXPECT_TRUE(log.contains("Error opening qrod file for writing: " + target));
}

TEST_F(QrodCsvFiles, SampleWellCardsAfterARunAsCsv) {
  Engine e;
  ASSERT_EQ(ParseDesignFile(e, sampleWellPath().c_str()), 1);
  ASSERT_EQ(LoadDynFromFile(e, examplePath("sample_card.txt").c_str()), 1);
  ASSERT_EQ(RunDesign(e), 1);
  const int n = GetMeasuredDynoPointCount(e);
  ASSERT_GT(n, 0);
  std::vector<double> sp(n), sl(n), pp(n), pl(n);
  ASSERT_EQ(GetMeasuredDyno(e, sp.data(), sl.data()), 1);
  ASSERT_EQ(GetMeasuredPump(e, pp.data(), pl.data()), 1);

  const std::string out = path("cards.csv");
  ASSERT_EQ(WriteDesignFile(e, out.c_str()), 1);
  const std::vector<std::string> l = lines(readFile(out));
  const int rows = std::max(n, GetWaveParamsReadOnly(e).predPointCount);
  ASSERT_EQ(l.size(), static_cast<size_t>(rows) + 1);
  EXPECT_EQ(l[0],
            "Predicted Surface Position,Predicted Surface Load,Predicted Pump Position,Predicted Pump Load,"
            "Predicted Chamber Pressure,Measured Surface Position,Measured Surface Load,Measured Pump Position,"
            "Measured Pump Load");
  // The measured columns are the card getters' values, every point.
  for (int i = 0; i < rows; ++i) {
    const std::string& row = l[i + 1];
    ASSERT_EQ(std::count(row.begin(), row.end(), ','), 8) << i;
    size_t cut = 0;
    for (int commas = 0; commas < 5; ++commas) cut = row.find(',', cut) + 1;
    const std::string measured = row.substr(cut);
    const std::string expected = i < n ? fixed(sp[i], 6) + "," + fixed(sl[i], 2) + "," + fixed(pp[i], 6) + "," +
                                             fixed(pl[i], 2)
                                       : ",,,";
    ASSERT_EQ(measured, expected) << i;
  }
}

TEST_F(QrodCsvFiles, CsvWithoutCardsFailsAndLeavesAnEmptyFile) {
  Engine e;
  LogCapture log;
  const std::string out = path("none.csv");
  EXPECT_EQ(WriteDesignFile(e, out.c_str()), 0);
  EXPECT_TRUE(log.contains("No data available for CSV export"));
  EXPECT_EQ(readFile(out), "");
}
