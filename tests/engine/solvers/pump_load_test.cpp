// What the plunger carries in a prediction by the explicit solver, read back
// through the exported getters. The well: a three-step steel string of 1, 7/8
// and 3/4 in to 7000 ft in water, a 1.25-in plunger, the engine's beam unit
// with its crank cut to a stroke of about 86 in:
//   Fo = 0.433 psi/ft x 7000 ft x pi/4 x 1.25^2 in2 = 3,719.6 lb.
// A pump cannot pull on the rods harder than the fluid column above it: once
// the chamber pressure falls below the intake's, the standing valve opens.
// Its card is then at most Fo high, and a full pump's card is the rectangle
// Fo x pump stroke.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/engine/rod_sections.h"
#include "tests/log_capture.h"
#include "vorn.h"

namespace {

const double kFo = 0.433 * 7000.0 * M_PI / 4.0 * 1.25 * 1.25;

struct PumpCard {
  std::vector<double> position, load;
  double stroke() const {
    const auto mm = std::minmax_element(position.begin(), position.end());
    return *mm.second - *mm.first;
  }
  // Enclosed area (in lb) by the trapezoid rule over the closed card.
  double area() const {
    double a = 0.0;
    const size_t n = position.size();
    for (size_t i = 0; i < n; ++i) {
      const size_t j = (i + 1) % n;
      a += (position[j] - position[i]) * (load[j] + load[i]) / 2.0;
    }
    return std::fabs(a);
  }
};

void describeWell(vorn_opaque* h, int type, double spm, double damping, double fillage) {
  const TaperBase_t rods[3] = {rod(2100.0, 1.0), rod(2300.0, 0.875), rod(2600.0, 0.75)};
  ASSERT_EQ(SetPredTapers(h, rods, 3, 1.0), 1);
  PuInfo_t pu = GetPuInfo(h);
  pu.api.R = 37.0;  // in: a stroke of 2 R A / C = 86 in
  ASSERT_EQ(SetPuApi(h, pu.api), 1);
  WaveParams_t p = GetWaveParams(h);
  p.predSpm = spm;
  p.predDampUp = p.predDampDn = damping;
  p.predSgFluid = 1.0;
  p.predPlungerDia = 1.25;
  p.fo = kFo;
  p.fillage = fillage;
  p.compression = 0.0;
  p.strokesSimulated = 8;
  p.strokesRecorded = 1;
  p.usePumpingUnitForPosition = true;
  ASSERT_EQ(SetWaveParams(h, p), 1);
  WaveSettings_t s = GetWaveSettings(h);
  s.predAlgorithmType = type;
  ASSERT_EQ(SetWaveSettings(h, s), 1);
}

PumpCard predictPump(vorn_opaque* h, double* peakSurfaceLoad = nullptr) {
  PumpCard c;
  EXPECT_EQ(RunDesign(h), 1);
  const int n = GetPredDynoPointCount(h);
  EXPECT_GT(n, 100);
  if (n <= 0) return c;
  c.position.resize(n);
  c.load.resize(n);
  EXPECT_EQ(GetPredPump(h, c.position.data(), c.load.data()), 1);
  if (peakSurfaceLoad) {
    std::vector<double> x(n), f(n);
    EXPECT_EQ(GetPredDyno(h, x.data(), f.data()), 1);
    *peakSurfaceLoad = *std::max_element(f.begin(), f.end());
  }
  return c;
}

// A full pump over the speeds such a well is run at and light to ordinary
// damping: the plunger's load stays within 0 .. Fo (a per cent of ringing at
// most) and its card is the rectangle Fo x pump stroke. The loading model
// only shapes how the load comes on at the bottom, so its peak polished-rod
// load stays with the standard one's.
TEST(PumpLoad, AFullPumpCarriesNoMoreThanTheFluidColumnAtAnySpeedAndDamping) {
  LogCapture quiet;
  for (double spm : {2.0, 3.5, 6.0, 9.54}) {
    for (double damping : {0.05, 0.1, 0.2}) {
      double peak[2] = {0.0, 0.0};
      int i = 0;
      for (int type : {STANDARD, STANDARD_LOADING_MODEL}) {
        SCOPED_TRACE(::testing::Message() << "type " << type << ", " << spm << " spm, damping " << damping);
        Engine h;
        describeWell(h, type, spm, damping, 1.0);
        const PumpCard card = predictPump(h, &peak[i++]);
        ASSERT_FALSE(card.load.empty());
        const auto mm = std::minmax_element(card.load.begin(), card.load.end());
        EXPECT_LE(*mm.second, 1.01 * kFo);
        EXPECT_GE(*mm.first, -0.01 * kFo);
        EXPECT_NEAR(card.area() / (kFo * card.stroke()), 1.0, 0.03);
      }
      EXPECT_NEAR(peak[1] / peak[0], 1.0, 0.05) << spm << " spm, damping " << damping;
    }
  }
}

// A partly filled pump with no gas in it: on the downstroke the plunger falls
// through vapour with the load on until it meets the liquid, fillage x stroke
// above the bottom, and drops the load there. The card's area is then
// fillage x Fo x pump stroke, and every downstroke point clear above the
// liquid still carries Fo.
TEST(PumpLoad, APartlyFilledPumpWithoutGasDropsTheLoadWhereThePlungerMeetsTheLiquid) {
  LogCapture quiet;
  for (int type : {STANDARD, STANDARD_LOADING_MODEL}) {
    for (double fillage : {0.8, 0.5, 0.3}) {
      SCOPED_TRACE(::testing::Message() << "type " << type << ", fillage " << fillage);
      Engine h;
      describeWell(h, type, 6.0, 0.1, fillage);
      const PumpCard card = predictPump(h);
      ASSERT_FALSE(card.load.empty());
      const double stroke = card.stroke();
      ASSERT_GT(stroke, 60.0);
      EXPECT_NEAR(card.area() / (kFo * stroke), fillage, 0.03);

      // The downstroke: from the top of the card until the load is gone.
      const size_t n = card.position.size();
      const size_t top = std::max_element(card.position.begin(), card.position.end()) - card.position.begin();
      const double bottom = *std::min_element(card.position.begin(), card.position.end());
      const double liquid = bottom + fillage * stroke;
      int throughVapour = 0;
      for (size_t k = 0; k < n; ++k) {
        const size_t i = (top + k) % n;
        if (card.position[i] < liquid + 2.0) break;
        if (std::fabs(card.load[i] - kFo) > 0.01 * kFo) {
          ADD_FAILURE() << "point " << i << " at " << card.position[i] << " in carries " << card.load[i] << " lb";
          break;
        }
        ++throughVapour;
      }
      EXPECT_GT(throughVapour, 10);
    }
  }
}

}  // namespace

