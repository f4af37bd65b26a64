// The prediction's fluid load (Fo) after reading a design, through the
// exported interface. Rodstar, Srod and Qrod files carry none: reading one
// sets it from the values it read, what CalculateFo gives once they stand,
// so that one file gives one Fo whatever the object held before (not the
// object's own: 1000 lb on a new object, the sample well's 6121 lb over
// it). The own format carries one and keeps it. Values that are finite
// each but give no finite Fo, and Srod depths that are no finite number of
// feet, refuse the file whole: the object keeps the well it held.
//
// Fo = (0.433 psi/ft x SG x net lift + Pt - Pc) x plunger area, the net lift
// the fluid level (no survey: vertical), at most the pump depth.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "tests/files/design_file_fixtures.h"
#include "tests/log_capture.h"
#include "vorn.h"

namespace {

// A vertical well in Rodstar XML: one 1-in grade D taper to the pump at
// 5000 ft, fluid level 4200 ft, SG 0.95, Pt 100 psi, Pc 40 psi, 1.75-in
// plunger.
//   Fo = (0.433 x 0.95 x 4200 + 100 - 40) x pi/4 x 1.75^2
//      = (1727.67 + 60) psi x 2.405282 in2 = 4299.85 lb
const char kRodstar[] = R"(<?xml version="1.0"?>
<r:rodstar-design xmlns:r="urn:example:rodstar-design"><r:input>
<r:well-name>Vertical 5000</r:well-name><r:comment></r:comment>
<r:pumping-speed>8</r:pumping-speed><r:fluid-damping>0.05</r:fluid-damping>
<r:fluid-level>@FL@</r:fluid-level><r:fluid-spgr>@SG@</r:fluid-spgr><r:plunger-size>1.75</r:plunger-size>
<r:tubing-pressure>100</r:tubing-pressure><r:casing-pressure>40</r:casing-pressure>
<r:deviation-survey></r:deviation-survey>
<r:rod-tapers><r:rod-taper Order="1"><r:taper-length>5000</r:taper-length><r:taper-size>1</r:taper-size>
<r:taper-tensile-strength>115000</r:taper-tensile-strength><r:rodtype-steel>Grade D Carbon</r:rodtype-steel>
</r:rod-taper></r:rod-tapers>
<r:pump-depth>5000</r:pump-depth><r:tubing-anchor-depth>4900</r:tubing-anchor-depth>
<r:tubing-od>2.875</r:tubing-od><r:tubing-id>2.441</r:tubing-id>
</r:input></r:rodstar-design>)";
constexpr double kRodstarFo = 4299.85025;

// A vertical well in Srod XML, field or metric units: 5000 ft of 1-in rods
// to the pump at 5000 ft, the fluid 800 ft above it (fluid level 4200 ft),
// Pt 120 psi, Pc 35 psi, 1.5-in plunger. The format has no gravity: the object's stays.
//   SG 1:   Fo = (0.433 x 4200 + 120 - 35) x pi/4 x 1.5^2
//              = 1903.6 psi x 1.767146 in2 = 3363.94 lb
//   SG 0.9: Fo = (0.433 x 0.9 x 4200 + 85) x 1.767146 = 3042.57 lb
//   SG 0.95 (left by a Rodstar file):
//           Fo = (0.433 x 0.95 x 4200 + 85) x 1.767146 = 3203.25 lb
const char kSrod[] = R"(<?xml version="1.0"?>
<SrodFile><Case>
<WellName>Vertical Srod</WellName><Comments></Comments><UnitsSelection>@UNITS@</UnitsSelection>
<PumpingSpeed>7</PumpingSpeed><UpStrokeDampingFactor>0.05</UpStrokeDampingFactor>
<DownStrokeDampingFactor>0.05</DownStrokeDampingFactor>
<PumpDepth>@PUMP@</PumpDepth><TrueFluidDepth>@FLUID@</TrueFluidDepth>
<PumpDiameter>1.5</PumpDiameter><PumpCPumpPlungerLength>48</PumpCPumpPlungerLength>
<PumpCPumpPlungerClearance>0.003</PumpCPumpPlungerClearance>
<FlowlinePressure>120</FlowlinePressure><CasingHeadPressure>35</CasingHeadPressure>
<DeviationDataCount>0</DeviationDataCount>
<TaperCount>1</TaperCount><RodTypeArray>0</RodTypeArray><TaperDiameterArray>@DIA@</TaperDiameterArray>
<TaperLengthArray>@LENGTH@</TaperLengthArray><TaperModulusArray>30.5</TaperModulusArray>
<TaperMTSArray>115000</TaperMTSArray><TaperWeightArray>2.904</TaperWeightArray>
<TubingSize>2.875</TubingSize><TubingAnchorLocation>4900</TubingAnchorLocation>
</Case></SrodFile>)";
constexpr double kSrodFoSg1 = 3363.93887;
constexpr double kSrodFoSg09 = 3042.56573;
constexpr double kSrodFoSg095 = 3203.25230;

