// Rodstar XML design files. Every value is the text of a child of "r:input"
// under the document element, in the engine's own units. The reader sets the
// predictive rod string, speed and damping, the fluid, pump and pressure
// values of the three run configurations, the survey and one tubing section
// of a standard size; it looks each rod up in the rod catalogue by grade name
// and size and keeps only the file's length, name and (for a size the
// catalogue lacks) diameter. The whole file is read and checked before the
// engine object changes, and a file with a part the setters would refuse,
// or a value whose text is not a finite number (an empty or blank element
// included), is refused whole with a line naming the element; an absent
// element reads 0. What it gives goes in through the exported setters. Casings and the pumping unit are not in the format and stay as they are.
// Nor is a fluid load: the prediction's is set to the one the values read
// give (designxml::applyRunValues), and values that give none that is
// finite refuse the file.
// The writer fills a template document with the predictive side of the
// design. Choosing the template and the file type is the dispatcher's.
#include <array>
#include <cmath>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "files/design_xml.h"
#include "engine/logging.h"

namespace {

using designxml::childNumber;

const std::string kInput = "r:input";

constexpr int kMaxTapers = 99;

struct TubingSize {
  double outer, inner;  // in
};

// Standard sizes in the order they are tried.
constexpr TubingSize kTubingSizes[] = {{1.9, 1.61}, {2.375, 1.995}, {2.875, 2.441},
                                       {3.5, 2.992}, {4.0, 3.476},  {4.5, 3.958}};
constexpr TubingSize kDefaultTubing = {2.875, 2.441};

// The standard size within 0.01 in of the file's outer diameter; the inner
// diameter always comes from the table.
TubingSize chooseTubing(double outer, double inner) {
  if (!(outer > 0.0)) return kDefaultTubing;
  for (const TubingSize& size : kTubingSizes) {
    if (!(std::fabs(size.outer - outer) < 0.01)) continue;
    if (inner > 0.0 && std::fabs(inner - size.inner) > 0.01)
      Logme("Rodstar tubing ID %f differs from the standard ID %f of OD %f; the standard ID is used", inner,
            size.inner, outer);
    return size;
  }
  Logme("Rodstar tubing OD %f ID %f is not a standard size; 2.875 x 2.441 in is used", outer, inner);
  return kDefaultTubing;
}

int orderOf(const pugi::xml_node& node) { return designxml::toInt(node.attribute("Order").value()); }

// The points in document order; a point out of order is noted and kept where
// it stands.
std::vector<std::array<double, 3>> readSurvey(const pugi::xml_node& input) {
  std::vector<std::array<double, 3>> points;
  int number = 0;
  for (const pugi::xml_node& point : input.child("r:deviation-survey").children("r:survey-point")) {
    ++number;
    const int order = orderOf(point);
    if (order != number) Logme("Rodstar survey point Order %d read as point %d", order, number);
    const std::string at = kInput + "/r:deviation-survey/r:survey-point[" + std::to_string(number) + "]";
    points.push_back({childNumber(point, "r:measured-depth", at), childNumber(point, "r:inclination", at),
                      childNumber(point, "r:azimuth", at)});
  }
  return points;
}

// One section: the catalogue's rod of this grade and size, with the file's
// length. The grade name is kept so that the string reads back as the same
// grade; a size the catalogue lacks keeps the file's diameter.
TaperBase_t readTaper(const RodData& catalogue, const pugi::xml_node& taper, int number) {
  const int order = orderOf(taper);
  if (order != number) Logme("Rodstar rod taper Order %d read as taper %d", order, number);
  const std::string at = kInput + "/r:rod-tapers/r:rod-taper[" + std::to_string(number) + "]";
  const double length = childNumber(taper, "r:taper-length", at);
  const double size = childNumber(taper, "r:taper-size", at);
  const double tensile = childNumber(taper, "r:taper-tensile-strength", at);
  const char* name = taper.child("r:rodtype-steel").text().get();
  if (!*name) name = taper.child("r:rodtype-fiberglass").text().get();

  TaperBase_t record = catalogue.GetRodFromNameAndDia(name, size);
  record.length = length;
  copyText(record.name, sizeof record.name, name);
  if (record.diameter == 0.0 && size != 0.0) {
    Logme("Rodstar rod taper Order %d: size %f of \"%s\" is not in the rod catalogue", order, size, name);
    record.diameter = size;
  }
  if (record.tensileStrength != tensile)
    Logme("Rodstar rod taper Order %d: tensile strength %f differs from the catalogue's %f, which is used", order,
          tensile, record.tensileStrength);
  return record;
}

// The predictive rod string of the file: none when it lists no tapers (the
// string held stays), refused (false, logged) when it lists more than the
// format holds or a section the rod-string setter would refuse.
bool readTapers(const RodData& catalogue, const pugi::xml_node& input, std::vector<TaperBase_t>& records) {
  const pugi::xml_node list = input.child("r:rod-tapers");
  int count = 0;
  for (pugi::xml_node t = list.child("r:rod-taper"); t; t = t.next_sibling("r:rod-taper")) ++count;
  Logme("Rodstar rod tapers: %d", count);
  if (count == 0) {
    Logme("Rodstar design lists no rod tapers; the predictive rod string stays");
    return true;
  }
  if (count > kMaxTapers) {
    Logme("Rodstar design refused: %d rod tapers, at most %d", count, kMaxTapers);
    return false;
  }
  records.reserve(static_cast<size_t>(count));
  int number = 0;
  for (const pugi::xml_node& taper : list.children("r:rod-taper")) {
    records.push_back(readTaper(catalogue, taper, ++number));
    const TaperBase_t& r = records.back();
    if (!(r.length >= 0.0) || !(r.diameter >= 0.0)) {
      Logme("Rodstar design refused: rod taper %d has length %f and size %f; neither may be below 0", number,
            r.length, r.diameter);
      return false;
    }
  }
  return designxml::finiteStringLength(records, "Rodstar", "rod tapers");
}

// The survey stations, checked the way the survey setter checks them.
bool surveyAcceptable(const std::vector<std::array<double, 3>>& points) {
  if (points.size() > static_cast<size_t>(VORN_MAX_SURVEY_STATIONS)) {
    Logme("Rodstar design refused: %zu survey points, at most %d", points.size(),
          static_cast<int>(VORN_MAX_SURVEY_STATIONS));
    return false;
  }
  for (size_t i = 0; i < points.size(); ++i) {
    if (points[i][0] >= 0.0) continue;
    Logme("Rodstar design refused: survey point %zu has measured depth %f, below 0", i + 1, points[i][0]);
    return false;
  }
  return true;
}

void appendNumber(pugi::xml_node& parent, const char* name, double value) {
  parent.append_child(name).append_child(pugi::node_pcdata).set_value(designxml::formatFixed(value).c_str());
}

}  // namespace

