// Rod-string sections and their sums. Each section derives its area, stiffness,
// wave velocity and stretch once at construction; finalizeTapers walks the
// string top down for everything that depends on position or on the fluid.
// The API table itself lives in api_tapers.cpp.
#include "engine/model/rod_string.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "engine/logging.h"
#include "engine/model/physical_constants.h"

namespace {

// Each of these defaults replaces a non-positive input in the TaperItem constructor; a NaN input
// fails the `> 0.0` test too and also takes the default.
constexpr double kDefaultModulus = 3.05e7;  // psi, steel
constexpr double kDefaultDensity = 492.0;   // lb/ft3, steel
constexpr double kDefaultRodLength = 25.0;  // ft
constexpr double kDefaultK = 2.8;
constexpr double kDefaultM = 0.375;

// The host's name field need not be terminated; read at most its 32 bytes.
void copyName(char (&dst)[32], const char (&src)[32]) {
  // One byte longer than the source, so a name that fills all 32 bytes without a terminator still
  // reaches copyText terminated.
  char tmp[sizeof src + 1];
  std::memcpy(tmp, src, sizeof src);
  tmp[sizeof src] = '\0';
  copyText(dst, sizeof dst, tmp);
}

}  // namespace

TaperItem::TaperItem()
    : name{},
      length(0.0),
      diameter(0.0),
      weight(0.0),
      tensileStrength(0.0),
      modulus(0.0),
      density(0.0),
      rodLength(0.0),
      kFactor(0.0),
      mFactor(0.0),
      buoyantWeight(0.0),
      startDepth(0.0),
      area(0.0),
      specificGravity(0.0),
      axialStiffness(0.0),
      waveVelocity(0.0),
      stretchPerFoot(0.0),
      elementCount(0),
      elementLength(0.0) {}

TaperItem::TaperItem(const TaperBase_t& base) : TaperItem() {
  copyName(name, base.name);
  length = base.length;
  diameter = base.diameter;
  tensileStrength = base.tensileStrength;
  // Density is settled before weight, because the weight fallback reads the density already
  // defaulted.
  modulus = base.modulus > 0.0 ? base.modulus : kDefaultModulus;
  density = base.density > 0.0 ? base.density : kDefaultDensity;
  weight = base.weight > 0.0 ? base.weight : WeightWithoutInput(diameter, density);
  rodLength = base.rodLength > 0.0 ? base.rodLength : kDefaultRodLength;
  kFactor = base.kFactor > 0.0 ? base.kFactor : kDefaultK;
  mFactor = base.mFactor > 0.0 ? base.mFactor : kDefaultM;
  // With water at 62.4 lb/ft3, steel at 492 lb/ft3 gives about 7.88. finalizeTapers divides by
  // this for buoyancy.
  specificGravity = density / phys::kWaterDensityLbPerFt3;
  area = CalcArea(diameter);
  axialStiffness = area * modulus;
  // Modulus in psi times in2/ft2 gives lb/ft2; times gravity over density in lb/ft3 leaves ft2/s2,
  // so the root is in ft/s.
  waveVelocity = std::sqrt(modulus * phys::kIn2PerFt2 * phys::kGravityFtPerS2 / density);
  // Multiplying by the section length in ft and a load in lb gives stretch in inches.
  // finalizeTapers sums these terms into stretchSum.
  stretchPerFoot = 12.0 / (area * modulus);
}

double TaperItem::GetRodWeight(double diameter) {
  static const struct {
    double diameter, weight;
  } table[] = {{0.625, 1.13}, {0.75, 1.63}, {0.875, 2.224}, {1.0, 2.904}, {1.125, 3.67},
               {1.25, 4.172}, {1.287, 1.552}, {1.5, 6.5},   {1.75, 8.2},   {2.0, 10.7}};
  // The match is exact: 0.875 finds 2.224 lb/ft, but 0.876 finds nothing and returns 0.
  for (const auto& row : table)
    if (row.diameter == diameter) return row.weight;
  return 0.0;
}

double TaperItem::WeightWithoutInput(double diameter, double densityLbPerFt3) {
  const double standard = GetRodWeight(diameter);
  if (standard > 0.0) return standard;
  // A plain bar of the section's own material: lb/ft3 x in2 / (144 in2/ft2).
  return densityLbPerFt3 * CalcArea(diameter) / 144.0;
}

// Fields that were defaulted at construction come back with their defaults, not the zeros the host
// passed in.
TaperBase_t TaperItem::ToBase() const {
  TaperBase_t b{};
  copyText(b.name, sizeof b.name, name);
  b.length = length;
  b.diameter = diameter;
  b.weight = weight;
  b.tensileStrength = tensileStrength;
  b.modulus = modulus;
  b.density = density;
  b.rodLength = rodLength;
  b.kFactor = kFactor;
  b.mFactor = mFactor;
  return b;
}

