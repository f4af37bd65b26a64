// The engine's pumping unit through the exported interface: the record a host
// reads and writes, the change marking, and the permissible-load envelope.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tests/log_capture.h"
#include "vorn.h"

namespace {

constexpr double kPi = 3.141592653589793;
// Bounds that mask nothing.
constexpr double kLow = -std::numeric_limits<double>::infinity();
constexpr double kHigh = std::numeric_limits<double>::infinity();

bool allZero(const void* p, size_t n) {
  const unsigned char* b = static_cast<const unsigned char*>(p);
  for (size_t i = 0; i < n; ++i)
    if (b[i]) return false;
  return true;
}

PuApi_t hydraulic() {
  PuApi_t api{};
  api.rotate = 1;
  api.type = 'H';
  api.maxStroke = 240.0;
  api.structure = 25000.0;
  api.torque = 0.0;
  return api;
}

}  // namespace

TEST(PumpingUnit, RecordLayoutIsTheInterfaceOne) {
  EXPECT_EQ(sizeof(PuApi_t), 136u);
  EXPECT_EQ(sizeof(PuInfo_t), 176u);
  EXPECT_EQ(offsetof(PuApi_t, torque), 56u);
  EXPECT_EQ(offsetof(PuApi_t, type), 80u);
  EXPECT_EQ(offsetof(PuApi_t, cbe), 88u);
  EXPECT_EQ(offsetof(PuInfo_t, reserved), 136u);
}

TEST(PumpingUnit, NewEngineHasTheDefaultUnit) {
  Engine e;
  PuInfo_t info;
  std::memset(&info, 0xAB, sizeof info);
  info = GetPuInfo(e);
  const PuApi_t& a = info.api;
  EXPECT_EQ(a.rotate, 1);
  EXPECT_EQ(a.A, 129.0);
  EXPECT_EQ(a.P, 132.0);
  EXPECT_EQ(a.C, 111.07205);
  EXPECT_EQ(a.I, 111.0);
  EXPECT_EQ(a.K, 175.55);
  EXPECT_EQ(a.R, 42.0);
  EXPECT_EQ(a.torque, 320000.0);
  EXPECT_EQ(a.structure, 29800.0);
  EXPECT_EQ(a.maxStroke, 100.0);
  EXPECT_EQ(a.type, 'C');
  EXPECT_FALSE(a.isDoubleReducer);
  EXPECT_EQ(a.cbe, 15418.0);
  EXPECT_EQ(a.B, 550.0);
  EXPECT_EQ(a.tau, 0.0);
  EXPECT_EQ(a.cyl, DBL_MIN);
  EXPECT_EQ(a.cylFactor, DBL_MIN);
  EXPECT_EQ(a.S, DBL_MIN);
  EXPECT_TRUE(allZero(info.reserved, sizeof info.reserved));
}

TEST(PumpingUnit, NullHandleAndNullName) {
  LogCapture log;
  PuInfo_t info = GetPuInfo(nullptr);
  EXPECT_TRUE(allZero(&info, sizeof info));
  EXPECT_EQ(log.last(), "FFI Error: null handle");
  EXPECT_EQ(SetPuInfo(nullptr, info), 0);
  EXPECT_EQ(SetPuApi(nullptr, info.api), 0);
  EXPECT_EQ(SetPuByName(nullptr, "x"), 0);
  EXPECT_EQ(log.last(), "FFI Error: null handle");
  Engine e;
  EXPECT_EQ(SetPuByName(e, nullptr), 0);
  EXPECT_EQ(log.last(), "FFI Error: null pointer");
}

TEST(PumpingUnit, SetPuApiAndSetPuInfoStoreTheHead) {
  LogCapture log;
  Engine e;
  PuApi_t api = GetPuInfo(e).api;
  api.rotate = -1;
  api.type = 'M';
  api.A = 210.0;
  api.C = 120.0;
  api.I = 120.0;
  api.K = 150.0;
  api.P = 150.0;
  api.R = 45.0;
  api.tau = 24.0;
  api.isDoubleReducer = true;
  EXPECT_EQ(SetPuApi(e, api), 1);
  PuInfo_t back = GetPuInfo(e);
  EXPECT_EQ(std::memcmp(&back.api, &api, sizeof api), 0);
  EXPECT_TRUE(allZero(back.reserved, sizeof back.reserved));
  EXPECT_FALSE(log.contains("Unsupported"));

  // The reserved bytes of an incoming record are ignored.
  PuInfo_t info{};
  info.api = hydraulic();
  std::memset(info.reserved, 0x5A, sizeof info.reserved);
  EXPECT_EQ(SetPuInfo(e, info), 1);
  back = GetPuInfo(e);
  EXPECT_EQ(back.api.type, 'H');
  EXPECT_EQ(back.api.maxStroke, 240.0);
  EXPECT_TRUE(allZero(back.reserved, sizeof back.reserved));
  EXPECT_TRUE(log.contains("Unsupported Pumping Unit Type: H"));
}