namespace {

// What a Rodstar file gives, read and checked whole before any of it is laid
// over the engine object.
struct RodstarPlan {
  designxml::RunValues run;
  double sg = 0.0;
  std::vector<std::array<double, 3>> survey;
  std::vector<TaperBase_t> tapers;
  TubingSize tubing = kDefaultTubing;
};

// false (logged) for a file that is refused; a value that is not a number
// throws designxml::Refusal.
bool readPlan(const RodData& catalogue, const pugi::xml_node& input, RodstarPlan& plan) {
  designxml::RunValues& run = plan.run;
  run.spm = childNumber(input, "r:pumping-speed", kInput);
  if (run.spm < 0.0) {
    Logme("Rodstar design refused: pumping speed %f is below 0", run.spm);
    return false;
  }
  // One damping factor for both strokes, no plunger length or fit.
  run.dampUp = run.dampDn = childNumber(input, "r:fluid-damping", kInput);
  run.fluidLevel = childNumber(input, "r:fluid-level", kInput);
  plan.sg = childNumber(input, "r:fluid-spgr", kInput);
  run.sgFluid = plan.sg;
  run.plungerDia = childNumber(input, "r:plunger-size", kInput);
  run.pressureTubing = childNumber(input, "r:tubing-pressure", kInput);
  run.pressureCasing = childNumber(input, "r:casing-pressure", kInput);
  plan.survey = readSurvey(input);
  if (!surveyAcceptable(plan.survey)) return false;
  if (!readTapers(catalogue, input, plan.tapers)) return false;
  run.pumpDepth = childNumber(input, "r:pump-depth", kInput);
  if (run.pumpDepth < 0.0) {
    Logme("Rodstar design refused: pump depth %f is below 0", run.pumpDepth);
    return false;
  }
  run.anchorDepth = childNumber(input, "r:tubing-anchor-depth", kInput);
  run.hasDepths = true;
  const double outer = childNumber(input, "r:tubing-od", kInput);
  const double inner = childNumber(input, "r:tubing-id", kInput);
  plan.tubing = chooseTubing(outer, inner);
  return true;
}

}  // namespace

