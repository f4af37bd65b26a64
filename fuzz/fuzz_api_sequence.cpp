// Drives one engine object through the exported C interface with a sequence
// of calls read from the input bytes: rod strings, tubing, casings, survey,
// run parameters and settings, pumping unit, measured card, point and series
// counts, then runs, summaries, validation and every getter with arrays sized
// by its count getter. Nothing may crash, write past what its count promised,
// or report a finished card that holds values that are not finite.
//
// The values that set the amount of work of one run (section lengths, wave
// speeds, pumping speed, strokes, point counts) are drawn from bounded ranges
// or from values the library must refuse, so that one run stays short; the
// library's own limits are far larger and are not what this target explores.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "vorn.h"

namespace {

// Set API_SEQUENCE_LOG to see the library's log lines when replaying an input.
void quiet(const char*) {}
// Installed in place of quiet when API_SEQUENCE_LOG is set at the first input, so each library log
// line is printed to stderr on its own line.
void loud(const char* line) { std::fprintf(stderr, "%s\n", line); }

// Names the check that failed before aborting, so the log of a crashing input says which promise
// was broken; std::abort is what the fuzzer records as a finding.
[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "api_sequence: %s\n", what);
  std::abort();
}

// Reads the input front to back as a stream of little-endian values. Once the bytes run out, every
// read yields zero instead of failing, so a short input still drives whole calls, with zero-filled
// values.
class Bytes {
 public:
  Bytes(const uint8_t* d, size_t n) : data_(d), size_(n) {}
  bool empty() const { return pos_ >= size_; }
  // Past the end it returns 0 without advancing pos_, so empty() stays true and every later read
  // keeps giving 0.
  uint8_t u8() { return pos_ < size_ ? data_[pos_++] : 0; }
  // The first byte is the low one: bytes 0x34 then 0x12 give 0x1234.
  uint16_t u16() { return static_cast<uint16_t>(u8() | (u8() << 8)); }
  int32_t i32() { return bitsOf<int32_t, uint32_t>(); }
  double raw() { return bitsOf<double, uint64_t>(); }
  // A value the library must refuse or treat as a default, or one of lo..hi.
  double special(double lo, double hi) {
    const uint8_t k = u8();
    // Residues 0–7 pick an edge value. The four residues 8–11 (one byte in three) take a point in
    // lo..hi from the next two bytes; with lo 4, hi 20 and u16 32767, that gives about 12.0.
    switch (k % 12) {
      case 0: return 0.0;
      case 1: return -1.0;
      case 2: return std::numeric_limits<double>::quiet_NaN();
      case 3: return std::numeric_limits<double>::infinity();
      case 4: return -std::numeric_limits<double>::infinity();
      case 5: return 1e308;
      case 6: return -1e308;
      case 7: return 1e-300;
      default: return lo + (hi - lo) * u16() / 65535.0;
    }
  }
  // Like special, but occasionally any bit pattern: for values that do not
  // change how much work a run does.
  double any(double lo, double hi) { return (u8() & 7) == 0 ? raw() : special(lo, hi); }
  // Inclusive range lo..hi, which needs hi >= lo. For example, smallInt(-3, 4) maps u16 10 to -3 +
  // 10 % 8 = -1.
  int smallInt(int lo, int hi) { return lo + static_cast<int>(u16() % static_cast<unsigned>(hi - lo + 1)); }
  // When the low two bits of the byte are zero (one call in four), this yields any 32-bit value,
  // negatives included, in place of the small range.
  int anyInt(int lo, int hi) { return (u8() & 3) == 0 ? i32() : smallInt(lo, hi); }

