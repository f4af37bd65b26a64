// With `hydrostaticLoads` set, the rod and pump loads a host reads are the
// true axial forces: the fluid pressure at each depth times the rod's area
// there comes off the load the rods would carry without it. The pressure is
// the head of the fluid column, which stands on the vertical depth, and the
// area is the one of the section at that depth alone. The term does not
// feed back into either march, so the loads of a run with it differ from
// those of a run without it by exactly that, at every point of the card.
//
// The well: a three-step steel string of 1, 7/8 and 3/4 in to a pump at
// 7000 ft measured depth in water, the engine's beam unit. At the pump, on
// the 3/4-in rod (0.441786 in2):
//   vertical hole:  0.433 psi/ft x 7000 ft    x 0.441786 in2 = 1,339.1 lb
//   30-degree slant (vertical to 1500 ft, 3 deg/100 ft to 30 deg at 2500 ft,
//   straight on; 6352.04 ft vertical at the pump):
//                   0.433 psi/ft x 6352.04 ft x 0.441786 in2 = 1,215.1 lb
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "tests/engine/rod_sections.h"
#include "tests/log_capture.h"
#include "vorn.h"

namespace {

constexpr double kGradient = 0.433;  // psi/ft of water
constexpr double kPumpMd = 7000.0;

double area(double diameter) { return M_PI / 4.0 * diameter * diameter; }  // in2

// The rod diameter (in) at a measured depth clear of the section ends; 0
// within a foot of one, where the load may come from either section.
double diameterAt(double md) {
  if (md > 1.0 && md < 2099.0) return 1.0;
  if (md > 2101.0 && md < 4399.0) return 0.875;
  if (md > 4401.0 && md < kPumpMd - 1.0) return 0.75;
  return 0.0;
}

struct Well {
  const char* name;
  bool slant;
  // Vertical depth (ft) of a measured depth, by hand: the build is a
  // circular arc of radius R = 6000/pi ft (3 degrees per 100 ft).
  double verticalDepth(double md) const {
    if (!slant || md <= 1500.0) return md;
    const double r = 6000.0 / M_PI;
    if (md <= 2500.0) return 1500.0 + r * std::sin((md - 1500.0) / r);
    return 1500.0 + r / 2.0 + (md - 2500.0) * std::cos(M_PI / 6.0);
  }
};

void describeWell(vorn_opaque* h, const Well& well, int type) {
  const TaperBase_t rods[3] = {rod(2100.0, 1.0), rod(2300.0, 0.875), rod(2600.0, 0.75)};
  ASSERT_EQ(SetPredTapers(h, rods, 3, 1.0), 1);
  ASSERT_EQ(SetDiagTapers(h, rods, 3, 1.0), 1);
  if (well.slant) {
    const double md[4] = {0.0, 1500.0, 2500.0, kPumpMd}, inc[4] = {0.0, 0.0, 30.0, 30.0},
                 azi[4] = {200.0, 200.0, 200.0, 200.0};
    ASSERT_EQ(SetDeviationSurvey(h, 4, md, inc, azi), 1);
  }
  PuInfo_t pu = GetPuInfo(h);
  pu.api.R = 37.0;  // in: a stroke of about 86 in
  ASSERT_EQ(SetPuApi(h, pu.api), 1);
  WaveParams_t p = GetWaveParams(h);
  p.diagSpm = p.predSpm = 6.0;
  p.diagDampUp = p.diagDampDn = p.predDampUp = p.predDampDn = 0.1;
  p.diagSgFluid = p.predSgFluid = 1.0;
  p.diagPlungerDia = p.predPlungerDia = 1.25;
  p.fo = kGradient * well.verticalDepth(kPumpMd) * area(1.25);
  p.fillage = 1.0;
  p.compression = 0.0;
  p.strokesSimulated = 8;
  p.strokesRecorded = 1;
  p.usePumpingUnitForPosition = true;
  ASSERT_EQ(SetWaveParams(h, p), 1);
  WaveSettings_t s = GetWaveSettings(h);
  s.predAlgorithmType = type;
  s.hydrostaticLoads = false;
  ASSERT_EQ(SetWaveSettings(h, s), 1);
}

// What one run leaves for the host: the pump cards and the rod-load
// envelopes of the diagnostic and of the prediction.
struct Envelope {
  std::vector<double> depth, max, min;
};
struct Results {
  std::vector<double> measPump, predPump;
  Envelope meas, pred;
};

Envelope envelope(vorn_opaque* h, int (*count)(vorn_opaque*),
                  int (*get)(vorn_opaque*, double*, double*, double*, double*, double*)) {
  Envelope e;
  const int n = count(h);
  EXPECT_GT(n, 10);
  if (n <= 0) return e;
  e.depth.resize(n);
  e.max.resize(n);
  e.min.resize(n);
  std::vector<double> pct(n);
  EXPECT_EQ(get(h, e.depth.data(), e.max.data(), e.min.data(), pct.data(), pct.data()), 1);
  return e;
}

Results read(vorn_opaque* h) {
  Results r;
  const int nm = GetMeasuredDynoPointCount(h), np = GetPredDynoPointCount(h);
  EXPECT_GT(nm, 100);
  EXPECT_GT(np, 100);
  if (nm <= 0 || np <= 0) return r;
  std::vector<double> x(std::max(nm, np));
  r.measPump.resize(nm);
  r.predPump.resize(np);
  EXPECT_EQ(GetMeasuredPump(h, x.data(), r.measPump.data()), 1);
  EXPECT_EQ(GetPredPump(h, x.data(), r.predPump.data()), 1);
  r.meas = envelope(h, GetMeasuredRodLoadingCount, GetMeasuredRodLoading);
  r.pred = envelope(h, GetPredRodLoadingCount, GetPredRodLoading);
  return r;
}

// Every envelope point clear of a section end differs by the pressure at its
// vertical depth on the rod there.
void expectEnvelopeShift(const Envelope& plain, const Envelope& hydro, const Well& well, const char* what) {
  ASSERT_EQ(plain.depth.size(), hydro.depth.size()) << what;
  int inside = 0;
  for (size_t i = 0; i < plain.depth.size(); ++i) {
    const double d = plain.depth[i];
    const double dia = diameterAt(d);
    if (dia == 0.0) continue;
    const double expected = kGradient * well.verticalDepth(d) * area(dia);
    EXPECT_NEAR(plain.max[i] - hydro.max[i], expected, 1e-6) << what << " at " << d << " ft";
    EXPECT_NEAR(plain.min[i] - hydro.min[i], expected, 1e-6) << what << " at " << d << " ft";
    ++inside;
  }
  EXPECT_GT(inside, 10) << what;
}

const Well kWells[] = {{"vertical", false}, {"30-degree slant", true}};

TEST(HydrostaticLoads, ThePressureAtEachVerticalDepthOnTheRodThereComesOffTheLoads) {
  LogCapture quiet;
  for (const Well& well : kWells) {
    for (int type : {STANDARD, STANDARD_LOADING_MODEL, OLD}) {
      SCOPED_TRACE(::testing::Message() << well.name << " well, type " << type);
      Engine h;
      describeWell(h, well, type);
      // The predicted surface card is the measured one the diagnostic reads.
      ASSERT_EQ(RunDesign(h), 1);
      const int n = GetPredDynoPointCount(h);
      ASSERT_GT(n, 100);
      std::vector<double> sx(n), sy(n);
      ASSERT_EQ(GetPredDyno(h, sx.data(), sy.data()), 1);
      ASSERT_EQ(LoadDyn(h, sx.data(), sy.data(), n, 6.0), 1);
      ASSERT_EQ(RunDesign(h), 1);
      const Results plain = read(h);

      WaveSettings_t s = GetWaveSettings(h);
      s.hydrostaticLoads = true;
      ASSERT_EQ(SetWaveSettings(h, s), 1);
      ASSERT_EQ(RunDesign(h), 1);
      const Results hydro = read(h);

      const double atPump = kGradient * well.verticalDepth(kPumpMd) * area(0.75);
      ASSERT_EQ(plain.measPump.size(), hydro.measPump.size());
      ASSERT_EQ(plain.predPump.size(), hydro.predPump.size());
      ASSERT_FALSE(plain.measPump.empty());
      ASSERT_FALSE(plain.predPump.empty());
      for (size_t k = 0; k < plain.measPump.size(); ++k)
        ASSERT_NEAR(plain.measPump[k] - hydro.measPump[k], atPump, 1e-6) << "diagnosed pump, point " << k;
      for (size_t k = 0; k < plain.predPump.size(); ++k)
        ASSERT_NEAR(plain.predPump[k] - hydro.predPump[k], atPump, 1e-6) << "predicted pump, point " << k;
      expectEnvelopeShift(plain.meas, hydro.meas, well, "diagnosed envelope");
      expectEnvelopeShift(plain.pred, hydro.pred, well, "predicted envelope");

      // The pump node's buoyancy the grids report stands on the same head.
      // The older solver's equal elements cross the section ends, so its
      // last element's area is not the bottom rod's: only the head is
      // checked there, through the cards above.
      const WaveParamsReadOnly_t grids = GetWaveParamsReadOnly(h);
      EXPECT_NEAR(grids.measPumpBuoyancy, atPump, 1e-6);
      if (type != OLD) {
        EXPECT_NEAR(grids.predPumpBuoyancy, atPump, 1e-6);
      }
    }
  }
}

// The grid is built once for its rod string; a survey changed after a run
// moves the heads of the next run all the same, and one that stays vertical
// gives the measured depths back exactly.
TEST(HydrostaticLoads, TheHeadsFollowASurveyChangedAfterARun) {
  LogCapture quiet;
  const Well vertical{"vertical", false}, slant{"30-degree slant", true};
  Engine h;
  describeWell(h, vertical, STANDARD);
  const int n = 200;
  std::vector<double> pos(n), load(n);
  for (int p = 0; p < n; ++p) {
    const double t = 2.0 * M_PI * p / n;
    pos[p] = 43.0 * (1.0 - std::cos(t));
    load[p] = 16000.0 + 3000.0 * std::sin(t);
  }
  ASSERT_EQ(LoadDyn(h, pos.data(), load.data(), n, 6.0), 1);
  WaveSettings_t s = GetWaveSettings(h);
  s.hydrostaticLoads = true;
  ASSERT_EQ(SetWaveSettings(h, s), 1);

  // The host takes the survey back by one that stays vertical.
  const double md[4] = {0.0, 1500.0, 2500.0, kPumpMd}, azi[4] = {200.0, 200.0, 200.0, 200.0};
  const double upright[4] = {0.0, 0.0, 0.0, 0.0}, built[4] = {0.0, 0.0, 30.0, 30.0};
  struct Step {
    const Well* well;
    const double* inc;
  } steps[] = {{&vertical, upright}, {&slant, built}, {&vertical, upright}};
  std::vector<std::pair<double, double>> buoyancy;  // lb, diagnostic and prediction
  for (const Step& step : steps) {
    SCOPED_TRACE(step.well->name);
    ASSERT_EQ(SetDeviationSurvey(h, 4, md, step.inc, azi), 1);
    ASSERT_EQ(RunDesign(h), 1);
    const double atPump = kGradient * step.well->verticalDepth(kPumpMd) * area(0.75);
    const WaveParamsReadOnly_t grids = GetWaveParamsReadOnly(h);
    EXPECT_NEAR(grids.measPumpBuoyancy, atPump, 1e-6);
    EXPECT_NEAR(grids.predPumpBuoyancy, atPump, 1e-6);
    buoyancy.push_back({grids.measPumpBuoyancy, grids.predPumpBuoyancy});
  }
  ASSERT_EQ(buoyancy.size(), 3u);
  EXPECT_EQ(buoyancy[2], buoyancy[0]);
}

}  // namespace
