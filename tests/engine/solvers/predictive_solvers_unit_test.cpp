// What holds for both predictive solvers, the explicit one and the older
// fixed-grid one, checked over each on the predictive tests' well at 2
// strokes/min: both solve the same damped wave equation, so the physics of a
// slowly pumped rod string and the bookkeeping of the cards hold for each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/engine.h"
#include "engine/solvers/pump_state_machine.h"
#include "tests/engine/solvers/predictive_well.h"
#include "tests/log_capture.h"

namespace {

class FullPump : public PredictiveWell, public ::testing::WithParamInterface<PredictiveSolverKind> {
 protected:
  void SetUp() override { describe(GetParam().type, 2.0); }

  LogCapture log;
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

TEST_P(FullPump, CardsAtDepthMatchTheSurfaceAndPumpCardsAndTheEnvelope) {
  v.SetSaveIntermediateCards(false, true);
  v.strokesRecorded = 2;
  ASSERT_TRUE(run());
  const int m = c.feaNodeCount + GetParam().pumpRowFromNodeCount;  // the pump's row
  const int columns = c.pointCount;
  ASSERT_EQ(c.cards.rowCount, m + 1);
  ASSERT_EQ(c.cards.columnCount, columns);
  for (int k = 0; k < columns; ++k) {
    ASSERT_EQ(c.cards.positions[0][k], c.surfacePosition[k]);
    ASSERT_EQ(c.cards.loads[0][k], c.surfaceLoad[k]);
    ASSERT_EQ(c.cards.positions[m][k], c.pumpPosition[k]);
    ASSERT_EQ(c.cards.loads[m][k], c.pumpLoad[k]);
  }
  // The envelope covers the last simulated stroke, the second half.
  for (int r = 0; r <= m; ++r) {
    const double* row = c.cards.loads[r] + columns / 2;
    EXPECT_DOUBLE_EQ(c.rodLoadMax[r], *std::max_element(row, row + columns / 2)) << r;
    EXPECT_DOUBLE_EQ(c.rodLoadMin[r], *std::min_element(row, row + columns / 2)) << r;
  }
  // The rod loading the host reads runs from the surface to the pump, row m:
  // the fixed grid's last node, an element below the pump, is no part of it.
  EXPECT_EQ(v.GetPredRodLoadingCount(), m + 1);
}

const auto kBothSolvers = ::testing::Values(kExplicitSolver, kFixedGridSolver);
std::string solverName(const ::testing::TestParamInfo<PredictiveSolverKind>& i) { return i.param.name; }

INSTANTIATE_TEST_SUITE_P(Solvers, FullPump, kBothSolvers, solverName);

// Rod strings as (length ft, diameter in, weight lb/ft in air).
struct Section {
  double length, diameter, weight;
};
void PrintTo(const Section& s, std::ostream* os) { *os << s.length << " ft of " << s.diameter << " in"; }

class LiftingStrings : public PredictiveWell,
                       public ::testing::WithParamInterface<std::tuple<PredictiveSolverKind, std::vector<Section>>> {
 protected:
  void SetUp() override { describe(std::get<0>(GetParam()).type, 2.0); }
  const std::vector<Section>& sections() const { return std::get<1>(GetParam()); }
};

TEST_P(LiftingStrings, WhileLiftingEachDepthCarriesTheFluidAndTheRodsBelowIt) {
  std::vector<TaperBase_t> bases;
  double length = 0.0;
  for (const Section& s : sections()) {
    bases.push_back(rod(s.length, s.diameter));
    length += s.length;
  }
  setString(bases);
  v.SetSaveIntermediateCards(false, true);
  ASSERT_TRUE(run());
  // Buoyant rods hanging below a depth, lb: steel of 492 lb/ft3 in water.
  auto hangingBelow = [&](double depth) {
    double w = 0.0, top = 0.0;
    for (const Section& s : sections()) {
      const double bottom = top + s.length;
      w += s.weight * (1.0 - 62.4 / 492.0) * std::max(0.0, bottom - std::max(top, depth));
      top = bottom;
    }
    return w;
  };
  // Row r of the cards at depth is the grid node r - 1 on either grid; the
  // pump's row is left out, where the load goes over to the valves.
  const int m = c.feaNodeCount + std::get<0>(GetParam()).pumpRowFromNodeCount;
  for (int r = 1; r < m; ++r) {
    double sum = 0.0;
    int count = 0;
    for (int k = 0; k < c.pointCount; ++k)
      if (c.pumpColors[k] == kPumpColorLifting) {
        sum += c.cards.loads[r][k];
        ++count;
      }
    ASSERT_GT(count, 0);
    const double depth = c.feaNodes[r - 1].depth;
    const double hanging = v.fo + hangingBelow(depth);
    // The rods below accelerate upwards a little on average while lifting.
    EXPECT_NEAR(sum / count, hanging, 0.02 * hanging) << "depth " << depth;
  }
  EXPECT_NEAR(c.GetRwf(), hangingBelow(0.0), 1e-6 * c.GetRwf());
  EXPECT_NEAR(c.taperObj->totalLength, length, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Strings, LiftingStrings,
    ::testing::Combine(kBothSolvers,
                       ::testing::Values(std::vector<Section>{{4000.0, 0.875, 2.224}},
                                         std::vector<Section>{
                                             {2000.0, 1.0, 2.904}, {2600.0, 0.875, 2.224}, {3400.0, 0.75, 1.63}})),
    [](const ::testing::TestParamInfo<LiftingStrings::ParamType>& i) {
      return std::string(std::get<0>(i.param).name) + (std::get<1>(i.param).size() == 1 ? "OneSection" : "ThreeTapers");
    });

// Runs a solver cannot finish, each with the line it logs; a case names the
// solvers that meet it.
enum SolverMask : unsigned { kExplicitOnly = 1u, kFixedGridOnly = 2u, kEither = 3u };

struct FailureCase {
  const char* what;
  unsigned solvers;
  void (*setup)(vorn&);
  const char* logged;
};

const FailureCase kFailures[] = {
    // A 150-ft string gets two elements: the surface load's stencil needs three.
    {"short string", kExplicitOnly,
     [](vorn& v) {
       TaperBase_t t = rod(150.0, 0.875);
       v.SetPredTapers(&t, 1, 1.0);
     },
     "the prediction needs at least 3"},
    // A 40x beam: a 333-ft stroke takes the rods beyond 100 ft at once.
    {"displacement beyond 100 ft", kExplicitOnly,
     [](vorn& v) {
       v.pu.A *= 40.0;
       v.pu.RecalcParams();
     },
     "diverged"},
    // A 6x beam: a 600-in stroke is recorded beyond 500 in.
    {"positions beyond 500 in", kExplicitOnly,
     [](vorn& v) {
       v.pu.A *= 6.0;
       v.pu.RecalcParams();
     },
     "positions beyond 500 in"},
    // A belt unit without its sprocket gives no position.
    {"belt unit without data", kEither,
     [](vorn& v) {
       v.pu.type = TypeX;
       v.pu.R = 0.0;
       v.pu.RecalcParams();
     },
     "no finite surface position"},
    // Neither the unit nor a measured card.
    {"no surface motion", kEither, [](vorn& v) { v.usePumpingUnitForPosition = false; }, "no surface motion"},
    // A fluid load that is not a number reaches the pump at once.
    {"fluid load not a number", kExplicitOnly, [](vorn& v) { v.fo = std::nan(""); }, "diverged"},
    {"no rod string", kFixedGridOnly, [](vorn& v) { v.predConfig.SetTaper(nullptr, 0, 1.0); },
     "Cannot run CalcWavePred() because all fields have not been set."},
    // The linear pick-up spreads Fo over the free tubing's stretch: with
    // none, a partly filled pump without a compression shape divides by 0.
    {"no tubing, partly filled", kFixedGridOnly,
     [](vorn& v) {
       v.fillage = 0.7;
       v.compression = 0.0;
     },
     "cannot spread the fluid load of a partly filled pump"},
    // The shape needs a stroke between loading and unloading, which the
    // first stroke has not had yet.
    {"no tubing, partly filled, compressible", kFixedGridOnly,
     [](vorn& v) {
       v.fillage = 0.7;
       v.compression = 0.5;
     },
     "cannot spread the fluid load of a partly filled pump"},
    {"tubing anchored at the pump, partly filled", kFixedGridOnly,
     [](vorn& v) {
       hangTubing(v, 4000.0);
       v.fillage = 0.7;
       v.compression = 0.0;
     },
     "cannot spread the fluid load of a partly filled pump"},
};

struct Failure {
  PredictiveSolverKind solver;
  FailureCase failure;
};
void PrintTo(const Failure& f, std::ostream* os) { *os << f.solver.name << ": " << f.failure.what; }

// Each case once for every solver it names, each solver at the speed its own
// tests run at.
std::vector<Failure> failures() {
  std::vector<Failure> out;
  for (const FailureCase& f : kFailures) {
    if (f.solvers & kExplicitOnly) out.push_back({kExplicitSolver, f});
    if (f.solvers & kFixedGridOnly) out.push_back({kFixedGridSolver, f});
  }
  return out;
}

class PredictiveFailures : public PredictiveWell, public ::testing::WithParamInterface<Failure> {
 protected:
  void SetUp() override { describe(GetParam().solver.type, GetParam().solver.type == OLD ? 2.0 : 4.0); }
};

TEST_P(PredictiveFailures, FailWithALogLine) {
  LogCapture log;
  GetParam().failure.setup(v);
  EXPECT_FALSE(run());
  EXPECT_TRUE(log.contains(GetParam().failure.logged)) << GetParam().failure.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, PredictiveFailures, ::testing::ValuesIn(failures()));

}  // namespace
