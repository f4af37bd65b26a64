// The well the implicit solver's tests describe through the exported
// interface: 3000 ft of 7/8-in over 2000 ft of 3/4-in steel rods, 2 7/8-in
// tubing (2.441 in bore) anchored at the 5000-ft pump, a 1.75-in plunger,
// water, the fluid level at the pump, the polished rod moved by the pumping
// unit. Each test changes what it looks at.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "tests/engine/rod_sections.h"
#include "vorn.h"

namespace implicittest {

struct Well {
  double spm = 4.0;
  double fo = 0.0;  // 0: the fluid column sets the load
  double fillage = 1.0;
  double friction = 0.0;
  double pressureTubing = 0.0;
  double pressureCasing = 0.0;
  double fluidLevel = 5000.0;
  double anchor = 5000.0;
  double plunger = 1.75;
  double damping = 0.1;
  bool tubing = true;
  int algorithm = 2;
  std::vector<double> md, inc, azi;  // survey; empty: vertical
};

inline void describe(vorn_opaque* h, const Well& w) {
  TaperBase_t t[2] = {rod(3000.0, 0.875, 2.224), rod(2000.0, 0.75, 1.634)};
  ASSERT_EQ(SetPredTapers(h, t, 2, 1.0), 1);
  if (w.tubing) {
    TubingBase_t tb{};
    tb.length = 5000.0;
    tb.innerDiameter = 2.441;
    tb.outerDiameter = 2.875;
    tb.weight = 6.5;
    ASSERT_EQ(SetPredTubings(h, &tb, 1), 1);
  }
  if (!w.md.empty()) {
    ASSERT_EQ(SetDeviationSurvey(h, static_cast<int>(w.md.size()), w.md.data(), w.inc.data(), w.azi.data()), 1);
  }
  WaveParams_t p = GetWaveParams(h);
  p.predSpm = w.spm;
  p.predDampUp = p.predDampDn = w.damping;
  p.predPlungerDia = w.plunger;
  p.predSgFluid = 1.0;
  p.predFluidLevel = w.fluidLevel;
  p.predPressureTubing = w.pressureTubing;
  p.predPressureCasing = w.pressureCasing;
  if (w.tubing) {
    p.predPumpDepth = 5000.0;
    p.predAnchorDepth = w.anchor;
  }
  p.fo = w.fo;
  p.fillage = w.fillage;
  p.frictionCoef = w.friction;
  p.frictionCoefStatic = 1.5 * w.friction;
  p.usePumpingUnitForPosition = true;
  ASSERT_EQ(SetWaveParams(h, p), 1);
  WaveSettings_t s = GetWaveSettings(h);
  s.predAlgorithmType = w.algorithm;
  ASSERT_EQ(SetWaveSettings(h, s), 1);
}

}  // namespace implicittest
