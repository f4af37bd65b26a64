// A well on which every analysis runs, described through the exported
// interface from a small record, so that tests can walk one object through a
// history of designs and give the last one to a fresh object. The well:
// 3000 ft of 7/8-in over 2000 ft of 3/4-in steel rods on both sides (the
// diagnostic top section weighing what the engine gives its diameter), 2 7/8-in
// tubing (2.441-in bore) anchored at the 5000-ft pump, a 1.75-in plunger,
// water, the engine's default beam unit at 4 strokes/min, Fo = 4000 lb.
//   rods in fluid  (3000 x 2.224 + 2000 x 1.634) x (1 - 62.4/492) = 8680 lb
// The measured card is band-limited (mean and one harmonic), so that its
// Fourier series of three terms each draws it back exactly: a 100-in stroke,
// 50 (1 - cos w) in, and a load of 11500 + 4500 sin w lb; the upscaled card
// is drawn with 400 points.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/engine/rod_sections.h"
#include "vorn.h"

namespace resultswell {

struct Design {
  int algorithm = STANDARD;
  bool card = true;          // a measured card is loaded
  bool series = true;        // the Fourier term counts are set (else the card has no series)
  bool unit = true;          // the prediction follows the pumping unit
  bool pfric = true;         // the pump-friction pass is on
  bool deviated = false;     // a 20-degree slant below 1000 ft
  bool diagCards = false;    // intermediate cards of the diagnostic analyses
  bool predCards = false;    // and of the prediction
  int maxOutputPoints = -1;
  int strokesSimulated = 5;
  int strokesRecorded = 1;
  double fillage = 1.0;
  double predSg = 1.0;
  double diagSg = 1.0;
  double diagDamping = 0.1;
  double diagTopDiameter = 0.875;  // in, of the top 3000 ft on the diagnostic side
  int rotate = 1;                  // the unit's crank rotation sign
};

constexpr int kCardPoints = 200;
constexpr int kUpscaledPoints = 400;
constexpr double kSpm = 4.0;

inline double cardPosition(int i) { return 50.0 * (1.0 - std::cos(2.0 * M_PI * i / kCardPoints)); }
inline double cardLoad(int i) { return 11500.0 + 4500.0 * std::sin(2.0 * M_PI * i / kCardPoints); }

inline void loadCard(vorn_opaque* h) {
  std::vector<double> pos(kCardPoints), load(kCardPoints);
  for (int i = 0; i < kCardPoints; ++i) {
    pos[i] = cardPosition(i);
    load[i] = cardLoad(i);
  }
  ASSERT_EQ(LoadDyn(h, pos.data(), load.data(), kCardPoints, kSpm), 1);
}

// The pieces of a design, each set through its own setters, so that a test
// can change one of them the way a host would and mark no more out of date
// than that change does.
inline void applyDiagTapers(vorn_opaque* h, const Design& d) {
  // The top section's weight follows its diameter (the engine's default).
  const TaperBase_t diag[2] = {rod(3000.0, d.diagTopDiameter), rod(2000.0, 0.75, 1.634)};
  ASSERT_EQ(SetDiagTapers(h, diag, 2, d.diagSg), 1);
}

inline void applyParams(vorn_opaque* h, const Design& d) {
  WaveParams_t p = GetWaveParams(h);
  p.diagSpm = p.predSpm = kSpm;
  p.diagDampUp = p.diagDampDn = d.diagDamping;
  p.predDampUp = p.predDampDn = 0.1;
  p.diagSgFluid = d.diagSg;
  p.predSgFluid = d.predSg;
  p.diagPlungerDia = p.predPlungerDia = 1.75;
  p.diagFluidLevel = p.predFluidLevel = 5000.0;
  p.diagPumpDepth = p.predPumpDepth = 5000.0;
  p.diagAnchorDepth = p.predAnchorDepth = 5000.0;
  p.fo = 4000.0;
  p.fillage = d.fillage;
  p.compression = 0.0;
  p.frictionCoef = 0.0;
  p.frictionCoefStatic = 0.0;
  p.strokesSimulated = d.strokesSimulated;
  p.strokesRecorded = d.strokesRecorded;
  p.usePumpingUnitForPosition = d.unit;
  ASSERT_EQ(SetWaveParams(h, p), 1);
}

inline void applySettings(vorn_opaque* h, const Design& d) {
  WaveSettings_t s = GetWaveSettings(h);
  s.predAlgorithmType = d.algorithm;
  // Elements of 100 ft: some 1900 predicted points a stroke, more than a
  // host's smallest maximum of output points.
  s.predNodesPerSection = 30;
  s.runPfric = d.pfric;
  s.maxOutputPoints = d.maxOutputPoints;
  ASSERT_EQ(SetWaveSettings(h, s), 1);
  ASSERT_EQ(SetSaveIntermediateCards(h, d.diagCards, d.predCards), 1);
}

// The engine's default beam unit, turning as the design says.
inline void applyUnit(vorn_opaque* h, const Design& d) {
  PuInfo_t unit = GetPuInfo(h);
  unit.api.rotate = d.rotate;
  ASSERT_EQ(SetPuInfo(h, unit), 1);
}

// The whole design, laid over what the object holds.
inline void apply(vorn_opaque* h, const Design& d) {
  applyDiagTapers(h, d);
  const TaperBase_t pred[2] = {rod(3000.0, 0.875, 2.224), rod(2000.0, 0.75, 1.634)};
  ASSERT_EQ(SetPredTapers(h, pred, 2, d.predSg), 1);
  TubingBase_t tubing{};
  tubing.length = 5000.0;
  tubing.innerDiameter = 2.441;
  tubing.outerDiameter = 2.875;
  tubing.weight = 6.5;
  ASSERT_EQ(SetDiagTubings(h, &tubing, 1), 1);
  ASSERT_EQ(SetPredTubings(h, &tubing, 1), 1);
  if (d.deviated) {
    const double md[] = {0.0, 1000.0, 2500.0, 5000.0}, inc[] = {0.0, 0.0, 20.0, 20.0}, azi[] = {0.0, 0.0, 0.0, 0.0};
    ASSERT_EQ(SetDeviationSurvey(h, 4, md, inc, azi), 1);
  }
  if (d.series) {
    SetFourierCoeffCountPos(h, 3);
    SetFourierCoeffCountLoad(h, 3);
  }
  if (d.card && GetMeasuredDynoPointCount(h) == 0) {
    loadCard(h);
    ASSERT_EQ(SetUpscaledDynoPointCount(h, kUpscaledPoints), 1);
  }
  applyParams(h, d);
  applySettings(h, d);
  applyUnit(h, d);
}

}  // namespace resultswell