TEST(PumpingUnit, SetPuByNameLeavesTheUnitAlone) {
  LogCapture log;
  Engine e;
  PuInfo_t before = GetPuInfo(e);
  EXPECT_EQ(SetPuByName(e, "Any unit"), 0);
  EXPECT_EQ(log.last(), "TODO: SetPuByName(Any unit)");
  PuInfo_t after = GetPuInfo(e);
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

TEST(PumpingUnit, EnvelopeArgumentChecks) {
  LogCapture log;
  Engine e;
  double x[72], w[72];
  EXPECT_EQ(GetPermissibleLoads(nullptr, x, w, 72, kLow, kHigh), 0);
  EXPECT_EQ(log.last(), "FFI Error: null handle");
  EXPECT_EQ(GetPermissibleLoads(e, nullptr, w, 72, kLow, kHigh), 0);
  EXPECT_EQ(log.last(), "FFI Error: null pointer");
  EXPECT_EQ(GetPermissibleLoads(e, x, nullptr, 72, kLow, kHigh), 0);
  EXPECT_EQ(log.last(), "FFI Error: null pointer");
  for (int bad : {0, -1, 30001}) {
    EXPECT_EQ(GetPermissibleLoads(e, x, w, bad, kLow, kHigh), 0);
    EXPECT_EQ(log.last(), "FFI Error: invalid count " + std::to_string(bad) + " (max 30000)");
  }
}

TEST(PumpingUnit, DefaultBeamEnvelope) {
  LogCapture log;
  Engine e;
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> x(72), w(72);
  ASSERT_EQ(GetPermissibleLoads(e, x.data(), w.data(), 72, -inf, inf), 1);
  EXPECT_FALSE(log.contains("array size"));
  // Crank at 90 degrees (point 18): from the four-bar geometry the rod is
  // 57.3486 in up with a torque factor of 47.4815 in, the counterweights give
  // trunc(14868 x 47.4815) = 705954 in-lb, so the gearbox allows
  // (705954 + 320000) / 47.4815 + 550 = 22157.46 lb.
  EXPECT_NEAR(x[18], 57.3486, 1e-4);
  EXPECT_NEAR(w[18], 22157.46, 0.05);
  // Near the top (point 36) the torque factor is small: the structure rules.
  EXPECT_EQ(w[36], 29800.0);
  for (int k = 0; k < 72; ++k) {
    EXPECT_GE(x[k], 0.0);
    EXPECT_LE(x[k], 100.71);
    EXPECT_LE(w[k], 29800.0);
  }
}

TEST(PumpingUnit, EnvelopeMaskedByFiniteBounds) {
  Engine e;
  std::vector<double> x(72), w(72), xm(72), wm(72);
  ASSERT_EQ(GetPermissibleLoads(e, x.data(), w.data(), 72, std::nan(""), 1e9), 1);
  ASSERT_EQ(GetPermissibleLoads(e, xm.data(), wm.data(), 72, 10000.0, 25000.0), 1);
  int masked = 0;
  for (int k = 0; k < 72; ++k) {
    EXPECT_EQ(xm[k], x[k]);
    if (w[k] > 25000.0 || w[k] < 10000.0) {
      EXPECT_TRUE(std::isnan(wm[k])) << k;
      ++masked;
    } else {
      EXPECT_EQ(wm[k], w[k]) << k;
    }
  }
  EXPECT_GT(masked, 0);
  EXPECT_LT(masked, 72);
}

TEST(PumpingUnit, BeamEnvelopeCountOtherThan72) {
  LogCapture log;
  Engine e;
  const double sentinel = 12345.0;
  std::vector<double> x(100, sentinel), w(100, sentinel);
  ASSERT_EQ(GetPermissibleLoads(e, x.data(), w.data(), 10, kLow, kHigh), 1);
  EXPECT_TRUE(log.contains("Error: CalcPermissibleLoadBeam array size"));
  EXPECT_NE(x[9], sentinel);
  EXPECT_EQ(x[10], sentinel);
  EXPECT_EQ(w[10], sentinel);
  ASSERT_EQ(GetPermissibleLoads(e, x.data(), w.data(), 100, kLow, kHigh), 1);
  EXPECT_FALSE(std::isnan(w[71]));
  EXPECT_TRUE(std::isnan(x[72]) && std::isnan(w[99]));
}

TEST(PumpingUnit, HydraulicAndBeltEnvelopes) {
  LogCapture log;
  Engine e;
  ASSERT_EQ(SetPuApi(e, hydraulic()), 1);
  double x[5], w[5];
  ASSERT_EQ(GetPermissibleLoads(e, x, w, 5, kLow, kHigh), 1);
  for (int k = 0; k < 5; ++k) {
    EXPECT_DOUBLE_EQ(x[k], 240.0 * k / 5);
    EXPECT_EQ(w[k], 25000.0);
  }
  // A belt unit with a 12 in sprocket radius and a 288 in stroke: on the
  // straight part of the upstroke the chain pulls on a 12 in lever, so a
  // 320000 in-lb gearbox allows 26667 lb, below the 30500 lb structure.
  PuApi_t belt = hydraulic();
  belt.type = 'X';
  belt.R = 12.0;
  belt.maxStroke = 288.0;
  belt.torque = 320000.0;
  belt.structure = 30500.0;
  ASSERT_EQ(SetPuApi(e, belt), 1);
  EXPECT_TRUE(log.contains("Unsupported Pumping Unit Type: X"));
  double bx[40], bw[40];
  ASSERT_EQ(GetPermissibleLoads(e, bx, bw, 40, kLow, kHigh), 1);
  double top = 0.0;
  for (int k = 0; k < 40; ++k) top = std::max(top, bx[k]);
  EXPECT_LE(top, 288.0);
  EXPECT_GT(top, 280.0);
  // Point 5: belt angle 5/40 of the cycle (2 x 264 + 24 pi) / 12 = 50.28 rad,
  // 6.28 rad: on the straight, 12 + (6.28 - pi/2) x 12 = 68.6 in up.
  const double cycle = (2.0 * 264.0 + 24.0 * kPi) / 12.0;
  EXPECT_NEAR(bx[5], 12.0 + (5.0 / 40.0 * cycle - kPi / 2) * 12.0, 1e-9);
  EXPECT_NEAR(bw[5], 320000.0 / 12.0, 1e-6);
}

TEST(PumpingUnit, ResetRestoresTheDefaultUnit) {
  LogCapture log;
  Engine e;
  ASSERT_EQ(SetPuApi(e, hydraulic()), 1);
  Reset(e);
  EXPECT_EQ(GetPuInfo(e).api.type, 'C');
  EXPECT_EQ(GetPuInfo(e).api.A, 129.0);
}

namespace {

// The issues ValidateDesign lists with one code.
std::vector<ValidationIssue_t> issuesWithCode(vorn_opaque* h, int code) {
  std::vector<ValidationIssue_t> all(128), out;
  const int n = ValidateDesign(h, all.data(), static_cast<int>(all.size()));
  for (int i = 0; i < n; ++i)
    if (all[i].code == code) out.push_back(all[i]);
  return out;
}

}  // namespace

// Finite dimensions no linkage has: the four-bar angles come out as no
// number, or the torque factor as a signed zero that turns the gearbox load
// into -inf. The call fails with a line and writes nothing, rather than
// return 1 with NaN or infinite points.
TEST(PumpingUnit, DimensionsOfNoLinkageGiveNoEnvelope) {
  const double denormal = std::numeric_limits<double>::denorm_min();
  const struct {
    const char* name;
    double PuApi_t::*field;
    double value;
    char type;
  } cases[] = {
      {"C = -0", &PuApi_t::C, -0.0, 'C'},
      {"C = 1e308 (C squared overflows)", &PuApi_t::C, 1e308, 'C'},
      {"C = smallest denormal", &PuApi_t::C, denormal, 'C'},
      {"A = -0 (-inf loads)", &PuApi_t::A, -0.0, 'C'},
      {"A = 0 (downstroke torque factor -0)", &PuApi_t::A, 0.0, 'C'},
      {"K = 0 (I / K overflows)", &PuApi_t::K, 0.0, 'C'},
      {"R = 1e308", &PuApi_t::R, 1e308, 'C'},
      {"P = 1e308 on a Mark-style unit", &PuApi_t::P, 1e308, 'M'},
      {"belt unit without sprocket", &PuApi_t::R, 0.0, 'X'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    Engine e;
    PuApi_t api = GetPuInfo(e).api;
    api.type = c.type;
    if (c.type == 'X') api.maxStroke = 288.0;
    api.*(c.field) = c.value;
    ASSERT_EQ(SetPuApi(e, api), 1);  // finite numbers: stored as given
    const double sentinel = 12345.0;
    std::vector<double> x(72, sentinel), w(72, sentinel);
    log.take();
    EXPECT_EQ(GetPermissibleLoads(e, x.data(), w.data(), 72, kLow, kHigh), 0);
    EXPECT_EQ(log.last().rfind("GetPermissibleLoads: the unit's dimensions give no envelope (point ", 0), 0u)
        << log.last();
    for (int k = 0; k < 72; ++k) {
      EXPECT_EQ(x[k], sentinel) << k;
      EXPECT_EQ(w[k], sentinel) << k;
    }
  }
}

// The rotation sign is +1 or -1. Another value is kept (design files that
// hold one still open) but listed as error 4002 for a beam unit, and gives no
// envelope: 0 would give -inf loads, 2 a doubled torque factor.
TEST(PumpingUnit, RotationSignOtherThanOneIsAnError) {
  for (int rotate : {0, 2, -2, 7}) {
    SCOPED_TRACE(rotate);
    LogCapture log;
    Engine e;
    PuApi_t api = GetPuInfo(e).api;
    api.rotate = rotate;
    ASSERT_EQ(SetPuApi(e, api), 1);
    EXPECT_TRUE(log.contains("SetPuApi: rotation sign " + std::to_string(rotate) +
                             " is neither +1 nor -1 (validation code 4002)"));
    EXPECT_EQ(GetPuInfo(e).api.rotate, rotate);
    const auto flagged = issuesWithCode(e, 4002);
    ASSERT_EQ(flagged.size(), 1u);
    EXPECT_EQ(flagged[0].severity, Error);
    EXPECT_EQ(flagged[0].valueA, rotate);
    std::vector<double> x(72, 1.0), w(72, 1.0);
    EXPECT_EQ(GetPermissibleLoads(e, x.data(), w.data(), 72, kLow, kHigh), 0);
    EXPECT_EQ(log.last(), "GetPermissibleLoads: rotation sign " + std::to_string(rotate) +
                              " is neither +1 nor -1; no envelope");
    EXPECT_EQ(x[18], 1.0);
  }
  // A design file holding 0 opens, with the error listed.
  {
    LogCapture log;
    Engine e;
    ASSERT_EQ(ParseDesignFileContents(e, R"({"pred":{"pu":{"api":{"Rotate":0}}}})", 'V'), 1);
    EXPECT_EQ(GetPuInfo(e).api.rotate, 0);
    EXPECT_EQ(issuesWithCode(e, 4002).size(), 1u);
  }
  // Hydraulic and belt units turn no crank: their sign is not read.
  {
    LogCapture log;
    Engine e;
    PuApi_t api = hydraulic();
    api.rotate = 0;
    ASSERT_EQ(SetPuApi(e, api), 1);
    EXPECT_TRUE(issuesWithCode(e, 4002).empty());
    double x[5], w[5];
    EXPECT_EQ(GetPermissibleLoads(e, x, w, 5, kLow, kHigh), 1);
  }
}

// Turning the other way changes the sign of the torque factor and of the
// counterweights' torque, not the motion. At 90 degrees of crank (point 18)
// the default unit's torque factor is 47.4815 in and its counterbalance
// moment M = 705954 in-lb (DefaultBeamEnvelope); with -1 the gearbox reaches
// its rating at W = (-M + 320000) / -47.4815 + 550 = 8678.51 lb, against
// (M + 320000) / 47.4815 + 550 = 22157.46 lb with +1.
TEST(PumpingUnit, OppositeRotationKeepsTheMotion) {
  LogCapture log;
  Engine e;
  std::vector<double> x1(72), w1(72), x2(72), w2(72);
  ASSERT_EQ(GetPermissibleLoads(e, x1.data(), w1.data(), 72, kLow, kHigh), 1);
  PuApi_t api = GetPuInfo(e).api;
  api.rotate = -1;
  ASSERT_EQ(SetPuApi(e, api), 1);
  EXPECT_FALSE(log.contains("rotation sign"));
  ASSERT_EQ(GetPermissibleLoads(e, x2.data(), w2.data(), 72, kLow, kHigh), 1);
  for (int k = 0; k < 72; ++k) EXPECT_EQ(x2[k], x1[k]) << k;
  EXPECT_NEAR(w1[18], 22157.46, 0.05);
  EXPECT_NEAR(w2[18], 8678.51, 0.05);
  EXPECT_TRUE(issuesWithCode(e, 4002).empty());
}

// What the predictions make of a crank turned the other way. The implicit
// solver (type 2) runs the unit's position curve in reverse, as the crank
// does: the polished rod passes the same positions over the stroke, the
// other way round in time, so the stroke stays and the loads change (on the
// sample well its peak polished-rod load drops by some 200 lb of 25,900).
// The explicit and fixed-grid solvers (types 0, 1, 3) take the position
// curve as for +1: their cards do not change at all.
TEST(PumpingUnit, OppositeRotationReversesOnlyTheImplicitPrediction) {
  LogCapture quiet;
  struct Card {
    std::vector<double> x, f;
  };
  const auto predicted = [](int algorithm, int rotate) {
    Engine e;
    EXPECT_EQ(ParseDesignFile(e, VORN_SOURCE_DIR "/examples/sample_well.vorn"), 1);
    WaveParams_t p = GetWaveParams(e);
    p.usePumpingUnitForPosition = true;
    EXPECT_EQ(SetWaveParams(e, p), 1);
    WaveSettings_t s = GetWaveSettings(e);
    s.predAlgorithmType = algorithm;
    EXPECT_EQ(SetWaveSettings(e, s), 1);
    PuApi_t api = GetPuInfo(e).api;
    api.rotate = rotate;
    EXPECT_EQ(SetPuApi(e, api), 1);
    EXPECT_EQ(RunDesign(e), 1);
    Card c;
    const int n = GetPredDynoPointCount(e);
    c.x.resize(n);
    c.f.resize(n);
    if (n > 0) {
      EXPECT_EQ(GetPredDyno(e, c.x.data(), c.f.data()), 1);
    }
    return c;
  };
  for (int algorithm : {STANDARD, OLD, STANDARD_LOADING_MODEL}) {
    SCOPED_TRACE(algorithm);
    const Card forward = predicted(algorithm, 1), reverse = predicted(algorithm, -1);
    EXPECT_GT(forward.x.size(), 100u);
    EXPECT_EQ(reverse.x, forward.x);
    EXPECT_EQ(reverse.f, forward.f);
  }
  const Card forward = predicted(EXPERIMENTAL, 1), reverse = predicted(EXPERIMENTAL, -1);
  ASSERT_GT(forward.x.size(), 100u);
  ASSERT_GT(reverse.x.size(), 100u);
  const auto [lo1, hi1] = std::minmax_element(forward.x.begin(), forward.x.end());
  const auto [lo2, hi2] = std::minmax_element(reverse.x.begin(), reverse.x.end());
  EXPECT_NEAR(*hi2 - *lo2, *hi1 - *lo1, 0.002 * (*hi1 - *lo1));
  const double peak1 = *std::max_element(forward.f.begin(), forward.f.end());
  const double peak2 = *std::max_element(reverse.f.begin(), reverse.f.end());
  EXPECT_GT(std::fabs(peak2 - peak1), 0.002 * peak1);
  // In reverse: where the forward rod rises, the reversed one falls, at the
  // same point of the stroke's position curve read backwards in time.
  const auto rising = [](const std::vector<double>& x) {
    size_t up = 0;
    for (size_t i = 0; i + 1 < x.size(); ++i) up += x[i + 1] > x[i];
    return up;
  };
  const size_t n1 = forward.x.size(), n2 = reverse.x.size();
  EXPECT_NEAR(double(rising(reverse.x)) / n2, 1.0 - double(rising(forward.x)) / n1, 0.02);
}
