// The tubing's spring constants against hand calculation, and how a new
// tubing keeps the pump and anchor depths in force before it.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/engine.h"
#include "tests/log_capture.h"
#include "engine/model/tubing.h"

namespace {

// 2 3/8-in tubing: wall area pi/4 x (2.375^2 - 1.995^2) = pi/4 x 1.6606 = 1.304232 in2.
const double kArea = M_PI / 4 * (2.375 * 2.375 - 1.995 * 1.995);
constexpr double kE = 3.05e7;

TubingBase_t pipe(double length) { return TubingBase_t{length, 1.995, 2.375, 4.7, 0, 0, 0, 0}; }

// Spring constant (lb/in) of L ft of that tubing: EA / (12 L).
double k(double lengthFt) { return kArea * kE / (12.0 * lengthFt); }

}  // namespace

TEST(TubingObj, AnchoredTubingStretchesOnlyBetweenAnchorAndPump) {
  TubingBase_t b = pipe(5000.0);
  TubingObj t(&b, 1);
  t.SetPumpDepth(4900.0);
  t.SetAnchorDepth(3000.0);
  t.finalizeTubings();
  EXPECT_NEAR(kArea, 1.304232, 1e-6);
  EXPECT_EQ(t.items[0].modulus, 3.05e7);
  EXPECT_NEAR(t.items[0].area, kArea, 1e-12);
  EXPECT_EQ(t.validCount, 1);
  EXPECT_EQ(t.totalLength, 5000.0);
  // 4900 ft to the pump: 1.304232 x 3.05e7 / 58800 = 676.52 lb/in.
  EXPECT_NEAR(t.ktPump, k(4900.0), 1e-9);
  EXPECT_NEAR(t.ktPump, 676.52, 0.01);
  // 1900 ft free between anchor and pump: 39779076 / 22800 = 1744.70 lb/in.
  EXPECT_NEAR(t.ktFree, k(1900.0), 1e-9);
  EXPECT_NEAR(t.ktFree, 1744.70, 0.01);
}

TEST(TubingObj, AnchorAtOrBelowThePumpLeavesNothingFree) {
  for (double anchor : {4900.0, 4950.0}) {
    TubingBase_t b = pipe(5000.0);
    TubingObj t(&b, 1);
    t.SetPumpDepth(4900.0);
    t.SetAnchorDepth(anchor);
    t.finalizeTubings();
    EXPECT_EQ(t.ktFree, 0.0) << anchor;
    EXPECT_NEAR(t.ktPump, k(4900.0), 1e-9);
  }
}

TEST(TubingObj, SectionsBelowThePumpAddNothing) {
  // 3000 ft of one size, 2000 ft of a second, a tail of 1000 ft below a pump
  // at 4000 ft: the constants see 3000 + 1000 ft; the tail changes nothing.
  TubingBase_t with[] = {pipe(3000.0), TubingBase_t{2000.0, 2.441, 2.875, 6.5, 0, 0, 0, 0}, pipe(1000.0)};
  TubingBase_t without[] = {pipe(3000.0), TubingBase_t{1000.0, 2.441, 2.875, 6.5, 0, 0, 0, 0}};
  TubingObj a(with, 3), b(without, 2);
  for (TubingObj* t : {&a, &b}) {
    t->SetPumpDepth(4000.0);
    t->SetAnchorDepth(2000.0);
    t->finalizeTubings();
  }
  const double area2 = M_PI / 4 * (2.875 * 2.875 - 2.441 * 2.441);
  const double stretchPump = 12 * 3000.0 / (kArea * kE) + 12 * 1000.0 / (area2 * kE);
  const double stretchFree = 12 * 1000.0 / (kArea * kE) + 12 * 1000.0 / (area2 * kE);
  EXPECT_NEAR(a.ktPump, 1.0 / stretchPump, 1e-9);
  EXPECT_NEAR(a.ktFree, 1.0 / stretchFree, 1e-9);
  EXPECT_EQ(a.ktPump, b.ktPump);
  EXPECT_EQ(a.ktFree, b.ktFree);
  EXPECT_EQ(a.totalLength, 6000.0);
  EXPECT_EQ(a.items[2].startDepth, 5000.0);
}

TEST(TubingObj, NoAnchorMeansFreeFromTheSurface) {
  TubingBase_t b = pipe(5000.0);
  TubingObj t(&b, 1);
  t.SetPumpDepth(4000.0);
  t.SetAnchorDepth(-1.0);  // what a configuration without tubing reports
  t.finalizeTubings();
  EXPECT_NEAR(t.ktFree, k(4000.0), 1e-9);
  EXPECT_NEAR(t.ktPump, k(4000.0), 1e-9);
}

TEST(TubingObj, DepthsSurviveANewTubing) {
  vorn v;
  TubingBase_t b = pipe(5000.0);
  ASSERT_EQ(v.SetDiagTubings(&b, 1), 1);
  EXPECT_TRUE(v.measDirty && v.upscDirty);
  v.measConfig.SetPumpDepth(4900.0);
  v.measConfig.SetAnchorDepth(3000.0);
  v.upscConfig.SetPumpDepth(4900.0);
  v.upscConfig.SetAnchorDepth(3000.0);
  TubingBase_t longer[] = {pipe(3000.0), pipe(3000.0)};
  ASSERT_EQ(v.SetDiagTubings(longer, 2), 1);
  for (WaveConfig* c : {&v.measConfig, &v.upscConfig}) {
    EXPECT_EQ(c->GetPumpDepth(), 4900.0) << c->name;
    EXPECT_EQ(c->GetAnchorDepth(), 3000.0) << c->name;
    EXPECT_NEAR(c->tubingObj->ktFree, k(1900.0), 1e-9) << c->name;
  }
  EXPECT_NE(v.measConfig.tubingObj.get(), v.upscConfig.tubingObj.get());
  EXPECT_FALSE(v.predDirty);
  ASSERT_EQ(v.SetPredTubings(&b, 1), 1);
  EXPECT_TRUE(v.predDirty);
  EXPECT_EQ(v.predConfig.GetAnchorDepth(), -1.0);  // the prediction had none
}

TEST(TubingObj, DumpLines) {
  LogCapture log;
  TubingBase_t in[] = {pipe(1000.0), pipe(0.0)};
  TubingObj t(in, 2);
  t.SetPumpDepth(900.0);
  t.SetAnchorDepth(500.0);
  t.finalizeTubings();
  t.DumpTubingInfo();
  auto lines = log.take();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "Total Tubing Length: 1000.00");
  EXPECT_EQ(lines[1].rfind("\tTubing[0] L:1000.00 OD:2.3750 Start:0.00 End:1000.00 k:", 0), 0u);
  EXPECT_EQ(lines[2], "\tTubing[1] Invalid Tubing Length");
  EXPECT_EQ(lines[3], "\t  Pump Depth: 900.000000");
  EXPECT_EQ(lines[4], "\tAnchor Depth: 500.000000");
  EXPECT_EQ(lines[5].rfind("\tKt: ", 0), 0u);
}
