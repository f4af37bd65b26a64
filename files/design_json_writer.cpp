// Writer of the own design document: the whole design of an engine object as
// one JSON object (header, well, the predictive side "pred" from PRED and the
// engine-wide settings, the diagnostic side "diag" from MEAS with its measured
// card, casings), and its compact serialisation into a file. Object members
// come out in byte order of their keys, the order the JSON library keeps them
// in. Design-level numbers of the two sides are rounded to four decimals;
// depths of the survey, card points, section items and the pumping unit are
// written exactly. A document the reader would not take back (a number that
// is not finite, written as null) is not written at all: every file the
// writer leaves opens again with the values it holds. The file is replaced
// only once the whole document is written. Reading the document back is left
// to the reader.
#include <cmath>
#include <cstring>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "engine/logging.h"
#include "files/design_files.h"
#include "files/design_json_keys.h"
#include "files/whole_file.h"

using nlohmann::json;

namespace {

// Four decimals, halves away from zero. From 2^52 / 10^4 (about 4.5e11) up,
// x * 10^4 is a whole number already and there is nothing to round: the
// product and quotient would only lose x's last digits, and past about
// 1.8e304 overflow to an infinity. Such a value is written as it is. A NaN
// or infinity stays what it is (and the document is not written).
double rounded(double x) {
  constexpr double kWholeAt = 4503599627370496.0 / 10000.0;  // 2^52 / 10^4
  if (!(std::fabs(x) < kWholeAt)) return x;
  return std::round(x * 10000.0) / 10000.0;
}

// A fixed-size text field up to its terminator, never past the field.
template <size_t N>
std::string fieldText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

json versionArray(const int32_t (&v)[4]) { return json::array({v[0], v[1], v[2], v[3]}); }

// The members both sides share: the values of one configuration, its rod
// string and its tubing.
void addSide(json& side, vorn& v, bool pred) {
  const WaveConfig& c = pred ? v.predConfig : v.measConfig;
  side["damp_up"] = rounded(c.dampUp);
  side["damp_dn"] = rounded(c.dampDn);
  side["spm"] = rounded(c.spm);
  side["sg_fluid"] = rounded(c.sgFluid);
  side["visc_fluid"] = rounded(c.viscFluid);
  side["pump"] = {{"dia", rounded(c.plungerDia)}, {"len", rounded(c.plungerLen)}, {"fit", rounded(c.plungerFit)}};
  side["pressure_tubing"] = rounded(c.pressureTubing);
  side["pressure_casing"] = rounded(c.pressureCasing);
  side["pump_depth"] = rounded(c.GetPumpDepth());
  side["anchor_depth"] = rounded(c.GetAnchorDepth());
  side["fluid_level"] = rounded(c.fluidLevel);
  json taper = json::array();
  v.BuildDesignVornTaperSection(taper, pred);
  side["taper"] = std::move(taper);
  json tubing = json::array();
  v.BuildDesignVornTubingSection(tubing, pred);
  side["tubing"] = std::move(tubing);
}

// One object per item of a rod string or tubing; nothing for a list never
// set.
template <class List, class Item>
void appendItems(json& out, const List* list, Item item) {
  if (!list) return;
  for (int i = 0; i < list->count; ++i) out.push_back(item(list->items[i]));
}

json pumpingUnit(const PuObj& pu) {
  json out = json::object();
  if (pu.unitId[0] != '\0') {
    out["unitId"] = fieldText(pu.unitId);
    out["crankHoleIndex"] = pu.crankHoleIndex;
    out["inputMode"] = std::string(1, pu.inputMode);
  }
  json api = json::object();
  api["Rotate"] = pu.rotate;
  for (const designjson::PuNumber& n : designjson::kPuNumbers) api[n.key] = pu.*(n.field);
  api["Type"] = std::string(1, pu.type);
  api["isDoubleReducer"] = pu.isDoubleReducer;
  out["api"] = std::move(api);
  return out;
}

}  // namespace

