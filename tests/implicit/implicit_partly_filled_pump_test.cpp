// The implicit solver's partly filled pump as a host runs it: wells from an
// empty to a nearly full pump, shallow and 10,000 to 14,000 ft deep, each
// card checked against the pump's own physics by hand.
//
// The gas of a partly filled pump (fluid level at the pump, so the intake is
// the atmosphere, Pi = 14.7 psia) fills the unfilled share of the plunger's
// stroke S plus the chamber's 1 in3 of dead volume:
//   V0 = (1 - fillage) S Ap + 1 in3.
// On the downstroke the plunger squeezes it polytropically (exponent n,
// 1 + 1.08 x compression, 1.27 without compression given) until it reaches
// the discharge pressure Pd = vertical depth x 0.43333 psi/ft x SG +
// 14.7 psia, at V1 = V0 (Pi / Pd)^(1/n);
// only then does the travelling valve open and the load leave the plunger.
// So the net stroke, the travel with the travelling valve open, is
//   net = S - (V0 - V1) / Ap,
// the gross stroke less about the unfilled share. The card encloses the
// liquid lifted, Fo x net, and the work of squeezing the gas above the
// intake pressure,
//   W = (Pd V1 - Pi V0) / (n - 1) - Pi (V0 - V1),
// with Fo = Ap (Pd - Pi). At every point the plunger carries the column
// less the chamber pressure, Ap (Pd - P), which stays within 0..Fo.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/implicit/implicit_well.h"
#include "tests/log_capture.h"
#include "vorn.h"

