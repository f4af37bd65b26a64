// What the Rodstar and Srod design files do alike, tested for both: a text
// that is not XML, or no text at all, is refused with one log line and
// leaves the design held exactly as it was; the writer refuses a template
// without the element that holds the values, and a path it cannot write,
// without leaving a file behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/files/xml_design_helpers.h"
#include "tests/log_capture.h"

namespace {

// The whole design as the own-format writer sees it: equal texts are the
// same design.
std::string wholeDesign(vorn& v) { return v.BuildDesignJson().dump(); }

template <class Format>
class XmlFormats : public ::testing::Test {};

using Formats = ::testing::Types<RodstarFormat, SrodFormat>;
TYPED_TEST_SUITE(XmlFormats, Formats, XmlFormatName);

TYPED_TEST(XmlFormats, TextThatIsNotXmlIsRefusedAndChangesNothing) {
  using F = TypeParam;
  const std::string name = F::kName;
  vorn v;
  ASSERT_TRUE(F::read(v, readFile(designFixture(F::kWellFixture))));
  const std::string before = wholeDesign(v);
  clearRunFlags(v);

  const struct {
    const char* what;
    std::string text;
    const char* logged;
  } cases[] = {
      {"broken file", readFile(designFixture(F::kBrokenFixture)), " design text is not readable XML: Start-end tags mismatch"},
      {"empty text", "", " design text is not readable XML: No document element found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LogCapture log;
    EXPECT_FALSE(F::read(v, c.text));
    EXPECT_TRUE(log.contains(name + c.logged));
  }
  {
    LogCapture log;
    EXPECT_FALSE(F::readNothing(v));
    EXPECT_EQ(log.last(), name + " design text missing");
  }

  EXPECT_STREQ(v.GetDesignTitle(), F::kWellTitle);
  EXPECT_EQ(v.GetDeviationSurveyCount(), 3);
  EXPECT_EQ(v.GetPredTaperCount(), 3);
  EXPECT_EQ(wholeDesign(v), before);
  EXPECT_FALSE(anyOutOfDate(v));
}

TYPED_TEST(XmlFormats, WriterFailuresAreReportedAndLeaveNoFile) {
  using F = TypeParam;
  const std::string name = F::kName;
  vorn v;
  LogCapture log;
  ScratchFile out(std::string("never") + F::kExtension);
  pugi::xml_document noValues = parsedTemplate(F::kNoValuesTemplate);
  EXPECT_FALSE(F::write(v, out.path, noValues));
  EXPECT_EQ(log.last(), F::kNoValuesLine);
  pugi::xml_document empty;
  EXPECT_FALSE(F::write(v, out.path, empty));
  EXPECT_EQ(log.last(), F::kNoValuesLine);
  EXPECT_TRUE(out.text().empty());

  pugi::xml_document doc = parsedTemplate(F::templateText());
  const std::string unwritable = ::testing::TempDir() + "no_such_dir_vorn/x" + F::kExtension;
  EXPECT_FALSE(F::write(v, unwritable, doc));
  EXPECT_EQ(log.last(), "Could not save the " + name + " design file " + unwritable + " errno:2");
}

}  // namespace
