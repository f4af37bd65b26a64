// Reader of the own design document: lays a document over the current design
// of an engine object. The document is read whole into a plan first, and
// every check that the engine's setters would make runs then, together with
// the checks of each key's kind; only a document that passed them all is
// applied, through the same setters the exports use (where no setter exists,
// as for emptying a list, directly). A refused document therefore leaves the
// engine object exactly as it was, with one log line naming the key and what
// was expected there. What the document leaves out keeps its value: `{}` is
// a valid document that changes nothing, and a list given empty clears what
// the engine held. Writing documents is left to the writer.
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "engine/finite_inputs.h"
#include "engine/logging.h"
#include "files/bounded_json.h"
#include "files/design_files.h"
#include "files/design_json_keys.h"

using nlohmann::json;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// ---- Refusing a document

// Thrown while the plan is built: where in the document, and what was
// expected there ("pred.taper[2].L", "a number").
struct Refusal {
  std::string where;
  std::string expected;
};

[[noreturn]] void refuse(std::string where, std::string expected) {
  throw Refusal{std::move(where), std::move(expected)};
}

std::string member(const std::string& where, const char* key) { return where.empty() ? key : where + "." + key; }
std::string element(const std::string& where, size_t i) { return where + "[" + std::to_string(i) + "]"; }

// ---- Values of the kinds the document uses

// A member of an object, null when the document leaves it out.
const json* find(const json& obj, const char* key) {
  const auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}

// A number the engine may hold: finite. null is no number, as a string is
// none. The parser refuses a number past the largest double ("1e999"), but
// a document handed in already parsed may hold an infinity, which no
// setter takes.
double number(const json& v, const std::string& where) {
  if (!v.is_number()) refuse(where, "a number");
  const double x = v.get<double>();
  if (!std::isfinite(x)) refuse(where, "a finite number");
  return x;
}

// A number where the caller has a word of its own for one that is not
// finite (a survey station, a card point) or reads it as 0 (the version
// fields, which set nothing): null and infinities come back as they are.
double numberOrNaN(const json& v, const std::string& where) {
  if (v.is_number()) return v.get<double>();
  if (v.is_null()) return kNaN;
  refuse(where, "a number");
}

std::optional<double> optionalNumber(const json& obj, const std::string& where, const char* key) {
  const json* m = find(obj, key);
  if (!m) return std::nullopt;
  return number(*m, member(where, key));
}

// A whole number written without a point (2.0 is none), within int.
std::optional<int> optionalInteger(const json& obj, const std::string& where, const char* key) {
  const json* m = find(obj, key);
  if (!m) return std::nullopt;
  if (!m->is_number_integer()) refuse(member(where, key), "a whole number");
  if (m->is_number_unsigned() ? m->get<uint64_t>() <= static_cast<uint64_t>(INT_MAX)
                              : m->get<int64_t>() >= INT_MIN && m->get<int64_t>() <= INT_MAX)
    return static_cast<int>(m->get<int64_t>());
  refuse(member(where, key), "a whole number from " + std::to_string(INT_MIN) + " to " + std::to_string(INT_MAX));
}

std::optional<bool> optionalBool(const json& obj, const std::string& where, const char* key) {
  const json* m = find(obj, key);
  if (!m) return std::nullopt;
  if (!m->is_boolean()) refuse(member(where, key), "true or false");
  return m->get<bool>();
}

std::optional<std::string> optionalString(const json& obj, const std::string& where, const char* key) {
  const json* m = find(obj, key);
  if (!m) return std::nullopt;
  if (!m->is_string()) refuse(member(where, key), "a string");
  return m->get<std::string>();
}

const json* optionalObject(const json& obj, const std::string& where, const char* key) {
  const json* m = find(obj, key);
  if (m && !m->is_object()) refuse(member(where, key), "an object");
  return m;
}

// A whole number within lo..hi; 0 stands for "none set" where the writer
// writes it for a count the engine never had.
std::optional<int> optionalCount(const json& obj, const std::string& where, const char* key, int lo, int hi,
                                 const char* expected) {
  const std::optional<int> n = optionalInteger(obj, where, key);
  if (n && (*n < lo || *n > hi)) refuse(member(where, key), expected);
  return n;
}

// The row of numbers of a survey station or card point: an array of at
// least n numbers, elements past n ignored.
template <size_t N>
std::array<double, N> numberRow(const json& row, const std::string& where, const char* expected) {
  if (!row.is_array() || row.size() < N) refuse(where, expected);
  std::array<double, N> out{};
  for (size_t k = 0; k < N; ++k) out[k] = numberOrNaN(row[k], element(where, k));
  return out;
}