namespace {

// With the hydrostatic option the rod loads are those of the rods' own
// stress: the fluid's pressure at each depth on the rod's cross-section
// there is taken off the load. On the three-step string the pump, on the
// 3/4-in section at 7000 ft, loses
//   0.433 psi/ft x 7000 ft x pi/4 x 0.75^2 in2 = 1,339.1 lb
// at every point of its card, and every point of the string inside a
// section loses 0.433 x its depth x that section's area, whichever
// explicit solver ran (the older one on its fixed grid too).
TEST(PumpLoad, TheHydrostaticTermIsThePressureAtEachDepthOnTheRodThere) {
  LogCapture quiet;
  for (int type : {STANDARD, STANDARD_LOADING_MODEL, OLD}) {
    SCOPED_TRACE(::testing::Message() << "type " << type);
    Engine plain, hydrostatic;
    describeWell(plain, type, 6.0, 0.1, 1.0);
    describeWell(hydrostatic, type, 6.0, 0.1, 1.0);
    WaveSettings_t s = GetWaveSettings(hydrostatic);
    s.hydrostaticLoads = true;
    ASSERT_EQ(SetWaveSettings(hydrostatic, s), 1);
    const PumpCard a = predictPump(plain), b = predictPump(hydrostatic);
    ASSERT_EQ(a.load.size(), b.load.size());
    ASSERT_FALSE(a.load.empty());
    const double atPump = 0.433 * 7000.0 * M_PI / 4.0 * 0.75 * 0.75;
    for (size_t k = 0; k < a.load.size(); ++k) ASSERT_NEAR(a.load[k] - b.load[k], atPump, 1e-6) << k;
    // The older solver's own card dips a little below 0 where the load goes
    // (its boundary lets the standing pump overshoot by a step); the point by
    // point check above holds for it all the same.
    if (type != OLD) {
      EXPECT_NEAR(*std::min_element(b.load.begin(), b.load.end()), -atPump, 0.01 * kFo);
    }

    const int n = GetPredRodLoadingCount(plain);
    ASSERT_EQ(GetPredRodLoadingCount(hydrostatic), n);
    std::vector<double> depth(n), maxA(n), minA(n), maxB(n), minB(n), pct(n);
    ASSERT_EQ(GetPredRodLoading(plain, depth.data(), maxA.data(), minA.data(), pct.data(), pct.data()), 1);
    ASSERT_EQ(GetPredRodLoading(hydrostatic, depth.data(), maxB.data(), minB.data(), pct.data(), pct.data()), 1);
    int inside = 0;
    for (int i = 0; i < n; ++i) {
      const double d = depth[i];
      double dia = 0.0;
      if (d > 1.0 && d < 2099.0) dia = 1.0;
      if (d > 2101.0 && d < 4399.0) dia = 0.875;
      if (d > 4401.0 && d < 6999.0) dia = 0.75;
      if (dia == 0.0) continue;
      const double expected = 0.433 * d * M_PI / 4.0 * dia * dia;
      EXPECT_NEAR(maxA[i] - maxB[i], expected, 1e-6) << "at " << d << " ft";
      EXPECT_NEAR(minA[i] - minB[i], expected, 1e-6) << "at " << d << " ft";
      ++inside;
    }
    EXPECT_GT(inside, 10);
  }
}

}  // namespace

