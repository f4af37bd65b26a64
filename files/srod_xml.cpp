// Srod XML design files. Every value is the text of a child of "Case" under
// the document element; survey stations and rod tapers are lists of values
// separated by ':'. A metric file ("UnitsSelection" 2) gives the pump depth,
// the depth to the fluid and the taper lengths in metres and the taper
// diameters in millimetres; every other value is in oilfield units either way.
// The reader sets the predictive rod string, speed and damping, the fluid,
// pump and pressure values of the three run configurations, the survey and
// one tubing section of the file's size; each rod takes its material values
// from the rod catalogue by rod-type number and its diameter, length, weight
// and modulus from the file. The fluid's specific gravity is not in the
// format and is kept, as are casings and the pumping unit. Nor is a fluid
// load: the prediction's is set to the one the values read give with the
// gravity held (designxml::applyRunValues). A metric depth that is no
// finite number of feet refuses the file, as do values that give no finite
// fluid load. The writer fills
// a template document in oilfield units. The whole file is read and checked
// before the engine object changes, and a file with a part the setters would
// refuse is refused whole, as is one with a value that is not a finite
// number (an empty or blank element included) or a list that holds fewer
// values than its count announces, with a line naming the element; an
// absent scalar reads 0. What it gives
// goes in through the exported setters. Choosing the template and the file type is the dispatcher's.
#include "files/srod_xml.h"

#include <array>
#include <cmath>
#include <cstring>
#include <pugixml.hpp>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/engine.h"
#include "files/design_xml.h"
#include "engine/logging.h"

namespace {

using designxml::childNumber;
using designxml::childWholeNumber;

const std::string kCase = "Case";

constexpr int kMaxTapers = 99;
constexpr double kMetre = 0.3048;  // ft
constexpr double kMmPerInch = 25.4;
constexpr double kModulusUnit = 1e6;  // the format gives moduli in millions of psi
// Standard tubing walls are 0.217 in thick.
constexpr double kTubingWallTwice = 0.434;
constexpr double kDefaultTubingOuter = 2.875;
constexpr double kDefaultTubingInner = 2.441;

// Calls piece(begin, end) for each piece of text.
template <class F>
void forEachPiece(const std::string& text, char delimiter, F&& piece) {
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    const char* stop = static_cast<const char*>(std::memchr(p, delimiter, static_cast<size_t>(end - p)));
    if (!stop) stop = end;
    piece(p, stop);
    p = stop + 1;
  }
}

// The first `expected` values of a list, each a number (whole numbers for
// the rod types). A list that holds fewer, or a piece that is no number (an
// empty one between two ':' included), is a designxml::Refusal naming the
// list; values beyond the count are not read.
template <class T>
std::vector<T> listValues(const pugi::xml_node& c, const char* name, int expected) {
  const std::string text = c.child(name).text().get();
  const std::string where = designxml::path(kCase, name);
  std::vector<T> values;
  values.reserve(static_cast<size_t>(expected));
  forEachPiece(text, ':', [&](const char* b, const char* e) {
    if (values.size() >= static_cast<size_t>(expected)) return;
    const std::string at = where + "[" + std::to_string(values.size() + 1) + "]";
    if constexpr (std::is_same_v<T, int>)
      values.push_back(designxml::wholeNumber(b, e, at));
    else
      values.push_back(designxml::number(b, e, at));
  });
  if (values.size() < static_cast<size_t>(expected))
    throw designxml::Refusal{where, std::to_string(expected) + " values separated by ':', not " +
                                        std::to_string(values.size())};
  return values;
}

std::vector<double> doubles(const pugi::xml_node& c, const char* name, int expected) {
  return listValues<double>(c, name, expected);
}

std::vector<int> ints(const pugi::xml_node& c, const char* name, int expected) {
  return listValues<int>(c, name, expected);
}

// A metric diameter lands on the catalogue's nominal sizes: 19.05 mm is
// 0.75 in exactly, not the 0.7500000000000001 of the bare division.
double millimetresToInches(double mm) { return std::round(mm / kMmPerInch * 1e6) / 1e6; }