 private:
  // The next sizeof(T) bytes, least significant first, as the bits of a T.
  template <typename T, typename Bits>
  T bitsOf() {
    // Assembles the bits in an unsigned integer of the same width and copies them into T with
    // memcpy, so a double may come out as any pattern, NaN payloads and subnormals included.
    static_assert(sizeof(T) == sizeof(Bits), "same width");
    Bits v = 0;
    for (size_t i = 0; i < sizeof v; ++i) v |= static_cast<Bits>(u8()) << (8 * i);
    T out;
    std::memcpy(&out, &v, sizeof out);
    return out;
  }

  const uint8_t* data_;
  size_t size_;
  // Only ever grows, and never past size_, since u8 stops advancing at the end.
  size_t pos_ = 0;
};

// Caps on the counts this target generates per call: card points, rod sections and survey
// stations. Each array built from them gets one extra, unused entry.
constexpr int kMaxPoints = 400;
constexpr int kMaxSections = 4;
constexpr int kMaxStations = 40;

// Bounded rod section: the length, modulus and density ranges keep the grid
// and the time step within a few hundred nodes and a few thousand points.
TaperBase_t taper(Bytes& b) {
  // Value-initialised, so every field this function does not set, and the rest of name, is zero.
  // The name becomes "s" followed by the byte in decimal, for example "s7".
  TaperBase_t t{};
  std::snprintf(t.name, sizeof t.name, "s%u", b.u8());
  t.length = b.special(100.0, 3000.0);
  // A huge length alone gives a coarse grid or is refused; beside short
  // sections it is refused by the node limit.
  t.diameter = b.any(0.5, 1.5);
  t.weight = b.any(0.5, 5.0);
  t.tensileStrength = b.any(0.0, 150000.0);
  // One byte decides whether the field is zero, so half the sections carry a zero modulus or
  // density and the other half a special or in-range value.
  t.modulus = (b.u8() & 1) ? 0.0 : b.special(2.0e7, 3.5e7);
  t.density = (b.u8() & 1) ? 0.0 : b.special(400.0, 600.0);
  t.rodLength = b.any(0.0, 40.0);
  t.kFactor = b.any(0.0, 5.0);
  t.mFactor = b.any(0.0, 1.0);
  return t;
}

// Every field goes through any, so each one may also be an arbitrary bit pattern.
TubingBase_t tubing(Bytes& b) {
  TubingBase_t t{};
  t.length = b.any(100.0, 12000.0);
  t.innerDiameter = b.any(1.0, 4.0);
  t.outerDiameter = b.any(1.0, 5.0);
  t.weight = b.any(0.0, 10.0);
  t.weightW = b.any(0.0, 10.0);
  t.tensileStrength = b.any(0.0, 1e5);
  t.modulus = b.any(0.0, 3.5e7);
  t.density = b.any(0.0, 600.0);
  return t;
}

// Starts from the object's current parameters, so fields not chosen here keep their values. The
// bits of mask gate the fields that set the amount of work; the table below gets free edits.
WaveParams_t params(Bytes& b, vorn_opaque* h) {
  WaveParams_t p = GetWaveParams(h);
  const unsigned mask = b.u16();
  double* const doubles[] = {&p.wellDepth,       &p.diagDampUp,         &p.diagDampDn,         &p.predDampUp,
                             &p.predDampDn,      &p.diagSgFluid,        &p.predSgFluid,        &p.diagViscFluid,
                             &p.predViscFluid,   &p.diagPlungerDia,     &p.diagPlungerLen,     &p.diagPlungerFit,
                             &p.predPlungerDia,  &p.predPlungerLen,     &p.predPlungerFit,     &p.diagPressureTubing,
                             &p.diagPressureCasing, &p.predPressureTubing, &p.predPressureCasing, &p.diagFluidLevel,
                             &p.predFluidLevel,  &p.diagPumpDepth,      &p.predPumpDepth,      &p.diagAnchorDepth,
                             &p.predAnchorDepth, &p.fo,                 &p.fillage,            &p.compression,
                             &p.frictionCoef,    &p.frictionCoefStatic, &p.fluidCompressibility};
  const int n = static_cast<int>(sizeof doubles / sizeof doubles[0]);
  // Zero to seven edits, each to an entry picked by byte % 31. The same entry may be hit twice,
  // and the later value stands.
  const int changes = b.u8() % 8;
  for (int i = 0; i < changes; ++i) *doubles[b.u8() % n] = b.any(0.0, 10000.0);
  // Speeds use special rather than any: an arbitrary bit pattern would leave the bounded range
  // this target keeps run time within.
  if (mask & 1) p.diagSpm = b.special(4.0, 20.0);
  if (mask & 2) p.predSpm = b.special(4.0, 20.0);
  if (mask & 4) {
    // Below 1 the library takes 5; above a few strokes only the run time grows.
    const int s = b.smallInt(-3, 4);
    p.strokesSimulated = s;
  }
  // anyInt, so one time in four this is any int. readEverything later sizes its intermediate-card
  // buffers from this value.
  if (mask & 8) p.strokesRecorded = b.anyInt(-2, 5);
  if (mask & 16) p.usePumpingUnitForPosition = b.u8() & 1;
  return p;
}

