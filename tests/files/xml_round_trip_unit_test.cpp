// Round trips of the Rodstar and Srod XML design files: a design the format
// holds whole is written into the built-in template, read back into a fresh
// engine object and written again. Both files are the same text and both
// objects the same design, field by field. The formats differ in what they
// can hold, so each brings its own design.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/logging.h"
#include "tests/files/xml_design_helpers.h"
#include "tests/log_capture.h"

namespace {

// Catalogue rods, one standard tubing down to the pump, equal damping
// factors, no plunger length or fit (the format has none: read as 0).
struct Rodstar : RodstarFormat {

  static void design(vorn& a) {
    a.SetDesignTitle("Round trip 1");
    a.SetComment("Line one\nline two & <three> \"quoted\"");
    a.predConfig.SetSpm(7.5);
    a.predConfig.SetDampingFactors(0.07, 0.07);
    ASSERT_TRUE(a.SetDeviationSurveyWithVec({{0, 0, 0}, {3000, 10.25, 120}, {6000, 18.125, 135.5}}));
    const struct {
      const char* name;
      double diameter, length;
    } rods[] = {{"Grade D Carbon", 1.0, 1800}, {"Fibreglass 7.2", 1.25, 3000}, {"Sinker Bar Grade K", 1.5, 1200}};
    std::vector<TaperBase_t> tapers;
    for (const auto& r : rods) {
      TaperBase_t t = a.rodData.GetRodFromNameAndDia(r.name, r.diameter);
      copyText(t.name, sizeof t.name, r.name);
      t.length = r.length;
      tapers.push_back(t);
    }
    ASSERT_TRUE(a.SetPredTapers(tapers.data(), 3, 0.9));
    const TubingBase_t tubing{6000, 2.441, 2.875, 1, 1, 1, 30.5e6, 1};
    ASSERT_TRUE(a.SetPredTubings(&tubing, 1));
    WaveParams_t p = a.GetWaveParams();
    p.predFluidLevel = 4500;
    p.predPlungerDia = 1.5;
    p.predPlungerLen = 0;
    p.predPlungerFit = 0;
    p.predPressureTubing = 90;
    p.predPressureCasing = 25;
    p.predPumpDepth = 6000;
    p.predAnchorDepth = 5800;
    ASSERT_TRUE(a.SetWaveParams(p));
  }

  // The file names a catalogue rod; the fields it carries come back.
  static void expectSameTaper(const TaperBase_t& a, const TaperBase_t& b) {
    EXPECT_STREQ(b.name, a.name);
    EXPECT_EQ(b.length, a.length);
    EXPECT_EQ(b.diameter, a.diameter);
    EXPECT_EQ(b.weight, a.weight);
    EXPECT_EQ(b.tensileStrength, a.tensileStrength);
    EXPECT_EQ(b.modulus, a.modulus);
    EXPECT_EQ(b.density, a.density);
    EXPECT_EQ(b.rodLength, a.rodLength);
    EXPECT_EQ(b.kFactor, a.kFactor);
    EXPECT_EQ(b.mFactor, a.mFactor);
  }
};

// Steel of the catalogue's fallback row (the writer names no rod type) with
// the file's own moduli and weights, tubing of 2-7/8 in hung to the bottom
// of the rods, unequal damping factors, a plunger with length and fit.
struct Srod : SrodFormat {

