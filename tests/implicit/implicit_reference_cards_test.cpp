// The implicit solver's output, bit for bit, on wells that reach every part
// of its time stepping: a vertical well with cards at every depth, a fast
// well with fluid inertia and tubing pressure driven by a measured card, a
// part-filled pump compressing gas, and a deviated well whose rods stick and
// slip on the tubing. Each series is reduced to a 64-bit hash of its values'
// bit patterns and compared with tests/data/implicit/reference_cards.txt.
//
// This guards rewrites of the solver's code that must not change a single
// number (splitting functions, naming constants, moving work between files).
// A change of the physics or of the time scheme does change the numbers: its
// own tests check it against hand values, and the reference is then written
// anew with
//   VORN_WRITE_IMPLICIT_REFERENCE=tests/data/implicit/reference_cards.txt
//   build/tests/vorn_api_tests --gtest_filter='ImplicitReferenceCards.*'
// (the variable set for the test program's run)
// and committed with the change, saying why it moved.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/implicit/implicit_well.h"
#include "tests/log_capture.h"
#include "vorn.h"

namespace {

const char* const kReferenceFile = VORN_TEST_DATA "/implicit/reference_cards.txt";

uint64_t hashOf(const std::vector<double>& values) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (double v : values) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int b = 0; b < 8; ++b) {
      h ^= (bits >> (8 * b)) & 0xFFu;
      h *= 1099511628211ull;
    }
  }
  return h;
}

// The implicit solver tests' well (a 1.75-in plunger lifting water from the
// 5000-ft pump, the fluid load from the column), with what these runs add.
struct Case {
  const char* name;
  implicittest::Well well;
  bool fluidInertia = false;
  bool cards = false;
  bool measuredMotion = false;
};

void describe(vorn_opaque* h, const Case& c) {
  ASSERT_NO_FATAL_FAILURE(implicittest::describe(h, c.well));
  if (c.measuredMotion) {
    const int m = 360;
    std::vector<double> pos(m), load(m);
    for (int i = 0; i < m; ++i) {
      const double a = 2.0 * M_PI * i / m;
      pos[i] = 50.0 - 50.0 * std::cos(a) + 3.0 * std::sin(2.0 * a);
      load[i] = 9000.0 + 5000.0 * std::sin(a);
    }
    SetFourierCoeffCountPos(h, 5);
    SetFourierCoeffCountLoad(h, 5);
    ASSERT_EQ(LoadDyn(h, pos.data(), load.data(), m, c.well.spm), 1);
    WaveParams_t p = GetWaveParams(h);
    p.usePumpingUnitForPosition = false;
    ASSERT_EQ(SetWaveParams(h, p), 1);
  }
  WaveSettings_t s = GetWaveSettings(h);
  s.fluidInertia = c.fluidInertia;
  s.maxOutputPoints = -1;
  ASSERT_EQ(SetWaveSettings(h, s), 1);
  if (c.cards) {
    ASSERT_EQ(SetSaveIntermediateCards(h, false, true), 1);
  }
}

// Every series the host can read after the run, by name.
std::map<std::string, std::vector<double>> outputs(vorn_opaque* h, bool cards) {
  std::map<std::string, std::vector<double>> o;
  const int n = GetPredDynoPointCount(h);
  if (n <= 0) return o;
  const size_t un = static_cast<size_t>(n);
  std::vector<double> a(un), b(un);
  EXPECT_EQ(GetPredDyno(h, a.data(), b.data()), 1);
  o["surface position"] = a;
  o["surface load"] = b;
  EXPECT_EQ(GetPredPump(h, a.data(), b.data()), 1);
  o["pump position"] = a;
  o["pump load"] = b;
  EXPECT_EQ(GetPredPumpVelocity(h, a.data()), 1);
  o["pump velocity"] = a;
  EXPECT_EQ(GetPredPumpChamberPressure(h, a.data()), 1);
  o["chamber pressure"] = a;
  std::vector<int32_t> colours(un);
  EXPECT_EQ(GetPredPumpColors(h, colours.data()), 1);
  o["pump colours"] = std::vector<double>(colours.begin(), colours.end());
  if (GetPredDragForceCount(h) == n) {
    EXPECT_EQ(GetPredPumpDragForce(h, a.data()), 1);
    o["pump drag"] = a;
    EXPECT_EQ(GetPredRodDragForce(h, a.data()), 1);
    o["rod drag"] = a;
  }
  const int m = GetPredRodLoadingCount(h);
  if (m > 0) {
    std::vector<double> depth(m), hi(m), lo(m), hiPct(m), loPct(m);
    EXPECT_EQ(GetPredRodLoading(h, depth.data(), hi.data(), lo.data(), hiPct.data(), loPct.data()), 1);
    o["profile depth"] = depth;
    o["profile max load"] = hi;
    o["profile min load"] = lo;
  }
  const int s = GetPredSideLoadCount(h);
  if (s > 0) {
    std::vector<double> depth(s), side(s), drag(s);
    EXPECT_EQ(GetPredSideLoad(h, depth.data(), side.data(), drag.data()), 1);
    o["side load"] = side;
    o["side drag"] = drag;
  }
  std::vector<double> cardPos, cardLoad;
  for (int row = 0; cards; ++row) {
    std::vector<double> pos(un), load(un);
    if (GetIntermediateCard(h, row, 3, pos.data(), load.data()) != 1 || row > 100000) break;
    cardPos.insert(cardPos.end(), pos.begin(), pos.end());
    cardLoad.insert(cardLoad.end(), load.begin(), load.end());
  }
  if (!cardPos.empty()) {
    o["intermediate positions"] = cardPos;
    o["intermediate loads"] = cardLoad;
  }
  return o;
}

