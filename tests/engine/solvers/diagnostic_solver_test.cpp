// The diagnostic analyses as a host drives them, through the exported
// interface: the damping of each half of the stroke follows the polished
// rod's motion on the measured, the upscaled and the pump-friction side, and
// a deviated well with rod-tubing friction is diagnosed with a word that the
// friction is left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/engine/rod_sections.h"
#include "tests/log_capture.h"
#include "vorn.h"

namespace {

struct Card {
  std::vector<double> position, load;
  explicit Card(int n = 0) : position(n), load(n) {}
};

double range(const std::vector<double>& a) {
  const auto mm = std::minmax_element(a.begin(), a.end());
  return *mm.second - *mm.first;
}

// Light damping up, heavy down: the split matters.
void setDamping(vorn_opaque* h, double up, double dn) {
  WaveParams_t p = GetWaveParams(h);
  p.diagDampUp = p.predDampUp = up;
  p.diagDampDn = p.predDampDn = dn;
  ASSERT_EQ(SetWaveParams(h, p), 1);
}

// One stroke of n points at 8 strokes/min: a polished-rod motion of some
// 120 in whose second harmonic moves the bottom and the top off the card's
// start and middle (for n = 400 to points 385 and 215: an upstroke of 230
// points, a downstroke of 170), as a unit's uneven strokes do, with the
// loads of a working pump.
Card strokeCard(int n) {
  Card c(n);
  for (int i = 0; i < n; ++i) {
    const double t = 2.0 * M_PI * i / n;
    c.position[i] = 60.0 * (1.0 - std::cos(t)) + 8.0 * std::sin(2.0 * t);
    c.load[i] = 17000.0 + 4500.0 * std::sin(t) + 1500.0 * std::cos(2.0 * t) - 900.0 * std::sin(3.0 * t);
  }
  return c;
}

// The same stroke recorded from `shift` points later.
Card rotated(const Card& c, int shift) {
  const int n = static_cast<int>(c.position.size());
  Card r(n);
  for (int i = 0; i < n; ++i) {
    r.position[i] = c.position[(i + shift) % n];
    r.load[i] = c.load[(i + shift) % n];
  }
  return r;
}

struct PumpCards {
  Card measured, upscaled;
};

// The 8000-ft three-taper string in water; the measured card and its
// upscaled card of the same point count (20 terms each way) diagnosed.
PumpCards diagnose(const Card& card) {
  PumpCards out;
  Engine h;
  const TaperBase_t rods[3] = {rod(2000.0, 1.0), rod(2500.0, 0.875), rod(3500.0, 0.75)};
  EXPECT_EQ(SetDiagTapers(h, rods, 3, 1.0), 1);
  setDamping(h, 0.05, 0.3);
  WaveSettings_t s = GetWaveSettings(h);
  s.skipPred = true;
  EXPECT_EQ(SetWaveSettings(h, s), 1);
  SetFourierCoeffCountPos(h, 20);
  SetFourierCoeffCountLoad(h, 20);
  const int n = static_cast<int>(card.position.size());
  EXPECT_EQ(LoadDyn(h, card.position.data(), card.load.data(), n, 8.0), 1);
  EXPECT_EQ(SetUpscaledDynoPointCount(h, n), 1);
  EXPECT_EQ(RunDesign(h), 1);
  EXPECT_EQ(GetMeasuredDynoPointCount(h), n);
  EXPECT_EQ(GetUpscaledDynoPointCount(h), n);
  out.measured = Card(n);
  out.upscaled = Card(n);
  EXPECT_EQ(GetMeasuredPump(h, out.measured.position.data(), out.measured.load.data()), 1);
  EXPECT_EQ(GetUpscaledPump(h, out.upscaled.position.data(), out.upscaled.load.data()), 1);
  return out;
}

// Largest difference between a pump card and the reference's, the card
// having been recorded `shift` points later.
struct Misfit {
  double position = 0.0, load = 0.0;
};
Misfit misfit(const Card& got, const Card& reference, int shift) {
  Misfit m;
  const int n = static_cast<int>(reference.position.size());
  for (int i = 0; i < n; ++i) {
    m.position = std::max(m.position, std::fabs(got.position[i] - reference.position[(i + shift) % n]));
    m.load = std::max(m.load, std::fabs(got.load[i] - reference.load[(i + shift) % n]));
  }
  return m;
}

}  // namespace