// Same pattern as params. Bits 0–11 of mask each gate one setting, and settings not chosen keep
// the object's current values.
WaveSettings_t settings(Bytes& b, vorn_opaque* h) {
  WaveSettings_t s = GetWaveSettings(h);
  const unsigned mask = b.u16();
  if (mask & 1) s.predAlgorithmType = b.anyInt(0, 3);
  if (mask & 2) s.predNodesPerSection = b.anyInt(0, 40);
  if (mask & 4) s.hydrostaticLoads = b.u8() & 1;
  if (mask & 8) s.normalizePumpPosition = b.u8() & 1;
  if (mask & 16) s.extraParams = b.anyInt(0, 2);
  if (mask & 32) s.skipMeas = b.u8() & 1;
  if (mask & 64) s.skipUpsc = b.u8() & 1;
  if (mask & 128) s.skipPred = b.u8() & 1;
  if (mask & 256) s.runPfric = b.u8() & 1;
  if (mask & 512) s.suppressDataSync = b.u8() & 1;
  if (mask & 1024) s.fluidInertia = b.u8() & 1;
  if (mask & 2048) s.maxOutputPoints = b.anyInt(-1, 1200);
  return s;
}

PuApi_t unit(Bytes& b) {
  PuApi_t u{};
  u.rotate = b.anyInt(-1, 1);
  // Eight entries, so u8 % sizeof types can pick any of them, the trailing zero character
  // included.
  static const char types[] = {'C', 'R', 'M', 'A', 'H', 'X', 'Z', 0};
  u.A = b.any(50.0, 300.0);
  u.P = b.any(50.0, 300.0);
  u.C = b.any(50.0, 300.0);
  u.I = b.any(50.0, 300.0);
  u.K = b.any(50.0, 300.0);
  u.R = b.any(10.0, 60.0);
  u.torque = b.any(0.0, 1e6);
  u.structure = b.any(0.0, 1e5);
  u.maxStroke = b.any(0.0, 300.0);
  u.type = types[b.u8() % sizeof types];
  u.isDoubleReducer = b.u8() & 1;
  u.cbe = b.any(0.0, 1e4);
  u.B = b.any(-1e3, 1e3);
  u.tau = b.any(-180.0, 180.0);
  u.cyl = b.any(0.0, 500.0);
  u.cylFactor = b.any(0.0, 100.0);
  u.S = b.any(0.0, 500.0);
  return u;
}

// An array of count + 1 entries whose last one must stay untouched.
template <typename T>
T marked() {
  T t;
  std::memset(&t, 0x5a, sizeof t);
  return t;
}

