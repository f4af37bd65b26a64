// Qrod design text: cutting a text into key:value line items, reading the
// keys this library knows into the engine object, and writing a design by
// filling those keys of a template's items with the engine's values. Qrod
// files carry no rod string, tubing, casings or pumping unit, so the reader
// leaves them as they are and the writer takes the pump and anchor depths
// from the tubing already set. Choosing the format by extension and loading
// templates from disk is the design-file dispatch's.
#include "files/qrod_text.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <system_error>

#include "engine/engine.h"
#include "engine/logging.h"
#include "files/fixed_text.h"
#include "files/whole_file.h"

namespace {

enum class QrodKey {
  None,
  Title,
  PumpDepth,
  StrokeRate,
  AnchorDepth,
  PumpDiameter,
  DampingFactor,
  FluidViscosity,
  TubingPressure,
  CasingPressure,
  FluidSpecificGravity,
  PlungerLength,
  Clearance,
};

struct KnownKey {
  const char* text;
  QrodKey key;
};

// Compared exactly: a key with a space before its ':' is another key.
constexpr KnownKey kKnownKeys[] = {
    {"Title", QrodKey::Title},
    {"PumpDepth", QrodKey::PumpDepth},
    {"StrokeRate", QrodKey::StrokeRate},
    {"AnchorDepth", QrodKey::AnchorDepth},
    {"PumpDiameter", QrodKey::PumpDiameter},
    {"DampingFactor", QrodKey::DampingFactor},
    {"FluidViscosity", QrodKey::FluidViscosity},
    {"TubingPressure", QrodKey::TubingPressure},
    {"CasingPressure", QrodKey::CasingPressure},
    {"FluidSpecificGravity", QrodKey::FluidSpecificGravity},
    {"PlungerLength", QrodKey::PlungerLength},
    {"Clearance", QrodKey::Clearance},
};

QrodKey keyOf(const std::string& text) {
  for (const KnownKey& k : kKnownKeys)
    if (text == k.text) return k.key;
  return QrodKey::None;
}

// The value text keeps at most 127 bytes, as the files' own fields do.
constexpr size_t kValueTextSize = 128;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

constexpr double kNoNumber = std::numeric_limits<double>::quiet_NaN();

// The three configurations a Qrod file describes; the pump-friction pass
// takes its inputs from the prediction at run time.
template <class F>
void forEachSide(vorn& v, F&& f) {
  f(v.measConfig);
  f(v.upscConfig);
  f(v.predConfig);
}

// A moved pump or anchor changes the tubing's stretch, so its spring
// constants are recomputed as the parameter setter does.
void refinalizeTubing(WaveConfig& c) {
  if (c.HasValidTubing()) c.tubingObj->finalizeTubings();
}

// A new fluid gravity changes the rod weight in fluid and the grid's
// buoyancy, as it does through the parameter setter.
void applySg(WaveConfig& c, double sg) {
  c.sgFluid = sg;
  if (c.HasValidTaper()) {
    c.taperObj->finalizeTapers(sg);
    c.markModelChanged();
  }
}

// One line of a title: a line break inside it would end the key:value line.
std::string oneLine(const char* text) {
  std::string out(text);
  for (char& c : out)
    if (c == '\r' || c == '\n') c = ' ';
  return out;
}

}  // namespace

double qrodNumber(const char* p, const char* end) {
  while (p < end && isSpace(*p)) ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  // from_chars takes a '-' of its own; a second sign is no number.
  if (p == end || *p == '+' || *p == '-') return kNoNumber;
  double v = 0.0;
  std::from_chars_result r{p, std::errc()};
  if (end - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    const char* digits = p + 2;
    if (digits < end && *digits != '-') r = std::from_chars(digits, end, v, std::chars_format::hex);
    // "0x" without hexadecimal digits after it reads as the 0 before the x.
    if (r.ptr == p || r.ptr == digits || r.ec == std::errc::invalid_argument) {
      v = 0.0;
      r.ec = std::errc();
    }
  } else {
    r = std::from_chars(p, end, v, std::chars_format::general);
    if (r.ec == std::errc::invalid_argument) return kNoNumber;
  }
  if (r.ec == std::errc::result_out_of_range) return kNoNumber;
  return negative ? -v : v;
}

std::vector<QrodLineItem_t> splitQrodLines(std::string_view text) {
  std::vector<QrodLineItem_t> items;
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    if (!lineEnd) lineEnd = end;
    const char* colon = static_cast<const char*>(std::memchr(p, ':', static_cast<size_t>(lineEnd - p)));
    if (colon) {
      QrodLineItem_t item;
      item.key.assign(p, colon);
      const char* rest = colon + 1;
      item.value = qrodNumber(rest, lineEnd);
      // The value text ends at the line end, at a NUL byte or after 127
      // bytes, whichever comes first, and is cut on a character boundary
      // (which needs the byte after the cut to be seen).
      const std::string restText(rest, lineEnd - rest > static_cast<std::ptrdiff_t>(kValueTextSize)
                                           ? rest + kValueTextSize
                                           : lineEnd);
      char buffer[kValueTextSize];
      copyText(buffer, sizeof buffer, restText.c_str());
      trimString(buffer);
      item.valueText = buffer;
      items.push_back(std::move(item));
    }
    p = lineEnd < end ? lineEnd + 1 : end;
  }
  return items;
}