  static void design(vorn& a) {
    a.SetDesignTitle("Round trip 2");
    a.SetComment("Srod & <friends>");
    a.predConfig.SetSpm(6.75);
    a.predConfig.SetDampingFactors(0.08, 0.06);
    ASSERT_TRUE(a.SetDeviationSurveyWithVec({{0, 0, 0}, {3000, 7.5, 10}, {6000, 15.25, 355.5}}));
    TaperBase_t steel{};
    ASSERT_EQ(RodData::GetRodByIndex(0, &steel, 1.0), 1);
    steel.name[0] = '\0';
    const double dia[] = {1.0, 0.875, 0.8}, length[] = {2000, 2500, 1500}, weight[] = {2.904, 2.3, 1.75};
    const double modulus[] = {30.5e6, 29.75e6, 30e6};
    std::vector<TaperBase_t> tapers;
    for (int i = 0; i < 3; ++i) {
      TaperBase_t t = steel;
      t.diameter = dia[i];
      t.length = length[i];
      t.weight = weight[i];
      t.modulus = modulus[i];
      tapers.push_back(t);
    }
    ASSERT_TRUE(a.SetPredTapers(tapers.data(), 3, 1.0));
    const TubingBase_t tubing{6000, 2.441, 2.875, 1, 1, 1, 30.5e6, 1};
    ASSERT_TRUE(a.SetPredTubings(&tubing, 1));
    WaveParams_t p = a.GetWaveParams();
    p.predFluidLevel = 4500;
    p.predPlungerDia = 1.75;
    p.predPlungerLen = 60;
    p.predPlungerFit = 0.004;
    p.predPressureTubing = 110;
    p.predPressureCasing = 15;
    p.predPumpDepth = 6000;
    p.predAnchorDepth = 5700;
    ASSERT_TRUE(a.SetWaveParams(p));
  }

  // The file carries every field of these rods.
  static void expectSameTaper(const TaperBase_t& a, const TaperBase_t& b) {
    EXPECT_EQ(0, std::memcmp(&a, &b, sizeof(TaperBase_t)));
  }
};

template <class Format>
class XmlRoundTrip : public ::testing::Test {};

using Formats = ::testing::Types<Rodstar, Srod>;
TYPED_TEST_SUITE(XmlRoundTrip, Formats, XmlFormatName);

TYPED_TEST(XmlRoundTrip, WriteReadWriteGivesTheSameFileAndTheSameDesign) {
  using F = TypeParam;
  LogCapture log;
  vorn a;
  F::design(a);
  if (::testing::Test::HasFatalFailure()) return;

  ScratchFile first(std::string("round_1") + F::kExtension), second(std::string("round_2") + F::kExtension);
  pugi::xml_document t1 = parsedTemplate(F::templateText());
  ASSERT_TRUE(F::write(a, first.path, t1));
  vorn b;
  ASSERT_TRUE(F::read(b, first.text()));
  pugi::xml_document t2 = parsedTemplate(F::templateText());
  ASSERT_TRUE(F::write(b, second.path, t2));
  EXPECT_EQ(first.text(), second.text());

  EXPECT_STREQ(b.GetDesignTitle(), a.GetDesignTitle());
  EXPECT_STREQ(b.GetComment(), a.GetComment());
  const WaveParams_t pa = a.GetWaveParams(), pb = b.GetWaveParams();
  EXPECT_EQ(pb.predSpm, pa.predSpm);
  EXPECT_EQ(pb.predDampUp, pa.predDampUp);
  EXPECT_EQ(pb.predDampDn, pa.predDampDn);
  EXPECT_EQ(pb.predSgFluid, pa.predSgFluid);
  EXPECT_EQ(pb.predPlungerDia, pa.predPlungerDia);
  EXPECT_EQ(pb.predPlungerLen, pa.predPlungerLen);
  EXPECT_EQ(pb.predPlungerFit, pa.predPlungerFit);
  EXPECT_EQ(pb.predPressureTubing, pa.predPressureTubing);
  EXPECT_EQ(pb.predPressureCasing, pa.predPressureCasing);
  EXPECT_EQ(pb.predFluidLevel, pa.predFluidLevel);
  EXPECT_EQ(pb.predPumpDepth, pa.predPumpDepth);
  EXPECT_EQ(pb.predAnchorDepth, pa.predAnchorDepth);
  EXPECT_EQ(b.predConfig.tubingObj->ktFree, a.predConfig.tubingObj->ktFree);

  const std::vector<TaperBase_t> ta = predTapers(a), tb = predTapers(b);
  ASSERT_EQ(tb.size(), ta.size());
  for (size_t i = 0; i < ta.size(); ++i) {
    SCOPED_TRACE(i);
    F::expectSameTaper(ta[i], tb[i]);
  }
  const std::vector<TubingBase_t> ua = tubings(a, true), ub = tubings(b, true);
  ASSERT_EQ(ub.size(), 1u);
  EXPECT_EQ(0, std::memcmp(&ua[0], &ub[0], sizeof(TubingBase_t)));
  EXPECT_EQ(b.GetDeviationSurveyVec(), a.GetDeviationSurveyVec());
}

}  // namespace