namespace {

int linesWith(const std::vector<std::string>& lines, const std::string& text) {
  int n = 0;
  for (const auto& l : lines) n += l.find(text) != std::string::npos;
  return n;
}

// Rod-tubing friction acts only where the rods lean on the tubing, and only
// the implicit solver models it. A run of any other algorithm on a deviated
// well with friction says once that it left the friction out; a vertical
// well, or one without friction, runs quietly.
TEST(PumpLoad, ARunThatLeavesTheSurveysFrictionOutSaysSoOnce) {
  const std::string note = "in the deviated well is modelled by predictive algorithm 2 only";
  struct Case {
    int type;
    double inclination;  // degrees, below the kick-off at 1000 ft
    double friction;
    int notes;
  } cases[] = {
      {STANDARD, 30.0, 0.3, 1}, {OLD, 30.0, 0.3, 1}, {STANDARD_LOADING_MODEL, 30.0, 0.3, 1},
      {EXPERIMENTAL, 30.0, 0.3, 0}, {STANDARD, 0.0, 0.3, 0}, {STANDARD, 30.0, 0.0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << k.type << ", " << k.inclination << " deg, mu " << k.friction);
    Engine h;
    describeWell(h, k.type, 6.0, 0.1, 1.0);
    const double md[3] = {0.0, 1000.0, 7500.0}, inc[3] = {0.0, 0.0, k.inclination}, azi[3] = {0.0, 0.0, 0.0};
    ASSERT_EQ(SetDeviationSurvey(h, 3, md, inc, azi), 1);
    WaveParams_t p = GetWaveParams(h);
    p.frictionCoef = p.frictionCoefStatic = k.friction;
    ASSERT_EQ(SetWaveParams(h, p), 1);
    LogCapture log;
    ASSERT_EQ(RunDesign(h), 1);
    const std::vector<std::string> lines = log.take();
    EXPECT_EQ(linesWith(lines, note), k.notes);
    if (k.notes) {
      const std::string algorithm = "algorithm " + std::to_string(k.type) + " leaves it out";
      EXPECT_EQ(linesWith(lines, algorithm), 1);
    }
  }
}

}  // namespace