int vorn::BuildDesignVornTaperSection(json& out, bool pred) {
  // The members directly: the getter would warn about a string never set,
  // which is an ordinary state for a design being written.
  appendItems(out, (pred ? predConfig : measConfig).taperObj.get(), [](const TaperItem& t) {
    return json{{"id", fieldText(t.name)}, {"L", t.length},         {"D", t.diameter},
                {"W", t.weight},           {"E", t.modulus},        {"R", t.density},
                {"T", t.tensileStrength},  {"RL", t.rodLength},     {"K", t.kFactor},
                {"M", t.mFactor}};
  });
  return 1;
}

int vorn::BuildDesignVornTubingSection(json& out, bool pred) {
  appendItems(out, (pred ? predConfig : measConfig).tubingObj.get(), [](const TubingItem& t) {
    return json{{"L", t.length}, {"ID", t.innerDiameter}, {"OD", t.outerDiameter}, {"weight", t.weight},
                {"W", t.weightW}, {"E", t.modulus},       {"R", t.density},        {"T", t.tensileStrength}};
  });
  return 1;
}

int vorn::BuildDesignVornCasingSection(json& out) {
  const int n = GetCasingCount();
  for (int i = 0; i < n; ++i) {
    const CasingBase_t& c = casings[static_cast<size_t>(i)];
    out.push_back({{"L", c.length},
                   {"ID", c.innerDiameter},
                   {"OD", c.outerDiameter},
                   {"weight", c.weight},
                   {"type", fieldText(c.casingType)},
                   {"grade", fieldText(c.grade)}});
  }
  return 1;
}

json vorn::BuildDesignJson() {
  json doc;
  doc["schema"] = 1;
  doc["platform"] = fieldText(clientName);
  doc["version"] = versionArray(clientVersion);
  doc["lib"] = versionArray(libVersion);
  doc["designid"] = DesignIdCopy();  // a save on another thread may be storing it
  doc["designtitle"] = fieldText(designTitle);
  doc["comment"] = fieldText(comment);
  doc["well_depth"] = wellDepth;

  json mia = json::array();
  for (const DeviationSurveyPoint_t& p : deviationSurvey) mia.push_back({p.measuredDepth, p.inclination, p.azimuth});
  doc["mia"] = std::move(mia);

  json pred = json::object();
  addSide(pred, *this, true);
  pred["fo"] = rounded(fo);
  pred["fillage"] = rounded(fillage);
  pred["compression"] = rounded(compression);
  pred["frictionCoef"] = rounded(predConfig.frictionCoef);
  pred["frictionCoefStatic"] = rounded(predConfig.frictionCoefStatic);
  pred["fluidCompressibility"] = rounded(predConfig.fluidCompressibility);
  pred["algorithmType"] = waveSettings.predAlgorithmType;
  pred["fluidInertia"] = waveSettings.fluidInertia;
  pred["usePumpingUnitForPosition"] = usePumpingUnitForPosition;
  pred["pu"] = pumpingUnit(pu);
  // The counts asked for: before any card is loaded the fitted sets are
  // still empty, and it is the request that the design must keep.
  pred["fourier"] = {{"p", fourier->posTerms}, {"l", fourier->loadTerms}};
  pred["upsc_count"] = upscConfig.pointCount;
  doc["pred"] = std::move(pred);

  json diag = json::object();
  addSide(diag, *this, false);
  json dyn = json::array();
  for (const auto& [position, load] : GetDynoVec()) dyn.push_back({position, load});
  diag["dyn"] = std::move(dyn);
  doc["diag"] = std::move(diag);

  json casingList = json::array();
  BuildDesignVornCasingSection(casingList);
  doc["casing"] = std::move(casingList);
  return doc;
}

int vorn::WriteDesignFileVorn(const char* path) {
  if (!path) return 0;
  static constexpr SaveMessages kMessages = {"Error opening design file for writing: %s errno:%d",
                                             "Error writing design file: %s errno:%d"};
  // Texts that are not valid UTF-8 (a legacy 8-bit title, a name cut inside
  // a character by a host) are written with replacement characters.
  const std::string text = BuildDesignJson().dump(-1, ' ', false, json::error_handler_t::replace);
  std::string why;
  if (!DesignTextReadsBack(*this, text, why)) {
    Logme("WriteDesignFileVorn: %s not written: the design would not open again (%s)", path, why.c_str());
    return 0;
  }
  AtomicFileWriter file(path, kMessages);
  file.write(text);
  return file.commit() ? 1 : 0;
}
