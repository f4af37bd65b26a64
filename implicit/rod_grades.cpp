// The grade-key table is built once on first use (a function-local static,
// so the initialisation is thread-safe) and only read afterwards. The rest is
// range tests and short tables of standard sizes.
#include "implicit/rod_grades.h"

#include <cmath>
#include <unordered_map>

namespace mxc {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Each grade key maps to an integer code, and some codes are shared by two keys (4142, 16393 and
// 8195 each appear twice). The code ranges below decide what kind of rod a code is.
const std::unordered_map<std::string, int>& grade_table() {
  static const std::unordered_map<std::string, int> table = {
      {"api-k", 4097},
      {"api-c", 4098},
      {"api-d", 4099},
      {"electra", 4100},
      {"norris-97", 4101},
      {"norris-96", 4116},
      {"norris-c30", 4124},
      {"norris-k40", 4125},
      {"norris-d54", 4126},
      {"norris-d75", 4127},
      {"norris-d78", 4128},
      {"norris-d90", 4129},
      {"norris-cs", 4132},
      {"api-kd", 4174},
      {"tenaris-bluerod-grade-kd", 4142},
      {"tenaris-kd", 4142},
      {"exceed-api-c", 4180},
      {"exceed-api-k", 4181},
      {"tenaris-alpharod-hs", 4160},
      {"tenaris-alpharod-c", 4156},
      {"weatherford-hs", 4170},
      {"fiberflex", 16385},
      {"fiberglass-2", 16386},
      {"ultra-glass", 16387},
      {"corod-fg", 16388},
      {"vectorrod", 16389},
      {"ribbonrod", 16390},
      {"fiberglass-7", 16391},
      {"megalex", 16393},
      {"prorod", 16393},
      {"hollow-bar", 16399},
      {"fiberglass-9", 16398},
      {"sb-api-c", 8193},
      {"sb-api-k", 8194},
      {"flexbar-c", 8195},
      {"flexbar-k", 8196},
      {"sb-api-c-nn", 8197},
      {"sb-api-k-nn", 8198},
      {"flexbar-c-nn", 8199},
      {"flexbar-k-nn", 8200},
      {"nprsb-carbon", 8301},
      {"nprsb-alloy", 8302},
      {"nprsb-norloy", 8303},
      {"nprsb-piston", 8304},
      {"norris-c-sb", 8305},
      {"norris-c-nn", 8306},
      {"norris-k-sb", 8307},
      {"norris-k-nn", 8308},
      {"norris-d-sb", 8309},
      {"norris-d-nn", 8310},
      {"sb-api-d", 8195},
      {"corod-se-c", 12545},
      {"corod-se-k", 12546},
      {"corod-se-d", 12547},
      {"corod-se-kd", 12548},
      {"corod-lg-c", 12801},
      {"corod-lg-k", 12802},
      {"corod-lg-d", 12803},
      {"corod-lg-kd", 12804},
      {"carbon-fiber", 28672},
      {"cf-rod", 28673},
  };
  return table;
}

// Indexed by code - 16385; covers every fiberglass code.
constexpr double kFiberglassModulus[14] = {7.2e6, 8.0e6, 7.1e6, 6.3e6, 7.2e6, 7.2e6, 7.2e6,
                                           7.2e6, 6.8e6, 7.2e6, 7.2e6, 7.2e6, 7.2e6, 7.2e6};

// One row of a standard-size table: a diameter is matched when it lies within tolerance of the
// row's diameter, and the first row that matches wins.
struct SizeWeight {
  double diameter;   // in
  double weight;     // lb/ft
  double tolerance;  // in
};

constexpr SizeWeight kFiberglassWeights[] = {{0.74, 0.4831, 0.01},  {0.865, 0.6108, 0.01}, {0.99, 0.8188, 0.01},
                                             {1.175, 1.1846, 0.01}, {1.24, 1.2879, 0.02},  {1.465, 1.905, 0.01}};
constexpr SizeWeight kSteelWeights[] = {{0.5, 0.726, 0.01},   {0.625, 1.135, 0.01}, {0.75, 1.634, 0.01},
                                        {0.875, 2.224, 0.01}, {1.0, 2.904, 0.01},   {1.125, 3.676, 0.01},
                                        {1.25, 4.172, 0.01},  {1.5, 5.15, 0.01}};

// The area is in in2 when d is in inches.
double circle_area(double d) { return kPi / 4.0 * d * d; }

}  // namespace

// The lookup is exact and case-sensitive. An unknown key gives 0, which falls in no kind range, so
// its density, modulus and strength are the steel defaults.
int grade_string_to_code(const std::string& key) {
  const auto& table = grade_table();
  const auto it = table.find(key);
  return it == table.end() ? 0 : it->second;
}

bool is_steel(int code) { return code >= 4097 && code <= 4200; }
bool is_sinker_bar(int code) { return code >= 8193 && code <= 8310; }
// 16393 and 16399 are outside this set, so the weight and stiffness lookups take their
// non-fiberglass branches for those codes.
bool is_fiberglass(int code) { return (code >= 16385 && code <= 16391) || code == 16398; }
bool is_vectorrod(int code) { return code == 16389; }
bool is_megalex(int code) { return code == 16393; }
bool is_carbon_fiber(int code) { return code >= 28672 && code <= 28673; }

// The result is in lb/ft3. 16393 and 16399 have their own densities; every other code outside the
// fiberglass and carbon-fiber sets gets 491.
double rod_density_from_grade(int code) {
  if (is_carbon_fiber(code)) return 100.0;
  if (code == 16393) return 125.0;
  if (code == 16399) return 131.0;
  if (is_fiberglass(code)) return 130.0;
  return 491.0;
}

double lookup_modulus(int code) {
  // A fiberglass code minus 16385 gives 0..6, or 13 for 16398, which fits the 14-entry table; for
  // example, 16388 gives 6.3e6.
  if (is_fiberglass(code)) return kFiberglassModulus[code - 16385];
  if (is_carbon_fiber(code)) return 16.8e6;
  return 30.5e6;
}

// A table size is used when the diameter matches one within its tolerance. Otherwise fiberglass
// uses area (in2) x density / 144 to get lb/ft: a 1.0-in rod at 130 lb/ft3 gives 0.7854 x 130 /
// 144 = 0.709.
double lookup_rod_weight(double diameterIn, int code) {
  if (is_fiberglass(code)) {
    for (const SizeWeight& s : kFiberglassWeights) {
      if (std::fabs(diameterIn - s.diameter) <= s.tolerance) return s.weight;
    }
    return circle_area(diameterIn) * rod_density_from_grade(code) / 144.0;
  }
  for (const SizeWeight& s : kSteelWeights) {
    if (std::fabs(diameterIn - s.diameter) <= s.tolerance) return s.weight;
  }
  // This factor turns steel area into lb/ft. A 1.1-in rod gives 0.9503 x 3.695 = 3.51, and rods
  // over 1.25 in use the lower factor.
  return circle_area(diameterIn) * (diameterIn <= 1.25 ? 3.695 : 3.403);
}

double lookup_elasticity(double diameterIn, int code) {
  const double e = lookup_modulus(code);
  // Fiberglass returns psi; other rods return lb, for example 30.5e6 x 0.7854 = 23.95e6 for 1-in
  // steel.
  return is_fiberglass(code) ? e : e * circle_area(diameterIn);
}

// This is in psi. Codes not listed, including 0 and every fiberglass code, get 115000.
double lookup_tensile_strength(int code) {
  switch (code) {
    case 4097:
    case 4098:
    case 4124:
    case 4125:
    case 4180:
    case 4181:
    case 8193:
    case 8194:
      return 90000.0;
    case 4127:
    case 4128:
    case 4129:
      return 140000.0;
    case 4160:
      return 145000.0;
    default:
      return 115000.0;
  }
}

}  // namespace mxc
