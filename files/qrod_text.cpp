// Qrod design text: cutting a text into key:value line items, reading the
// keys this library knows into the engine object, and writing a design by
// filling those keys of a template's items with the engine's values. Qrod
// files carry no rod string, tubing, casings or pumping unit, so the reader
// leaves them as they are and the writer takes the pump and anchor depths
// from the tubing already set. A file is read and checked whole before the
// engine object changes and goes in through the parameter setter; a value
// whose whole text (blanks around it aside) is not one finite decimal number,
// or one the setter would refuse, refuses the file. The format carries no
// fluid load: a text that gives a value the prediction's follows from sets
// it from the values then held. Lines end at CR, LF or CR LF, and a title
// keeps no control character.
// Choosing the format by extension and loading templates from disk is the
// design-file dispatch's.
#include "files/qrod_text.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "engine/engine.h"
#include "engine/logging.h"
#include "engine/printable_text.h"
#include "files/fixed_text.h"
#include "files/number_text.h"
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
constexpr int kKeyCount = static_cast<int>(QrodKey::Clearance) + 1;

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

constexpr double kNoNumber = std::numeric_limits<double>::quiet_NaN();

// The text with every control character (C0, DEL, C1, the Unicode line and
// paragraph separators) replaced by a space: a title is one line of plain
// text, and a line break inside it would end the key:value line.
std::string controlsAsSpaces(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const unsigned char next = i + 1 < n ? static_cast<unsigned char>(text[i + 1]) : 0;
    const unsigned char third = i + 2 < n ? static_cast<unsigned char>(text[i + 2]) : 0;
    if (c < 0x20 || c == 0x7f) {
      out += ' ';
    } else if (c == 0xc2 && next >= 0x80 && next <= 0x9f) {  // U+0080..U+009F
      out += ' ';
      i += 1;
    } else if (c == 0xe2 && next == 0x80 && (third == 0xa8 || third == 0xa9)) {  // U+2028, U+2029
      out += ' ';
      i += 2;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

double qrodNumber(const char* begin, const char* end) {
  // Blanks around the number are a matter of layout; anything else beside it
  // (a unit, a second number, a decimal comma, hexadecimal) makes it a value
  // the file does not give plainly, and the file is refused rather than read
  // by its prefix.
  const std::optional<double> v = wholeDecimalNumber(begin, end);
  return v ? *v : kNoNumber;
}

std::string qrodTitle(const std::string& valueText) {
  const std::string plain = controlsAsSpaces(valueText);
  std::vector<char> buffer(plain.begin(), plain.end());
  buffer.push_back('\0');
  trimString(buffer.data());
  return buffer.data();
}

std::vector<QrodLineItem_t> splitQrodLines(std::string_view text) {
  std::vector<QrodLineItem_t> items;
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    // CR, LF and CR LF each end a line; the empty piece between the CR and
    // the LF of a CR LF holds no ':' and gives no item.
    const char* lineEnd = std::find_if(p, end, [](char c) { return c == '\r' || c == '\n'; });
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

  // Read and checked whole before the engine object changes; later lines
  // overwrite earlier ones. A value the setters would refuse, or one that is
  // no number, refuses the file.
  std::optional<std::string> title;
  std::optional<double> values[kKeyCount];
  for (const QrodLineItem_t& item : items) {
    const QrodKey key = keyOf(item.key);
    if (key == QrodKey::None) continue;
    if (key == QrodKey::Title) {
      // A title is one line of text: no control character of the file
      // reaches it.
      title = qrodTitle(item.valueText);
      Logme("QROD NAME ---%s---", title->c_str());
      continue;
    }
    const double v = item.value;
    if (!std::isfinite(v)) {
      Logme("Qrod design refused: %s: \"%s\" is not a finite number", item.key.c_str(),
            printable(item.valueText).c_str());
      return false;
    }
    if ((key == QrodKey::StrokeRate || key == QrodKey::PumpDepth) && v < 0.0) {
      Logme("Qrod design refused: %s: %f is below 0", item.key.c_str(), v);
      return false;
    }
    if (key == QrodKey::StrokeRate) Logme("QROD SPM ---%0.3lf---", v);
    if (key == QrodKey::AnchorDepth) {
      Logme("TODO: QROD set tubing");
      Logme("TODO: sort out anchor in qrod");
    }
    values[static_cast<int>(key)] = v;
  }
  const auto given = [&values](QrodKey k) -> const std::optional<double>& { return values[static_cast<int>(k)]; };

  // The fluid, pump and pressure values hold for every analysis; speed and
  // damping for the prediction. A speed of 0 is no speed: the held one stays.
  WaveParams_t p = GetWaveParams();
  if (const auto& x = given(QrodKey::PumpDepth)) {
    p.diagFluidLevel = p.predFluidLevel = *x;
    if (measConfig.HasValidTubing()) p.diagPumpDepth = *x;
    if (predConfig.HasValidTubing()) p.predPumpDepth = *x;
  }
  if (const auto& x = given(QrodKey::AnchorDepth)) {
    if (measConfig.HasValidTubing()) p.diagAnchorDepth = *x;
    if (predConfig.HasValidTubing()) p.predAnchorDepth = *x;
  }
  if (const auto& x = given(QrodKey::StrokeRate); x && *x > 0.0) p.predSpm = *x;
  if (const auto& x = given(QrodKey::DampingFactor)) p.predDampUp = p.predDampDn = *x;
  const struct {
    QrodKey key;
    double WaveParams_t::*diag;
    double WaveParams_t::*pred;
  } bothSides[] = {
      {QrodKey::PumpDiameter, &WaveParams_t::diagPlungerDia, &WaveParams_t::predPlungerDia},
      {QrodKey::FluidViscosity, &WaveParams_t::diagViscFluid, &WaveParams_t::predViscFluid},
      {QrodKey::TubingPressure, &WaveParams_t::diagPressureTubing, &WaveParams_t::predPressureTubing},
      {QrodKey::CasingPressure, &WaveParams_t::diagPressureCasing, &WaveParams_t::predPressureCasing},
      {QrodKey::FluidSpecificGravity, &WaveParams_t::diagSgFluid, &WaveParams_t::predSgFluid},
      {QrodKey::PlungerLength, &WaveParams_t::diagPlungerLen, &WaveParams_t::predPlungerLen},
      {QrodKey::Clearance, &WaveParams_t::diagPlungerFit, &WaveParams_t::predPlungerFit},
  };
  for (const auto& b : bothSides)
    if (const auto& x = given(b.key)) p.*(b.diag) = p.*(b.pred) = *x;
  // The format carries no fluid load: a text that gives a value it follows
  // from (the pump depth, which is the fluid level too, the gravity, the
  // pressures, the plunger) sets the prediction's to the one the values now
  // held give, as CalculateFo then does, so that a text gives one prediction
  // whatever the object held before. Values finite each may give none that
  // is finite: the text is refused before anything of it is taken.
  if (given(QrodKey::PumpDepth) || given(QrodKey::FluidSpecificGravity) || given(QrodKey::TubingPressure) ||
      given(QrodKey::CasingPressure) || given(QrodKey::PumpDiameter)) {
    p.fo = FluidLoadOf(p);
    if (!std::isfinite(p.fo)) {
      Logme("Qrod design refused: its fluid level %g ft, specific gravity %g, pressures %g and %g psi and plunger "
            "of %g in give no finite fluid load",
            p.predFluidLevel, p.predSgFluid, p.predPressureTubing, p.predPressureCasing, p.predPlungerDia);
      return false;
    }
  }
  if (title) SetDesignTitle(title->c_str());
  SetWaveParams(p);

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
        item.valueText = controlsAsSpaces(designTitle);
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
