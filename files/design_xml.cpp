// Shared pieces of the Rodstar and Srod design readers and writers. Numbers go
// through std::from_chars and std::to_chars so that a host that switched its
// locale to a decimal comma neither writes "12,500000" nor reads 12 from a
// file written elsewhere. The readers take a value only when its whole text is
// one finite number and refuse the file otherwise; the lenient conversions
// (toDouble, toInt) serve the Srod list helpers and the Order attributes,
// which read what is no finite number as 0, so no NaN reaches the well model
// from a file. The element lists and their meanings belong to each format's
// file.
#include "files/design_xml.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <system_error>

#include "engine/engine.h"
#include "engine/finite_inputs.h"
#include "engine/logging.h"
#include "engine/model/physical_constants.h"
#include "files/number_text.h"
#include "files/whole_file.h"

namespace designxml {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Skips white space and a '+' (from_chars takes only '-'); null when a '+'
// is followed by a second sign, which strtod does not read either.
const char* numberStart(const char* p, const char* end) {
  while (p < end && isSpace(*p)) ++p;
  if (p < end && *p == '+') {
    ++p;
    if (p < end && *p == '-') return nullptr;
  }
  return p;
}

}  // namespace

double toDouble(const char* begin, const char* end, const char* what) {
  const char* p = numberStart(begin, end);
  if (!p) return 0.0;
  double v = 0.0;
  const auto [after, ec] = std::from_chars(p, end, v, std::chars_format::general);
  if (after == p || ec == std::errc::invalid_argument) return 0.0;
  if (ec == std::errc::result_out_of_range || !std::isfinite(v)) {
    Logme("Warning: %s is not a finite number in range, read as 0", what ? what : "value");
    return 0.0;
  }
  return v;
}

double toDouble(const char* text, const char* what) {
  return text ? toDouble(text, text + std::strlen(text), what) : 0.0;
}

int toInt(const char* begin, const char* end) {
  const char* p = numberStart(begin, end);
  if (!p) return 0;
  int v = 0;
  const auto [after, ec] = std::from_chars(p, end, v, 10);
  if (after == p || ec != std::errc()) return 0;
  return v;
}

int toInt(const char* text) { return text ? toInt(text, text + std::strlen(text)) : 0; }

std::string path(const std::string& at, const char* name) { return at.empty() ? name : at + "/" + name; }

double number(const char* begin, const char* end, const std::string& where) {
  // An empty text is no number: a blank taper length is not a 0-ft taper.
  if (const std::optional<double> v = wholeDecimalNumber(begin, end)) return *v;
  throw Refusal{where, "a finite number"};
}

int wholeNumber(const char* begin, const char* end, const std::string& where) {
  double v = 0.0;
  try {
    v = number(begin, end, where);
  } catch (const Refusal&) {
    throw Refusal{where, "a whole number"};
  }
  if (v != std::floor(v) || v < static_cast<double>(INT_MIN) || v > static_cast<double>(INT_MAX))
    throw Refusal{where, "a whole number"};
  return static_cast<int>(v);
}

namespace {
// The element's text, or null when there is no such element. pugixml gives
// the first text child, which is where setChildText writes; an element
// without one (empty, blank, or holding only elements) has the empty text.
const char* textOf(const pugi::xml_node& parent, const char* name) {
  const pugi::xml_node element = parent.child(name);
  return element ? element.text().get() : nullptr;
}
}  // namespace

double childNumber(const pugi::xml_node& parent, const char* name, const std::string& at) {
  const char* text = textOf(parent, name);
  if (!text) return 0.0;
  return number(text, text + std::strlen(text), path(at, name));
}

int childWholeNumber(const pugi::xml_node& parent, const char* name, const std::string& at) {
  const char* text = textOf(parent, name);
  if (!text) return 0;
  return wholeNumber(text, text + std::strlen(text), path(at, name));
}

std::string formatFixed(double value) {
  // The largest finite double has 309 integer digits; six decimals, a sign
  // and a point follow.
  char buffer[400];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  if (ec != std::errc()) return "0.000000";
  return std::string(buffer, end);
}

void setChildText(pugi::xml_node& parent, const char* name, const char* text) {
  pugi::xml_node element = parent.child(name);
  if (!element) return;
  // The first text child is the one the readers read: an empty element in a
  // user's template, as a file without a comment has, or one that holds only
  // elements, still receives the design's value, and the written file never
  // says one thing to its reader and another in a later text of the element.
  element.text().set(text);
}

void setChildNumber(pugi::xml_node& parent, const char* name, double value) {
  setChildText(parent, name, formatFixed(value).c_str());
}

void fillEmptyNumber(pugi::xml_node& parent, const char* name) {
  pugi::xml_node element = parent.child(name);
  if (!element) return;
  const char* text = element.text().get();
  while (isSpace(*text)) ++text;
  if (!*text) element.text().set(formatFixed(0.0).c_str());
}

bool readChecked(const char* format, const std::function<bool()>& read) {
  try {
    return read();
  } catch (const Refusal& r) {
    Logme("%s design refused: %s: %s", format, r.where.c_str(), r.expected.c_str());
    return false;
  }
}

bool parseInPlace(pugi::xml_document& document, char* text, const char* format) {
  if (!text) {
    Logme("%s design text missing", format);
    return false;
  }
  const pugi::xml_parse_result result =
      document.load_buffer_inplace(text, std::strlen(text), pugi::parse_default, pugi::encoding_auto);
  if (result) return true;
  Logme("%s design text is not readable XML: %s at offset %lld", format, result.description(),
        static_cast<long long>(result.offset));
  return false;
}