template <typename T>
struct Guarded {
  // A negative count counts as zero, and one sentinel slot follows. Count -1 gives a single entry;
  // count 3 gives four, all holding mark.
  explicit Guarded(int count, T mark) : v(static_cast<size_t>(count > 0 ? count : 0) + 1, mark), mark(mark) {}
  T* data() { return v.data(); }
  void check() const {
    // Compared byte for byte, so a double sentinel or a struct with padding is judged by its bits
    // rather than by operator==.
    if (std::memcmp(&v.back(), &mark, sizeof(T)) != 0) fail("write past the count");
  }
  std::vector<T> v;
  T mark;
};

// The sentinel for double arrays; since it is compared bit for bit, a getter must leave the last
// slot untouched.
constexpr double kMark = -12345.678;

// Checks only the first n entries, leaving the sentinel slot to check().
void requireFinite(const Guarded<double>& g, int n, const char* what) {
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(g.v[static_cast<size_t>(i)])) fail(what);
}

using CountFn = int (*)(vorn_opaque*);

// A list getter handed an array of exactly the count its count getter gives.
template <typename T>
void readList(vorn_opaque* h, CountFn count, int (*get)(vorn_opaque*, T*)) {
  // Sized by the count getter at the moment of the call. The getter's return value is not looked
  // at; only the sentinel matters.
  Guarded<T> out(count(h), marked<T>());
  get(h, out.data());
  out.check();
}
using PairFn = int (*)(vorn_opaque*, double*, double*);
using OneFn = int (*)(vorn_opaque*, double*);
using ColorFn = int (*)(vorn_opaque*, int32_t*);

// One card kind's count getter and the getters sized by that count, so readEverything can walk all
// four kinds with one loop.
struct CardSide {
  const char* name;
  CountFn count;
  PairFn dyno, pump;
  ColorFn colors;
  OneFn velocity, velocityN, chamber, chamberN;
};

const CardSide kSides[] = {
    {"Measured", GetMeasuredDynoPointCount, GetMeasuredDyno, GetMeasuredPump, GetMeasuredPumpColors, GetMeasuredPumpVelocity,
     GetMeasuredPumpVelocityNormalized, GetMeasuredPumpChamberPressure, GetMeasuredPumpChamberPressureNormalized},
    {"Upscaled", GetUpscaledDynoPointCount, GetUpscaledDyno, GetUpscaledPump, GetUpscaledPumpColors, GetUpscaledPumpVelocity,
     GetUpscaledPumpVelocityNormalized, GetUpscaledPumpChamberPressure, GetUpscaledPumpChamberPressureNormalized},
    {"Pred", GetPredDynoPointCount, GetPredDyno, GetPredPump, GetPredPumpColors, GetPredPumpVelocity,
     GetPredPumpVelocityNormalized, GetPredPumpChamberPressure, GetPredPumpChamberPressureNormalized},
    {"Pfric", GetPfricDynoPointCount, GetPfricDyno, GetPfricPump, GetPfricPumpColors, GetPfricPumpVelocity,
     GetPfricPumpVelocityNormalized, GetPfricPumpChamberPressure, GetPfricPumpChamberPressureNormalized},
};

using LoadingCount = int (*)(vorn_opaque*);
using LoadingFn = int (*)(vorn_opaque*, double*, double*, double*, double*, double*);
using SideLoadFn = int (*)(vorn_opaque*, double*, double*, double*);
// Parallel tables in the same order as kSides (Measured, Upscaled, Pred, Pfric), indexed together
// by the loop in readEverything.
const LoadingCount kLoadingCounts[] = {GetMeasuredRodLoadingCount, GetUpscaledRodLoadingCount,
                                       GetPredRodLoadingCount, GetPfricRodLoadingCount};
const LoadingFn kLoadings[] = {GetMeasuredRodLoading, GetUpscaledRodLoading, GetPredRodLoading,
                               GetPfricRodLoading};
const LoadingCount kSideLoadCounts[] = {GetMeasuredSideLoadCount, GetUpscaledSideLoadCount, GetPredSideLoadCount,
                                        GetPfricSideLoadCount};