TaperObj::TaperObj(const TaperBase_t* bases, int n)
    : items(nullptr),
      count(0),
      validCount(0),
      rwf(0.0),
      weightInAir(0.0),
      totalLength(0.0),
      stretchSum(0.0),
      kr(0.0),
      avgWaveVelocity(0.0),
      oneWayTravelTime(0.0),
      roundTripTime(0.0),
      piOverTwoLength(0.0) {
  if (n < 0) throw std::invalid_argument("negative taper count");
  if (n > 0 && !bases) throw std::invalid_argument("null taper array");
  // n may be 0, which gives an empty array and leaves count at 0.
  items = new TaperItem[n];
  count = n;
  for (int i = 0; i < n; ++i) {
    items[i] = TaperItem(bases[i]);
    // validCount counts only sections of positive length, the same test every lookup below uses.
    if (items[i].length > 0.0) ++validCount;
  }
}

TaperObj::~TaperObj() { delete[] items; }

void TaperObj::finalizeTapers(double sg) {
  // The sums are cleared first, so calling this again with another sg recomputes them instead of
  // adding to them.
  rwf = weightInAir = totalLength = stretchSum = kr = 0.0;
  avgWaveVelocity = oneWayTravelTime = roundTripTime = piOverTwoLength = 0.0;
  double velocitySum = 0.0;
  for (int i = 0; i < count; ++i) {
    TaperItem& t = items[i];
    // A skipped section keeps the startDepth it had before and adds no depth, so the next valid
    // section starts where the last valid one ended.
    if (!(t.length > 0.0)) continue;
    t.startDepth = totalLength;
    totalLength += t.length;
    stretchSum += t.stretchPerFoot * t.length;
    // The weight is scaled by one minus the fluid-to-rod specific gravity ratio: sg 1.0 on steel
    // of 7.88 keeps about 0.873 of the air weight.
    t.buoyantWeight = (1.0 - sg / t.specificGravity) * t.weight;
    weightInAir += t.weight * t.length;
    rwf += t.buoyantWeight * t.length;
    oneWayTravelTime += t.length / t.waveVelocity;
    roundTripTime += 2.0 * t.length / t.waveVelocity;
    velocitySum += t.length * t.waveVelocity;
  }
  // This is a length-weighted mean: 1000 ft at 16000 ft/s and 3000 ft at 17000 ft/s average to
  // 16750 ft/s.
  avgWaveVelocity = totalLength != 0.0 ? velocitySum / totalLength : 0.0;
  kr = stretchSum != 0.0 ? 1.0 / stretchSum : 0.0;
  piOverTwoLength = M_PI / (2.0 * totalLength);
}

int TaperObj::GetRodSectionIndex(double depth) const {
  int last = -1;
  for (int i = 0; i < count; ++i) {
    const TaperItem& t = items[i];
    if (!(t.length > 0.0)) continue;
    // Above the surface counts as the top valid section, so callers never
    // get a section without a start depth.
    if (depth < 0.0 || depth < t.startDepth + t.length) return i;
    last = i;
  }
  if (last < 0) Logme("GetRodSectionIndex(%lf) had an invalid result", depth);
  return last;
}

double TaperObj::CalculateKrToDepth(double depth) const {
  double sum = 0.0;
  double top = 0.0;
  for (int i = 0; i < count; ++i) {
    const TaperItem& t = items[i];
    if (!(t.length > 0.0)) continue;
    // Sections wholly above the depth add their full stretch. The section that holds the depth
    // adds only the part above it, and the loop stops there.
    if (depth >= top + t.length) {
      sum += t.stretchPerFoot * t.length;
      top += t.length;
      continue;
    }
    sum += (depth - top) * t.stretchPerFoot;
    break;
  }
  // Within a hair of the surface the string stretches too little to
  // measure: its reciprocal overflows. That is the depth-0 case, which has
  // no spring constant either.
  const double kr = sum != 0.0 ? 1.0 / sum : 0.0;
  return std::isfinite(kr) ? kr : 0.0;
}

double TaperObj::GetSlowestWaveVelocity() const {
  double v = DBL_MAX;
  for (int i = 0; i < count; ++i)
    if (items[i].length > 0.0 && items[i].waveVelocity < v) v = items[i].waveVelocity;
  return v;
}

double TaperObj::GetFastestWaveVelocity() const {
  double v = DBL_MIN;
  for (int i = 0; i < count; ++i)
    if (items[i].waveVelocity > v) v = items[i].waveVelocity;
  return v;
}

double TaperObj::GetShortestTaperLength() const {
  double l = DBL_MAX;
  for (int i = 0; i < count; ++i)
    if (items[i].length < l) l = items[i].length;
  return l;
}

TaperItem* TaperObj::GetFirstValidTaper() const { return GetNthValidTaper(1); }

