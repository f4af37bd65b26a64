// The built-in Qrod template as a host sees it: restored when the library is
// loaded, one key:value line for every value the Qrod writer fills.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "vorn.h"

TEST(QrodTemplate, HoldsEveryKeyTheWriterFillsOnce) {
  ASSERT_NE(DesignFileTemplateQrod, nullptr);
  std::map<std::string, int> seen;
  std::istringstream text(DesignFileTemplateQrod);
  for (std::string line; std::getline(text, line);) {
    const size_t colon = line.find(':');
    ASSERT_NE(colon, std::string::npos) << line;
    ++seen[line.substr(0, colon)];
  }
  const std::map<std::string, int> expected = {
      {"Title", 1},         {"PumpDepth", 1},      {"StrokeRate", 1},     {"AnchorDepth", 1},
      {"PumpDiameter", 1},  {"DampingFactor", 1},  {"FluidViscosity", 1}, {"TubingPressure", 1},
      {"CasingPressure", 1}, {"FluidSpecificGravity", 1}, {"PlungerLength", 1}, {"Clearance", 1},
  };
  EXPECT_EQ(seen, expected);
}