const SideLoadFn kSideLoads[] = {GetMeasuredSideLoad, GetUpscaledSideLoad, GetPredSideLoad, GetPfricSideLoad};

void readEverything(vorn_opaque* h, Bytes& b) {
  // Fetched only so that the getter runs; the values are not checked.
  const WaveResults_t r = GetWaveResults(h);
  (void)r;
  {
    // max runs from -1 to 40. ValidateDesign must return between 0 and max (0 when max <= 0) and
    // write no more than max issues.
    const int max = b.smallInt(-1, 40);
    Guarded<ValidationIssue_t> issues(max, ValidationIssue_t{77, 77, 77.0, 77.0});
    const int n = ValidateDesign(h, issues.data(), max);
    if (n < 0 || n > (max > 0 ? max : 0)) std::abort();
    issues.check();
  }
  for (const CardSide& s : kSides) {
    const char* side = s.name;
    const int n = s.count(h);
    if (n < 0) std::abort();
    Guarded<double> a(n, kMark), c(n, kMark);
    // Values must be finite only when the getter reports success and the card has points. The
    // sentinels are checked either way, and a and c are reused by the later getters.
    if (s.dyno(h, a.data(), c.data()) && n > 0) {
      requireFinite(a, n, side);
      requireFinite(c, n, side);
    }
    a.check();
    c.check();
    if (s.pump(h, a.data(), c.data()) && n > 0) {
      requireFinite(a, n, side);
      requireFinite(c, n, side);
    }
    a.check();
    c.check();
    Guarded<int32_t> colors(n, 0x5a5a5a5a);
    s.colors(h, colors.data());
    colors.check();
    // Each single-array getter writes into a again and must stay within n entries.
    for (OneFn f : {s.velocity, s.velocityN, s.chamber, s.chamberN}) {
      f(h, a.data());
      a.check();
    }
  }
  {
    // The drag-force getters share one count; the drag profile has its own count and two arrays.
    const int n = GetPredDragForceCount(h);
    Guarded<double> a(n, kMark);
    GetPredPumpDragForce(h, a.data());
    a.check();
    GetPredRodDragForce(h, a.data());
    a.check();
    const int m = GetPredDragProfileCount(h);
    Guarded<double> d(m, kMark), e(m, kMark);
    GetPredDragProfile(h, d.data(), e.data());
    d.check();
    e.check();
  }
  // For each card kind, the rod-loading getter fills five arrays and the side-load getter three,
  // each array sized by that getter's own count.
  for (int i = 0; i < 4; ++i) {
    const int n = kLoadingCounts[i](h);
    Guarded<double> d(n, kMark), mx(n, kMark), mn(n, kMark), px(n, kMark), pn(n, kMark);
    kLoadings[i](h, d.data(), mx.data(), mn.data(), px.data(), pn.data());
    for (const auto* g : {&d, &mx, &mn, &px, &pn}) g->check();
    const int m = kSideLoadCounts[i](h);
    Guarded<double> sd(m, kMark), sl(m, kMark), dr(m, kMark);
    kSideLoads[i](h, sd.data(), sl.data(), dr.data());
    for (const auto* g : {&sd, &sl, &dr}) g->check();
  }
  {
    // Intermediate cards: a row holds at most the recorded strokes' points,
    // a column one value per grid point.
    const WaveParamsReadOnly_t ro = GetWaveParamsReadOnly(h);
    const WaveParams_t p = GetWaveParams(h);
    // A non-positive recorded stroke count counts as one. With 256 points and 3 recorded strokes,
    // a row buffer holds 768 values plus the sentinel.
    const int recorded = p.strokesRecorded > 0 ? p.strokesRecorded : 1;
    int points = ro.measPointCount;
    if (ro.upscPointCount > points) points = ro.upscPointCount;
    if (ro.predPointCount > points) points = ro.predPointCount;
    int nodes = ro.measFeaNodeCount;
    if (ro.upscFeaNodeCount > nodes) nodes = ro.upscFeaNodeCount;
    if (ro.predFeaNodeCount > nodes) nodes = ro.predFeaNodeCount;
    const int type = b.smallInt(0, 5);
    // From -1 to nodes + 1, so both ends just out of range are tried, or any int one time in four.
    const int row = b.anyInt(-1, nodes + 1);
    Guarded<double> a(points * recorded, kMark), c(points * recorded, kMark);
    GetIntermediateCard(h, row, type, a.data(), c.data());
    a.check();
    c.check();
    const int column = b.anyInt(-1, points * recorded + 1);
    // One value per node plus one more: nodes + 1 counted, so the guard adds a second slot for the
    // sentinel.
    Guarded<double> sa(nodes + 1, kMark), sc(nodes + 1, kMark);
    GetIntermediateTimeSlice(h, column, type, sa.data(), sc.data());
    sa.check();
    sc.check();
  }
  {
    readList(h, GetDiagTaperCount, GetDiagTapers);
    readList(h, GetPredTaperCount, GetPredTapers);
    readList(h, GetDiagTubingCount, GetDiagTubings);
    readList(h, GetPredTubingCount, GetPredTubings);
    readList(h, GetCasingCount, GetCasings);
    readList(h, GetDeviationSurveyCount, GetDeviationSurvey);
    // From 0 to 100 envelope points requested, with bounds that may be non-finite.
    const int count = b.smallInt(0, 100);
    Guarded<double> pp(count, kMark), pl(count, kMark);
    const double minLoad = b.any(0, 1e4), maxLoad = b.any(0, 1e5);
    if (GetPermissibleLoads(h, pp.data(), pl.data(), count, minLoad, maxLoad) == 1) {
      // An envelope handed out is all numbers: a beam unit's 72 points (the
      // entries past them are NaN), a belt or hydraulic unit's count; loads
      // outside finite bounds are masked as NaN.
      const char type = GetPuInfo(h).api.type;
      // For type 'H' or 'X', all count entries must be numbers; otherwise only the first 72 at
      // most. For example, count 100 on type 'C' checks 72, and count 40 checks 40.
      const int points = type == 'H' || type == 'X' || count < 72 ? count : 72;
      // With both bounds finite, loads may be masked as NaN, so only positions are required to be
      // finite.
      const bool masked = std::isfinite(minLoad) && std::isfinite(maxLoad);
      for (int i = 0; i < points; ++i) {
        if (!std::isfinite(pp.v[static_cast<size_t>(i)])) fail("envelope position");
        if (!masked && !std::isfinite(pl.v[static_cast<size_t>(i)])) fail("envelope load");
      }
    }
    pp.check();
    pl.check();
    const double depth = b.any(0.0, 10000.0);
    // Only a finite depth is required to give a finite spring constant.
    if (std::isfinite(depth) && !std::isfinite(CalculateKrToDepth(h, depth))) fail("spring constant");
    (void)CalculateFo(h);
    // The Fo-based results are discarded; these calls must only not crash.
    const double fo = b.any(0.0, 1e4);
    (void)CalculateNetLiftFromFo(h, fo);
    (void)CalculateFOPFromFo(h, fo);
    (void)CalculatePIPFromFo(h, fo);
  }
}