bool finiteNonNegative(double x) { return std::isfinite(x) && x >= 0.0; }

// ---- Nesting

// Arrays and objects nested deeper than the limit, counted in the text
// outside strings, before the parser builds anything.
bool textNestingWithin(const char* p, int limit) {
  int depth = 0;
  bool inString = false;
  for (; *p; ++p) {
    const char c = *p;
    if (inString) {
      if (c == '\\') {
        if (!p[1]) break;
        ++p;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

// The same over a document already parsed, without recursion.
bool documentNestingWithin(const json& doc, int limit) {
  std::vector<std::pair<const json*, int>> open{{&doc, 1}};
  while (!open.empty()) {
    const auto [j, depth] = open.back();
    open.pop_back();
    if (!j->is_structured()) continue;
    if (depth > limit) return false;
    for (const json& child : *j)
      if (child.is_structured()) open.emplace_back(&child, depth + 1);
  }
  return true;
}

// ---- The plan: everything a document sets, read and checked

// A rod-string, tubing or casing list: kept (left out), cleared (given
// empty) or replaced.
template <class Record>
struct Section {
  enum Action { Keep, Clear, Replace } action = Keep;
  std::vector<Record> records;
};

struct Side {
  std::optional<double> sg, spm, dampUp, dampDn, fluidLevel, pumpDepth, anchorDepth;
  std::optional<double> viscFluid, pressureTubing, pressureCasing;
  std::optional<double> plungerDia, plungerLen, plungerFit;
  Section<TaperBase_t> taper;
  Section<TubingBase_t> tubing;
};

struct Card {
  enum Action { Keep, Clear, Load } action = Keep;
  double spm = 0.0;
  std::vector<double> position, load;
};

struct Plan {
  std::optional<std::vector<std::array<double, 3>>> survey;
  std::optional<std::string> designId, title, comment;
  std::optional<double> wellDepth;
  Side diag, pred;
  Card card;
  std::optional<int> upscCount, fourierPos, fourierLoad;
  std::optional<double> fo, fillage, compression, frictionCoef, frictionCoefStatic, fluidCompressibility;
  std::optional<int> algorithm;
  std::optional<bool> fluidInertia, usePumpingUnitForPosition;
  bool hasPu = false;
  PuApi_t puApi{};  // the unit held, with the document's values laid over it
  std::optional<std::string> unitId;
  std::optional<int> crankHoleIndex;
  std::optional<char> inputMode;
  Section<CasingBase_t> casing;
};

// The items of list `key` of `obj`, each read into its record by
// item(json, where, record): an array's elements, or (objectForm) an object's
// member values in key order. Anything else is no list; a list left out
// keeps the section, one given empty clears it.
template <class Record, class Item>
void readSection(const json& obj, const char* key, const std::string& where, const char* expected, bool objectForm,
                 Section<Record>& section, Item item) {
  const json* list = find(obj, key);
  if (!list) return;
  const json& v = *list;
  if (!(v.is_array() || (objectForm && v.is_object()))) refuse(where, expected);
  if (v.empty()) {
    section.action = Section<Record>::Clear;
    return;
  }
  if (v.size() > static_cast<size_t>(VORN_MAX_SECTIONS))
    refuse(where, "at most " + std::to_string(VORN_MAX_SECTIONS) + " sections");
  std::vector<std::pair<std::string, const json*>> items;
  if (v.is_array()) {
    for (size_t i = 0; i < v.size(); ++i) items.emplace_back(element(where, i), &v[i]);
  } else {
    for (auto it = v.begin(); it != v.end(); ++it) items.emplace_back(where + "." + it.key(), &it.value());
  }
  for (const auto& [itemWhere, itemJson] : items)
    if (!itemJson->is_object()) refuse(itemWhere, "an object");
  section.records.assign(items.size(), Record{});
  for (size_t i = 0; i < items.size(); ++i) item(*items[i].second, items[i].first, section.records[i]);
  section.action = Section<Record>::Replace;
}

double itemNumber(const json& item, const std::string& where, const char* key, double fallback) {
  return optionalNumber(item, where, key).value_or(fallback);
}

// A length or diameter the setters take: finite and not negative.
double itemSize(const json& item, const std::string& where, const char* key, const char* expected) {
  const double x = itemNumber(item, where, key, 0.0);
  if (!finiteNonNegative(x)) refuse(member(where, key), expected);
  return x;
}

// A string the setters take: its sections' lengths add up to a finite length.
template <class Record>
void requireFiniteLength(const Section<Record>& section, const std::string& where) {
  const int n = static_cast<int>(section.records.size());
  if (!std::isfinite(TotalLength(section.records.data(), n)))
    refuse(where, "sections whose lengths add up to a finite length");
}

void readTapers(const json& side, const std::string& sideWhere, Section<TaperBase_t>& section) {
  readSection(side, "taper", member(sideWhere, "taper"), "an array of taper items", true, section,
              [](const json& item, const std::string& where, TaperBase_t& t) {
                const std::optional<std::string> id = optionalString(item, where, "id");
                if (!id) refuse(member(where, "id"), "a string");
                copyText(t.name, sizeof t.name, id->c_str());
                t.length = itemSize(item, where, "L", "a length of at least 0");
                t.diameter = itemSize(item, where, "D", "a diameter of at least 0");
                t.modulus = itemNumber(item, where, "E", 0.0);
                t.density = itemNumber(item, where, "R", 0.0);
                t.tensileStrength = itemNumber(item, where, "T", 0.0);
                t.weight = itemNumber(item, where, "W", 0.0);
                t.rodLength = itemNumber(item, where, "RL", 25.0);
                t.kFactor = itemNumber(item, where, "K", 2.8);
                t.mFactor = itemNumber(item, where, "M", 0.375);
              });
  requireFiniteLength(section, member(sideWhere, "taper"));
}

void readTubings(const json& side, const std::string& sideWhere, Section<TubingBase_t>& section) {
  readSection(side, "tubing", member(sideWhere, "tubing"), "an array of tubing items", true, section,
              [](const json& item, const std::string& where, TubingBase_t& t) {
                t.length = itemSize(item, where, "L", "a length of at least 0");
                t.innerDiameter = itemSize(item, where, "ID", "a diameter of at least 0");
                t.outerDiameter = itemSize(item, where, "OD", "a diameter of at least 0");
                t.density = itemNumber(item, where, "R", 0.0);
                t.tensileStrength = itemNumber(item, where, "T", 0.0);
                t.weightW = itemNumber(item, where, "W", 0.0);
                t.weight = itemNumber(item, where, "weight", 0.0);
                t.modulus = itemNumber(item, where, "E", 3.05e7);
              });
  requireFiniteLength(section, member(sideWhere, "tubing"));
}

void readCasings(const json& d, Section<CasingBase_t>& section) {
  readSection(d, "casing", "casing", "an array of casing items", false, section,
              [](const json& item, const std::string& where, CasingBase_t& c) {
                c.length = itemSize(item, where, "L", "a length of at least 0");
                c.innerDiameter = itemSize(item, where, "ID", "a diameter of at least 0");
                c.outerDiameter = itemSize(item, where, "OD", "a diameter of at least 0");
                c.weight = itemNumber(item, where, "weight", 0.0);
                if (auto s = optionalString(item, where, "type")) copyText(c.casingType, sizeof c.casingType, s->c_str());
                if (auto s = optionalString(item, where, "grade")) copyText(c.grade, sizeof c.grade, s->c_str());
              });
  requireFiniteLength(section, "casing");
}

// The version fields are only logged; quiet reads them without a word.
void readVersion(const json& d, const int32_t (&libVersion)[4], bool quiet) {
  int schema = 0;
  if (const json* s = find(d, "schema")) {
    const double x = numberOrNaN(*s, "schema");
    schema = std::isfinite(x) ? static_cast<int>(std::clamp(x, double{INT_MIN}, double{INT_MAX})) : 0;
  }
  if (!quiet) Logme("VORN file schema version: %d", schema);
  if (!quiet && schema < 1) Logme("Migrating from schema 0 to schema 1");

  std::vector<int> lib;
  const json* l = find(d, "lib");
  if (l && l->is_array()) {
    // Every element is read, also those past the fourth.
    for (size_t i = 0; i < l->size(); ++i) {
      const double x = numberOrNaN((*l)[i], element("lib", i));
      lib.push_back(std::isfinite(x) ? static_cast<int>(std::clamp(x, double{INT_MIN}, double{INT_MAX})) : 0);
    }
    if (!quiet && lib.size() < 4)
      Logme("WARNING: Invalid lib version array (size=%d), expected 4 elements", static_cast<int>(lib.size()));
  } else if (!quiet) {
    Logme("WARNING: Missing or invalid 'lib' version field");
    Logme("WARNING: Invalid lib version array (size=%d), expected 4 elements", 0);
  }
  if (quiet) return;
  lib.resize(4, 0);
  Logme("VORN file version: %d %d %d %d", lib[0], lib[1], lib[2], lib[3]);

  static const char* const kNewer[4] = {"\tNew major version relative to the file",
                                        "\tNew minor version relative to the file",
                                        "\tNew revision version relative to the file",
                                        "\tNew build version relative to the file"};
  static const char* const kOlder[4] = {"\tWARNING: File created with newer major version",
                                        "\tWARNING: File created with newer minor version",
                                        "\tWARNING: File created with newer revision",
                                        "\tFile created with newer build version"};
  for (int i = 0; i < 4; ++i) {
    if (lib[i] == libVersion[i]) continue;
    Logme("%s", lib[i] < libVersion[i] ? kNewer[i] : kOlder[i]);
    break;
  }
}

void readSurvey(const json& d, Plan& plan, bool quiet) {
  const json* mia = find(d, "mia");
  if (!mia) {
    if (!quiet) Logme("No Deviation survey");
    return;
  }
  if (!mia->is_array()) refuse("mia", "an array of [measured depth, inclination, azimuth] rows");
  if (mia->size() > static_cast<size_t>(VORN_MAX_SURVEY_STATIONS))
    refuse("mia", "at most " + std::to_string(VORN_MAX_SURVEY_STATIONS) + " stations");
  std::vector<std::array<double, 3>> rows;
  rows.reserve(mia->size());
  for (size_t i = 0; i < mia->size(); ++i) {
    const std::string where = element("mia", i);
    const auto row = numberRow<3>((*mia)[i], where, "an array of three numbers");
    if (!finiteNonNegative(row[0])) refuse(element(where, 0), "a measured depth of at least 0");
    if (!std::isfinite(row[1])) refuse(element(where, 1), "a finite inclination");
    if (!std::isfinite(row[2])) refuse(element(where, 2), "a finite azimuth");
    rows.push_back(row);
  }
  plan.survey = std::move(rows);
}

// A pumping speed outside a card: 0 is how the writer writes a speed never
// set, and leaves the held one.
std::optional<double> sideSpeed(const json& side, const std::string& where) {
  const std::optional<double> spm = optionalNumber(side, where, "spm");
  if (!spm || *spm == 0.0) return std::nullopt;
  if (!(*spm > 0.0) || !std::isfinite(*spm)) refuse(member(where, "spm"), "a speed above 0, or 0 for none");
  return spm;
}

void readSide(const json& side, const std::string& where, Side& s) {
  s.sg = optionalNumber(side, where, "sg_fluid");
  readTapers(side, where, s.taper);
  readTubings(side, where, s.tubing);
  s.pumpDepth = optionalNumber(side, where, "pump_depth");
  if (s.pumpDepth && !finiteNonNegative(*s.pumpDepth)) refuse(member(where, "pump_depth"), "a depth of at least 0");
  s.anchorDepth = optionalNumber(side, where, "anchor_depth");
  if (s.anchorDepth && !std::isfinite(*s.anchorDepth))
    refuse(member(where, "anchor_depth"), "a finite depth (below 0 for no anchor)");
  s.fluidLevel = optionalNumber(side, where, "fluid_level");
  s.spm = sideSpeed(side, where);
  s.dampUp = optionalNumber(side, where, "damp_up");
  s.dampDn = optionalNumber(side, where, "damp_dn");
  s.viscFluid = optionalNumber(side, where, "visc_fluid");
  s.pressureTubing = optionalNumber(side, where, "pressure_tubing");
  s.pressureCasing = optionalNumber(side, where, "pressure_casing");
  if (const json* pump = optionalObject(side, where, "pump")) {
    const std::string at = member(where, "pump");
    if (auto x = optionalNumber(*pump, at, "dia")) s.plungerDia = std::round(*x * 10000.0) / 10000.0;
    s.plungerLen = optionalNumber(*pump, at, "len");
    if (auto x = optionalNumber(*pump, at, "fit")) s.plungerFit = std::round(*x * 1000.0) / 1000.0;
  }
}

// The measured card of "diag": loaded with the side's speed (or the speed
// held when the side gives none); a card the loader would refuse refuses
// the document.
void readCard(const json& D, double heldSpm, Card& card) {
  const json* dyn = find(D, "dyn");
  if (!dyn) return;
  if (!dyn->is_array()) refuse("diag.dyn", "an array of [position, load] points");
  if (dyn->empty()) {
    card.action = Card::Clear;
    return;
  }
  const size_t n = dyn->size();
  if (n > static_cast<size_t>(VORN_MAX_CARD_POINTS))
    refuse("diag.dyn", "at most " + std::to_string(VORN_MAX_CARD_POINTS) + " points");
  card.position.reserve(n);
  card.load.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const std::string where = element("diag.dyn", i);
    const auto point = numberRow<2>((*dyn)[i], where, "an array of two numbers");
    for (size_t k = 0; k < 2; ++k)
      if (!std::isfinite(point[k])) refuse(element(where, k), "a finite number");
    card.position.push_back(point[0]);
    card.load.push_back(point[1]);
  }
  card.spm = optionalNumber(D, "diag", "spm").value_or(heldSpm);
  if (!(card.spm > 0.0) || !std::isfinite(card.spm)) refuse("diag.spm", "a speed above 0 for the measured card");
  card.action = Card::Load;
}

void readPumpingUnit(const json& P, const PuObj& held, Plan& plan) {
  const json* u = optionalObject(P, "pred", "pu");
  if (!u) return;
  plan.hasPu = true;
  plan.puApi = held;
  plan.unitId = optionalString(*u, "pred.pu", "unitId");
  plan.crankHoleIndex = optionalInteger(*u, "pred.pu", "crankHoleIndex");
  if (auto s = optionalString(*u, "pred.pu", "inputMode")) plan.inputMode = s->empty() ? 'B' : (*s)[0];

  const json* a = optionalObject(*u, "pred.pu", "api");
  if (!a) return;
  const std::string where = "pred.pu.api";
  PuApi_t& api = plan.puApi;
  if (auto i = optionalInteger(*a, where, "Rotate")) api.rotate = *i;
  for (const designjson::PuNumber& n : designjson::kPuNumbers)
    if (auto x = optionalNumber(*a, where, n.key)) api.*(n.field) = *x;
  if (auto s = optionalString(*a, where, "Type")) api.type = s->empty() ? 'C' : (*s)[0];
  if (auto b = optionalBool(*a, where, "isDoubleReducer")) api.isDoubleReducer = *b;
  // An air-balanced unit's counterbalance comes from its cylinder values;
  // the unit's setter refuses values whose product overflows.
  double cbe = 0.0, unbalance = 0.0;
  PuObj::Balance(api, cbe, unbalance);
  if (!std::isfinite(cbe) || !std::isfinite(unbalance))
    refuse(where, "cylinder values whose counterbalance is a finite number");
}

// Reads and checks the whole document. Only reads the engine object; quiet
// leaves out the lines that report what was found (versions, no survey).
Plan readDesign(const json& d, const vorn& engine, bool quiet) {
  if (!d.is_object()) refuse("the document", "an object");
  Plan plan;
  readVersion(d, engine.libVersion, quiet);
  readSurvey(d, plan, quiet);
  plan.designId = optionalString(d, "", "designid");
  plan.wellDepth = optionalNumber(d, "", "well_depth");
  // Older documents name the design "wellname".
  plan.title = optionalString(d, "", "designtitle");
  if (!plan.title) plan.title = optionalString(d, "", "wellname");
  plan.comment = optionalString(d, "", "comment");

  static const json kNone = json::object();
  const json* dp = optionalObject(d, "", "diag");
  const json* pp = optionalObject(d, "", "pred");
  const json& D = dp ? *dp : kNone;
  const json& P = pp ? *pp : kNone;

  readSide(D, "diag", plan.diag);
  readCard(D, engine.measConfig.spm, plan.card);
  readSide(P, "pred", plan.pred);

  const int maxPoints = VORN_MAX_CARD_POINTS;
  const std::string pointRange = "a point count of 1 to " + std::to_string(maxPoints) + ", or 0 for none";
  plan.upscCount = optionalCount(P, "pred", "upsc_count", 0, maxPoints, pointRange.c_str());
  if (!plan.upscCount) plan.upscCount = optionalCount(P, "pred", "upsc", 0, maxPoints, pointRange.c_str());
  if (const json* f = optionalObject(P, "pred", "fourier")) {
    const std::string terms = "a term count of 1 to " + std::to_string(VORN_MAX_FOURIER_TERMS) + ", or 0 for none";
    plan.fourierPos = optionalCount(*f, "pred.fourier", "p", 0, VORN_MAX_FOURIER_TERMS, terms.c_str());
    plan.fourierLoad = optionalCount(*f, "pred.fourier", "l", 0, VORN_MAX_FOURIER_TERMS, terms.c_str());
  }

  plan.fo = optionalNumber(P, "pred", "fo");
  plan.fillage = optionalNumber(P, "pred", "fillage");
  plan.compression = optionalNumber(P, "pred", "compression");
  plan.frictionCoef = optionalNumber(P, "pred", "frictionCoef");
  plan.frictionCoefStatic = optionalNumber(P, "pred", "frictionCoefStatic");
  plan.fluidCompressibility = optionalNumber(P, "pred", "fluidCompressibility");
  plan.algorithm =
      optionalCount(P, "pred", "algorithmType", STANDARD, STANDARD_LOADING_MODEL, "an algorithm type of 0 to 3");
  plan.fluidInertia = optionalBool(P, "pred", "fluidInertia");
  plan.usePumpingUnitForPosition = optionalBool(P, "pred", "usePumpingUnitForPosition");
  readPumpingUnit(P, engine.pu, plan);
  readCasings(d, plan.casing);
  return plan;
}

// ---- Applying a plan

// The configurations a side of the document feeds: PRED, or MEAS and UPSC.
std::array<WaveConfig*, 2> sideConfigs(vorn& v, bool pred) {
  if (pred) return {&v.predConfig, nullptr};
  return {&v.measConfig, &v.upscConfig};
}

// Empties the rod string or the tubing of a side. No setter does: a host
// always sets one.
template <class List>
void clearList(vorn& v, bool pred, std::unique_ptr<List> WaveConfig::*list) {
  for (WaveConfig* x : sideConfigs(v, pred)) {
    if (!x) continue;
    (x->*list).reset();
    x->markModelChanged();
  }
}

void applyTapers(vorn& v, const Section<TaperBase_t>& s, const std::optional<double>& sg, bool pred) {
  WaveConfig& c = pred ? v.predConfig : v.measConfig;
  if (s.action == Section<TaperBase_t>::Replace) {
    const int n = static_cast<int>(s.records.size());
    const double fluid = sg.value_or(c.sgFluid);
    Logme("%s", pred ? "Setting Pred Taper:" : "Setting Diag Taper:");
    if (pred)
      v.SetPredTapers(s.records.data(), n, fluid);
    else
      v.SetDiagTapers(s.records.data(), n, fluid);
    if (const TaperObj* t = c.taperObj.get()) t->DumpTaperInfo();
  } else if (s.action == Section<TaperBase_t>::Clear) {
    clearList(v, pred, &WaveConfig::taperObj);
  }
}

void applyTubings(vorn& v, const Section<TubingBase_t>& s, bool pred) {
  if (s.action == Section<TubingBase_t>::Replace) {
    const int n = static_cast<int>(s.records.size());
    Logme("%s", pred ? "Setting Pred Tubing:" : "Setting Diag Tubing:");
    if (pred)
      v.SetPredTubings(s.records.data(), n);
    else
      v.SetDiagTubings(s.records.data(), n);
  } else if (s.action == Section<TubingBase_t>::Clear) {
    clearList(v, pred, &WaveConfig::tubingObj);
  }
}

void freeSeries(FourierCoeffs_t& set) {
  delete[] set.a;
  delete[] set.b;
  set.a = set.b = nullptr;
  set.count = 0;
}

// An empty card list: the design has no measured card, so neither a series
// fitted to one nor an upscaled card drawn from it. Points kept at the old
// count would read as an upscaled card of zeros.
void clearMeasuredCard(vorn& v) {
  std::lock_guard lock(v.runLock);
  // Nothing any run worked out describes a design without its card.
  v.ReleaseAllAnalyses();
  v.SetMeasuredDynoPointCount(0);
  v.measConfig.FreeArrays();
  freeSeries(v.fourier->posCoeffs);
  freeSeries(v.fourier->loadCoeffs);
  v.upscConfig.SetPointCount(0);
  v.upscConfig.FreeArrays();
}

template <class T>
void overlay(T& held, const std::optional<T>& given) {
  if (given) held = *given;
}

// The side's values as the parameter record holds them. Pump and anchor
// depths belong to the tubing: a side without tubing has none to move.
void overlaySide(const Side& s, bool hasTubing, double& spm, double& dampUp, double& dampDn, double& sg,
                 double& visc, double& plungerDia, double& plungerLen, double& plungerFit, double& pTubing,
                 double& pCasing, double& fluidLevel, double& pumpDepth, double& anchorDepth) {
  overlay(spm, s.spm);
  overlay(dampUp, s.dampUp);
  overlay(dampDn, s.dampDn);
  overlay(sg, s.sg);
  overlay(visc, s.viscFluid);
  overlay(plungerDia, s.plungerDia);
  overlay(plungerLen, s.plungerLen);
  overlay(plungerFit, s.plungerFit);
  overlay(pTubing, s.pressureTubing);
  overlay(pCasing, s.pressureCasing);
  overlay(fluidLevel, s.fluidLevel);
  if (hasTubing) {
    overlay(pumpDepth, s.pumpDepth);
    overlay(anchorDepth, s.anchorDepth);
  }
}

void warnAboutTapers(const WaveConfig& c, const char* side) {
  const TaperObj* t = c.taperObj.get();
  if (!t) return;
  for (int i = 0; i < t->count; ++i) {
    if (t->items[i].length <= 0.0)
      Logme("WARNING: %s taper %d has zero/negative length (%.1f)", side, i, t->items[i].length);
    if (t->items[i].diameter <= 0.0)
      Logme("WARNING: %s taper %d has zero/negative diameter (%.4f)", side, i, t->items[i].diameter);
  }
}

void applyDesign(vorn& v, const Plan& plan) {
  if (plan.survey) v.SetDeviationSurveyWithVec(*plan.survey);
  if (plan.designId) v.SetDesignID(plan.designId->c_str());
  if (plan.title) v.SetDesignTitle(plan.title->c_str());
  if (plan.comment) v.SetComment(plan.comment->c_str());

  applyTapers(v, plan.diag.taper, plan.diag.sg, false);
  applyTapers(v, plan.pred.taper, plan.pred.sg, true);
  applyTubings(v, plan.diag.tubing, false);
  applyTubings(v, plan.pred.tubing, true);

  // The term counts first: the card's fit then uses the document's counts
  // instead of reporting that none are set.
  if (plan.fourierPos && *plan.fourierPos > 0) v.SetFourierCoeffCountPos(*plan.fourierPos);
  if (plan.fourierLoad && *plan.fourierLoad > 0) v.SetFourierCoeffCountLoad(*plan.fourierLoad);
  switch (plan.card.action) {
    case Card::Load:
      v.LoadDyn(plan.card.spm, plan.card.position.data(), plan.card.load.data(),
                static_cast<int>(plan.card.position.size()));
      break;
    case Card::Clear:
      clearMeasuredCard(v);
      break;
    case Card::Keep:
      break;
  }
  if (plan.upscCount && *plan.upscCount > 0) v.SetUpscaledDynoPointCount(*plan.upscCount);

  if (plan.hasPu) {
    // The catalogue reference has no setter of its own; the unit's
    // geometry goes in through the same one the exports use.
    if (plan.unitId) copyText(v.pu.unitId, sizeof v.pu.unitId, plan.unitId->c_str());
    overlay(v.pu.crankHoleIndex, plan.crankHoleIndex);
    overlay(v.pu.inputMode, plan.inputMode);
    v.SetPuApi(plan.puApi);
  }

  WaveSettings_t settings = v.GetWaveSettings();
  overlay(settings.predAlgorithmType, plan.algorithm);
  overlay(settings.fluidInertia, plan.fluidInertia);
  v.SetWaveSettings(settings);

  WaveParams_t p = v.GetWaveParams();
  overlay(p.wellDepth, plan.wellDepth);
  const Side& d = plan.diag;
  overlaySide(d, v.measConfig.HasValidTubing(), p.diagSpm, p.diagDampUp, p.diagDampDn, p.diagSgFluid,
              p.diagViscFluid, p.diagPlungerDia, p.diagPlungerLen, p.diagPlungerFit, p.diagPressureTubing,
              p.diagPressureCasing, p.diagFluidLevel, p.diagPumpDepth, p.diagAnchorDepth);
  const Side& r = plan.pred;
  overlaySide(r, v.predConfig.HasValidTubing(), p.predSpm, p.predDampUp, p.predDampDn, p.predSgFluid,
              p.predViscFluid, p.predPlungerDia, p.predPlungerLen, p.predPlungerFit, p.predPressureTubing,
              p.predPressureCasing, p.predFluidLevel, p.predPumpDepth, p.predAnchorDepth);
  overlay(p.fo, plan.fo);
  overlay(p.fillage, plan.fillage);
  overlay(p.compression, plan.compression);
  overlay(p.frictionCoef, plan.frictionCoef);
  overlay(p.frictionCoefStatic, plan.frictionCoefStatic);
  overlay(p.fluidCompressibility, plan.fluidCompressibility);
  overlay(p.usePumpingUnitForPosition, plan.usePumpingUnitForPosition);
  v.SetWaveParams(p);

  if (plan.casing.action != Section<CasingBase_t>::Keep) {
    const int n = static_cast<int>(plan.casing.records.size());
    Logme("Setting Casings: %d sections", n);
    v.SetCasings(plan.casing.records.data(), n);
  }
  if (plan.diag.tubing.action == Section<TubingBase_t>::Replace && v.measConfig.HasValidTubing())
    v.measConfig.tubingObj->DumpTubingInfo();
  if (plan.pred.tubing.action == Section<TubingBase_t>::Replace && v.predConfig.HasValidTubing())
    v.predConfig.tubingObj->DumpTubingInfo();

  // A loaded design is a new one: nothing computed before describes it.
  for (WaveConfig* c : {&v.measConfig, &v.upscConfig, &v.predConfig}) c->markModelChanged();
  v.markAllOutOfDate();

  if (v.predConfig.GetPumpDepth() < 0.0)
    Logme("WARNING: Pred pump depth is negative (%.1f)", v.predConfig.GetPumpDepth());
  if (v.measConfig.GetPumpDepth() < 0.0)
    Logme("WARNING: Diag pump depth is negative (%.1f)", v.measConfig.GetPumpDepth());
  if (v.predConfig.spm > 100.0) Logme("WARNING: Pred SPM > 100 (%.1f)", v.predConfig.spm);
  if (v.measConfig.spm > 100.0) Logme("WARNING: Diag SPM > 100 (%.1f)", v.measConfig.spm);
  if (v.wellDepth < 0.0) Logme("WARNING: Well depth is negative (%.1f)", v.wellDepth);
  warnAboutTapers(v.predConfig, "Pred");
  warnAboutTapers(v.measConfig, "Diag");
}

}  // namespace

int vorn::ParseDesignFileVorn(const char* text) {
  Logme("ParseDesignFileVorn()");
  if (!text) return 0;
  if (!textNestingWithin(text, kMaxDesignNesting)) {
    Logme("ParseDesignFileVorn: arrays and objects nested deeper than %d levels", kMaxDesignNesting);
    return 0;
  }
  json doc;
  if (!ParseBoundedJson(text, std::strlen(text), kDesignJson, "ParseDesignFileVorn: the document", &doc)) {
    Logme("A JSON error occurred");
    return 0;
  }
  return ParseDesignFileVorn(doc);
}

int vorn::ParseDesignFileVorn(const json& document) {
  if (!documentNestingWithin(document, kMaxDesignNesting)) {
    Logme("ParseDesignFileVorn: arrays and objects nested deeper than %d levels", kMaxDesignNesting);
    return 0;
  }
  Plan plan;
  try {
    plan = readDesign(document, *this, false);
  } catch (const Refusal& r) {
    Logme("ParseDesignFileVorn: %s: %s", r.where.c_str(), r.expected.c_str());
    return 0;
  } catch (const std::bad_alloc&) {
    Logme("ParseDesignFileVorn: no memory for the design");
    return 0;
  } catch (const std::exception& e) {
    Logme("ParseDesignFileVorn: Standard exception - %s", e.what());
    return 0;
  }
  try {
    applyDesign(*this, plan);
  } catch (const std::exception& e) {
    // Only memory running out can stop a checked plan half-way.
    Logme("ParseDesignFileVorn: Standard exception - %s", e.what());
    return 0;
  }
  return 1;
}

bool DesignTextReadsBack(const vorn& engine, const std::string& text, std::string& why) {
  if (!textNestingWithin(text.c_str(), kMaxDesignNesting)) {
    why = "arrays and objects nested deeper than " + std::to_string(kMaxDesignNesting) + " levels";
    return false;
  }
  json doc;
  if (!ParseBoundedJson(text, kDesignJson, "the design written", &doc)) {
    why = "the text is not a document the reader takes";
    return false;
  }
  try {
    readDesign(doc, engine, true);
  } catch (const Refusal& r) {
    why = r.where + ": " + r.expected;
    return false;
  }
  return true;
}
