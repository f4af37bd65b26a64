// Reader of the own design document: lays a document over the current design
// of an engine object. The document is read whole into a plan first, in the
// order of its members' effects, and every check that can refuse it runs
// then; only a document that passed them all is applied, through the
// engine's setters where they exist and into the members otherwise. A
// refused document therefore leaves the engine object as it was, with one
// log line that says why. What the document leaves out keeps its value; a
// list given empty clears what the engine held. Writing documents is left to
// the writer.
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "files/design_files.h"
#include "engine/logging.h"

using nlohmann::json;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// ---- Reading values with the JSON library's own failures

[[noreturn]] void typeError(int id, const std::string& what, const json& context) {
  throw json::type_error::create(id, what, &context);
}

// A member of an object, null when missing. A missing side reads as null;
// looking into anything else but an object fails the way the library does.
const json* member(const json& obj, const char* key) {
  if (obj.is_null()) return nullptr;
  if (!obj.is_object())
    typeError(305, std::string("cannot use operator[] with a string argument with ") + obj.type_name(), obj);
  const auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}

// A number as the writer writes it: NaN and infinities come as null and are
// read back as NaN. Anything else but a number or a boolean fails.
double number(const json& j) { return j.is_null() ? kNaN : j.get<double>(); }

double requiredNumber(const json& obj, const char* key) {
  const json* m = member(obj, key);
  if (!m) typeError(302, "type must be number, but is null", obj);
  return number(*m);
}

std::optional<double> optionalNumber(const json& obj, const char* key) {
  const json* m = member(obj, key);
  if (m && (m->is_number() || m->is_null())) return number(*m);
  return std::nullopt;
}

double numberOr(const json& obj, const char* key, double fallback) {
  return optionalNumber(obj, key).value_or(fallback);
}

// An item member present with a kind that is no number fails.
double itemNumber(const json& item, const char* key, double fallback) {
  const json* m = member(item, key);
  return m ? number(*m) : fallback;
}