std::string replaced(std::string text, const std::vector<std::pair<std::string, std::string>>& values) {
  for (const auto& [key, value] : values) {
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
      text.replace(at, key.size(), value);
  }
  return text;
}

std::string rodstar(const std::string& fluidLevel = "4200", const std::string& sg = "0.95") {
  return replaced(kRodstar, {{"@FL@", fluidLevel}, {"@SG@", sg}});
}

std::string srodField(const std::string& pump = "5000", const std::string& fluid = "800") {
  return replaced(kSrod,
                  {{"@UNITS@", "1"}, {"@PUMP@", pump}, {"@FLUID@", fluid}, {"@LENGTH@", "5000"}, {"@DIA@", "1"}});
}

// The same well in metres and millimetres: 1524 m is 5000 ft, 243.84 m is
// 800 ft, 25.4 mm is 1 in.
std::string srodMetric(const std::string& pump = "1524", const std::string& fluid = "243.84") {
  return replaced(kSrod,
                  {{"@UNITS@", "2"}, {"@PUMP@", pump}, {"@FLUID@", fluid}, {"@LENGTH@", "1524"}, {"@DIA@", "25.4"}});
}

int parse(vorn_opaque* h, const std::string& text, char type) {
  std::vector<char> copy(text.begin(), text.end());
  copy.push_back('\0');
  return ParseDesignFileContents(h, copy.data(), type);
}

// What the objects the files are read into held before.
enum class Before { NewObject, SampleWell, OtherRodstar, Gravity09 };

void prepare(vorn_opaque* h, Before before) {
  switch (before) {
    case Before::NewObject:
      break;
    case Before::SampleWell:  // Fo 6121.39 lb of its own
      ASSERT_EQ(ParseDesignFile(h, sampleWellPath().c_str()), 1);
      ASSERT_NEAR(GetWaveParams(h).fo, 6121.3933, 1e-9);
      break;
    case Before::OtherRodstar:
      ASSERT_EQ(ParseDesignFile(h, designFixture("rodstar/well.rsdx").c_str()), 1);
      break;
    case Before::Gravity09: {
      WaveParams_t p = GetWaveParams(h);
      p.diagSgFluid = p.predSgFluid = 0.9;
      ASSERT_EQ(SetWaveParams(h, p), 1);
      break;
    }
  }
}

}  // namespace

TEST(DesignFluidLoad, ARodstarDesignSetsItsOwnFluidLoadInAnyObject) {
  LogCapture quiet;
  for (Before before : {Before::NewObject, Before::SampleWell, Before::OtherRodstar}) {
    SCOPED_TRACE(static_cast<int>(before));
    Engine h;
    prepare(h, before);
    ASSERT_EQ(parse(h, rodstar(), 'R'), 1);
    EXPECT_NEAR(GetWaveParams(h).fo, kRodstarFo, 1e-4);
    EXPECT_DOUBLE_EQ(GetWaveParams(h).fo, CalculateFo(h));
  }
}

// The sample Rodstar file, deviated: its Fo is taken over the vertical
// depths of its own survey, CalculateFo's 4222 lb (predicted with a new
// object's 1000 lb, its PPRL would be 14,442 lb instead of 18,935).
TEST(DesignFluidLoad, TheSampleRodstarFileIsPredictedWithItsOwnFluidLoad) {
  LogCapture quiet;
  for (Before before : {Before::NewObject, Before::SampleWell}) {
    SCOPED_TRACE(static_cast<int>(before));
    Engine h;
    prepare(h, before);
    ASSERT_EQ(ParseDesignFile(h, designFixture("rodstar/well.rsdx").c_str()), 1);
    EXPECT_NEAR(GetWaveParams(h).fo, 4222.1, 0.05);
    EXPECT_DOUBLE_EQ(GetWaveParams(h).fo, CalculateFo(h));
  }
}

TEST(DesignFluidLoad, AnSrodDesignSetsItsOwnFluidLoadWithTheGravityHeld) {
  LogCapture quiet;
  const struct {
    Before before;
    double fo;
  } cases[] = {{Before::NewObject, kSrodFoSg1},
               {Before::SampleWell, kSrodFoSg1},  // SG 1 too
               {Before::OtherRodstar, kSrodFoSg095},
               {Before::Gravity09, kSrodFoSg09}};
  for (const auto& c : cases) {
    for (bool metric : {false, true}) {
      SCOPED_TRACE(::testing::Message() << static_cast<int>(c.before) << (metric ? " metric" : " field"));
      Engine h;
      prepare(h, c.before);
      ASSERT_EQ(parse(h, metric ? srodMetric() : srodField(), 'S'), 1);
      const WaveParams_t p = GetWaveParams(h);
      EXPECT_NEAR(p.predFluidLevel, 4200.0, 1e-9);
      EXPECT_NEAR(p.predPumpDepth, 5000.0, 1e-9);
      EXPECT_NEAR(p.fo, c.fo, 1e-4);
      EXPECT_DOUBLE_EQ(p.fo, CalculateFo(h));
    }
  }
}