// Runs per input, so that one input stays short.
int runsLeft = 0;

// One byte picks the operation: each of the 24 residues maps to a case, and residue 23 falls to
// default.
void step(vorn_opaque* h, Bytes& b) {
  const int op = b.u8() % 24;
  if (std::getenv("API_SEQUENCE_LOG")) std::fprintf(stderr, "api_sequence: step %d\n", op);
  switch (op) {
    case 0:
    case 1: {
      const int n = b.smallInt(0, kMaxSections);
      // One entry more than n, so data() points at real storage even when n is 0. The extra entry
      // stays zeroed.
      std::vector<TaperBase_t> t(static_cast<size_t>(n) + 1);
      for (int i = 0; i < n; ++i) t[static_cast<size_t>(i)] = taper(b);
      const double sg = b.any(0.5, 1.5);
      if (b.u8() & 1)
        SetDiagTapers(h, t.data(), n, sg);
      else
        SetPredTapers(h, t.data(), n, sg);
      break;
    }
    case 2: {
      const int n = b.smallInt(0, 3);
      std::vector<TubingBase_t> t(static_cast<size_t>(n) + 1);
      for (int i = 0; i < n; ++i) t[static_cast<size_t>(i)] = tubing(b);
      if (b.u8() & 1)
        SetDiagTubings(h, t.data(), n);
      else
        SetPredTubings(h, t.data(), n);
      break;
    }
    case 3: {
      const int n = b.smallInt(0, 3);
      std::vector<CasingBase_t> c(static_cast<size_t>(n) + 1);
      for (int i = 0; i < n; ++i) {
        c[static_cast<size_t>(i)].length = b.any(0.0, 12000.0);
        c[static_cast<size_t>(i)].innerDiameter = b.any(0.0, 8.0);
        c[static_cast<size_t>(i)].outerDiameter = b.any(0.0, 9.0);
        c[static_cast<size_t>(i)].weight = b.any(0.0, 40.0);
        // Texts not terminated: the library must not read past the field.
        std::memset(c[static_cast<size_t>(i)].casingType, 'k', sizeof c[0].casingType);
        std::memset(c[static_cast<size_t>(i)].grade, 'g', sizeof c[0].grade);
      }
      SetCasings(h, c.data(), n);
      break;
    }
    case 4: {
      const int n = b.smallInt(0, kMaxStations);
      // mia interleaves the same depth, inclination and azimuth values as triples, so both survey
      // setters receive the same stations.
      std::vector<double> md(static_cast<size_t>(n) + 1), inc(md.size()), azi(md.size()), mia(3 * md.size());
      for (int i = 0; i < n; ++i) {
        md[static_cast<size_t>(i)] = b.any(0.0, 12000.0);
        inc[static_cast<size_t>(i)] = b.any(0.0, 100.0);
        azi[static_cast<size_t>(i)] = b.any(-360.0, 720.0);
        mia[3 * static_cast<size_t>(i)] = md[static_cast<size_t>(i)];
        mia[3 * static_cast<size_t>(i) + 1] = inc[static_cast<size_t>(i)];
        mia[3 * static_cast<size_t>(i) + 2] = azi[static_cast<size_t>(i)];
      }
      if (b.u8() & 1)
        SetDeviationSurvey(h, n, md.data(), inc.data(), azi.data());
      else
        SetDeviationSurveyWithMIA(h, n, mia.data());
      break;
    }
    case 5:
    case 6:
      // Reads the current parameters, edits some of them and writes them back whole.
      SetWaveParams(h, params(b, h));
      break;
    case 7:
      SetWaveSettings(h, settings(b, h));
      break;
    case 8: {
      const PuApi_t u = unit(b);
      // An odd byte sets the unit directly; otherwise the unit is wrapped in PuInfo_t with its
      // reserved bytes filled with 0xa5.
      if (b.u8() & 1) {
        SetPuApi(h, u);
      } else {
        PuInfo_t info{};
        info.api = u;
        std::memset(info.reserved, 0xa5, sizeof info.reserved);
        SetPuInfo(h, info);
      }
      break;
    }
    case 9:
    case 10: {
      // raw 0 gives arbitrary positions and raw 1 arbitrary loads. raw 2 or 3 gives a smooth
      // closed card: with n 4 and stroke 100, positions are 0, 50, 100, 50, and load is base +
      // swing·sin t.
      const int n = b.smallInt(0, kMaxPoints);
      std::vector<double> pos(static_cast<size_t>(n) + 1), load(pos.size());
      const double stroke = b.any(10.0, 200.0);
      const double base = b.any(0.0, 20000.0);
      const double swing = b.any(0.0, 10000.0);
      const int raw = b.u8() % 4;
      for (int i = 0; i < n; ++i) {
        // Only reached when n > 0, so the division never sees zero.
        const double t = 2.0 * M_PI * i / n;
        pos[static_cast<size_t>(i)] = raw == 0 ? b.any(0.0, 200.0) : 0.5 * stroke * (1.0 - std::cos(t));
        load[static_cast<size_t>(i)] = raw == 1 ? b.any(0.0, 30000.0) : base + swing * std::sin(t);
      }
      const double spm = b.special(4.0, 20.0);
      if (std::getenv("API_SEQUENCE_LOG"))
        for (int i = 0; i < n; ++i) std::fprintf(stderr, "card %d %.17g %.17g spm %g\n", i, pos[i], load[i], spm);
      LoadDyn(h, pos.data(), load.data(), n, spm);
      break;
    }
    case 11:
      // anyInt may give any int; % 401 keeps the sign, so the count lands in -400..400.
      SetUpscaledDynoPointCount(h, b.anyInt(-1, kMaxPoints) % (kMaxPoints + 1));
      break;
    case 12:
      SetPredDynoPointCount(h, b.anyInt(-1, kMaxPoints) % (kMaxPoints + 1));
      break;
    case 13:
      SetFourierCoeffCountPos(h, b.anyInt(0, 101));
      break;
    case 14:
      SetFourierCoeffCountLoad(h, b.anyInt(0, 101));
      break;
    case 15: {
      const uint8_t f = b.u8();
      // Two flags taken from bits 0 and 1 of one byte.
      SetSaveIntermediateCards(h, f & 1, f & 2);
      break;
    }
    case 16: {
      const int number = b.anyInt(40, 110);
      const double plunger = b.any(1.0, 3.0);
      const double length = b.special(500.0, 9000.0);
      if (b.u8() & 1)
        SetDiagApiTaperByNumber(h, number, plunger, length);
      else
        SetPredApiTaperByNumber(h, number, plunger, length);
      break;
    }
    case 17:
      SetPredFrictionCoefOverride(h, b.any(0.0, 1.0));
      break;
    case 18:
    case 19:
    case 20:
      // The post-decrement allows four runs per input, since runsLeft is set to 4 before the
      // steps; further run steps only drive the counter below zero.
      if (runsLeft-- > 0) RunDesign(h);
      break;
    case 21:
      readEverything(h, b);
      break;
    case 22:
      // Resets the object only when the low three bits are zero, one time in eight.
      if ((b.u8() & 7) == 0) Reset(h);
      break;
    default: {
      // API taper numbers and plungers of the table, to reach runs with real strings.
      static const double plungers[] = {1.06, 1.25, 1.5, 1.75, 2.0, 2.25, 2.5, 2.75, 3.75, 4.75};
      // Taper numbers 54 through 109, one of the ten plungers, and a special or 1000..8000 length.
      SetPredApiTaperByNumber(h, 54 + b.u8() % 56, plungers[b.u8() % 10], b.special(1000.0, 8000.0));
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The callback is chosen once per process, from the environment as it stands at the first input.
  static const bool once = (SetLoggingCallback(std::getenv("API_SEQUENCE_LOG") ? &loud : &quiet), true);
  (void)once;
  // A fresh object for each input; a null handle leaves nothing to test.
  vorn_opaque* h = CreateVornObj();
  if (!h) return 0;
  Bytes b(data, size);
  runsLeft = 4;
  // At most 64 steps. Then a final run and a full read happen regardless, drawing on whatever
  // bytes remain, or zeros once they run out.
  for (int calls = 0; calls < 64 && !b.empty(); ++calls) step(h, b);
  RunDesign(h);
  readEverything(h, b);
  DeleteVornObj(h);
  return 0;
}