// A whole number of any JSON kind that converts, held within int: the
// library's own conversion of a large floating-point value would be undefined.
int toInt(const json& j) {
  if (j.is_number_float()) {
    const double x = j.get<double>();
    if (std::isnan(x)) return 0;
    if (x >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (x <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(x);
  }
  if (j.is_number_unsigned()) return static_cast<int>(std::min<uint64_t>(j.get<uint64_t>(), INT_MAX));
  if (j.is_number_integer()) return static_cast<int>(std::clamp<int64_t>(j.get<int64_t>(), INT_MIN, INT_MAX));
  return j.get<int>();  // booleans convert; other kinds fail
}

// An integer member (2.0 is none); values beyond int are held at its ends.
std::optional<int> optionalInteger(const json& obj, const char* key) {
  const json* m = member(obj, key);
  if (m && m->is_number_integer()) return toInt(*m);
  return std::nullopt;
}

std::optional<bool> optionalBool(const json& obj, const char* key) {
  const json* m = member(obj, key);
  if (m && m->is_boolean()) return m->get<bool>();
  return std::nullopt;
}

std::optional<std::string> optionalString(const json& obj, const char* key) {
  const json* m = member(obj, key);
  if (m && m->is_string()) return m->get<std::string>();
  return std::nullopt;
}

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

// A rod-string, tubing or casing list: kept (missing, null, skipped),
// cleared (an empty list) or replaced.
template <class Record>
struct Section {
  enum Action { Keep, Clear, Replace } action = Keep;
  std::vector<Record> records;
};

struct Side {
  double sg = 0.0;
  Section<TaperBase_t> taper;
  Section<TubingBase_t> tubing;
  double pumpDepth = 0.0;
  double anchorDepth = 0.0;
  std::optional<double> fluidLevel, spm;
  double dampUp = 0.2, dampDn = 0.2;
  std::optional<double> viscFluid, pressureTubing, pressureCasing;
  std::optional<double> plungerDia, plungerLen, plungerFit;
};

struct Card {
  enum Action { Keep, Clear, Load, SpeedOnly } action = Keep;
  double spm = 0.0;
  std::vector<double> position, load;
};

struct Plan {
  std::optional<std::vector<std::array<double, 3>>> survey;
  std::optional<std::string> designId, title, comment;
  std::optional<double> wellDepth;
  Side diag, pred;
  Card card;
  int upscCount = kDefaultUpscaledPoints;
  bool hasFourier = false;
  int fourierPos = 23, fourierLoad = 50;
  std::optional<double> fo, fillage, compression, frictionCoef, frictionCoefStatic, fluidCompressibility;
  std::optional<int> algorithm;
  std::optional<bool> fluidInertia, usePumpingUnitForPosition;
  bool hasPu = false;
  PuApi_t puApi{};  // the unit held, with the document's values laid over it
  char unitId[32] = {};
  int crankHoleIndex = 0;
  char inputMode = 'B';
  Section<CasingBase_t> casing;
};

// The items of a list. An object's member values count as items in key
// order; a single value of another kind is taken as one item (and then fails
// as an item).
template <class Record>
bool sectionItems(const json& v, const char* what, Section<Record>& section, std::vector<const json*>& items) {
  if (v.is_null()) return false;
  if (v.is_array() && v.empty()) {
    section.action = Section<Record>::Clear;
    return false;
  }
  const size_t n = v.is_structured() ? v.size() : 1;
  if (n == 0) return false;
  if (n > static_cast<size_t>(VORN_MAX_SECTIONS)) {
    Logme("%s: %zu sections, more than %d; the list is not applied", what, n, VORN_MAX_SECTIONS);
    return false;
  }
  if (v.is_structured()) {
    for (const json& item : v) items.push_back(&item);
  } else {
    items.push_back(&v);
  }
  try {
    section.records.assign(items.size(), Record{});
  } catch (const std::bad_alloc&) {
    Logme("%s: no memory for %zu sections; the list is not applied", what, items.size());
    return false;
  }
  section.action = Section<Record>::Replace;
  return true;
}

void readTapers(const json* v, const char* what, Section<TaperBase_t>& section) {
  std::vector<const json*> items;
  if (!v || !sectionItems(*v, what, section, items)) return;
  for (size_t i = 0; i < items.size(); ++i) {
    const json& item = *items[i];
    const json* id = member(item, "id");
    if (!id) typeError(302, "type must be string, but is null", item);
    TaperBase_t& t = section.records[i];
    copyText(t.name, sizeof t.name, id->get<std::string>().c_str());
    t.diameter = itemNumber(item, "D", 0.0);
    t.modulus = itemNumber(item, "E", 0.0);
    t.length = itemNumber(item, "L", 0.0);
    t.density = itemNumber(item, "R", 0.0);
    t.tensileStrength = itemNumber(item, "T", 0.0);
    t.weight = itemNumber(item, "W", 0.0);
    t.rodLength = itemNumber(item, "RL", 25.0);
    t.kFactor = itemNumber(item, "K", 2.8);
    t.mFactor = itemNumber(item, "M", 0.375);
  }
}

// Tubing and casing items take every member with a default, the way the
// library's value() reads them: an item that is not an object fails as it does.
const json& valueItem(const json& item) {
  if (!item.is_object()) typeError(306, std::string("cannot use value() with ") + item.type_name(), item);
  return item;
}

void readTubings(const json* v, const char* what, Section<TubingBase_t>& section) {
  std::vector<const json*> items;
  if (!v || !sectionItems(*v, what, section, items)) return;
  for (size_t i = 0; i < items.size(); ++i) {
    const json& item = valueItem(*items[i]);
    TubingBase_t& t = section.records[i];
    t.innerDiameter = itemNumber(item, "ID", 0.0);
    t.outerDiameter = itemNumber(item, "OD", 0.0);
    t.length = itemNumber(item, "L", 0.0);
    t.density = itemNumber(item, "R", 0.0);
    t.tensileStrength = itemNumber(item, "T", 0.0);
    t.weightW = itemNumber(item, "W", 0.0);
    t.weight = itemNumber(item, "weight", 0.0);
    t.modulus = itemNumber(item, "E", 3.05e7);
  }
}

void readCasings(const json* v, Section<CasingBase_t>& section) {
  std::vector<const json*> items;
  if (!v || !v->is_array() || !sectionItems(*v, "casing", section, items)) return;
  for (size_t i = 0; i < items.size(); ++i) {
    const json& item = valueItem(*items[i]);
    CasingBase_t& c = section.records[i];
    c.length = itemNumber(item, "L", 0.0);
    c.innerDiameter = itemNumber(item, "ID", 0.0);
    c.outerDiameter = itemNumber(item, "OD", 0.0);
    c.weight = itemNumber(item, "weight", 0.0);
    if (auto s = optionalString(item, "type")) copyText(c.casingType, sizeof c.casingType, s->c_str());
    if (auto s = optionalString(item, "grade")) copyText(c.grade, sizeof c.grade, s->c_str());
  }
}

// A row of numbers of at least n elements; elements past n are ignored.
const json& numberRow(const json& row, size_t n) {
  if (!row.is_array()) typeError(302, std::string("type must be array, but is ") + row.type_name(), row);
  (void)row.at(n - 1);  // a short row fails with the library's out-of-range error
  return row;
}

void readVersion(const json& d, const int32_t (&libVersion)[4]) {
  int schema = 0;
  if (const json* s = member(d, "schema")) schema = toInt(*s);
  Logme("VORN file schema version: %d", schema);
  if (schema < 1) Logme("Migrating from schema 0 to schema 1");

  std::vector<int> lib;
  const json* l = member(d, "lib");
  if (l && l->is_array()) {
    // Every element is converted, also those past the fourth.
    for (const json& e : *l) lib.push_back(toInt(e));
    if (lib.size() < 4) Logme("WARNING: Invalid lib version array (size=%d), expected 4 elements", static_cast<int>(lib.size()));
  } else {
    Logme("WARNING: Missing or invalid 'lib' version field");
    Logme("WARNING: Invalid lib version array (size=%d), expected 4 elements", 0);
  }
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

void readSurvey(const json& d, Plan& plan) {
  const json* mia = member(d, "mia");
  if (!mia || !mia->is_array()) {
    Logme("No Deviation survey");
    return;
  }
  std::vector<std::array<double, 3>> rows;
  rows.reserve(mia->size());
  for (const json& r : *mia) {
    const json& row = numberRow(r, 3);
    rows.push_back({number(row[0]), number(row[1]), number(row[2])});
  }
  plan.survey = std::move(rows);
}

void readCard(const json& D, Card& card) {
  const json* dyn = member(D, "dyn");
  if (!dyn || !dyn->is_array()) {
    card.action = Card::SpeedOnly;
    card.spm = requiredNumber(D, "spm");
    return;
  }
  if (dyn->empty()) {
    card.action = Card::Clear;
    return;
  }
  const size_t n = dyn->size();
  try {
    card.position.reserve(n);
    card.load.reserve(n);
  } catch (const std::bad_alloc&) {
    return;  // no room for the card: it is skipped
  }
  for (const json& p : *dyn) {
    const json& pair = numberRow(p, 2);
    card.position.push_back(number(pair[0]));
    card.load.push_back(number(pair[1]));
  }
  if (n > static_cast<size_t>(VORN_MAX_CARD_POINTS)) {
    Logme("Measured card of %zu points is longer than %d; the card is not loaded", n, VORN_MAX_CARD_POINTS);
    card = Card{};
    return;
  }
  card.spm = requiredNumber(D, "spm");
  card.action = Card::Load;
}

void readPumpingUnit(const json& P, const PuObj& held, Plan& plan) {
  const json* u = member(P, "pu");
  if (!u || !u->is_object()) return;
  plan.hasPu = true;
  plan.puApi = held;
  std::memcpy(plan.unitId, held.unitId, sizeof plan.unitId);
  plan.crankHoleIndex = held.crankHoleIndex;
  plan.inputMode = held.inputMode;

  if (auto s = optionalString(*u, "unitId")) copyText(plan.unitId, sizeof plan.unitId, s->c_str());
  if (auto i = optionalInteger(*u, "crankHoleIndex")) plan.crankHoleIndex = *i;
  if (auto s = optionalString(*u, "inputMode")) plan.inputMode = s->empty() ? 'B' : (*s)[0];

  const json* a = member(*u, "api");
  if (!a || !a->is_object()) return;
  PuApi_t& api = plan.puApi;
  if (auto i = optionalInteger(*a, "Rotate")) api.rotate = *i;
  const struct {
    const char* key;
    double PuApi_t::*field;
  } numbers[] = {{"A", &PuApi_t::A},           {"P", &PuApi_t::P},
                 {"C", &PuApi_t::C},           {"I", &PuApi_t::I},
                 {"K", &PuApi_t::K},           {"R", &PuApi_t::R},
                 {"Torque", &PuApi_t::torque}, {"Structure", &PuApi_t::structure},
                 {"MaxStroke", &PuApi_t::maxStroke}, {"CBE", &PuApi_t::cbe},
                 {"B", &PuApi_t::B},           {"Tau", &PuApi_t::tau},
                 {"Cyl", &PuApi_t::cyl},       {"CylFactor", &PuApi_t::cylFactor},
                 {"S", &PuApi_t::S}};
  for (const auto& n : numbers)
    if (auto x = optionalNumber(*a, n.key)) api.*(n.field) = *x;
  if (auto s = optionalString(*a, "Type")) api.type = s->empty() ? 'C' : (*s)[0];
  if (auto b = optionalBool(*a, "isDoubleReducer")) api.isDoubleReducer = *b;
}

void readPlunger(const json& side, Side& s) {
  const json* pump = member(side, "pump");
  if (!pump || !pump->is_object()) return;
  if (auto x = optionalNumber(*pump, "dia")) s.plungerDia = std::round(*x * 10000.0) / 10000.0;
  s.plungerLen = optionalNumber(*pump, "len");
  if (auto x = optionalNumber(*pump, "fit")) s.plungerFit = std::round(*x * 1000.0) / 1000.0;
}

// Reads the whole document in the order its values take effect, so the first
// problem met is the one reported. Only reads the engine object.
Plan readDesign(const json& d, const vorn& engine) {
  // Anything but an object fails the way the library's value() does.
  if (!d.is_object()) typeError(306, std::string("cannot use value() with ") + d.type_name(), d);
  Plan plan;
  readVersion(d, engine.libVersion);
  readSurvey(d, plan);
  plan.designId = optionalString(d, "designid");
  plan.wellDepth = optionalNumber(d, "well_depth");
  plan.title = optionalString(d, "designtitle");
  if (!plan.title) plan.title = optionalString(d, "wellname");
  if (const json* c = member(d, "comment")) plan.comment = c->get<std::string>();

  static const json kMissing;
  const json* dp = member(d, "diag");
  const json* pp = member(d, "pred");
  const json& D = dp ? *dp : kMissing;
  const json& P = pp ? *pp : kMissing;
  Side& diag = plan.diag;
  Side& pred = plan.pred;

  diag.sg = requiredNumber(D, "sg_fluid");
  readTapers(member(D, "taper"), "diag taper", diag.taper);
  pred.sg = requiredNumber(P, "sg_fluid");
  readTapers(member(P, "taper"), "pred taper", pred.taper);

  pred.pumpDepth = numberOr(P, "pump_depth", 0.0);
  diag.pumpDepth = numberOr(D, "pump_depth", 0.0);
  pred.anchorDepth = numberOr(P, "anchor_depth", 0.0);
  diag.anchorDepth = numberOr(D, "anchor_depth", 0.0);
  pred.fluidLevel = optionalNumber(P, "fluid_level");
  diag.fluidLevel = optionalNumber(D, "fluid_level");

  readTubings(member(D, "tubing"), "diag tubing", diag.tubing);
  readTubings(member(P, "tubing"), "pred tubing", pred.tubing);

  pred.spm = optionalNumber(P, "spm");
  diag.spm = optionalNumber(D, "spm");
  pred.dampUp = numberOr(P, "damp_up", 0.2);
  pred.dampDn = numberOr(P, "damp_dn", 0.2);
  diag.dampUp = numberOr(D, "damp_up", 0.2);
  diag.dampDn = numberOr(D, "damp_dn", 0.2);

  readCard(D, plan.card);

  std::optional<int> upsc = optionalInteger(P, "upsc_count");
  if (!upsc) upsc = optionalInteger(P, "upsc");
  if (upsc) {
    if (*upsc >= 1 && *upsc <= VORN_MAX_CARD_POINTS) {
      plan.upscCount = *upsc;
    } else {
      Logme("Upscaled card point count %d is outside 1..%d; %d is used", *upsc, VORN_MAX_CARD_POINTS,
            kDefaultUpscaledPoints);
    }
  }

  if (const json* f = member(P, "fourier"); f && f->is_object()) {
    plan.hasFourier = true;
    plan.fourierPos = optionalInteger(*f, "p").value_or(23);
    plan.fourierLoad = optionalInteger(*f, "l").value_or(50);
  }

  for (auto [side, s] : {std::pair<const json*, Side*>{&P, &pred}, {&D, &diag}}) {
    s->viscFluid = optionalNumber(*side, "visc_fluid");
    s->pressureTubing = optionalNumber(*side, "pressure_tubing");
    s->pressureCasing = optionalNumber(*side, "pressure_casing");
  }

  plan.fo = optionalNumber(P, "fo");
  plan.fillage = optionalNumber(P, "fillage");
  plan.compression = optionalNumber(P, "compression");
  plan.frictionCoef = optionalNumber(P, "frictionCoef");
  plan.frictionCoefStatic = optionalNumber(P, "frictionCoefStatic");
  plan.fluidCompressibility = optionalNumber(P, "fluidCompressibility");
  if (auto a = optionalInteger(P, "algorithmType"); a && isPredAlgorithmType(*a))
    plan.algorithm = a;
  plan.fluidInertia = optionalBool(P, "fluidInertia");
  plan.usePumpingUnitForPosition = optionalBool(P, "usePumpingUnitForPosition");
  readPumpingUnit(P, engine.pu, plan);

  readPlunger(D, diag);
  readPlunger(P, pred);
  readCasings(member(d, "casing"), plan.casing);
  return plan;
}

// ---- Applying a plan

void applyTapers(vorn& v, const Section<TaperBase_t>& s, bool pred) {
  if (s.action == Section<TaperBase_t>::Replace) {
    const int n = static_cast<int>(s.records.size());
    Logme("%s", pred ? "Setting Pred Taper:" : "Setting Diag Taper:");
    if (pred)
      v.SetPredTapers(s.records.data(), n, v.predConfig.sgFluid);
    else
      v.SetDiagTapers(s.records.data(), n, v.measConfig.sgFluid);
    if (const TaperObj* t = (pred ? v.predConfig : v.measConfig).taperObj.get()) t->DumpTaperInfo();
  } else if (s.action == Section<TaperBase_t>::Clear) {
    if (pred) {
      v.predConfig.taperObj.reset();
    } else {
      v.measConfig.taperObj.reset();
      v.upscConfig.taperObj.reset();
    }
  }
}

void placeTubing(WaveConfig& c, double pumpDepth, double anchorDepth, bool dump) {
  if (!c.HasValidTubing()) return;
  c.SetPumpDepth(pumpDepth);
  c.SetAnchorDepth(anchorDepth);
  c.tubingObj->finalizeTubings();
  if (dump) c.tubingObj->DumpTubingInfo();
}

void applyTubings(vorn& v, const Side& side, bool pred) {
  const Section<TubingBase_t>& s = side.tubing;
  if (s.action == Section<TubingBase_t>::Replace) {
    const int n = static_cast<int>(s.records.size());
    if (pred) {
      Logme("Setting Pred Tubing:");
      v.SetPredTubings(s.records.data(), n);
      placeTubing(v.predConfig, side.pumpDepth, side.anchorDepth, true);
    } else {
      Logme("Setting Diag Tubing:");
      v.SetDiagTubings(s.records.data(), n);
      placeTubing(v.measConfig, side.pumpDepth, side.anchorDepth, true);
      placeTubing(v.upscConfig, side.pumpDepth, side.anchorDepth, false);
    }
  } else if (s.action == Section<TubingBase_t>::Clear) {
    if (pred) {
      v.predConfig.tubingObj.reset();
    } else {
      v.measConfig.tubingObj.reset();
      v.upscConfig.tubingObj.reset();
    }
  }
}

void freeSeries(FourierCoeffs_t& set) {
  delete[] set.a;
  delete[] set.b;
  set.a = set.b = nullptr;
  set.count = 0;
}

// An empty card list: the design has no measured card, so neither a series
// fitted to one nor an upscaled card drawn from it.
void clearMeasuredCard(vorn& v) {
  std::lock_guard lock(v.runMutex);
  v.SetMeasuredDynoPointCount(0);
  v.measConfig.FreeArrays();
  freeSeries(v.fourier->posCoeffs);
  freeSeries(v.fourier->loadCoeffs);
  v.upscConfig.ClearAndReallocArrays();
  v.predConfig.ClearAndReallocArrays();
}

void applySideValues(const Side& s, std::initializer_list<WaveConfig*> configs) {
  for (WaveConfig* c : configs) {
    if (s.viscFluid) c->viscFluid = *s.viscFluid;
    if (s.pressureTubing) c->pressureTubing = *s.pressureTubing;
    if (s.pressureCasing) c->pressureCasing = *s.pressureCasing;
  }
}

void applyPlunger(const Side& s, std::initializer_list<WaveConfig*> configs) {
  for (WaveConfig* c : configs) {
    if (s.plungerDia) c->plungerDia = *s.plungerDia;
    if (s.plungerLen) c->plungerLen = *s.plungerLen;
    if (s.plungerFit) c->plungerFit = *s.plungerFit;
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
  if (plan.wellDepth) v.wellDepth = *plan.wellDepth;
  if (plan.title) v.SetDesignTitle(plan.title->c_str());
  if (plan.comment) v.SetComment(plan.comment->c_str());

  const Side& diag = plan.diag;
  const Side& pred = plan.pred;
  v.measConfig.sgFluid = v.upscConfig.sgFluid = diag.sg;
  applyTapers(v, diag.taper, false);
  v.predConfig.sgFluid = pred.sg;
  applyTapers(v, pred.taper, true);

  if (pred.fluidLevel) v.predConfig.fluidLevel = *pred.fluidLevel;
  if (diag.fluidLevel) v.measConfig.fluidLevel = v.upscConfig.fluidLevel = *diag.fluidLevel;
  applyTubings(v, diag, false);
  applyTubings(v, pred, true);

  if (pred.spm) v.predConfig.SetSpm(*pred.spm);
  if (diag.spm) {
    v.measConfig.SetSpm(*diag.spm);
    v.upscConfig.SetSpm(*diag.spm);
  }
  v.predConfig.SetDampingFactors(pred.dampUp, pred.dampDn);
  v.measConfig.SetDampingFactors(diag.dampUp, diag.dampDn);
  v.upscConfig.SetDampingFactors(diag.dampUp, diag.dampDn);

  const Card& card = plan.card;
  switch (card.action) {
    case Card::Load:
      v.LoadDyn(card.spm, card.position.data(), card.load.data(), static_cast<int>(card.position.size()));
      break;
    case Card::SpeedOnly:
      v.measConfig.SetSpm(card.spm);
      break;
    case Card::Clear:
      clearMeasuredCard(v);
      break;
    case Card::Keep:
      break;
  }
  v.SetUpscaledDynoPointCount(plan.upscCount);
  if (plan.hasFourier) {
    v.SetFourierCoeffCountPos(plan.fourierPos);
    v.SetFourierCoeffCountLoad(plan.fourierLoad);
  }

  applySideValues(pred, {&v.predConfig});
  applySideValues(diag, {&v.measConfig, &v.upscConfig});
  if (plan.fo) v.fo = *plan.fo < 0.0 ? 0.0 : *plan.fo;
  if (plan.fillage) v.fillage = *plan.fillage;
  if (plan.compression) v.compression = *plan.compression;
  if (plan.frictionCoef) v.predConfig.frictionCoef = *plan.frictionCoef;
  if (plan.frictionCoefStatic) v.predConfig.frictionCoefStatic = *plan.frictionCoefStatic;
  if (plan.fluidCompressibility) v.predConfig.fluidCompressibility = *plan.fluidCompressibility;
  if (plan.algorithm) v.SetPredAlgorithm(static_cast<PredAlgorithmType>(*plan.algorithm));
  if (plan.fluidInertia) v.waveSettings.fluidInertia = *plan.fluidInertia;
  if (plan.usePumpingUnitForPosition) v.usePumpingUnitForPosition = *plan.usePumpingUnitForPosition;
  if (plan.hasPu) {
    static_cast<PuApi_t&>(v.pu) = plan.puApi;
    std::memcpy(v.pu.unitId, plan.unitId, sizeof v.pu.unitId);
    v.pu.crankHoleIndex = plan.crankHoleIndex;
    v.pu.inputMode = plan.inputMode;
    v.pu.RecalcParams();
  }

  applyPlunger(diag, {&v.measConfig, &v.upscConfig});
  applyPlunger(pred, {&v.predConfig});
  if (plan.casing.action != Section<CasingBase_t>::Keep) {
    const int n = static_cast<int>(plan.casing.records.size());
    Logme("Setting Casings: %d sections", n);
    v.SetCasings(plan.casing.records.data(), n);
  }

  // A rod string the document kept was finalised for the fluid held before.
  for (WaveConfig* c : {&v.measConfig, &v.upscConfig, &v.predConfig}) {
    if (TaperObj* t = c->taperObj.get()) t->finalizeTapers(c->sgFluid);
    c->markModelChanged();
  }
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
  try {
    doc = json::parse(text, text + std::strlen(text), nullptr, true, false);
  } catch (...) {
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
  try {
    const Plan plan = readDesign(document, *this);
    applyDesign(*this, plan);
    return 1;
  } catch (const json::parse_error& e) {
    Logme("ParseDesignFileVorn: JSON parse error - %s (byte position: %d)", e.what(), static_cast<int>(e.byte));
  } catch (const json::type_error& e) {
    Logme("ParseDesignFileVorn: JSON type error - %s (id: %d)", e.what(), e.id);
  } catch (const json::out_of_range& e) {
    Logme("ParseDesignFileVorn: JSON out of range error - %s (id: %d)", e.what(), e.id);
  } catch (const json::exception& e) {
    Logme("ParseDesignFileVorn: JSON other error - %s (id: %d)", e.what(), e.id);
  } catch (const std::exception& e) {
    Logme("ParseDesignFileVorn: Standard exception - %s", e.what());
  } catch (...) {
    Logme("ParseDesignFileVorn: Unknown error occurred while parsing VORN design file");
  }
  return 0;
}