bool vorn::ParseDesignFileQrod(const char* text) {
  Logme("ParseDesignFileQrod");
  const std::vector<QrodLineItem_t> items = splitQrodLines(text ? text : "");
  for (const QrodLineItem_t& item : items) {
    const QrodKey key = keyOf(item.key);
    if (key == QrodKey::None) continue;
    if (key == QrodKey::Title) {
      SetDesignTitle(item.valueText.c_str());
      Logme("QROD NAME ---%s---", item.valueText.c_str());
      continue;
    }
    const double v = item.value;
    if (!std::isfinite(v)) {
      Logme("QROD %s: \"%s\" is not a finite number; line skipped", item.key.c_str(), item.valueText.c_str());
      continue;
    }
    switch (key) {
      case QrodKey::PumpDepth:
        forEachSide(*this, [v](WaveConfig& c) {
          c.SetPumpDepth(v);
          refinalizeTubing(c);
          c.fluidLevel = v;
        });
        break;
      case QrodKey::StrokeRate:
        Logme("QROD SPM ---%0.3lf---", v);
        predConfig.SetSpm(v);
        break;
      case QrodKey::AnchorDepth:
        Logme("TODO: QROD set tubing");
        Logme("TODO: sort out anchor in qrod");
        forEachSide(*this, [v](WaveConfig& c) {
          c.SetAnchorDepth(v);
          refinalizeTubing(c);
        });
        break;
      case QrodKey::PumpDiameter:
        forEachSide(*this, [v](WaveConfig& c) { c.plungerDia = v; });
        break;
      case QrodKey::DampingFactor:
        predConfig.SetDampingFactors(v, v);
        break;
      case QrodKey::FluidViscosity:
        forEachSide(*this, [v](WaveConfig& c) { c.viscFluid = v; });
        break;
      case QrodKey::TubingPressure:
        forEachSide(*this, [v](WaveConfig& c) { c.pressureTubing = v; });
        break;
      case QrodKey::CasingPressure:
        forEachSide(*this, [v](WaveConfig& c) { c.pressureCasing = v; });
        break;
      case QrodKey::FluidSpecificGravity:
        forEachSide(*this, [v](WaveConfig& c) { applySg(c, v); });
        break;
      case QrodKey::PlungerLength:
        forEachSide(*this, [v](WaveConfig& c) { c.plungerLen = v; });
        break;
      case QrodKey::Clearance:
        forEachSide(*this, [v](WaveConfig& c) { c.plungerFit = v; });
        break;
      case QrodKey::None:
      case QrodKey::Title:
        break;
    }
  }
  // Whatever was read, no earlier result describes this design any more.
  markAllOutOfDate();
  return true;
}

bool vorn::WriteDesignFileQrod(const char* path, std::vector<QrodLineItem_t> items) {
  Logme("WriteDesignFileQrod %s", path ? path : "");
  if (!path) return false;
  for (QrodLineItem_t& item : items) {
    double v = 0.0;
    switch (keyOf(item.key)) {
      case QrodKey::None:
        continue;
      case QrodKey::Title:
        item.valueText = oneLine(designTitle);
        continue;
      case QrodKey::PumpDepth: v = predConfig.GetPumpDepth(); break;
      case QrodKey::StrokeRate: v = predConfig.spm; break;
      case QrodKey::AnchorDepth: v = predConfig.GetAnchorDepth(); break;
      case QrodKey::PumpDiameter: v = predConfig.plungerDia; break;
      case QrodKey::DampingFactor: v = predConfig.dampUp; break;
      case QrodKey::FluidViscosity: v = predConfig.viscFluid; break;
      case QrodKey::TubingPressure: v = predConfig.pressureTubing; break;
      case QrodKey::CasingPressure: v = predConfig.pressureCasing; break;
      case QrodKey::FluidSpecificGravity: v = predConfig.sgFluid; break;
      case QrodKey::PlungerLength: v = predConfig.plungerLen; break;
      case QrodKey::Clearance: v = predConfig.plungerFit; break;
    }
    item.valueText = fixedText(v, 6);
  }

  static constexpr SaveMessages kMessages = {"Error opening qrod file for writing: %s errno:%d",
                                             "Error writing qrod file: %s errno:%d"};
  AtomicFileWriter file(path, kMessages);
  if (!file.ok()) return false;
  std::string line;
  for (const QrodLineItem_t& item : items) {
    line.assign(item.key);
    line += ':';
    line += item.valueText;
    line += '\n';
    file.write(line);
  }
  return file.commit();
}
