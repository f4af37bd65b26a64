// The rods hang by their weight along the hole: in a deviated well only the
// component w cos(inclination) of their weight in fluid loads them, so a
// frictionless string carries w x its vertical depth, not w x its measured
// length. Checked on the predicted cards at every grid depth, the way a host
// reads them.
//
// The well: 7000 ft of 7/8-in steel rods (2.224 lb/ft in air, 490 lb/ft3) in
// water, so in fluid w = 2.224 x (1 - 62.4/490) = 1.94078 lb/ft and the whole
// string 13,585.5 lb hanging straight. The slant stands vertical to 1500 ft,
// builds to 30 degrees by 2500 ft on an arc of radius 1000 / (pi/6) =
// 1909.86 ft (vertical drop 1909.86 x sin 30 = 954.93 ft) and holds 30
// degrees to the pump: vertical depth 1500 + 954.93 + 4500 cos 30 = 6352.04 ft,
// weight 12,328.0 lb. The other slant holds 20 degrees from the surface:
// 7000 cos 20 = 6577.86 ft, 12,766.3 lb.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "tests/log_capture.h"
#include "vorn.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kLength = 7000.0;
constexpr double kWeightInFluid = 2.224 * (1.0 - 62.4 / 490.0);  // lb/ft

double vertical(double md) { return md; }

double slant(double md) {
  const double radius = 1000.0 / (kPi / 6.0);
  if (md <= 1500.0) return md;
  if (md <= 2500.0) return 1500.0 + radius * std::sin((md - 1500.0) / radius);
  return 1500.0 + radius * 0.5 + (md - 2500.0) * std::cos(kPi / 6.0);
}

double slantFromSurface(double md) { return md * std::cos(20.0 * kPi / 180.0); }

struct Well {
  const char* name;
  std::vector<double> md, inc;
  std::function<double(double)> tvd;  // by hand
};

const std::vector<Well>& wells() {
  static const std::vector<Well> w = {
      {"no survey", {}, {}, vertical},
      {"vertical survey", {0.0, 3000.0, 7000.0}, {0.0, 0.0, 0.0}, vertical},
      {"slant", {0.0, 1500.0, 2500.0, 7000.0}, {0.0, 0.0, 30.0, 30.0}, slant},
      {"slant from the surface", {0.0, 7000.0}, {20.0, 20.0}, slantFromSurface},
  };
  return w;
}

// Predicts the well with one algorithm at 3 strokes/min (N/No 0.086, where
// the older solver holds too), damping 0.1 both ways, the fluid load of the
// column over the pump, cards kept at every grid depth.
void describe(vorn_opaque* h, const Well& well, int algorithm) {
  const TaperBase_t rods = BuildTaperBase_t("Steel", kLength, 0.875, 2.224, 115000.0, 30.5e6, 490.0, 25.0);
  ASSERT_EQ(SetPredTapers(h, &rods, 1, 1.0), 1);
  ASSERT_EQ(SetDiagTapers(h, &rods, 1, 1.0), 1);
  if (!well.md.empty()) {
    const std::vector<double> azi(well.md.size(), 60.0);
    ASSERT_EQ(SetDeviationSurvey(h, static_cast<int>(well.md.size()), well.md.data(), well.inc.data(), azi.data()),
              1);
  }
  WaveParams_t p = GetWaveParams(h);
  p.predSpm = 3.0;
  p.predDampUp = p.predDampDn = 0.1;
  p.predPlungerDia = 1.25;
  p.predSgFluid = 1.0;
  p.predFluidLevel = kLength;
  p.fillage = 1.0;
  p.frictionCoef = p.frictionCoefStatic = 0.0;
  p.strokesSimulated = 8;
  p.strokesRecorded = 1;
  p.usePumpingUnitForPosition = true;
  ASSERT_EQ(SetWaveParams(h, p), 1);
  p = GetWaveParams(h);
  p.fo = CalculateFo(h);
  ASSERT_GT(p.fo, 3000.0);
  ASSERT_EQ(SetWaveParams(h, p), 1);
  WaveSettings_t s = GetWaveSettings(h);
  s.predAlgorithmType = algorithm;
  s.skipMeas = s.skipUpsc = true;
  ASSERT_EQ(SetWaveSettings(h, s), 1);
  ASSERT_EQ(SetSaveIntermediateCards(h, false, true), 1);
}

double mean(const std::vector<double>& a) { return std::accumulate(a.begin(), a.end(), 0.0) / a.size(); }

}  // namespace

// Over a periodic stroke the rods' acceleration and velocity average out, so
// the mean load at any depth less the mean pump load is the static weight of
// the rods between them: w x (vertical depth of the pump - vertical depth of
// the point), to a pound or two of a stroke not quite periodic yet. In the
// slant the string hanging straight would carry 1,257 lb more at the surface.
TEST(RodWeightAlongHole, PredictedStaticLoadsFollowTheVerticalDepth) {
  LogCapture quiet;
  for (int algorithm : {STANDARD, OLD, STANDARD_LOADING_MODEL}) {
    for (const Well& well : wells()) {
      SCOPED_TRACE(std::string(well.name) + ", algorithm " + std::to_string(algorithm));
      Engine e;
      describe(e, well, algorithm);
      ASSERT_EQ(RunDesign(e), 1);
      const int n = GetPredDynoPointCount(e);
      ASSERT_GT(n, 100);
      const int rows = GetPredRodLoadingCount(e);
      ASSERT_GT(rows, 8);
      std::vector<double> depth(rows), mx(rows), mn(rows), mxPct(rows), mnPct(rows);
      ASSERT_EQ(GetPredRodLoading(e, depth.data(), mx.data(), mn.data(), mxPct.data(), mnPct.data()), 1);
      std::vector<double> pos(n), pump(n), load(n);
      ASSERT_EQ(GetPredPump(e, pos.data(), pump.data()), 1);
      const double pumpMean = mean(pump);
      const double pumpTvd = well.tvd(kLength);
      int checked = 0;
      for (int r = 0; r < rows && depth[r] < kLength - 1e-6; ++r) {
        ASSERT_EQ(GetIntermediateCard(e, r, 3, pos.data(), load.data()), 1) << r;
        const double expected = kWeightInFluid * (pumpTvd - well.tvd(depth[r]));
        EXPECT_NEAR(mean(load) - pumpMean, expected, 2.0) << "row " << r << " at " << depth[r] << " ft";
        ++checked;
      }
      EXPECT_GT(checked, 8);
      // The surface row is the polished rod's card.
      std::vector<double> sp(n), sl(n);
      ASSERT_EQ(GetPredDyno(e, sp.data(), sl.data()), 1);
      EXPECT_NEAR(mean(sl) - pumpMean, kWeightInFluid * pumpTvd, 2.0);
    }
  }
}
