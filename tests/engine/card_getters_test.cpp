// The card getters and resizers through the exported interface: the frame on
// every export, what a fresh object reports, the measured card read back as
// loaded (and no pump card before a run has diagnosed it), the upscaled card
// redrawn at another point count, and the predicted card thinned to the
// host's maximum.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/engine/results_well.h"
#include "tests/log_capture.h"
#include "vorn.h"

namespace {

// Every card getter with one call shape: handle and two output arrays
// (the one-array getters write to the first).
struct Getter {
  const char* name;
  std::function<int(vorn_opaque*, double*, double*)> call;
};

std::vector<Getter> cardGetters() {
  std::vector<Getter> g;
#define PAIR(f) g.push_back({#f, [](vorn_opaque* h, double* a, double* b) { return f(h, a, b); }})
#define ONE(f) g.push_back({#f, [](vorn_opaque* h, double* a, double*) { return f(h, a); }})
#define COLORS(f) \
  g.push_back({#f, [](vorn_opaque* h, double* a, double*) { return f(h, reinterpret_cast<int32_t*>(a)); }})
#define SIDE(X)                                  \
  PAIR(Get##X##Dyno);                            \
  PAIR(Get##X##Pump);                            \
  COLORS(Get##X##PumpColors);                    \
  ONE(Get##X##PumpVelocity);                     \
  ONE(Get##X##PumpVelocityNormalized);           \
  ONE(Get##X##PumpChamberPressure);              \
  ONE(Get##X##PumpChamberPressureNormalized)
  SIDE(Measured);
  SIDE(Upscaled);
  SIDE(Pred);
  SIDE(Pfric);
  ONE(GetPredPumpDragForce);
  ONE(GetPredRodDragForce);
  PAIR(GetPredDragProfile);
  g.push_back({"GetIntermediateCard", [](vorn_opaque* h, double* a, double* b) {
                 return GetIntermediateCard(h, 0, 1, a, b);
               }});
  g.push_back({"GetIntermediateTimeSlice", [](vorn_opaque* h, double* a, double* b) {
                 return GetIntermediateTimeSlice(h, 0, 1, a, b);
               }});
#undef SIDE
#undef COLORS
#undef ONE
#undef PAIR
  return g;
}

// A band-limited card of N points: position 24 - 24 cos(w) + 3 sin(2w) in,
// load 9000 + 3000 sin(w) lb. Three terms of each series reproduce it.
double cardPosition(double x) { return 24.0 - 24.0 * std::cos(2 * M_PI * x) + 3.0 * std::sin(4 * M_PI * x); }
double cardLoad(double x) { return 9000.0 + 3000.0 * std::sin(2 * M_PI * x); }

void loadCard(vorn_opaque* h, int n, std::vector<double>& pos, std::vector<double>& load) {
  pos.resize(n);
  load.resize(n);
  for (int i = 0; i < n; ++i) {
    pos[i] = cardPosition(static_cast<double>(i) / n);
    load[i] = cardLoad(static_cast<double>(i) / n);
  }
  ASSERT_EQ(LoadDyn(h, pos.data(), load.data(), n, 7.5), 1);
}

int count(const std::vector<std::string>& lines, const std::string& text) {
  int n = 0;
  for (const auto& l : lines) n += l == text;
  return n;
}

}  // namespace

TEST(CardGettersApi, NullHandleAndNullPointers) {
  LogCapture log;
  Engine e;
  double a[4], b[4];
  const auto getters = cardGetters();
  for (const Getter& g : getters) {
    EXPECT_EQ(g.call(nullptr, a, b), 0) << g.name;
    EXPECT_EQ(g.call(e, nullptr, b), 0) << g.name;
  }
  const auto lines = log.take();
  EXPECT_EQ(count(lines, "FFI Error: null handle"), static_cast<int>(getters.size()));
  EXPECT_EQ(count(lines, "FFI Error: null pointer"), static_cast<int>(getters.size()));

  // Second output array null where there is one.
  EXPECT_EQ(GetPredPump(e, a, nullptr), 0);
  EXPECT_EQ(GetIntermediateTimeSlice(e, 0, 1, a, nullptr), 0);
  EXPECT_EQ(count(log.take(), "FFI Error: null pointer"), 2);

  for (auto f : {GetMeasuredDynoPointCount, GetUpscaledDynoPointCount, GetPredDynoPointCount,
                 GetPfricDynoPointCount, GetPredDragForceCount, GetPredDragProfileCount})
    EXPECT_EQ(f(nullptr), 0);
  EXPECT_EQ(SetUpscaledDynoPointCount(nullptr, 100), 0);
  EXPECT_EQ(SetPredDynoPointCount(nullptr, 100), 0);
  EXPECT_EQ(count(log.take(), "FFI Error: null handle"), 8);
}

TEST(CardGettersApi, AFreshObjectHasNoCards) {
  Engine e;
  EXPECT_EQ(GetMeasuredDynoPointCount(e), 0);
  EXPECT_EQ(GetUpscaledDynoPointCount(e), 0);
  EXPECT_EQ(GetPredDynoPointCount(e), 0);
  EXPECT_EQ(GetPfricDynoPointCount(e), 0);
  EXPECT_EQ(GetPredDragForceCount(e), 0);
  EXPECT_EQ(GetPredDragProfileCount(e), 0);
  double a[1] = {-1.0}, b[1] = {-1.0};
  // The measured card, the host's input, has no points and writes nothing;
  // no run has worked anything out, so no getter of a result succeeds; the
  // upscaled card has no arrays to read.
  EXPECT_EQ(GetMeasuredDyno(e, a, b), 1);
  EXPECT_EQ(GetPredPump(e, a, b), 0);
  EXPECT_EQ(GetMeasuredPump(e, a, b), 0);
  EXPECT_EQ(GetUpscaledDyno(e, a, b), 0);
  EXPECT_EQ(GetPfricPump(e, a, b), 0);
  EXPECT_EQ(GetMeasuredPumpVelocityNormalized(e, a), 0);
  EXPECT_EQ(GetPredDragProfile(e, a, b), 0);
  EXPECT_EQ(a[0], -1.0);
}

TEST(CardGettersApi, TheMeasuredCardReadsBackAsLoaded) {
  Engine e;
  std::vector<double> pos, load;
  loadCard(e, 360, pos, load);
  ASSERT_EQ(GetMeasuredDynoPointCount(e), 360);
  std::vector<double> p(360), l(360), v(360), vn(360);
  std::vector<int32_t> c(360, -1);
  ASSERT_EQ(GetMeasuredDyno(e, p.data(), l.data()), 1);
  EXPECT_EQ(p, pos);
  EXPECT_EQ(l, load);
  // No run yet: no pump card has been diagnosed, and none is handed out
  // (zeros would read as one).
  std::fill(p.begin(), p.end(), -1.0);
  EXPECT_EQ(GetMeasuredPump(e, p.data(), l.data()), 0);
  EXPECT_EQ(GetMeasuredPumpColors(e, c.data()), 0);
  EXPECT_EQ(GetMeasuredPumpVelocity(e, v.data()), 0);
  EXPECT_EQ(GetMeasuredPumpVelocityNormalized(e, vn.data()), 0);
  for (int i = 0; i < 360; ++i) {
    EXPECT_EQ(p[i], -1.0);
    EXPECT_EQ(c[i], -1);
  }
}

TEST(CardGettersApi, TheUpscaledCardIsRedrawnAtTheCountAsked) {
  LogCapture log;
  Engine e;
  SetFourierCoeffCountPos(e, 3);  // mean and harmonics 1, 2
  SetFourierCoeffCountLoad(e, 3);
  std::vector<double> pos, load;
  loadCard(e, 200, pos, load);

  for (int bad : {0, -5, 30001}) EXPECT_EQ(SetUpscaledDynoPointCount(e, bad), 0);
  EXPECT_TRUE(log.contains("FFI Error: invalid count 30001 (max 30000)"));
  EXPECT_EQ(GetUpscaledDynoPointCount(e), 0);

  // Twice the points: every second one falls on a measured sample, and the
  // series of a band-limited card passes through its samples.
  ASSERT_EQ(SetUpscaledDynoPointCount(e, 400), 1);
  ASSERT_EQ(GetUpscaledDynoPointCount(e), 400);
  std::vector<double> up(400), ul(400);
  ASSERT_EQ(GetUpscaledDyno(e, up.data(), ul.data()), 1);
  for (int i = 0; i < 400; i += 2) {
    EXPECT_NEAR(up[i], pos[i / 2], 1e-9) << i;
    EXPECT_NEAR(ul[i], load[i / 2], 1e-7) << i;
  }
  EXPECT_NEAR(up[1], cardPosition(1.0 / 400), 1e-9);
  // Its pump card is not handed out until a run has diagnosed it.
  EXPECT_EQ(GetUpscaledPump(e, up.data(), ul.data()), 0);
}

TEST(CardGettersApi, ThePredictedCardIsThinnedToTheHostsMaximum) {
  LogCapture quiet;
  Engine e;
  resultswell::Design d;
  d.pfric = false;
  resultswell::apply(e, d);
  ASSERT_EQ(RunDesign(e), 1);
  const int n = GetWaveParamsReadOnly(e).predPointCount;  // some 2500 points a stroke
  ASSERT_GT(n, 2400);
  EXPECT_EQ(GetPredDynoPointCount(e), n);

  WaveSettings_t s = GetWaveSettings(e);
  s.maxOutputPoints = 1200;  // step ceil(n/1200): points 0, step, 2 step, ... below n
  ASSERT_EQ(SetWaveSettings(e, s), 1);
  const int step = (1200 + n - 1) / 1200;
  ASSERT_GE(step, 3);
  const int thinned = (n + step - 1) / step;
  ASSERT_EQ(GetPredDynoPointCount(e), thinned);
  std::vector<double> all(n), p(thinned), l(thinned), nv(thinned);
  EXPECT_EQ(GetPredPump(e, p.data(), l.data()), 1);
  EXPECT_EQ(GetPredPumpVelocityNormalized(e, nv.data()), 1);

  s.maxOutputPoints = 1000;  // 1000 or less: every point
  ASSERT_EQ(SetWaveSettings(e, s), 1);
  EXPECT_EQ(GetPredDynoPointCount(e), n);
  std::vector<double> l2(n);
  ASSERT_EQ(GetPredPump(e, all.data(), l2.data()), 1);
  for (int i = 0; i < thinned; ++i) EXPECT_EQ(p[i], all[step * i]) << i;

  EXPECT_EQ(SetPredDynoPointCount(e, 0), 0);
  EXPECT_EQ(SetPredDynoPointCount(e, 30001), 0);
  EXPECT_EQ(GetPredDynoPointCount(e), n);

  // A predicted card resized by the host holds no prediction until the
  // next run: no points are counted and none handed out.
  ASSERT_EQ(SetPredDynoPointCount(e, 2500), 1);
  EXPECT_EQ(GetPredDynoPointCount(e), 0);
  EXPECT_EQ(GetPredPump(e, p.data(), l.data()), 0);
  ASSERT_EQ(RunDesign(e), 1);
  EXPECT_EQ(GetPredDynoPointCount(e), n);
}

TEST(CardGettersApi, PumpFrictionIsEmptyWithoutThePass) {
  Engine e;
  WaveSettings_t s = GetWaveSettings(e);
  s.runPfric = true;
  ASSERT_EQ(SetWaveSettings(e, s), 1);
  s.runPfric = false;  // releases the pass
  ASSERT_EQ(SetWaveSettings(e, s), 1);
  double a[1], b[1];
  EXPECT_EQ(GetPfricDynoPointCount(e), 0);
  EXPECT_EQ(GetPfricDyno(e, a, b), 0);
  EXPECT_EQ(GetPfricPumpVelocityNormalized(e, a), 0);
}

TEST(CardGettersApi, IntermediateCardsOfAnUnknownType) {
  LogCapture log;
  Engine e;
  double a[1], b[1];
  EXPECT_EQ(GetIntermediateCard(e, 0, 7, a, b), 0);
  EXPECT_EQ(GetIntermediateTimeSlice(e, 0, 0, a, b), 0);
  EXPECT_EQ(count(log.take(), "Invalid dyno type"), 2);
  // Nothing worked out: no card at depth, no time slice.
  EXPECT_EQ(GetIntermediateCard(e, 0, 2, a, b), 0);
  EXPECT_EQ(GetIntermediateTimeSlice(e, 0, 2, a, b), 0);
}

// A fresh object with cards but no rod strings: every analysis fails. None of
// them hands out what it was to compute (zeros would read as a card), nor
// counts points of it; the measured and upscaled surface cards, which are
// inputs, keep their counts and still read back.
TEST(CardGettersApi, FailedAnalysesHandOutNoResults) {
  LogCapture log;
  Engine e;
  SetFourierCoeffCountPos(e, 3);
  SetFourierCoeffCountLoad(e, 3);
  std::vector<double> pos, load;
  loadCard(e, 200, pos, load);
  ASSERT_EQ(SetUpscaledDynoPointCount(e, 300), 1);
  ASSERT_EQ(SetPredDynoPointCount(e, 400), 1);
  WaveSettings_t s = GetWaveSettings(e);
  s.runPfric = true;
  ASSERT_EQ(SetWaveSettings(e, s), 1);
  ASSERT_EQ(RunDesign(e), 1);
  ValidationIssue_t issues[64];
  const int found = ValidateDesign(e, issues, 64);
  std::vector<int> codes;
  for (int i = 0; i < found; ++i) codes.push_back(issues[i].code);
  for (int code : {8001, 8002, 8003, 8005})
    EXPECT_NE(std::find(codes.begin(), codes.end(), code), codes.end()) << code;

  EXPECT_EQ(GetMeasuredDynoPointCount(e), 200);
  EXPECT_EQ(GetUpscaledDynoPointCount(e), 300);
  EXPECT_EQ(GetPredDynoPointCount(e), 0);
  EXPECT_EQ(GetPfricDynoPointCount(e), 0);
  const size_t n = 1000;
  for (const Getter& g : cardGetters()) {
    const std::string name = g.name;
    const bool input = name == "GetMeasuredDyno" || name == "GetUpscaledDyno";
    std::vector<double> a(n, -1.0), b(n, -1.0);
    EXPECT_EQ(g.call(e, a.data(), b.data()), input ? 1 : 0) << name;
    if (input) continue;
    EXPECT_EQ(std::count(a.begin(), a.end(), -1.0), static_cast<long>(n)) << name;
    EXPECT_EQ(std::count(b.begin(), b.end(), -1.0), static_cast<long>(n)) << name;
  }
  for (int type = 1; type <= 4; ++type) {
    std::vector<double> a(n, -1.0), b(n, -1.0);
    EXPECT_EQ(GetIntermediateCard(e, 0, type, a.data(), b.data()), 0) << type;
    EXPECT_EQ(GetIntermediateTimeSlice(e, 0, type, a.data(), b.data()), 0) << type;
    EXPECT_EQ(a[0], -1.0) << type;
  }
  std::vector<double> a(200), b(200);
  ASSERT_EQ(GetMeasuredDyno(e, a.data(), b.data()), 1);
  EXPECT_EQ(a[17], pos[17]);
}

// Only the implicit solver (algorithm 2) models the pump chamber. After the
// diagnostic analyses and a prediction by any other solver the chamber
// pressure getters say there is nothing to read, rather than hand out zeros
// that would read as a chamber at the wellhead's pressure.
TEST(CardGettersApi, TheChamberPressureIsHandedOutOnlyWhereASolverComputedIt) {
  LogCapture quiet;
  for (int type : {STANDARD, OLD, EXPERIMENTAL, STANDARD_LOADING_MODEL}) {
    SCOPED_TRACE(::testing::Message() << "algorithm " << type);
    Engine e;
    TaperBase_t t{};
    t.length = 4000.0;
    t.diameter = 0.875;
    ASSERT_EQ(SetDiagTapers(e, &t, 1, 1.0), 1);
    ASSERT_EQ(SetPredTapers(e, &t, 1, 1.0), 1);
    SetFourierCoeffCountPos(e, 3);
    SetFourierCoeffCountLoad(e, 3);
    std::vector<double> pos, load;
    loadCard(e, 200, pos, load);
    ASSERT_EQ(SetUpscaledDynoPointCount(e, 300), 1);
    WaveParams_t p = GetWaveParams(e);
    p.fo = 3000.0;
    p.predSpm = 5.0;
    p.predDampUp = p.predDampDn = p.diagDampUp = p.diagDampDn = 0.1;
    p.usePumpingUnitForPosition = true;
    ASSERT_EQ(SetWaveParams(e, p), 1);
    WaveSettings_t s = GetWaveSettings(e);
    s.predAlgorithmType = type;
    ASSERT_EQ(SetWaveSettings(e, s), 1);
    ASSERT_EQ(RunDesign(e), 1);

    const size_t n = 5000;
    std::vector<double> a(n, -1.0), b(n, -1.0);
    ASSERT_EQ(GetMeasuredPump(e, a.data(), b.data()), 1);
    ASSERT_EQ(GetUpscaledPump(e, a.data(), b.data()), 1) << quiet.last();
    ASSERT_EQ(GetPredPump(e, a.data(), b.data()), 1) << quiet.last();
    std::fill(a.begin(), a.end(), -1.0);
    for (auto getter : {GetMeasuredPumpChamberPressure, GetMeasuredPumpChamberPressureNormalized,
                        GetUpscaledPumpChamberPressure, GetUpscaledPumpChamberPressureNormalized}) {
      EXPECT_EQ(getter(e, a.data()), 0);
    }
    const int pred = type == EXPERIMENTAL ? 1 : 0;
    EXPECT_EQ(GetPredPumpChamberPressure(e, a.data()), pred);
    if (!pred) {
      EXPECT_EQ(std::count(a.begin(), a.end(), -1.0), static_cast<long>(n));
    }
    EXPECT_EQ(GetPredPumpChamberPressureNormalized(e, a.data()), pred);
  }
}