namespace {

struct GasRun {
  PumpCard pump;
  std::vector<double> surface;  // lb, the polished-rod load at every point
  double peak() const { return *std::max_element(surface.begin(), surface.end()); }
  // Largest change of the polished-rod load between two consecutive points
  // of the closed card.
  double largestJump() const {
    double j = 0.0;
    for (size_t i = 0; i < surface.size(); ++i)
      j = std::max(j, std::fabs(surface[(i + 1) % surface.size()] - surface[i]));
    return j;
  }
};

// 2 7/8-in tubing hanging free to the pump: its stretch under Fo is
// e = Fo / kt = 3,720 / 647 = 5.75 in.
const TubingBase_t kFreeTubing{7000.0, 2.441, 2.875, 6.5, 0.0, 0.0, 3.0e7, 0.0};

// The older solver drops a partly filled pump's load without gas over the
// free tubing's stretch, which it needs; the explicit ones run without.
GasRun predictGas(int type, double spm, double fillage, double compression) {
  GasRun r;
  Engine h;
  describeWell(h, type, spm, 0.05, fillage);
  if (type == OLD) {
    EXPECT_EQ(SetPredTubings(h, &kFreeTubing, 1), 1);
  }
  WaveParams_t p = GetWaveParams(h);
  p.compression = compression;
  EXPECT_EQ(SetWaveParams(h, p), 1);
  r.pump = predictPump(h);
  const int n = GetPredDynoPointCount(h);
  if (n <= 0) return r;
  std::vector<double> x(n);
  r.surface.resize(n);
  EXPECT_EQ(GetPredDyno(h, x.data(), r.surface.data()), 1);
  return r;
}

// Gas in a partly filled pump, compression k per inch and fillage f: on the
// upstroke the load comes on as the plunger expands the gas, within
// min(0.5 / k, the gas's share of the stroke) in of its own travel; on the
// downstroke it goes as the plunger compresses the gas onto the liquid,
// 1 - exp(-k d) of Fo still on d inches above it. Over a pump stroke S the
// card's area is then, by hand, with the gas's share of the stroke
// D = (1 - f) S and the release shape 1 - (1 - exp(-k d)) / (1 - exp(-k D)),
//   f Fo S + Fo (1/k - D exp(-k D) / (1 - exp(-k D)))   (the release)
//          - 0.2293 Fo / k   (the pick-up: 0.5/k - (0.5/k - 0.3935/k) / 0.3935),
// above the vapour pound's f Fo S and below the full pump's Fo S. The shapes
// take the load off or put it on no faster than the vapour pound drops it at
// the liquid, so no step of the polished-rod load is larger than the largest
// step of that pound's card; and how the plunger lets the load go at the
// bottom barely touches the peak load of the upstroke. The older solver
// (at the speeds it holds at) takes the same shapes and gives their area
// within 3 %; its vapour pound goes over the tubing's stretch, which is no
// bound on the gas's steps, and its boundary, which holds the pump while the
// load goes, lets the load pass 0 by up to a step's compression of the
// bottom element, a few per cent of Fo.
TEST(PumpLoad, GasInAPartlyFilledPumpShapesTheLoadAlongThePlungersOwnTravel) {
  LogCapture quiet;
  struct Speed {
    int type;
    double spm;
  } speeds[] = {{STANDARD, 2.0}, {STANDARD, 3.5}, {STANDARD, 6.0}, {STANDARD, 9.54}, {STANDARD_LOADING_MODEL, 3.5},
                {OLD, 2.0},      {OLD, 3.5}};
  for (const Speed& sp : speeds) for (double fillage : {0.3, 0.5, 0.8}) {
    const GasRun vapour = predictGas(sp.type, sp.spm, fillage, 0.0);
    ASSERT_FALSE(vapour.surface.empty());
    double lowestPeak = 1e30, highestPeak = 0.0;
    for (double k : {0.2, 0.5, 1.0, 2.0, 5.0}) {
      SCOPED_TRACE(::testing::Message() << "type " << sp.type << ", " << sp.spm << " spm, fillage " << fillage
                                        << ", compression " << k);
      const GasRun g = predictGas(sp.type, sp.spm, fillage, k);
      ASSERT_FALSE(g.pump.load.empty());
      ASSERT_FALSE(g.surface.empty());
      const auto mm = std::minmax_element(g.pump.load.begin(), g.pump.load.end());
      EXPECT_LE(*mm.second, 1.01 * kFo);
      EXPECT_GE(*mm.first, (sp.type == OLD ? -0.06 : -0.01) * kFo);
      const double stroke = g.pump.stroke();
      ASSERT_GT(stroke, 60.0);
      const double gas = (1.0 - fillage) * stroke;
      const double released = 1.0 / k - gas * std::exp(-k * gas) / (1.0 - std::exp(-k * gas));
      const double expected = fillage + (released - 0.2293 / k) / stroke;
      EXPECT_NEAR(g.pump.area() / (kFo * stroke), expected, sp.type == OLD ? 0.03 : 0.01);
      if (sp.type != OLD) {
        EXPECT_LE(g.largestJump(), vapour.largestJump());
      }
      EXPECT_NEAR(g.peak() / vapour.peak(), 1.0, 0.05);
      lowestPeak = std::min(lowestPeak, g.peak());
      highestPeak = std::max(highestPeak, g.peak());
    }
    EXPECT_LT(highestPeak / lowestPeak, 1.05) << "type " << sp.type << ", " << sp.spm << " spm, fillage " << fillage;
  }
}

}  // namespace