// Controllers do not all start a card at the bottom. A stroke is the same
// stroke wherever its record begins: its pump card, measured or upscaled, is
// the same card begun at the same point, with damping 0.05 up and 0.3 down as
// with equal damping. Split at half the card's time instead, the card begun a
// quarter stroke later would be damped heavily over most of its rise: its
// pump loads would move by a fifth of their range (1446 of 6986 lb), by 30 %
// begun half a stroke later.
TEST(DiagnosticDamping, AStrokeRecordedFromAnyPointGivesTheSamePumpCard) {
  const int n = 400;
  const Card card = strokeCard(n);
  const PumpCards reference = diagnose(card);
  const double loadRange = range(reference.measured.load), stroke = range(reference.measured.position);
  ASSERT_GT(stroke, 100.0);
  ASSERT_GT(loadRange, 5000.0);
  for (int shift : {n / 4, n / 2, 3 * n / 4, 37}) {
    SCOPED_TRACE("shift " + std::to_string(shift));
    const PumpCards got = diagnose(rotated(card, shift));
    // The march is the same at every point, so the cards agree to rounding;
    // the upscaled one goes through a Fourier fit of the shifted samples.
    const Misfit meas = misfit(got.measured, reference.measured, shift);
    const Misfit upsc = misfit(got.upscaled, reference.upscaled, shift);
    EXPECT_LT(meas.position, 1e-6 * stroke);
    EXPECT_LT(meas.load, 1e-6 * loadRange);
    EXPECT_LT(upsc.position, 1e-6 * stroke);
    EXPECT_LT(upsc.load, 1e-6 * loadRange);
  }
}

namespace {

// 4000 ft of 7/8-in rod in water to a full pump with Fo 3000 lb at 4
// strokes/min, damped 0.05 up and 0.3 down on both sides; the explicit
// solver predicts from the measured card's position series, so the predicted
// card begins where the measured one does: `shift` points of 240 into an
// uneven stroke of some 80 in. The pump-friction pass diagnoses the
// predicted surface card with the same rods and damping.
struct PassCards {
  Card predPump, pfricPump;
  int b = 0;
};

PassCards predictAndPass(int shift) {
  PassCards out;
  Engine h;
  const TaperBase_t r = rod(4000.0, 0.875);
  EXPECT_EQ(SetDiagTapers(h, &r, 1, 1.0), 1);
  EXPECT_EQ(SetPredTapers(h, &r, 1, 1.0), 1);
  const int n = 240;
  Card card(n);
  for (int i = 0; i < n; ++i) {
    const double t = 2.0 * M_PI * (i + shift) / n;
    card.position[i] = 40.0 * (1.0 - std::cos(t)) + 5.0 * std::sin(2.0 * t);
    card.load[i] = 9000.0 + 2000.0 * std::sin(t);
  }
  SetFourierCoeffCountPos(h, 10);
  SetFourierCoeffCountLoad(h, 10);
  EXPECT_EQ(LoadDyn(h, card.position.data(), card.load.data(), n, 4.0), 1);
  WaveParams_t p = GetWaveParams(h);
  p.predSpm = p.diagSpm = 4.0;
  p.fo = 3000.0;
  p.fillage = 1.0;
  p.strokesSimulated = 8;
  p.strokesRecorded = 1;
  p.usePumpingUnitForPosition = false;
  EXPECT_EQ(SetWaveParams(h, p), 1);
  setDamping(h, 0.05, 0.3);
  WaveSettings_t s = GetWaveSettings(h);
  s.predAlgorithmType = STANDARD;
  s.runPfric = true;
  EXPECT_EQ(SetWaveSettings(h, s), 1);
  EXPECT_EQ(RunDesign(h), 1);
  out.b = GetPredDynoPointCount(h);
  const int m = GetPfricDynoPointCount(h);
  out.predPump = Card(out.b);
  out.pfricPump = Card(m);
  EXPECT_EQ(GetPredPump(h, out.predPump.position.data(), out.predPump.load.data()), 1);
  EXPECT_EQ(GetPfricPump(h, out.pfricPump.position.data(), out.pfricPump.load.data()), 1);
  return out;
}

}  // namespace

// Diagnosing a predicted surface card gives back the predicted pump card
// (two independent solvers of the same equation), however the prediction's
// stroke is phased. Point i of the pass averages the predicted points
// trunc(i b / n) to trunc((i + 1) b / n) - 1. The pass keeps to the
// predicted pump loads within 45 lb on average at every phase (43 lb, 178 lb
// at the corners); with the halves split at half the card's time, the stroke
// begun a quarter later would miss them by 192 lb on average and 865 lb at
// worst (0.29 Fo).
TEST(DiagnosticDamping, PumpFrictionPassFollowsThePredictedMotion) {
  LogCapture quiet;
  const double fo = 3000.0;
  for (int shift : {0, 60, 120, 180}) {
    SCOPED_TRACE("shift " + std::to_string(shift));
    const PassCards k = predictAndPass(shift);
    const int n = static_cast<int>(k.pfricPump.load.size());
    ASSERT_GT(k.b, 300);
    ASSERT_EQ(n, 300);
    double misfit = 0.0, worst = 0.0;
    for (int i = 0; i < n; ++i) {
      const int lo = static_cast<int>(static_cast<double>(i) * k.b / n);
      const int hi = static_cast<int>(static_cast<double>(i + 1) * k.b / n);
      double load = 0.0;
      for (int j = lo; j < hi; ++j) load += k.predPump.load[j];
      const double d = std::fabs(k.pfricPump.load[i] - load / (hi - lo));
      misfit += d;
      worst = std::max(worst, d);
    }
    EXPECT_LT(misfit / n, 0.02 * fo);
    EXPECT_LT(worst, 0.1 * fo);
    EXPECT_NEAR(range(k.pfricPump.position), range(k.predPump.position), 0.25);
  }
}

