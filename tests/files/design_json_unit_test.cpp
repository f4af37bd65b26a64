// Design files inside the library: the type letters of paths, and what a
// design load leaves in the engine object beyond what the exports show (run
// flags, a kept rod string's buoyancy, documents nested without limit).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "files/design_files.h"
#include "tests/log_capture.h"

namespace {

TEST(DesignFileType, FromExtension) {
  const struct {
    const char* path;
    char type;
  } cases[] = {
      {"a.RSDX", 'R'},         {"a.rsvx", 'R'},   {"a.inp6e", 'S'},     {"a.inp6", 'S'}, {"a.inp", 'S'},
      {"a.input", 'S'},        {"a.qrd", 'Q'},    {"a.vorn", 'V'},      {"a.vornx", 'V'}, {"a.csv", 'C'},
      {"a.xml", 0},            {"design", 0},     {".vorn", 0},         {"dir/.vorn", 'V'},
      {"my.qrd/design", 'Q'},  {"a.", 0},         {"a.b.VoRn", 'V'},
  };
  for (const auto& c : cases) EXPECT_EQ(GetDesignFileTypeFromPath(c.path), c.type) << c.path;
  EXPECT_EQ(GetDesignFileTypeFromPath(nullptr), 0);
}

const char* const kMinimal = R"({"diag":{"sg_fluid":1.0,"spm":5.0},"pred":{"sg_fluid":1.0}})";

TEST(DesignLoad, EveryAnalysisIsOutOfDateAfterALoad) {
  vorn v;
  v.measDirty = v.upscDirty = v.predDirty = v.pfricDirty = false;
  for (WaveConfig* c : {&v.measConfig, &v.upscConfig, &v.predConfig}) c->configDirty = c->gridDirty = false;
  ASSERT_EQ(v.ParseDesignFileVorn(kMinimal), 1);
  EXPECT_TRUE(v.measDirty && v.upscDirty && v.predDirty && v.pfricDirty);
  for (WaveConfig* c : {&v.measConfig, &v.upscConfig, &v.predConfig}) EXPECT_TRUE(c->configDirty && c->gridDirty);

  // A refused document marks nothing.
  v.measDirty = v.upscDirty = v.predDirty = v.pfricDirty = false;
  ASSERT_EQ(v.ParseDesignFileVorn(R"({"diag":{"sg_fluid":"light"}})"), 0);
  EXPECT_FALSE(v.measDirty || v.upscDirty || v.predDirty || v.pfricDirty);
}

// A rod string the document keeps is weighed again in the document's fluid.
// One 1000-ft section of 1.63 lb/ft steel of 490 lb/ft3 (specific gravity
// 490/62.4) in fluid of gravity 0.8 weighs 1000 x 1.63 x (1 - 0.8 x 62.4/490)
// lb in fluid.
TEST(DesignLoad, KeptRodStringTakesTheNewFluid) {
  vorn v;
  TaperBase_t t{};
  std::snprintf(t.name, sizeof t.name, "Grade D");
  t.length = 1000.0;
  t.diameter = 0.75;
  t.weight = 1.63;
  t.density = 490.0;
  ASSERT_EQ(v.SetDiagTapers(&t, 1, 1.0), 1);
  ASSERT_EQ(v.ParseDesignFileVorn(R"({"diag":{"sg_fluid":0.8,"spm":5.0},"pred":{"sg_fluid":1.0}})"), 1);
  const double expected = 1000.0 * 1.63 * (1.0 - 0.8 * 62.4 / 490.0);
  EXPECT_NEAR(v.measConfig.taperObj->rwf, expected, 1e-9 * expected);
  EXPECT_NEAR(v.upscConfig.taperObj->rwf, expected, 1e-9 * expected);
}

// A document handed over already parsed (as the cloud link does) is checked
// for its nesting without recursion, however deep it is.
TEST(DesignLoad, DeeplyNestedDocumentIsRefused) {
  nlohmann::json doc = nlohmann::json::parse(kMinimal);
  nlohmann::json* inner = &doc["x"];
  for (int i = 0; i < 200000; ++i) {
    *inner = nlohmann::json::array();
    inner->push_back(nullptr);
    inner = &(*inner)[0];
  }
  LogCapture log;
  vorn v;
  EXPECT_EQ(v.ParseDesignFileVorn(doc), 0);
  EXPECT_EQ(log.last(), "ParseDesignFileVorn: arrays and objects nested deeper than 32 levels");
}

// The written document is an object of the twelve members, whatever state
// the engine is in; the section builders append to what they are given.
TEST(DesignWrite, SectionBuildersAppend) {
  vorn v;
  CasingBase_t c{};
  c.length = 100.0;
  ASSERT_EQ(v.SetCasings(&c, 1), 1);
  nlohmann::json out;  // null becomes an array
  EXPECT_EQ(v.BuildDesignVornCasingSection(out), 1);
  EXPECT_EQ(v.BuildDesignVornCasingSection(out), 1);
  ASSERT_TRUE(out.is_array());
  EXPECT_EQ(out.size(), 2u);
  EXPECT_EQ(v.BuildDesignJson().size(), 12u);
}

}  // namespace
