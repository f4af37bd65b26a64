// Rodstar XML design files. Every value is the text of a child of "r:input"
// under the document element, in the engine's own units. The reader sets the
// predictive rod string, speed and damping, the fluid, pump and pressure
// values of the three run configurations, the survey and one tubing section
// of a standard size; it looks each rod up in the rod catalogue by grade name
// and size and keeps only the file's length, name and (for a size the
// catalogue lacks) diameter. Casings and the pumping unit are not in the
// format and stay as they are. The writer fills a template document with the
// predictive side of the design. Choosing the template and the file type is
// the dispatcher's.
#include <array>
#include <cmath>
#include <memory>
#include <new>
#include <pugixml.hpp>
#include <vector>

#include "engine/engine.h"
#include "files/design_xml.h"
#include "engine/logging.h"

namespace {

using designxml::childDouble;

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
    points.push_back({childDouble(point, "r:measured-depth"), childDouble(point, "r:inclination"),
                      childDouble(point, "r:azimuth")});
  }
  return points;
}

// One section: the catalogue's rod of this grade and size, with the file's
// length. The grade name is kept so that the string reads back as the same
// grade; a size the catalogue lacks keeps the file's diameter.
TaperBase_t readTaper(const RodData& catalogue, const pugi::xml_node& taper, int number) {
  const int order = orderOf(taper);
  if (order != number) Logme("Rodstar rod taper Order %d read as taper %d", order, number);
  const double length = childDouble(taper, "r:taper-length");
  const double size = childDouble(taper, "r:taper-size");
  const double tensile = childDouble(taper, "r:taper-tensile-strength");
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

// Replaces the predictive rod string when the file holds 1 to 99 tapers.
void readTapers(vorn& v, const pugi::xml_node& input, double sg) {
  const pugi::xml_node list = input.child("r:rod-tapers");
  int count = 0;
  for (pugi::xml_node t = list.child("r:rod-taper"); t; t = t.next_sibling("r:rod-taper")) ++count;

  std::unique_ptr<TaperBase_t[]> records;
  if (count < 1 || count > kMaxTapers) {
    Logme("Rodstar rod string of %d tapers not taken (1 to %d); the predictive rod string stays", count,
          kMaxTapers);
  } else {
    records.reset(new (std::nothrow) TaperBase_t[count]);
    if (!records) Logme("Rodstar rod string: no memory for %d tapers; the predictive rod string stays", count);
  }
  Logme("Rodstar rod tapers: %d", count);
  if (!records) return;

  int number = 0;
  for (const pugi::xml_node& taper : list.children("r:rod-taper")) {
    records[number] = readTaper(v.rodData, taper, number + 1);
    ++number;
  }
  v.SetPredTapers(records.get(), count, sg);
  if (v.predConfig.HasValidTaper()) v.predConfig.GetTaperObj()->DumpTaperInfo();
}

void appendNumber(pugi::xml_node& parent, const char* name, double value) {
  parent.append_child(name).append_child(pugi::node_pcdata).set_value(designxml::formatFixed(value).c_str());
}

}  // namespace

bool vorn::ParseDesignFileRodstar(char* text) {
  Logme("Reading a Rodstar design");
  if (!text) {
    Logme("Rodstar design text missing");
    return false;
  }
  pugi::xml_document document;
  if (!designxml::parseInPlace(document, text, "Rodstar")) return false;
  const pugi::xml_node input = document.document_element().child("r:input");

  SetDesignTitle(input.child("r:well-name").text().get());
  SetComment(input.child("r:comment").text().get());
  predConfig.SetSpm(childDouble(input, "r:pumping-speed"));
  const double damping = childDouble(input, "r:fluid-damping");
  predConfig.SetDampingFactors(damping, damping);

  const double fluidLevel = childDouble(input, "r:fluid-level");
  const double sg = childDouble(input, "r:fluid-spgr");
  const double plungerDia = childDouble(input, "r:plunger-size");
  const double pressureTubing = childDouble(input, "r:tubing-pressure");
  const double pressureCasing = childDouble(input, "r:casing-pressure");
  for (WaveConfig* c : {&measConfig, &upscConfig, &predConfig}) {
    c->fluidLevel = fluidLevel;
    designxml::applySg(*c, sg);
    c->plungerDia = plungerDia;
    c->plungerLen = 0.0;
    c->plungerFit = 0.0;
    c->pressureTubing = pressureTubing;
    c->pressureCasing = pressureCasing;
  }

  // A survey the setter refuses leaves none rather than the old well's.
  deviationSurvey.clear();
  SetDeviationSurveyWithVec(readSurvey(input));

  readTapers(*this, input, sg);

  const double pumpDepth = childDouble(input, "r:pump-depth");
  const double anchorDepth = childDouble(input, "r:tubing-anchor-depth");
  const TubingSize size = chooseTubing(childDouble(input, "r:tubing-od"), childDouble(input, "r:tubing-id"));
  if (predConfig.HasValidTaper()) {
    const double length = pumpDepth > 0.0 ? pumpDepth : predConfig.GetTaperObj()->totalLength;
    const TubingBase_t tubing{length, size.inner, size.outer, 1.0, 1.0, 1.0, 30.5e6, 1.0};
    SetPredTubings(&tubing, 1);
    SetDiagTubings(&tubing, 1);
    Logme("Rodstar tubing set: OD %f ID %f, %f ft", size.outer, size.inner, length);
  }
  for (WaveConfig* c : {&measConfig, &upscConfig, &predConfig})
    if (c->HasValidTubing()) designxml::applyDepths(*c, pumpDepth, anchorDepth);

  designxml::markAllOutOfDate(*this);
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