bool vorn::ParseDesignFileRodstar(char* text) {
  Logme("Reading a Rodstar design");
  pugi::xml_document document;
  if (!designxml::parseInPlace(document, text, "Rodstar")) return false;
  const pugi::xml_node input = document.document_element().child("r:input");

  // Everything is read and checked before the engine object changes: a file
  // that the setters would refuse in part, or with a value that is no
  // number, is refused whole.
  RodstarPlan plan;
  if (!designxml::readChecked("Rodstar", [&] { return readPlan(rodData, input, plan); })) return false;
  if (!designxml::fluidLoadFinite(*this, plan.run, "Rodstar")) return false;

  if (!designxml::applyWell(*this, input.child("r:well-name").text().get(), input.child("r:comment").text().get(),
                            plan.survey, plan.tapers, plan.sg))
    return false;
  // The tubing follows the rod string held, also one the file left as it
  // was.
  if (predConfig.HasValidTaper()) {
    const double length = plan.run.pumpDepth > 0.0 ? plan.run.pumpDepth : predConfig.GetTaperObj()->totalLength;
    designxml::applyTubing(*this, length, plan.tubing.inner, plan.tubing.outer);
    Logme("Rodstar tubing set: OD %f ID %f, %f ft", plan.tubing.outer, plan.tubing.inner, length);
  }
  designxml::applyRunValues(*this, plan.run);
  return true;
}

bool vorn::WriteDesignFileRodstar(const char* path, pugi::xml_document& document) {
  Logme("WriteDesignFileRodstar %s", path);
  pugi::xml_node input = document.document_element().child("r:input");
  if (!input) {
    Logme("The Rodstar template has no r:input element; nothing written");
    return false;
  }

  using designxml::setChildNumber;
  designxml::setChildText(input, "r:well-name", designTitle);
  designxml::setChildText(input, "r:comment", comment);
  setChildNumber(input, "r:pumping-speed", predConfig.spm);
  setChildNumber(input, "r:fluid-damping", predConfig.dampUp);
  setChildNumber(input, "r:fluid-level", predConfig.fluidLevel);
  setChildNumber(input, "r:fluid-spgr", predConfig.sgFluid);
  setChildNumber(input, "r:plunger-size", predConfig.plungerDia);
  setChildNumber(input, "r:tubing-pressure", predConfig.pressureTubing);
  setChildNumber(input, "r:casing-pressure", predConfig.pressureCasing);
  setChildNumber(input, "r:tubing-anchor-depth", predConfig.GetAnchorDepth());
  setChildNumber(input, "r:pump-depth", predConfig.GetPumpDepth());
  if (predConfig.HasValidTubing()) {
    const TubingItem& first = predConfig.tubingObj->items[0];
    setChildNumber(input, "r:tubing-od", first.outerDiameter);
    setChildNumber(input, "r:tubing-id", first.innerDiameter);
  } else {
    designxml::fillEmptyNumber(input, "r:tubing-od");
    designxml::fillEmptyNumber(input, "r:tubing-id");
  }

  if (pugi::xml_node survey = input.child("r:deviation-survey")) {
    survey.remove_children();
    int order = 0;
    for (const DeviationSurveyPoint_t& p : deviationSurvey) {
      pugi::xml_node point = survey.append_child("r:survey-point");
      point.append_attribute("Order") = ++order;
      appendNumber(point, "r:measured-depth", p.measuredDepth);
      appendNumber(point, "r:inclination", p.inclination);
      appendNumber(point, "r:azimuth", p.azimuth);
    }
  }

  if (pugi::xml_node tapers = input.child("r:rod-tapers")) {
    tapers.remove_children();
    if (predConfig.HasValidTaper()) {
      const TaperObj& string = *predConfig.taperObj;
      for (int i = 0; i < string.count; ++i) {
        const TaperItem& section = string.items[i];
        pugi::xml_node taper = tapers.append_child("r:rod-taper");
        taper.append_attribute("Order") = i + 1;
        appendNumber(taper, "r:taper-length", section.length);
        appendNumber(taper, "r:taper-size", section.diameter);
        appendNumber(taper, "r:taper-tensile-strength", section.tensileStrength);
        taper.append_child("r:rodtype-steel").append_child(pugi::node_pcdata).set_value(section.name);
      }
    }
  }

  return designxml::save(document, path, "Rodstar");
}