// The survey stations; false (logged) when the survey setter would refuse
// them. A count of 0 or less gives no stations.
bool readSurvey(const pugi::xml_node& c, std::vector<std::array<double, 3>>& points) {
  const int count = childWholeNumber(c, "DeviationDataCount", kCase);
  if (count <= 0) return true;
  if (count > static_cast<int>(VORN_MAX_SURVEY_STATIONS)) {
    Logme("Srod design refused: %d survey stations, at most %d", count,
          static_cast<int>(VORN_MAX_SURVEY_STATIONS));
    return false;
  }
  const std::vector<double> md = doubles(c, "MeasuredDepthArray", count);
  const std::vector<double> inc = doubles(c, "InclinationFromVerticalArray", count);
  const std::vector<double> azi = doubles(c, "AzimuthFromNorthArray", count);
  points.resize(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    if (md[i] < 0.0) {
      Logme("Srod design refused: survey station %d has measured depth %f, below 0", i, md[i]);
      return false;
    }
    const double azimuth = azi[i] < 0.0 ? azi[i] + 360.0 : azi[i];
    points[i] = {md[i], inc[i], azimuth};
  }
  return true;
}

// The predictive rod string from the six taper lists: none when the file
// gives no tapers (the string held stays), false (logged) when it gives more
// than the format holds or a section the rod-string setter would refuse.
bool readTapers(const RodData& catalogue, const pugi::xml_node& c, bool metric, std::vector<TaperBase_t>& records) {
  const int count = childWholeNumber(c, "TaperCount", kCase);
  if (count <= 0) return true;
  if (count > kMaxTapers) {
    Logme("Srod design refused: %d tapers, at most %d", count, kMaxTapers);
    return false;
  }
  const std::vector<int> type = ints(c, "RodTypeArray", count);
  const std::vector<double> diameter = doubles(c, "TaperDiameterArray", count);
  const std::vector<double> length = doubles(c, "TaperLengthArray", count);
  const std::vector<double> modulus = doubles(c, "TaperModulusArray", count);
  const std::vector<double> weight = doubles(c, "TaperWeightArray", count);
  // Minimum tensile strengths are listed too ("TaperMTSArray"); the
  // catalogue's are used, and the list is not read.

  records.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const double inches = metric ? millimetresToInches(diameter[i]) : diameter[i];
    TaperBase_t r = catalogue.GetRodFromID(type[i], inches);
    r.length = metric ? length[i] / kMetre : length[i];
    if (r.diameter != inches)
      Logme("Srod taper %d: diameter %f in the file, %f in the rod catalogue", i, inches, r.diameter);
    if (r.weight != weight[i])
      Logme("Srod taper %d: weight %f in the file, %f in the rod catalogue", i, weight[i], r.weight);
    if (r.modulus != modulus[i] * kModulusUnit)
      Logme("Srod taper %d: modulus differs from the rod catalogue's", i);
    r.diameter = inches;
    r.weight = weight[i];
    r.modulus = modulus[i] * kModulusUnit;
    if (!(r.length >= 0.0) || !(r.diameter >= 0.0)) {
      Logme("Srod design refused: taper %d has length %f and diameter %f; neither may be below 0", i, r.length,
            r.diameter);
      return false;
    }
    records.push_back(r);
  }
  return designxml::finiteStringLength(records, "Srod", "tapers");
}

// One tubing section of the file's size down the predictive rod string.
void setTubing(vorn& v, double outer) {
  Logme("Srod tubing size %f", outer);
  double inner = outer - kTubingWallTwice;
  if (!(inner > 0.0)) {
    Logme("Srod tubing size %f is no tubing; 2.875 x 2.441 in is used", outer);
    outer = kDefaultTubingOuter;
    inner = kDefaultTubingInner;
  }
  designxml::applyTubing(v, v.predConfig.taperObj->totalLength, inner, outer);
}

template <class T, class Get>
std::string joinList(const T* items, int count, Get get) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (i) text += ':';
    text += designxml::formatFixed(get(items[i]));
  }
  return text;
}

}  // namespace

std::vector<int> splitSrodTaperStringToInts(const std::string& text, char delimiter) {
  std::vector<int> values;
  forEachPiece(text, delimiter, [&](const char* b, const char* e) { values.push_back(designxml::toInt(b, e)); });
  return values;
}