// A Qrod text that gives the values Fo follows from sets it as they now
// stand. The pump depth, which is also the fluid level, applies where tubing
// is set: a vertical 5000-ft well with tubing, SG 0.9, Pt 100, Pc 50 psi,
// 1.5-in plunger:
//   Fo = (0.433 x 0.9 x 5000 + 100 - 50) x 1.767146 = 3531.64 lb.
// A text of a title alone gives none of them and keeps the Fo held.
TEST(DesignFluidLoad, AQrodTextSetsTheFluidLoadOfTheValuesItGives) {
  LogCapture quiet;
  Engine h;
  const TaperBase_t rods = BuildTaperBase_t("D", 5000.0, 1.0, 2.904, 115000.0, 30.5e6, 490.0, 25.0);
  ASSERT_EQ(SetPredTapers(h, &rods, 1, 1.0), 1);
  const TubingBase_t tubing = {5000.0, 2.441, 2.875, 6.5, 6.5, 80000.0, 30.5e6, 490.0};
  ASSERT_EQ(SetPredTubings(h, &tubing, 1), 1);
  WaveParams_t p = GetWaveParams(h);
  p.fo = 1234.0;
  ASSERT_EQ(SetWaveParams(h, p), 1);

  ASSERT_EQ(parse(h, "Title: Name only\n", 'Q'), 1);
  EXPECT_EQ(GetWaveParams(h).fo, 1234.0);

  ASSERT_EQ(parse(h,
                  "Title: Q1\nPumpDepth: 5000\nFluidSpecificGravity: 0.9\nTubingPressure: 100\n"
                  "CasingPressure: 50\nPumpDiameter: 1.5\n",
                  'Q'),
            1);
  EXPECT_NEAR(GetWaveParams(h).fo, 3531.64102, 1e-4);
  EXPECT_DOUBLE_EQ(GetWaveParams(h).fo, CalculateFo(h));
}

// The own format carries its Fo and keeps it, whatever the values would
// give (the sample well's CalculateFo is another number).
TEST(DesignFluidLoad, TheOwnFormatKeepsTheFluidLoadItCarries) {
  LogCapture quiet;
  Engine h;
  prepare(h, Before::OtherRodstar);
  ASSERT_EQ(ParseDesignFile(h, sampleWellPath().c_str()), 1);
  EXPECT_EQ(GetWaveParams(h).fo, 6121.3933);
  EXPECT_GT(std::abs(CalculateFo(h) - 6121.3933), 1.0);
}

// Values finite each that give no finite Fo (a fluid level of 1e306 ft of a
// fluid of SG 1000), and Srod depths that are no finite number of feet
// (1e308 m), refuse the file: nothing of it is taken, neither its title,
// rods and tubing nor anything else, and the object keeps the sample well
// whole.
TEST(DesignFluidLoad, AFileWhoseValuesGiveNoFiniteWellIsRefusedWhole) {
  LogCapture quiet;
  const struct {
    const char* what;
    std::string text;
    char type;
  } cases[] = {
      {"Rodstar, Fo past the largest double", rodstar("1e306", "1000"), 'R'},
      {"Srod metric, PumpDepth 1e308 m", srodMetric("1e308", "243.84"), 'S'},
      {"Srod metric, TrueFluidDepth 1e308 m", srodMetric("1524", "1e308"), 'S'},
      {"Srod field, fluid level past the largest double", srodField("1.7e308", "-1.7e308"), 'S'},
      {"Qrod, Fo past the largest double", "Title: Q\nPumpDepth: 1e306\nFluidSpecificGravity: 1000\n", 'Q'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Engine h;
    prepare(h, Before::SampleWell);
    const WaveParams_t before = GetWaveParams(h);
    ASSERT_EQ(GetPredTaperCount(h), 3);
    EXPECT_EQ(parse(h, c.text, c.type), 0);
    EXPECT_STREQ(GetDesignTitle(h), "Sample well 8000 ft, three tapers");
    EXPECT_EQ(GetPredTaperCount(h), 3);
    EXPECT_EQ(GetDeviationSurveyCount(h), 9);
    const WaveParams_t after = GetWaveParams(h);
    EXPECT_EQ(after.predSpm, before.predSpm);
    EXPECT_EQ(after.predPlungerDia, before.predPlungerDia);
    EXPECT_EQ(after.predPumpDepth, before.predPumpDepth);
    EXPECT_EQ(after.predFluidLevel, before.predFluidLevel);
    EXPECT_EQ(after.predSgFluid, before.predSgFluid);
    EXPECT_EQ(after.fo, before.fo);
    TubingBase_t tubing[2];
    ASSERT_EQ(GetPredTubingCount(h), 1);
    ASSERT_EQ(GetPredTubings(h, tubing), 1);
    EXPECT_EQ(tubing[0].length, 8000.0);
  }
}