namespace {

int linesWith(const std::vector<std::string>& lines, const std::string& text) {
  int n = 0;
  for (const auto& l : lines) n += l.find(text) != std::string::npos;
  return n;
}

const ValidationIssue_t* findIssue(const std::vector<ValidationIssue_t>& issues, int code) {
  for (const auto& i : issues)
    if (i.code == code) return &i;
  return nullptr;
}

}  // namespace

// The diagnostic has no rod-tubing friction: in a deviated well the drag that
// the polished rod pays on the upstroke and is spared on the downstroke ends
// up in the pump card. A run that leaves it out says so in one line per
// analysis, and the design validation in advisory 6003, whenever a diagnostic
// runs (a measured card, or the pump-friction pass on the predicted one) on
// a survey that leans the rods on the tubing with a coefficient above 0.
TEST(DiagnosticFriction, ADeviatedWellWithFrictionIsDiagnosedWithAWordThatItIsLeftOut) {
  const std::string leftOut =
      "in the deviated well is modelled by predictive algorithm 2 only; the diagnostic leaves it out";
  enum Survey { kVertical, kDeviated, kOneStation };
  struct Case {
    const char* name;
    bool card, pass;  // a measured card; the pump-friction pass
    Survey survey;
    double dynamic, statik;
    const char* line;  // the analysis's line, none when null
  } cases[] = {
      {"card, deviated", true, false, kDeviated, 0.3, 0.4,
       "MEAS: rod-tubing friction (dynamic 0.3, static 0.4) "},
      {"card, deviated, dynamic only", true, false, kDeviated, 0.5, 0.0,
       "MEAS: rod-tubing friction (dynamic 0.5, static 0) "},
      {"card, deviated, no friction", true, false, kDeviated, 0.0, 0.0, nullptr},
      {"card, negative coefficients", true, false, kDeviated, -1.0, -1.0, nullptr},
      {"card, vertical survey", true, false, kVertical, 0.3, 0.4, nullptr},
      // A survey of one station is a vertical hole to the engine.
      {"card, one inclined station", true, false, kOneStation, 0.3, 0.4, nullptr},
      {"pump-friction pass, deviated", false, true, kDeviated, 0.3, 0.4,
       "PFRIC: rod-tubing friction (dynamic 0.3, static 0.4) "},
      // Only the prediction runs: it says so itself (algorithm 0).
      {"prediction only, deviated", false, false, kDeviated, 0.3, 0.4, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Engine h;
    const TaperBase_t r = rod(4000.0, 0.875);
    ASSERT_EQ(SetDiagTapers(h, &r, 1, 1.0), 1);
    ASSERT_EQ(SetPredTapers(h, &r, 1, 1.0), 1);
    // Vertical to 1000 ft, built to 30 degrees by 2000 ft, straight on.
    const double md[] = {0.0, 1000.0, 2000.0, 4000.0}, azi[] = {0.0, 0.0, 0.0, 0.0};
    const double deviated[] = {0.0, 0.0, 30.0, 30.0}, vertical[] = {0.0, 0.0, 0.0, 0.0}, one[] = {30.0};
    if (k.survey == kOneStation) {
      ASSERT_EQ(SetDeviationSurvey(h, 1, md + 2, one, azi), 1);
    } else {
      ASSERT_EQ(SetDeviationSurvey(h, 4, md, k.survey == kDeviated ? deviated : vertical, azi), 1);
    }
    if (k.card) {
      const Card card = strokeCard(200);
      ASSERT_EQ(LoadDyn(h, card.position.data(), card.load.data(), 200, 6.0), 1);
    }
    WaveParams_t p = GetWaveParams(h);
    p.frictionCoef = k.dynamic;
    p.frictionCoefStatic = k.statik;
    p.predSpm = 6.0;
    p.fo = 2000.0;
    p.usePumpingUnitForPosition = !k.card;
    ASSERT_EQ(SetWaveParams(h, p), 1);
    WaveSettings_t s = GetWaveSettings(h);
    s.skipUpsc = true;  // one diagnostic analysis per case
    s.skipPred = k.card;
    s.runPfric = k.pass;
    ASSERT_EQ(SetWaveSettings(h, s), 1);

    LogCapture log;
    ASSERT_EQ(RunDesign(h), 1);
    const std::vector<std::string> lines = log.take();
    EXPECT_EQ(linesWith(lines, leftOut), k.line ? 1 : 0);
    if (k.line) {
      EXPECT_EQ(linesWith(lines, std::string(k.line) + leftOut), 1);
    }

    std::vector<ValidationIssue_t> issues(64);
    issues.resize(static_cast<size_t>(ValidateDesign(h, issues.data(), static_cast<int>(issues.size()))));
    const ValidationIssue_t* advisory = findIssue(issues, 6003);
    ASSERT_EQ(advisory != nullptr, k.line != nullptr);
    if (advisory) {
      EXPECT_EQ(advisory->severity, Advisory);
      EXPECT_EQ(advisory->valueA, k.dynamic);
      EXPECT_EQ(advisory->valueB, k.statik);
    }
  }
}