namespace {

// The older solver picks the load up and drops it over the free tubing's
// stretch e = Fo / kt. A partly filled pump without gas keeps the load on the
// downstroke until the plunger meets the liquid, fillage x stroke above the
// bottom, and drops it over e below that; with the pick-up over e at the
// bottom, the card is a parallelogram cut at the liquid, of area
//   Fo (f S - e)
// for a pump stroke S (f = 1: the full pump's Fo (S - e)).
TEST(PumpLoad, TheOlderSolverDropsAPartlyFilledPumpsLoadWhereThePlungerMeetsTheLiquid) {
  LogCapture quiet;
  for (double spm : {2.0, 3.5}) {
    for (double fillage : {1.0, 0.8, 0.5, 0.3}) {
      SCOPED_TRACE(::testing::Message() << spm << " spm, fillage " << fillage);
      Engine h;
      describeWell(h, OLD, spm, 0.1, fillage);
      ASSERT_EQ(SetPredTubings(h, &kFreeTubing, 1), 1);
      const PumpCard card = predictPump(h);
      ASSERT_FALSE(card.load.empty());
      const double kt = GetWaveResults(h).pred.ktFree;  // lb/in
      ASSERT_NEAR(kt, 3.0e7 * M_PI / 4.0 * (2.875 * 2.875 - 2.441 * 2.441) / (12.0 * 7000.0), 1.0);
      const double stretch = kFo / kt;
      const double stroke = card.stroke();
      ASSERT_GT(stroke, 50.0);
      EXPECT_NEAR(card.area() / (kFo * stroke), fillage - stretch / stroke, 0.015);
    }
  }
}

}  // namespace
