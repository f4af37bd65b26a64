// A full pump at low speed through both predictive solvers, the explicit one
// and the older fixed-grid one: 4000 ft of 7/8-in steel rod in water, the
// engine's default beam unit, fluid load Fo = 3000 lb, 2 strokes/min, no
// tubing. Both solve the same damped wave equation, so the physics of a
// slowly pumped rod string holds for each:
//   rod weight in fluid  Wrf = 4000 ft x 2.224 lb/ft x (1 - 62.4/492) = 7768 lb
//   spring constant      kr = E A / (12 L) = 3.05e7 x 0.6013 / 48000 = 382.1 lb/in
//   rod stretch under Fo Fo / kr = 7.85 in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include "engine/engine.h"
#include "engine/model/wave_config.h"
#include "engine/solvers/pump_state_machine.h"
#include "tests/log_capture.h"

namespace {

struct Solver {
  const char* name;
  PredAlgorithmType type;
  // The older boundary's colour is the state its step started in, so a step
  // that drops the load can show Falling with a round-off of the load left.
  double fallingLoadTolLb;
};
void PrintTo(const Solver& s, std::ostream* os) { *os << s.name; }

class FullPump : public ::testing::TestWithParam<Solver> {
 protected:
  void SetUp() override {
    TaperBase_t rod{};
    rod.length = 4000.0;
    rod.diameter = 0.875;
    ASSERT_EQ(v.SetPredTapers(&rod, 1, 1.0), 1);
    WaveSettings_t s = v.GetWaveSettings();
    s.predAlgorithmType = GetParam().type;
    ASSERT_EQ(v.SetWaveSettings(s), 1);
    c.SetSpm(2.0);
    c.SetDampingFactors(0.1, 0.1);
    v.fo = 3000.0;
    v.usePumpingUnitForPosition = true;
  }
  bool run() {
    c.UpdateCalcdConfig();
    return GetParam().type == OLD ? v.CalcWavePredOld(&c, v.fourier.get()) : v.CalcWavePredNew(&c, v.fourier.get());
  }
  double range(const double* a) const {
    const auto mm = std::minmax_element(a, a + c.pointCount);
    return *mm.second - *mm.first;
  }

  LogCapture log;
  vorn v;
  WaveConfig& c = v.predConfig;
};

TEST_P(FullPump, LiftsTheFluidLoadAndLosesTheRodStretch) {
  ASSERT_TRUE(run());
  const double rwf = c.GetRwf();
  const double kr = c.taperObj->kr;
  ASSERT_NEAR(rwf, 4000.0 * 2.224 * (1.0 - 62.4 / 492.0), 5.0);
  ASSERT_NEAR(kr, 3.05e7 * M_PI / 4.0 * 0.875 * 0.875 / 48000.0, 0.1);

  double liftSurface = 0.0, fallSurface = 0.0;
  int lifting = 0, falling = 0;
  for (int k = 0; k < c.pointCount; ++k) {
    if (c.pumpColors[k] == kPumpColorLifting) {
      // The standing valve is shut: the plunger carries the fluid load.
      ASSERT_NEAR(c.pumpLoad[k], v.fo, 1e-6 * v.fo) << "point " << k;
      liftSurface += c.surfaceLoad[k];
      ++lifting;
    } else if (c.pumpColors[k] == kPumpColorFalling) {
      // The travelling valve is open: no load on the plunger.
      ASSERT_NEAR(c.pumpLoad[k], 0.0, GetParam().fallingLoadTolLb) << "point " << k;
      fallSurface += c.surfaceLoad[k];
      ++falling;
    }
  }
  // At 2 strokes/min most of each half stroke is lifting or falling.
  EXPECT_GT(lifting, c.pointCount / 3);
  EXPECT_GT(falling, c.pointCount / 3);
  // The polished rod carries the buoyant rods plus the fluid going up, the
  // rods alone coming down; the slow motion adds a little either way.
  EXPECT_NEAR(liftSurface / lifting, rwf + v.fo, 0.02 * (rwf + v.fo));
  EXPECT_NEAR(fallSurface / falling, rwf, 0.02 * rwf);

  // Without tubing the pump stands while the rods stretch by Fo / kr, so it
  // loses that stretch from the surface stroke. The load is picked up and
  // dropped over the bottom element's own stretch (under 0.1 in here); 0.5
  // in (0.5 % of the stroke) covers that and the little dynamics of 2
  // strokes/min.
  const double surfaceStroke = range(c.surfacePosition);
  EXPECT_NEAR(surfaceStroke, v.pu.CalcStrokeLength(), 0.5);
  EXPECT_NEAR(range(c.pumpPosition), surfaceStroke - v.fo / kr, 0.5);
}

INSTANTIATE_TEST_SUITE_P(Solvers, FullPump,
                         ::testing::Values(Solver{"Explicit", STANDARD, 1e-6}, Solver{"FixedGrid", OLD, 3000.0 * 1e-6}),
                         [](const ::testing::TestParamInfo<Solver>& i) { return std::string(i.param.name); });

}  // namespace