std::vector<Case> cases() {
  std::vector<Case> list;
  Case vertical;
  vertical.name = "vertical-cards";
  vertical.cards = true;
  list.push_back(vertical);

  Case fast;
  fast.name = "fast-inertia-measured";
  fast.well.spm = 9.0;
  fast.well.damping = 0.05;
  fast.fluidInertia = true;
  fast.well.pressureTubing = 100.0;
  fast.measuredMotion = true;
  list.push_back(fast);

  Case gas;
  gas.name = "part-filled";
  gas.well.spm = 6.0;
  gas.well.fillage = 0.5;
  list.push_back(gas);

  Case bend;
  bend.name = "build-friction";
  bend.well.friction = 0.2;
  bend.well.md = {0.0, 1000.0, 3000.0, 5000.0};
  bend.well.inc = {0.0, 0.0, 40.0, 40.0};
  bend.well.azi = {0.0, 0.0, 0.0, 0.0};
  list.push_back(bend);
  return list;
}

std::string key(const std::string& c, const std::string& series) { return c + " | " + series; }

TEST(ImplicitReferenceCards, EverySeriesMatchesTheReferenceBitForBit) {
  LogCapture quiet;
  std::map<std::string, std::string> now;  // key -> "count hash"
  for (const Case& c : cases()) {
    Engine h;
    ASSERT_NO_FATAL_FAILURE(describe(h, c)) << c.name;
    ASSERT_EQ(RunDesign(h), 1) << c.name;
    const auto o = outputs(h, c.cards);
    ASSERT_FALSE(o.empty()) << c.name << ": the prediction failed";
    for (const auto& s : o) {
      std::ostringstream v;
      v << s.second.size() << ' ' << std::hex << hashOf(s.second);
      now[key(c.name, s.first)] = v.str();
    }
  }

  if (const char* out = std::getenv("VORN_WRITE_IMPLICIT_REFERENCE")) {
    std::ofstream f(out);
    f << "# case | series | values hash (see tests/implicit/implicit_reference_cards_test.cpp)\n";
    for (const auto& e : now) f << e.first << " | " << e.second << '\n';
    ASSERT_TRUE(f.good()) << out;
    GTEST_SKIP() << "reference written to " << out;
  }

  std::ifstream f(kReferenceFile);
  ASSERT_TRUE(f.good()) << kReferenceFile;
  std::map<std::string, std::string> reference;
  for (std::string line; std::getline(f, line);) {
    if (line.empty() || line[0] == '#') continue;
    const size_t cut = line.rfind(" | ");
    ASSERT_NE(cut, std::string::npos) << line;
    reference[line.substr(0, cut)] = line.substr(cut + 3);
  }
  for (const auto& e : reference) {
    const auto it = now.find(e.first);
    ASSERT_NE(it, now.end()) << e.first << " is no longer produced";
    EXPECT_EQ(it->second, e.second) << e.first << " changed (count and hash)";
  }
  EXPECT_EQ(now.size(), reference.size()) << "series produced that the reference does not hold";
}

}  // namespace