namespace {

class FileSink : public pugi::xml_writer {
 public:
  explicit FileSink(AtomicFileWriter& file) : file_(file) {}
  void write(const void* data, size_t size) override { file_.write(static_cast<const char*>(data), size); }

 private:
  AtomicFileWriter& file_;
};

}  // namespace

bool save(const pugi::xml_document& document, const char* path, const char* format) {
  const std::string failed = std::string("Could not save the ") + format + " design file %s errno:%d";
  const SaveMessages messages = {failed.c_str(), failed.c_str()};
  AtomicFileWriter file(path, messages);
  if (!file.ok()) return false;
  FileSink sink(file);
  document.save(sink, "\t", pugi::format_indent, pugi::encoding_auto);
  return file.commit();
}

bool nestingWithin(const pugi::xml_document& document, int levels) {
  // Walked without recursion: the document may be nested without bound.
  int depth = 0;
  pugi::xml_node node = document.first_child();
  while (node) {
    if (node.type() == pugi::node_element && depth + 1 > levels) return false;
    if (node.first_child()) {
      node = node.first_child();
      ++depth;
      continue;
    }
    while (node && !node.next_sibling()) {
      node = node.parent();
      --depth;
      if (node == document) return true;
    }
    if (node) node = node.next_sibling();
  }
  return true;
}

bool finiteStringLength(const std::vector<TaperBase_t>& tapers, const char* format, const char* sections) {
  const double total = TotalLength(tapers.data(), static_cast<int>(tapers.size()));
  if (std::isfinite(total)) return true;
  Logme("%s design refused: the %s' lengths add up to %g ft, not a finite length", format, sections, total);
  return false;
}

bool applyWell(vorn& v, const char* title, const char* comment, const std::vector<std::array<double, 3>>& survey,
               const std::vector<TaperBase_t>& tapers, double sg) {
  v.SetDesignTitle(title);
  v.SetComment(comment);
  // The survey and the rod string were checked as the setters check them;
  // what can still fail here is memory, and the caller must not report a
  // design read that was only half laid over the engine object.
  if (!v.SetDeviationSurveyWithVec(survey)) {
    Logme("The design's survey could not be stored; the design is only partly read");
    return false;
  }
  if (tapers.empty()) return true;
  if (!v.SetPredTapers(tapers.data(), static_cast<int>(tapers.size()), sg)) {
    Logme("The design's rod string could not be stored; the design is only partly read");
    return false;
  }
  if (v.predConfig.HasValidTaper()) v.predConfig.GetTaperObj()->DumpTaperInfo();
  return true;
}

void applyTubing(vorn& v, double lengthFt, double innerIn, double outerIn) {
  const TubingBase_t tubing{lengthFt, innerIn, outerIn, 1.0, 1.0, 1.0, 30.5e6, 1.0};
  v.SetPredTubings(&tubing, 1);
  v.SetDiagTubings(&tubing, 1);
}

bool fluidLoadFinite(const vorn& v, const RunValues& r, const char* format) {
  // The net lift is a vertical depth, never more in size than the depth
  // along the hole it comes from (vorn::TrueVerticalDepth).
  double depth = std::max(std::fabs(r.fluidLevel), std::fabs(v.predConfig.GetPumpDepth()));
  if (r.hasDepths) depth = std::max(depth, std::fabs(r.pumpDepth));
  const double sg = std::fabs(r.sgFluid ? *r.sgFluid : v.predConfig.sgFluid);
  const double area = 3.141592653589793 / 4.0 * r.plungerDia * r.plungerDia;
  const double head = depth * phys::kWaterGradientPsiPerFt * sg;  // psi
  const double bound = (head + std::fabs(r.pressureTubing) + std::fabs(r.pressureCasing)) * area;
  // A margin for the rounding of the vertical depths.
  if (bound <= DBL_MAX / 4.0) return true;
  Logme("%s design refused: its fluid level %g ft, pump depth %g ft, specific gravity %g, pressures %g and %g psi "
        "and plunger of %g in give no finite fluid load",
        format, r.fluidLevel, r.hasDepths ? r.pumpDepth : v.predConfig.GetPumpDepth(), sg, r.pressureTubing,
        r.pressureCasing, r.plungerDia);
  return false;
}

void applyRunValues(vorn& v, const RunValues& r) {
  WaveParams_t p = v.GetWaveParams();
  if (r.spm > 0.0) p.predSpm = r.spm;
  p.predDampUp = r.dampUp;
  p.predDampDn = r.dampDn;
  p.diagFluidLevel = p.predFluidLevel = r.fluidLevel;
  if (r.sgFluid) p.diagSgFluid = p.predSgFluid = *r.sgFluid;
  p.diagPlungerDia = p.predPlungerDia = r.plungerDia;
  p.diagPlungerLen = p.predPlungerLen = r.plungerLen;
  p.diagPlungerFit = p.predPlungerFit = r.plungerFit;
  p.diagPressureTubing = p.predPressureTubing = r.pressureTubing;
  p.diagPressureCasing = p.predPressureCasing = r.pressureCasing;
  if (r.hasDepths && v.measConfig.HasValidTubing()) {
    p.diagPumpDepth = r.pumpDepth;
    p.diagAnchorDepth = r.anchorDepth;
  }
  if (r.hasDepths && v.predConfig.HasValidTubing()) {
    p.predPumpDepth = r.pumpDepth;
    p.predAnchorDepth = r.anchorDepth;
  }
  // The file's own fluid load: what CalculateFo gives once these values
  // stand (below 0 the setter takes 0).
  p.fo = v.FluidLoadOf(p);
  v.SetWaveParams(p);
  v.markAllOutOfDate();
}

}  // namespace designxml
