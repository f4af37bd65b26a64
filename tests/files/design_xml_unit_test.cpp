// The pieces the two XML design formats share: numbers read from and written
// to element texts, template texts replaced, and the Srod list texts.
#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <string>
#include <vector>

#include "files/design_xml.h"
#include "files/srod_xml.h"
#include "tests/log_capture.h"

using designxml::formatFixed;
using designxml::toDouble;
using designxml::toInt;

TEST(DesignXmlNumbers, TextsReadAsTheCLibraryReadsThemAndUnreadableOnesAsZero) {
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"12.5", 12.5},  {"  -3e2 ", -300.0}, {"+4", 4.0},       {"+-4", 0.0},   {"abc", 0.0},
      {"", 0.0},       {"7abc", 7.0},       {".5", 0.5},       {"\n\t 2.25\n", 2.25},
      {"nan", 0.0},    {"-inf", 0.0},       {"1e999", 0.0},    {"-", 0.0},
  };
  for (const auto& c : cases) EXPECT_EQ(toDouble(c.text, "v"), c.value) << "'" << c.text << "'";
  EXPECT_EQ(toDouble(nullptr, "v"), 0.0);
}

TEST(DesignXmlNumbers, ANumberThatIsNotFiniteIsNamedInTheLog) {
  LogCapture log;
  EXPECT_EQ(toDouble("inf", "r:fluid-level"), 0.0);
  EXPECT_EQ(log.take(), std::vector<std::string>{"Warning: r:fluid-level is not a finite number in range, read as 0"});
  EXPECT_EQ(toDouble("x", "r:fluid-level"), 0.0);
  EXPECT_TRUE(log.take().empty());
}

TEST(DesignXmlNumbers, IntegersStopAtTheFirstNonDigit) {
  const struct {
    const char* text;
    int value;
  } cases[] = {{"42", 42}, {" -7", -7}, {"+3", 3}, {"3.9", 3}, {"99999999999", 0}, {"x", 0}, {"", 0}};
  for (const auto& c : cases) EXPECT_EQ(toInt(c.text), c.value) << "'" << c.text << "'";
}

TEST(DesignXmlNumbers, WrittenInFixedNotationWithSixDecimals) {
  EXPECT_EQ(formatFixed(12.5), "12.500000");
  EXPECT_EQ(formatFixed(-0.1234567), "-0.123457");
  EXPECT_EQ(formatFixed(0.0), "0.000000");
  EXPECT_EQ(formatFixed(30500000.0), "30500000.000000");
  EXPECT_EQ(formatFixed(1e20), "100000000000000000000.000000");
  EXPECT_EQ(formatFixed(1.7976931348623157e308).size(), 309u + 7u);
}

// The value goes where a reader reads it (pugixml's text(), the element's
// first text child): an element that holds only elements gets a text (left
// without, a reader would refuse it as an empty number), and one with text
// before and after a child element gets its value before it, where readers
// take it.
TEST(DesignXmlTemplate, TextsAreWrittenWhereTheReadersReadThem) {
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string("<r><a>old</a><b/><c><x/></c><d>read<y/>after</d><e> </e></r>"));
  pugi::xml_node root = doc.document_element();
  designxml::setChildText(root, "a", "new");
  designxml::setChildText(root, "b", "filled");  // an empty element still takes the value
  designxml::setChildText(root, "c", "beside");   // holds only an element: the text goes beside it
  designxml::setChildText(root, "d", "first");
  designxml::setChildNumber(root, "missing", 1.0);
  EXPECT_STREQ(root.child("a").text().get(), "new");
  EXPECT_STREQ(root.child("b").text().get(), "filled");
  EXPECT_STREQ(root.child("c").text().get(), "beside");
  EXPECT_TRUE(root.child("c").child("x"));
  EXPECT_STREQ(root.child("d").text().get(), "first");
  EXPECT_STREQ(root.child("d").last_child().value(), "after");
  EXPECT_FALSE(root.child("missing"));

  // A number the design has none for: a template's text stays, an empty or
  // blank element gets 0 so that the file reads back.
  designxml::fillEmptyNumber(root, "a");
  designxml::fillEmptyNumber(root, "e");
  designxml::fillEmptyNumber(root, "missing");
  EXPECT_STREQ(root.child("a").text().get(), "new");
  EXPECT_STREQ(root.child("e").text().get(), "0.000000");
  EXPECT_FALSE(root.child("missing"));
}

TEST(SrodLists, CutLikeLinesAndConvertedPieceByPiece) {
  using D = std::vector<double>;
  const struct {
    const char* text;
    D values;
  } cases[] = {
      {"", D{}},
      {"1000:2000:3000", D{1000, 2000, 3000}},
      {"1:2:", D{1, 2}},
      {"1::3", D{1, 0, 3}},
      {"1:x:3", D{1, 0, 3}},
      {" 4abc", D{4}},
      {":", D{0}},
      {"::", D{0, 0}},
      {"-90:1e999", D{-90, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(splitSrodTaperStringToDoubles(c.text, ':'), c.values) << c.text;
  EXPECT_EQ(splitSrodTaperStringToInts("-1:-1:32", ':'), (std::vector<int>{-1, -1, 32}));
  EXPECT_EQ(splitSrodTaperStringToInts("7.9:99999999999:x::", ':'), (std::vector<int>{7, 0, 0, 0}));
  EXPECT_EQ(splitSrodTaperStringToInts("1;2", ';'), (std::vector<int>{1, 2}));
}