namespace {

constexpr double kGradient = 0.43333;  // psi/ft of water
constexpr double kAtmosphere = 14.7;   // psia
constexpr double kDeadVolume = 1.0;    // in3
constexpr unsigned kFallingColour = 0xFFFFFF00u;

double area(double d) { return M_PI / 4.0 * d * d; }

struct Card {
  std::vector<double> position, load, chamber;
  std::vector<int32_t> colours;
};

Card readPumpCard(vorn_opaque* h) {
  Card c;
  const int n = GetPredDynoPointCount(h);
  c.position.resize(n);
  c.load.resize(n);
  c.chamber.resize(n);
  c.colours.resize(n);
  if (n > 0) {
    EXPECT_EQ(GetPredPump(h, c.position.data(), c.load.data()), 1);
    EXPECT_EQ(GetPredPumpChamberPressure(h, c.chamber.data()), 1);
    EXPECT_EQ(GetPredPumpColors(h, c.colours.data()), 1);
  }
  return c;
}

// Work around the closed card, in-lb.
double enclosed(const Card& c) {
  double w = 0.0;
  const size_t n = c.position.size();
  for (size_t i = 0; i < n; ++i) {
    const size_t j = (i + 1) % n;
    w += 0.5 * (c.load[i] + c.load[j]) * (c.position[j] - c.position[i]);
  }
  return std::fabs(w);
}

// The gas's polytropic exponent for the compression given.
double exponent(double compression) { return compression > 0.0 ? std::min(1.8, 1.0 + 1.08 * compression) : 1.27; }

// Runs the well described on h and checks its pump card against the hand
// values above: plunger of diameter d, pump at depth ft of vertical depth
// in fluid of gravity sg, fillage and compression as given.
void expectSoundCard(vorn_opaque* h, double d, double depth, double sg, double fillage, double compression = 0.0) {
  LogCapture log;
  ASSERT_EQ(RunDesign(h), 1);
  ASSERT_FALSE(log.contains("mxc solve failed")) << log.last();
  const Card c = readPumpCard(h);
  ASSERT_GT(c.position.size(), 100u);

  const double Ap = area(d);
  const double pd = depth * kGradient * sg;  // gauge, as the chamber pressure reads
  const double fo = Ap * pd;
  for (size_t i = 0; i < c.load.size(); ++i) {
    ASSERT_GE(c.load[i], -1e-3 * fo) << i;
    ASSERT_LE(c.load[i], (1.0 + 1e-3) * fo) << i;
    ASSERT_NEAR(c.load[i], Ap * (pd - c.chamber[i]), 1e-3 * fo) << i;
  }

  const auto mm = std::minmax_element(c.position.begin(), c.position.end());
  const double S = *mm.second - *mm.first;
  double openAt = *mm.first;  // highest point with the travelling valve open
  for (size_t i = 0; i < c.position.size(); ++i) {
    if (static_cast<unsigned>(c.colours[i]) == kFallingColour) openAt = std::max(openAt, c.position[i]);
  }
  const double Pd = pd + kAtmosphere, Pi = kAtmosphere;
  const double V0 = (1.0 - fillage) * S * Ap + kDeadVolume;
  const double n = exponent(compression);
  const double V1 = V0 * std::pow(Pi / Pd, 1.0 / n);
  const double net = S - (V0 - V1) / Ap;
  const double W = (Pd * V1 - Pi * V0) / (n - 1.0) - Pi * (V0 - V1);
  EXPECT_NEAR(openAt - *mm.first, net, 0.01 * S);
  EXPECT_NEAR(enclosed(c), fo * net + W, 0.01 * fo * S);
}

TEST(ImplicitPartlyFilledPump, CardEnclosesTheLiquidLiftedAndTheGasSqueezed) {
  // The 5000-ft well of the implicit solver's tests (1.75-in plunger,
  // water): an empty pump draws in gas alone and its card encloses little
  // more than the gas's squeezing (about 5 % of Fo x S, where a full pump's
  // encloses all of it); the others lift their share. The gas is sized by
  // the stroke the plunger has just made, at every speed.
  const struct {
    double fillage, spm;
  } cases[] = {{0.0, 4.0}, {0.3, 4.0}, {0.3, 12.0}, {0.5, 16.0}, {0.8, 8.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "fillage " << c.fillage << " at " << c.spm << " strokes/min");
    implicittest::Well w;
    w.fillage = c.fillage;
    w.spm = c.spm;
    Engine h;
    ASSERT_NO_FATAL_FAILURE(implicittest::describe(h, w));
    expectSoundCard(h, w.plunger, 5000.0, 1.0, c.fillage);
  }
}

// A deep well: API steel rods for the plunger, 2 7/8-in tubing anchored at
// the pump, the fluid level at the pump, the catalogue unit of the
// designation given on its first (longest) crank hole. Vertical, or a J
// well: vertical to the kick-off, then building at a constant rate (surveyed
// every 100 ft) to its hold angle.
struct DeepWell {
  double depth;  // ft, measured
  int api;
  double plunger;  // in
  const char* unit;
  double spm, damping, sg, fillage;
  double compression = 0.0;
  double friction = 0.0;  // dynamic; the static coefficient is left at its default
  double kickOff = 0.0;   // ft; 0: vertical
  double build = 0.0;     // degrees per 100 ft
  double hold = 0.0;      // degrees
};

// Vertical depth of the pump: the build is an arc of radius 100 ft / build
// rate (radians), then the hold runs straight.
double pumpTvd(const DeepWell& w) {
  if (!(w.kickOff > 0.0)) return w.depth;
  const double rad = M_PI / 180.0;
  const double radius = 100.0 / (w.build * rad);
  const double endOfBuild = w.kickOff + w.hold / w.build * 100.0;
  return w.kickOff + radius * std::sin(w.hold * rad) + (w.depth - endOfBuild) * std::cos(w.hold * rad);
}

void describe(vorn_opaque* h, const DeepWell& w) {
  ASSERT_EQ(SetPredApiTaperByNumber(h, w.api, w.plunger, w.depth), 1);
  TubingBase_t tb{};
  tb.length = w.depth;
  tb.innerDiameter = 2.441;
  tb.outerDiameter = 2.875;
  tb.weight = 6.5;
  ASSERT_EQ(SetPredTubings(h, &tb, 1), 1);
  if (w.kickOff > 0.0) {
    std::vector<double> md{0.0, w.kickOff}, inc{0.0, 0.0};
    for (double a = 0.0; a < w.hold;) {
      const double step = std::min(100.0, (w.hold - a) / w.build * 100.0);
      a = std::min(w.hold, a + w.build * step / 100.0);
      md.push_back(md.back() + step);
      inc.push_back(a);
    }
    md.push_back(w.depth + 100.0);
    inc.push_back(w.hold);
    const std::vector<double> azi(md.size(), 0.0);
    ASSERT_EQ(SetDeviationSurvey(h, static_cast<int>(md.size()), md.data(), inc.data(), azi.data()), 1);
  }
  const PumpingUnit_t* unit = nullptr;
  for (unsigned short i = 0; i < PumpingUnit_GetCount() && !unit; ++i) {
    const PumpingUnit_t* u = PumpingUnit_GetByID(i);
    if (std::strcmp(PumpingUnit_GetAPIDesignation(u->apiDesignationIndex), w.unit) == 0) unit = u;
  }
  ASSERT_NE(unit, nullptr) << w.unit;
  PuApi_t pu = GetPuInfo(h).api;
  pu.type = 'C';
  pu.rotate = 1;
  pu.A = unit->A;
  pu.C = unit->C;
  pu.I = unit->I;
  pu.K = unit->K;
  pu.P = unit->P;
  pu.R = unit->holeCrankRadius[0];
  pu.maxStroke = unit->MaxStroke;
  ASSERT_EQ(SetPuApi(h, pu), 1);
  WaveParams_t p = GetWaveParams(h);
  p.predPumpDepth = w.depth;
  p.predAnchorDepth = w.depth;
  p.predFluidLevel = w.depth;
  p.predSgFluid = w.sg;
  p.predSpm = w.spm;
  p.predDampUp = p.predDampDn = w.damping;
  p.fo = 0.0;  // the fluid column sets the load
  p.fillage = w.fillage;
  p.compression = w.compression;
  p.frictionCoef = w.friction;
  p.usePumpingUnitForPosition = true;
  ASSERT_EQ(SetWaveParams(h, p), 1);
  WaveSettings_t s = GetWaveSettings(h);
  s.predAlgorithmType = EXPERIMENTAL;
  ASSERT_EQ(SetWaveSettings(h, s), 1);
}

TEST(ImplicitPartlyFilledPump, DeepPumpedOffWellsRun) {
  // 10,925 ft of API 96 rods over a 1.5-in plunger on a 120-in unit at
  // 10.1 strokes/min, damping 0.14, SG 0.87, fillage 0.74; and 10,000 to
  // 14,000 ft with API 86 / 1.06 in and API 97 / 1.25 in on a 144-in unit
  // at N/No 0.3 (speed x depth / 245,000), damping 0.1, water.
  const DeepWell wells[] = {
      {10925.0, 96, 1.5, "C-320D-173-120", 10.1, 0.14, 0.87, 0.74},
      {10000.0, 97, 1.25, "C-456D-256-144", 7.35, 0.1, 1.0, 0.4},
      {12000.0, 86, 1.06, "C-456D-256-144", 6.125, 0.1, 1.0, 0.8},
      {14000.0, 86, 1.06, "C-456D-256-144", 5.25, 0.1, 1.0, 0.6},
      {14000.0, 97, 1.25, "C-456D-256-144", 5.25, 0.1, 1.0, 0.4},
  };
  for (const DeepWell& w : wells) {
    SCOPED_TRACE(testing::Message() << w.depth << " ft, API " << w.api << ", fillage " << w.fillage);
    Engine h;
    ASSERT_NO_FATAL_FAILURE(describe(h, w));
    expectSoundCard(h, w.plunger, w.depth, w.sg, w.fillage);
  }
}

TEST(ImplicitPartlyFilledPump, GasInAJWellWithFrictionKeepsItsCard) {
  // API 87 rods over a 1.25-in plunger in a J well (kick-off at 2189 ft,
  // 1.23 degrees per 100 ft to 21 degrees), friction 0.26, the catalogue's
  // C-640D-427-64 on its 64-in hole, damping 0.19, SG 1.08, fillage 0.53
  // and gas of compression 0.55 (exponent 1.594): 8000 ft at 12.1
  // strokes/min, and 11,650 ft at 8.31 and 8 strokes/min, wells whose
  // sticking rods could hold the plunger at its bottom while its load
  // climbs to 1.3 Fo and let it rise at no load. The pump sits at 7689 ft
  // of vertical depth in the shorter well: 2189 ft, the build's 4658-ft
  // radius x sin 21 degrees = 1669 ft, then 4104 ft x cos 21 degrees =
  // 3831 ft; the longer well adds 3650 ft x cos 21 degrees = 3408 ft. The
  // rods stick and slip on the tubing; the pump still follows its chamber
  // pressure and lifts its share, its card sound.
  const struct {
    double depth, spm, tvd;
  } cases[] = {{8000.0, 12.1, 7689.5}, {11650.0, 8.31, 11097.0}, {11650.0, 8.0, 11097.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.depth << " ft at " << c.spm << " strokes/min");
    DeepWell w{c.depth, 87, 1.25, "C-640D-427-64", c.spm, 0.19, 1.08, 0.53};
    w.compression = 0.55;
    w.friction = 0.26;
    w.kickOff = 2189.0;
    w.build = 1.23;
    w.hold = 21.0;
    EXPECT_NEAR(pumpTvd(w), c.tvd, 0.5);
    Engine h;
    ASSERT_NO_FATAL_FAILURE(describe(h, w));
    expectSoundCard(h, w.plunger, pumpTvd(w), w.sg, w.fillage, w.compression);
  }
}

// What a run reads back for the comparisons below.
struct Summary {
  double pumpStroke = 0.0;  // in
  double minLoad = 0.0, maxLoad = 0.0;  // lb, polished rod
};

// The predicted card of the run just made.
Summary summarise(vorn_opaque* h) {
  Summary out;
  const int n = GetPredDynoPointCount(h);
  std::vector<double> pos(n), load(n);
  if (n <= 0 || GetPredDyno(h, pos.data(), load.data()) != 1) {
    ADD_FAILURE() << "no predicted card";
    return out;
  }
  out.minLoad = *std::min_element(load.begin(), load.end());
  out.maxLoad = *std::max_element(load.begin(), load.end());
  out.pumpStroke = GetWaveResults(h).pred.pumpStroke;
  return out;
}

Summary runAndSummarise(vorn_opaque* h) {
  LogCapture log;
  EXPECT_EQ(RunDesign(h), 1);
  EXPECT_FALSE(log.contains("mxc solve failed")) << log.last();
  return summarise(h);
}

// The largest amount (in) by which the plunger sinks below the point where
// its standing valve closed while the chamber stays within 2 psi of the
// intake, beyond what the gas charge allows. Walking the card from a
// discharge (travelling valve open, which empties the chamber), the plunger
// sweeps s with the standing valve open, and the chamber then holds gas at
// the intake pressure of
//   V0 = (1 - fillage) s Ap + min(1 in3, s Ap):
// the unfilled share of the sweep, which the pump drew in, and a cushion in
// the 1 in3 of dead volume (the space between the valves that the plunger
// never sweeps) as large as the sweep, up to the whole dead volume. The
// cushion is not gas drawn in: it keeps the chamber from holding no gas at
// all, and it shrinks with the sweep, so that a valve that barely opens
// leaves a barely measurable charge and the card passes smoothly to a stroke
// whose valve stays shut. Below 1 in3 of sweep the charge is therefore
// (2 - fillage) s Ap, more than the sweep. Squeezed from 14.7 to 16.7 psia,
// gas of exponent n shrinks by
//   V0 (1 - (14.7 / 16.7)^(1/n)),
// and the plunger, which the liquid below it holds up otherwise, can sink
// by that over Ap and no more while the pressure stays below 2 psig.
double sinkBeyondTheGasCharge(const Card& c, double d, double fillage, double n) {
  constexpr unsigned kLiftingColour = 0xFF0000FFu;
  const size_t m = c.position.size();
  size_t start = m;
  for (size_t i = 0; i < m && start == m; ++i)
    if (static_cast<unsigned>(c.colours[i]) == kFallingColour) start = i;
  if (start == m) return 1e9;  // the travelling valve never opened
  const double Ap = area(d);
  const double shrink = 1.0 - std::pow(kAtmosphere / (kAtmosphere + 2.0), 1.0 / n);
  double swept = 0.0, closedAt = 0.0, allowed = 0.0, worst = 0.0;
  bool gas = false;
  for (size_t k = 1; k <= m; ++k) {
    const size_t i = (start + k) % m, before = (start + k - 1) % m;
    const unsigned colour = static_cast<unsigned>(c.colours[i]);
    if (colour == kFallingColour) {
      swept = 0.0;
      gas = false;
    } else if (colour == kLiftingColour) {
      if (static_cast<unsigned>(c.colours[before]) == kLiftingColour)
        swept += std::max(0.0, c.position[i] - c.position[before]);
      gas = false;
    } else {
      if (static_cast<unsigned>(c.colours[before]) == kLiftingColour) {
        gas = true;
        closedAt = c.position[before];
        allowed = ((1.0 - fillage) * swept * Ap + std::min(kDeadVolume, swept * Ap)) * shrink / Ap;
      }
      if (gas && c.chamber[i] <= 2.0) worst = std::max(worst, closedAt - c.position[i] - allowed);
    }
  }
  return worst;
}

// The 8000-ft well of API 86 rods over a 1.25-in plunger on the catalogue's
// C-1280D-427-144 (on its 144-in hole) at 8 strokes/min, water, the fluid
// level at the pump, no gas given (exponent 1.27).
DeepWell eightThousandFeet(double fillage, double damping) {
  return DeepWell{8000.0, 86, 1.25, "C-1280D-427-144", 8.0, damping, 1.0, fillage};
}

TEST(ImplicitPartlyFilledPump, GasChargeIsTheUnfilledSweepAndACushionNoLargerThanTheSweep) {
  // At fillage 0.63 the standing valve opens at the bottom of the stroke,
  // the plunger rises 0.0007 in (0.0008 in3 over 1.227 in2) and the rods'
  // vibration lowers it again. The chamber holds (2 - 0.63) x 0.0008 =
  // 0.0011 in3: the charge is not the whole last stroke, (1 - 0.63) x
  // 151.8 in x 1.227 in2 + 1 = 69.9 in3, under which the plunger would sink
  // 5.09 in under the full fluid load with the chamber below 2 psig, nor
  // the sweep plus the whole dead volume, 1.0003 in3, a cushion over a
  // thousand times the sweep. The plunger sinks about
  // 0.001 in as the rods load it and squeezes that gas to 600 psig (at
  // 615 psia it holds (14.7 / 615)^(1 / 1.27) = 1/19 of its volume at the
  // intake: nearly all of 0.0011 in3, 0.0009 in of plunger travel, is
  // squeezed away), but while the chamber is below 2 psig the gas allows
  // only 0.0011 x 0.0956 / 1.227 = 0.0001 in: the sink there stays within
  // 0.05 in of that.
  Engine h;
  ASSERT_NO_FATAL_FAILURE(describe(h, eightThousandFeet(0.63, 0.1)));
  LogCapture log;
  ASSERT_EQ(RunDesign(h), 1);
  ASSERT_FALSE(log.contains("mxc solve failed")) << log.last();
  const Card c = readPumpCard(h);
  ASSERT_GT(c.position.size(), 100u);
  EXPECT_LE(sinkBeyondTheGasCharge(c, 1.25, 0.63, exponent(0.0)), 0.05);
}

TEST(ImplicitPartlyFilledPump, CardMovesByAboutAsMuchAsFillageAndDamping) {
  // The same well, fillage and damping stepped across 0.630 and 0.100 by
  // 0.002. A fillage step changes the gas drawn in by 0.002 x 143 in x
  // 1.227 in2 = 0.35 in3, which moves the point where the travelling valve
  // opens by 0.35 / 1.227 = 0.3 in; a damping step changes the rods'
  // damping force by 2 %, a few tens of pounds at the polished rod. The card
  // jumped between two branches instead: first 151.8 -> 142.5 in of pump
  // stroke and 10,163 -> 8,905 lb of smallest polished-rod load (8 % of the
  // load range) between fillage 0.630 and 0.632; then, with the gas sized
  // from the sweep, still 0.8 in and 190 lb (1.2 %) between 0.630 and
  // 0.631, where a standing valve that opened for a few hundredths of an
  // inch let in the whole dead volume of gas (1 in3, fifty times what it
  // swept) while one that stayed shut let in none. Bounds per step: 0.4 in
  // of pump stroke and 0.5 % of the load range.
  const struct {
    const char* input;
    bool fillage;
    double from;
  } scans[] = {{"fillage", true, 0.626}, {"damping", false, 0.096}};
  for (const auto& scan : scans) {
    SCOPED_TRACE(scan.input);
    Summary before{};
    for (int i = 0; i <= 5; ++i) {
      const double value = scan.from + 0.002 * i;
      SCOPED_TRACE(testing::Message() << scan.input << " " << value);
      Engine h;
      ASSERT_NO_FATAL_FAILURE(describe(h, scan.fillage ? eightThousandFeet(value, 0.1) : eightThousandFeet(0.63, value)));
      const Summary now = runAndSummarise(h);
      if (i > 0) {
        EXPECT_NEAR(now.pumpStroke, before.pumpStroke, 0.4);
        EXPECT_NEAR(now.minLoad, before.minLoad, 0.005 * (before.maxLoad - before.minLoad));
      }
      before = now;
    }
  }
}

// Scans of one input of a well in fine steps (fillage
// 0.002, damping 0.005, speed 0.02 strokes/min), each over a window that
// held runs without a card: there the chamber-pressure iteration ran to its
// 25 solves (code 8003, "the pump chamber's pressure iteration did not
// converge"). At the bottom of the stroke the standing valve of these wells
// opens for 0.006 to 0.010 in and shuts again as the rods vibrate; the
// chamber then holds (2 - fillage) x that sweep of gas, 0.007 to 0.015 in3
// (0.008 to 0.012 in of gas column over the plunger). Against it the
// plunger works through the series spring of the rod end and tubing,
// 580,000 to 740,000 lb/ft; at 100 psia 0.002 in3 of gas of exponent 1.54
// is a spring of n P Ap^2 / V = 1.54 x 100 x 0.78 / 0.002 = 60,000 lb/in,
// as stiff as that one (62,000 lb/in). As the plunger turns up, the gas
// expands from tens of psi to the intake pressure within one step of the
// solver: the force the rods give exceeds the force the chamber pressure
// implies at every pressure above the intake, the standing valve opens,
// and the iteration, trying pressures only above the intake, never
// balanced them.
//
// Every run of a scan gives a card, the gas law explains it
// (expectSoundCard: the plunger carries the column less the chamber
// pressure, the travelling valve opens where the charge reaches the
// discharge pressure, the card encloses the liquid lifted and the gas
// squeezed), and neighbouring cards differ by no more than the step
// warrants: a fillage step of 0.002 moves the gas charge by 0.002 x S Ap
// (0.27 in3 for 150 in of stroke over the 1.06-in plunger's 0.8825 in2) and
// with it the point where the travelling valve opens by 0.002 x S =
// 0.3 in, a few tens of pounds on the rods (bounds as in
// CardMovesByAboutAsMuchAsFillageAndDamping: 0.4 in of pump stroke and
// 0.5 % of the polished rod's load range); a damping step of 0.005 changes
// the rods' damping force by 5 % (0.095 to 0.100), about 100 lb at the
// polished rod (bounds 0.6 in and 1 %); a speed step of 0.02 strokes/min,
// 0.26 % at 7.7 strokes/min, changes the rods' inertia loads, which go with
// the square of the speed, by 0.5 %, and the overtravel with them: up to
// 240 lb (1.6 % of the range) where the peak load climbs fastest (bounds
// 1 in and 2 %).
struct Scan {
  const char* input;
  double DeepWell::*field;
  std::vector<double> values;
  double strokeStep;  // in
  double loadShare;   // of the polished rod's load range
};

void expectScansGiveSmoothCards(const DeepWell& base, const std::vector<Scan>& scans) {
  for (const Scan& scan : scans) {
    SCOPED_TRACE(scan.input);
    Summary before{};
    for (size_t i = 0; i < scan.values.size(); ++i) {
      DeepWell w = base;
      w.*scan.field = scan.values[i];
      SCOPED_TRACE(testing::Message() << scan.input << " " << scan.values[i]);
      Engine h;
      ASSERT_NO_FATAL_FAILURE(describe(h, w));
      ASSERT_NO_FATAL_FAILURE(expectSoundCard(h, w.plunger, w.depth, w.sg, w.fillage, w.compression));
      ValidationIssue_t issues[64];
      const int n = ValidateDesign(h, issues, 64);
      for (int k = 0; k < n; ++k) EXPECT_NE(issues[k].code, 8003);
      const Summary now = summarise(h);
      if (i > 0) {
        EXPECT_NEAR(now.pumpStroke, before.pumpStroke, scan.strokeStep);
        EXPECT_NEAR(now.minLoad, before.minLoad, scan.loadShare * (before.maxLoad - before.minLoad));
        EXPECT_NEAR(now.maxLoad, before.maxLoad, scan.loadShare * (before.maxLoad - before.minLoad));
      }
      before = now;
    }
  }
}

TEST(ImplicitPartlyFilledPump, SmallChargeScanOfAnEightThousandFootWellGivesCards) {
  // 8000 ft of API 86 rods over a 1.06-in plunger (0.8825 in2) on the
  // C-1280D-427-144 at N/No 0.3 (0.3 x 245,000 / 8000 = 9.1875
  // strokes/min), water, the fluid level at the pump, gas of compression
  // 0.5 (exponent 1 + 1.08 x 0.5 = 1.54). By hand at fillage 0.8 and the
  // 150.4-in pump stroke: Pd = 8000 x 0.43333 + 14.7 = 3481.3 psia, V0 =
  // 0.2 x 150.4 x 0.8825 + 1 = 27.5 in3, squeezed to V1 = 27.5 x (14.7 /
  // 3481.3)^(1 / 1.54) = 0.79 in3, so the travelling valve opens (27.5 -
  // 0.79) / 0.8825 = 30.3 in below the top: 120.1 in of net stroke. Fillage
  // 0.800 and 0.802 and damping 0.100 gave no card.
  const DeepWell well{8000.0, 86, 1.06, "C-1280D-427-144", 9.1875, 0.1, 1.0, 0.8, 0.5};
  expectScansGiveSmoothCards(well, {{"fillage", &DeepWell::fillage, {0.796, 0.798, 0.800, 0.802, 0.804}, 0.4, 0.005},
                                    {"damping", &DeepWell::damping, {0.095, 0.100, 0.105}, 0.6, 0.01}});
}

TEST(ImplicitPartlyFilledPump, SmallChargeSpeedScanGivesCards) {
  // 8000 ft of API 86 rods over a 1.25-in plunger (1.227 in2) on the
  // C-1280D-427-144, fillage 0.6, no gas given (exponent 1.27), 7.63 to
  // 7.71 strokes/min. By hand at a 142-in pump stroke: V0 = 0.4 x 142 x
  // 1.227 + 1 = 70.7 in3, squeezed to V1 = 70.7 x (14.7 / 3481.3)^(1 /
  // 1.27) = 0.95 in3: the travelling valve opens (70.7 - 0.95) / 1.227 =
  // 56.8 in below the top, 85.2 in of net stroke. 7.63 and 7.71
  // strokes/min gave no card.
  const DeepWell well{8000.0, 86, 1.25, "C-1280D-427-144", 7.7, 0.1, 1.0, 0.6};
  expectScansGiveSmoothCards(well, {{"speed", &DeepWell::spm, {7.63, 7.65, 7.67, 7.69, 7.71}, 1.0, 0.02}});
}

TEST(ImplicitPartlyFilledPump, SmallChargeScanOfAFourteenThousandFootWellGivesCards) {
  // 14,000 ft of API 97 rods over a 1.25-in plunger on the C-1280D-427-144
  // at N/No 0.3 (5.25 strokes/min), gas of compression 0.5 (exponent
  // 1.54), fillage 0.6. By hand at a 110.8-in pump stroke: Pd = 14,000 x
  // 0.43333 + 14.7 = 6081.3 psia, V0 = 0.4 x 110.8 x 1.227 + 1 = 55.4 in3,
  // V1 = 55.4 x (14.7 / 6081.3)^(1 / 1.54) = 1.11 in3: the valve opens
  // (55.4 - 1.11) / 1.227 = 44.2 in below the top, 66.6 in of net stroke.
  // Fillage 0.598 and 0.600, damping 0.095 and 0.100 and 5.25 strokes/min
  // gave no card.
  const DeepWell well{14000.0, 97, 1.25, "C-1280D-427-144", 5.25, 0.1, 1.0, 0.6, 0.5};
  expectScansGiveSmoothCards(well, {{"fillage", &DeepWell::fillage, {0.598, 0.600, 0.602}, 0.4, 0.005},
                                    {"damping", &DeepWell::damping, {0.095, 0.100, 0.105}, 0.6, 0.01},
                                    {"speed", &DeepWell::spm, {5.23, 5.25, 5.27}, 1.0, 0.02}});
}

TEST(ImplicitPartlyFilledPump, SmallChargeScanOfAnElevenThousandFootWellGivesCards) {
  // 11,000 ft of API 97 rods over a 1.25-in plunger on the C-1280D-427-144
  // at N/No 0.3 (6.682 strokes/min), no gas given (exponent 1.27), a
  // rod-tubing friction coefficient of 0.2 (the well is vertical: the rods
  // press on no tubing, and it takes no effect), fillage 0.6. By hand at a
  // 146.6-in pump stroke: Pd = 11,000 x 0.43333 + 14.7 = 4781.3 psia, V0 =
  // 0.4 x 146.6 x 1.227 + 1 = 73.0 in3, V1 = 73.0 x (14.7 / 4781.3)^(1 /
  // 1.27) = 0.77 in3: the valve opens (73.0 - 0.77) / 1.227 = 58.9 in below
  // the top, 87.7 in of net stroke. Fillage 0.600, damping 0.085 and 0.100
  // and 6.68 strokes/min gave no card.
  DeepWell well{11000.0, 97, 1.25, "C-1280D-427-144", 0.3 * 245000.0 / 11000.0, 0.1, 1.0, 0.6};
  well.friction = 0.2;
  expectScansGiveSmoothCards(well, {{"fillage", &DeepWell::fillage, {0.598, 0.600, 0.602}, 0.4, 0.005},
                                    {"damping", &DeepWell::damping, {0.085, 0.090, 0.095, 0.100}, 0.6, 0.01},
                                    {"speed", &DeepWell::spm, {6.66, 6.68, 6.70}, 1.0, 0.02}});
}

// A sweep of deep partly filled wells at N/No 0.3 on the C-1280D-427-144:
// 11,000, 13,000 and 14,000 ft of API 87 and API 97 rods over a 1.25-in
// plunger, fillage 0.6 and 0.7, water, the fluid level at the pump, without
// gas given (exponent 1.27) or with compression 0.5 (exponent 1.54). Three
// of them gave no card (the chamber-pressure iteration at its limit): API
// 97 at 11,000 ft, fillage 0.6 without gas; API 87 at 13,000 ft, fillage 0.7
// without gas; API 97 at 14,000 ft, fillage 0.6 with gas, as 3 of 840 such
// wells did (10,000 to 14,000 ft, six rod strings, fillage 0.3 to 0.9, two
// units). Each gives a card that the gas law explains (expectSoundCard:
// by hand as for the scans above, Pd = depth x 0.43333 + 14.7 psia, V0 =
// (1 - fillage) S Ap + 1 in3, V1 = V0 (Pi / Pd)^(1/n)).
void expectDeepSweepGivesCards(double compression) {
  for (const double depth : {11000.0, 13000.0, 14000.0}) {
    for (const int api : {87, 97}) {
      for (const double fillage : {0.6, 0.7}) {
        SCOPED_TRACE(testing::Message() << depth << " ft, API " << api << ", fillage " << fillage);
        DeepWell w{depth, api, 1.25, "C-1280D-427-144", 0.3 * 245000.0 / depth, 0.1, 1.0, fillage, compression};
        Engine h;
        ASSERT_NO_FATAL_FAILURE(describe(h, w));
        expectSoundCard(h, w.plunger, w.depth, w.sg, w.fillage, w.compression);
      }
    }
  }
}

TEST(ImplicitPartlyFilledPump, DeepPartlyFilledWellsWithoutGasGiveCards) { expectDeepSweepGivesCards(0.0); }

TEST(ImplicitPartlyFilledPump, DeepPartlyFilledWellsWithGasGiveCards) { expectDeepSweepGivesCards(0.5); }

TEST(ImplicitPartlyFilledPump, NearlyEmptyDeepPumpDischargesWhereTheGasLawSays) {
  // 14,000 ft of API 86 rods over a 1.06-in plunger (0.8825 in2) on the
  // C-456D-256-144 at N/No 0.3 (5.25 strokes/min), damping 0.1, water, gas
  // of compression 0.5 (exponent 1.54), fillage 0.03 to 0.07. By hand at
  // fillage 0.05 and a 100-in stroke: V0 = 0.95 x 100 x 0.8825 + 1 =
  // 84.8 in3, squeezed from 14.7 to 6081 psia (14,000 ft x 0.43333 + 14.7)
  // to V1 = 84.8 x (14.7 / 6081)^(1 / 1.54) = 1.7 in3: the travelling valve
  // opens (84.8 - 1.7) / 0.8825 = 94.2 in below the top, 5.8 in above the
  // bottom. The valve never opened: the pump held a charge of 108-111 in3,
  // more than its whole displacement and dead volume (95-101 in3), and its
  // load stayed 0.06-0.19 Fo above zero. expectSoundCard checks where the
  // valve opens and the work enclosed; the stroke moves smoothly from
  // fillage 0.06 to 0.07 (it jumped 106.85 -> 101.09 in).
  std::vector<double> strokes;
  for (double fillage : {0.03, 0.05, 0.06, 0.07}) {
    SCOPED_TRACE(testing::Message() << "fillage " << fillage);
    DeepWell w{14000.0, 86, 1.06, "C-456D-256-144", 5.25, 0.1, 1.0, fillage};
    w.compression = 0.5;
    Engine h;
    ASSERT_NO_FATAL_FAILURE(describe(h, w));
    expectSoundCard(h, w.plunger, w.depth, w.sg, w.fillage, w.compression);
    strokes.push_back(GetWaveResults(h).pred.pumpStroke);
  }
  // 0.01 of fillage is 0.01 x 100 in x 0.8825 in2 = 0.9 in3 of gas, about
  // 1 in of where the valve opens; the gross stroke moves by less.
  EXPECT_NEAR(strokes[3], strokes[2], 1.0);
}

TEST(ImplicitPartlyFilledPump, GasAtTheFirstStepSaysWhy) {
  // As in the solver test of the same failure: 500 psi on the casing and
  // free tubing let the plunger fall against the barrel at the run's first
  // step, before any stroke could size the gas.
  implicittest::Well w;
  w.fillage = 0.5;
  w.pressureCasing = 500.0;
  w.fluidLevel = 0.0;
  w.anchor = 0.0;
  Engine h;
  ASSERT_NO_FATAL_FAILURE(implicittest::describe(h, w));
  LogCapture log;
  ASSERT_EQ(RunDesign(h), 1);
  EXPECT_TRUE(log.contains("CalcWavePredExperimental(): mxc solve failed (iostat=-8529)"));
  EXPECT_TRUE(log.contains("CalcWavePredExperimental(): the partly filled pump took in gas at the first step of the "
                           "run (the plunger fell against the barrel at once), before any stroke could size the gas"));
}

}  // namespace