TaperItem* TaperObj::GetLastValidTaper() const {
  for (int i = count - 1; i >= 0; --i)
    if (items[i].length > 0.0) return &items[i];
  return nullptr;
}

TaperItem* TaperObj::GetNthValidTaper(int n) const {
  if (n < 1) return nullptr;
  for (int i = 0; i < count; ++i)
    if (items[i].length > 0.0 && --n == 0) return &items[i];
  return nullptr;
}

double TaperObj::GetRwfBelowDepth(double depth) const {
  double w = 0.0;
  for (int i = 0; i < count; ++i) {
    const TaperItem& t = items[i];
    if (!(t.length > 0.0)) continue;
    const double bottom = t.startDepth + t.length;
    // Sections starting at or below the depth count whole. The one straddling it counts only
    // below: at 2 lb/ft over 1000–3000 ft, depth 1500 adds 2 × 1500 = 3000 lb.
    if (t.startDepth >= depth)
      w += t.buoyantWeight * t.length;
    else if (bottom > depth)
      w += t.buoyantWeight * (bottom - depth);
  }
  return w;
}

void TaperObj::GetStaticLoadsArray(int n, double dx, double* out) const {
  Logme("TODO: GetStaticLoadsArray fix DX");
  if (!out) return;
  // Point 0 is depth 0, so out[0] is the whole string's weight in fluid.
  for (int i = 0; i < n; ++i) out[i] = GetRwfBelowDepth(i * dx);
}

void TaperObj::GetDiametersArray(int n, double* out) const {
  if (!out) return;
  for (int i = 0; i < n; ++i) {
    // The sample depths are the tops of n equal slices: with 4000 ft and n = 4, they are 0, 1000,
    // 2000 and 3000 ft. No index found writes 0.
    const int s = GetRodSectionIndex(totalLength / n * i);
    out[i] = s >= 0 ? items[s].diameter : 0.0;
  }
}

void TaperObj::GetSectionWaveVelocityArray(int n, double* out) const {
  Logme("TODO: GetVelocityArray fix DX");
  if (!out) return;
  for (int i = 0; i < n; ++i) {
    const int s = GetRodSectionIndex(totalLength / n * i);
    out[i] = s >= 0 ? items[s].waveVelocity : 0.0;
  }
}

void TaperObj::DumpTaperInfo() const {
  Logme("Total Rod Length: %0.2lf", totalLength);
  for (int i = 0; i < count; ++i) {
    const TaperItem& t = items[i];
    if (!(t.length > 0.0))
      Logme("\tTaper[%d] Invalid Taper Length", i);
    else
      Logme("\tTaper[%d] L:% 8.2lf D:% 7.4lf Start:% 9.2lf End:% 9.2lf (E: % 6.2lf R: %0.2f)", i, t.length,
            t.diameter, t.startDepth, t.startDepth + t.length, t.modulus, t.density);
  }
}

ApiTaperData_t GetApiTaperByNumber(int apiNumber, double plungerDia) {
  for (int i = 0; i < kApiTaperRowCount; ++i) {
    const ApiTaperData_t& r = kApiTaperTable[i];
    // Both keys must match exactly, so a plunger diameter that differs only in rounding misses the
    // row.
    if (r.apiNumber == apiNumber && r.plungerDiameter == plungerDia) return r;
  }
  Logme("API taper %d with a %f in plunger is not in the table", apiNumber, plungerDia);
  // The fallback puts the whole fraction in the first column, so a string built from it is all
  // 1.125-in rods.
  return ApiTaperData_t{-1, 0.0, {1.0, 0.0, 0.0, 0.0, 0.0}};
}

int BuildApiTaper(TaperBase_t* out, const ApiTaperData_t& row, double totalLength) {
  int n = 0;
  double sum = 0.0;
  // out must hold up to five records, one per column with a positive fraction.
  for (int k = 0; k < 5; ++k) {
    if (!(row.fractions[k] > 0.0)) continue;
    const double size = kApiTaperSizes[k];
    TaperBase_t& t = out[n++];
    t = TaperBase_t{};
    // Whole 25-ft rods, halves rounded away from zero.
    t.length = std::round(totalLength * row.fractions[k] / 25.0) * 25.0;
    t.diameter = size;
    t.weight = TaperItem::GetRodWeight(size);
    t.modulus = kDefaultModulus;
    t.density = kDefaultDensity;
    sum += t.length;
  }
  if (n == 0) return 0;
  // out[0] is the largest size, at the top. It takes up the rounding remainder: 5010 − 5000 adds
  // 10 ft, making it 1510 ft.
  out[0].length += totalLength - sum;
  // In a very short string the rods rounded up below can outgrow the whole
  // length, leaving the top section nothing or less; no such string exists.
  if (out[0].length < 0.0) {
    Logme("API taper %d: %f ft is too short for whole 25-ft rods in its sizes", row.apiNumber, totalLength);
    return 0;
  }
  return n;
}