std::vector<double> splitSrodTaperStringToDoubles(const std::string& text, char delimiter) {
  std::vector<double> values;
  forEachPiece(text, delimiter,
               [&](const char* b, const char* e) { values.push_back(designxml::toDouble(b, e, "Srod list value")); });
  return values;
}

namespace {

// What an Srod file gives, read and checked whole before any of it is laid
// over the engine object.
struct SrodPlan {
  designxml::RunValues run;
  std::vector<std::array<double, 3>> survey;
  std::vector<TaperBase_t> tapers;
  double tubingSize = 0.0;
};

// false (logged) for a file that is refused; a value that is not a number, or
// a list too short for its count, throws designxml::Refusal.
bool readPlan(const RodData& catalogue, const pugi::xml_node& c, SrodPlan& plan) {
  designxml::RunValues& run = plan.run;
  run.spm = childNumber(c, "PumpingSpeed", kCase);
  if (run.spm < 0.0) {
    Logme("Srod design refused: pumping speed %f is below 0", run.spm);
    return false;
  }
  const bool metric = childWholeNumber(c, "UnitsSelection", kCase) == 2;
  const double pumpDepthRead = childNumber(c, "PumpDepth", kCase);
  const double fluidDepthRead = childNumber(c, "TrueFluidDepth", kCase);
  run.pumpDepth = metric ? pumpDepthRead / kMetre : pumpDepthRead;
  run.fluidLevel = metric ? (pumpDepthRead - fluidDepthRead) / kMetre : pumpDepthRead - fluidDepthRead;
  // Finite as written, a depth may still be none in feet (1e308 m), or leave
  // a fluid level that is none (the pump depth less the depth to the fluid):
  // the file is refused before anything of it is taken, or the parameter
  // setter would refuse these values after the title and rods were taken.
  if (!std::isfinite(run.pumpDepth))
    throw designxml::Refusal{designxml::path(kCase, "PumpDepth"),
                             metric ? "a depth whose feet are a finite number" : "a finite depth"};
  if (!std::isfinite(run.fluidLevel))
    throw designxml::Refusal{designxml::path(kCase, "TrueFluidDepth"),
                             "a depth that leaves a finite fluid level (PumpDepth less TrueFluidDepth, in feet)"};
  if (!readSurvey(c, plan.survey)) return false;
  if (!readTapers(catalogue, c, metric, plan.tapers)) return false;
  // The depths go with the rod string and its tubing.
  run.hasDepths = !plan.tapers.empty();
  if (run.hasDepths) {
    if (run.pumpDepth < 0.0) {
      Logme("Srod design refused: pump depth %f is below 0", run.pumpDepth);
      return false;
    }
    run.anchorDepth = childNumber(c, "TubingAnchorLocation", kCase);
    plan.tubingSize = childNumber(c, "TubingSize", kCase);
  }
  run.dampUp = childNumber(c, "UpStrokeDampingFactor", kCase);
  run.dampDn = childNumber(c, "DownStrokeDampingFactor", kCase);
  run.plungerDia = childNumber(c, "PumpDiameter", kCase);
  run.plungerLen = childNumber(c, "PumpCPumpPlungerLength", kCase);
  run.plungerFit = childNumber(c, "PumpCPumpPlungerClearance", kCase);
  run.pressureTubing = childNumber(c, "FlowlinePressure", kCase);
  run.pressureCasing = childNumber(c, "CasingHeadPressure", kCase);
  return true;
}

}  // namespace

bool vorn::ParseDesignFileSrod(char* text) {
  Logme("Reading an Srod design");
  pugi::xml_document document;
  if (!designxml::parseInPlace(document, text, "Srod")) return false;
  const pugi::xml_node c = document.document_element().child("Case");
  Logme("-----%s", c.name());

  // Everything is read and checked before the engine object changes: a file
  // that the setters would refuse in part, or with a value that is no
  // number, is refused whole.
  SrodPlan plan;
  if (!designxml::readChecked("Srod", [&] { return readPlan(rodData, c, plan); })) return false;
  if (!designxml::fluidLoadFinite(*this, plan.run, "Srod")) return false;

  // The format has no specific gravity: the string hangs in the fluid held,
  // and each side keeps its own.
  if (!designxml::applyWell(*this, c.child("WellName").text().get(), c.child("Comments").text().get(), plan.survey,
                            plan.tapers, predConfig.sgFluid))
    return false;
  if (!plan.tapers.empty() && predConfig.HasValidTaper()) setTubing(*this, plan.tubingSize);
  designxml::applyRunValues(*this, plan.run);
  return true;
}

bool vorn::WriteDesignFileSrod(const char* path, pugi::xml_document& document) {
  Logme("WriteDesignFileSrod %s", path);
  pugi::xml_node c = document.document_element().child("Case");
  if (!c) {
    Logme("The Srod template has no Case element; nothing written");
    return false;
  }

  using designxml::setChildNumber;
  using designxml::setChildText;
  const double pumpDepth = predConfig.GetPumpDepth();
  setChildText(c, "WellName", designTitle);
  setChildText(c, "Comments", comment);
  setChildText(c, "UnitsSelection", "1");
  setChildNumber(c, "PumpingSpeed", predConfig.spm);
  setChildNumber(c, "UpStrokeDampingFactor", predConfig.dampUp);
  setChildNumber(c, "DownStrokeDampingFactor", predConfig.dampDn);
  setChildNumber(c, "PumpDepth", pumpDepth);
  setChildNumber(c, "TrueFluidDepth", pumpDepth - predConfig.fluidLevel);
  setChildNumber(c, "PumpDiameter", predConfig.plungerDia);
  setChildNumber(c, "PumpCPumpPlungerLength", predConfig.plungerLen);
  setChildNumber(c, "PumpCPumpPlungerClearance", predConfig.plungerFit);
  setChildNumber(c, "FlowlinePressure", predConfig.pressureTubing);
  setChildNumber(c, "CasingHeadPressure", predConfig.pressureCasing);
  setChildText(c, "DeviationDataCount", std::to_string(deviationSurvey.size()).c_str());

  if (!deviationSurvey.empty()) {
    const DeviationSurveyPoint_t* points = deviationSurvey.data();
    const int n = static_cast<int>(deviationSurvey.size());
    setChildText(c, "MeasuredDepthArray",
                 joinList(points, n, [](const DeviationSurveyPoint_t& p) { return p.measuredDepth; }).c_str());
    setChildText(c, "InclinationFromVerticalArray",
                 joinList(points, n, [](const DeviationSurveyPoint_t& p) { return p.inclination; }).c_str());
    setChildText(c, "AzimuthFromNorthArray",
                 joinList(points, n, [](const DeviationSurveyPoint_t& p) { return p.azimuth; }).c_str());
  }

  const int taperCount = predConfig.HasValidTaper() ? predConfig.taperObj->count : 0;
  setChildText(c, "TaperCount", std::to_string(taperCount).c_str());
  if (taperCount > 0) {
    const TaperItem* s = predConfig.taperObj->items;
    // The engine keeps no rod-type number; -1 asks a reader for plain steel,
    // corrected by the listed modulus and weight.
    std::string types;
    for (int i = 0; i < taperCount; ++i) types += i ? ":-1" : "-1";
    setChildText(c, "RodTypeArray", types.c_str());
    setChildText(c, "TaperDiameterArray", joinList(s, taperCount, [](const TaperItem& t) { return t.diameter; }).c_str());
    setChildText(c, "TaperLengthArray", joinList(s, taperCount, [](const TaperItem& t) { return t.length; }).c_str());
    setChildText(c, "TaperModulusArray",
                 joinList(s, taperCount, [](const TaperItem& t) { return t.modulus / kModulusUnit; }).c_str());
    setChildText(c, "TaperMTSArray",
                 joinList(s, taperCount, [](const TaperItem& t) { return t.tensileStrength; }).c_str());
    setChildText(c, "TaperWeightArray", joinList(s, taperCount, [](const TaperItem& t) { return t.weight; }).c_str());
  }

  // The reader needs the tubing size and anchor depth: without them a file
  // read back would take the template's.
  if (predConfig.HasValidTubing()) {
    setChildNumber(c, "TubingSize", predConfig.tubingObj->items[0].outerDiameter);
    setChildNumber(c, "TubingAnchorLocation", predConfig.GetAnchorDepth());
  } else {
    designxml::fillEmptyNumber(c, "TubingSize");
    designxml::fillEmptyNumber(c, "TubingAnchorLocation");
  }

  return designxml::save(document, path, "Srod");
}
