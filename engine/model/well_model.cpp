// The engine object's rod strings, tubing and casings: the diagnostic side
// (MEAS and UPSC, always given the same sections) and the predictive side
// (PRED). Inputs are checked here, once, for every caller (host exports and
// design readers alike); the configurations build and finalise the strings.
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

#include "engine/engine.h"
#include "engine/finite_inputs.h"
#include "engine/logging.h"

namespace {

bool finiteNonNegative(double x) { return std::isfinite(x) && x >= 0.0; }

// A host may fill a text field to the last byte; keep it, but terminated and
// cut before any character that would no longer fit whole.
void terminateField(char (&field)[32]) {
  char whole[sizeof field + 1];
  std::memcpy(whole, field, sizeof field);
  whole[sizeof field] = '\0';
  copyText(field, sizeof field, whole);
}

bool tapersAcceptable(const char* setter, const TaperBase_t* t, int count, double sg) {
  if (!t) return true;  // the configuration reports a missing array itself
  for (int i = 0; i < count; ++i) {
    if (finiteNonNegative(t[i].length) && finiteNonNegative(t[i].diameter)) continue;
    Logme("Warning: taper %d refused: length %f and diameter %f must be finite and not negative", i, t[i].length,
          t[i].diameter);
    return false;
  }
  // Every other number is stored as given or stands for its default when
  // not above 0; one that is no number at all is neither.
  FiniteInputs finite(setter);
  finite.check("sg", sg).check("total length", TotalLength(t, count));
  for (int i = 0; i < count; ++i) {
    finite.check("taper", i, "weight", t[i].weight)
        .check("taper", i, "tensileStrength", t[i].tensileStrength)
        .check("taper", i, "modulus", t[i].modulus)
        .check("taper", i, "density", t[i].density)
        .check("taper", i, "rodLength", t[i].rodLength)
        .check("taper", i, "kFactor", t[i].kFactor)
        .check("taper", i, "mFactor", t[i].mFactor);
  }
  if (!finite.ok()) return false;
  // Said once per call here rather than by each configuration's copy.
  for (int i = 0; i < count; ++i) {
    if (t[i].weight > 0.0 || !(t[i].length > 0.0) || TaperItem::GetRodWeight(t[i].diameter) > 0.0) continue;
    const TaperItem item(t[i]);
    Logme("Taper %d: no weight given and no standard rod of %f in; %f lb/ft taken from its density %f lb/ft3 and "
          "area %f in2",
          i, item.diameter, item.weight, item.density, item.area);
  }
  return true;
}

bool tubingsAcceptable(const char* setter, const TubingBase_t* t, int count) {
  if (!t) return true;
  for (int i = 0; i < count; ++i) {
    if (finiteNonNegative(t[i].length) && finiteNonNegative(t[i].innerDiameter) &&
        finiteNonNegative(t[i].outerDiameter))
      continue;
    Logme("Warning: tubing %d refused: length %f and diameters %f, %f must be finite and not negative", i,
          t[i].length, t[i].innerDiameter, t[i].outerDiameter);
    return false;
  }
  FiniteInputs finite(setter);
  finite.check("total length", TotalLength(t, count));
  for (int i = 0; i < count; ++i) {
    finite.check("tubing", i, "weight", t[i].weight)
        .check("tubing", i, "weightW", t[i].weightW)
        .check("tubing", i, "tensileStrength", t[i].tensileStrength)
        .check("tubing", i, "modulus", t[i].modulus)
        .check("tubing", i, "density", t[i].density);
  }
  return finite.ok();
}

int copyTapersOut(const WaveConfig& c, TaperBase_t* out) {
  const TaperObj* t = c.GetTaperObj();
  if (!t || !out) return 1;
  for (int i = 0; i < t->count; ++i) out[i] = t->items[i].ToBase();
  return 1;
}

int copyTubingsOut(const WaveConfig& c, TubingBase_t* out) {
  const TubingObj* t = c.GetTubingObj();
  if (!t || !out) return 1;
  for (int i = 0; i < t->count; ++i) out[i] = t->items[i].ToBase();
  return 1;
}

int taperCount(const WaveConfig& c) {
  const TaperObj* t = c.GetTaperObj();
  return t ? t->count : 0;
}

int tubingCount(const WaveConfig& c) {
  const TubingObj* t = c.GetTubingObj();
  return t ? t->count : 0;
}

// The API string for a table row, or 0 sections when the pair is not there.
// The table's own "not found" row carries number -1, so that number is never
// taken as found.
int apiSections(int apiNumber, double plungerDia, double totalLength, TaperBase_t (&out)[5]) {
  if (!finiteNonNegative(totalLength)) {
    Logme("Warning: API taper string length %f refused", totalLength);
    return 0;
  }
  const ApiTaperData_t row = GetApiTaperByNumber(apiNumber, plungerDia);
  if (apiNumber == -1 || row.apiNumber != apiNumber) return 0;
  return BuildApiTaper(out, row, totalLength);
}

}  // namespace

// The measured and upscaled sides get their strings together: memory running
// out while the second is built leaves both as they were.
int vorn::SetDiagTapers(const TaperBase_t* tapers, int count, double sg) {
  if (!tapersAcceptable("SetDiagTapers", tapers, count, sg)) return 0;
  std::unique_ptr<TaperObj> meas = measConfig.NewTaper(tapers, count, sg);
  std::unique_ptr<TaperObj> upsc = upscConfig.NewTaper(tapers, count, sg);
  measConfig.AdoptTaper(std::move(meas));
  upscConfig.AdoptTaper(std::move(upsc));
  markDiagnosticOutOfDate();
  measConfig.sgFluid = sg;
  upscConfig.sgFluid = sg;
  return 1;
}

int vorn::SetPredTapers(const TaperBase_t* tapers, int count, double sg) {
  if (!tapersAcceptable("SetPredTapers", tapers, count, sg)) return 0;
  predConfig.SetTaper(tapers, count, sg);
  markPredictionOutOfDate();
  predConfig.sgFluid = sg;
  return 1;
}

int vorn::GetDiagTaperCount() { return taperCount(measConfig); }
int vorn::GetPredTaperCount() { return taperCount(predConfig); }
int vorn::GetDiagTapers(TaperBase_t* out) { return copyTapersOut(measConfig, out); }
int vorn::GetPredTapers(TaperBase_t* out) { return copyTapersOut(predConfig, out); }

int vorn::SetDiagApiTaperByNumber(int apiNumber, double plungerDia, double totalLength) {
  TaperBase_t sections[5];
  const int n = apiSections(apiNumber, plungerDia, totalLength, sections);
  if (n == 0) return 0;
  measConfig.plungerDia = plungerDia;
  upscConfig.plungerDia = plungerDia;
  return SetDiagTapers(sections, n, measConfig.sgFluid);
}

int vorn::SetPredApiTaperByNumber(int apiNumber, double plungerDia, double totalLength) {
  TaperBase_t sections[5];
  const int n = apiSections(apiNumber, plungerDia, totalLength, sections);
  if (n == 0) return 0;
  predConfig.plungerDia = plungerDia;
  return SetPredTapers(sections, n, predConfig.sgFluid);
}

double vorn::CalculateKrToDepth(double depth) {
  if (!finiteNonNegative(depth)) {
    Logme("Warning: Kr depth %f refused", depth);
    return 0.0;
  }
  const TaperObj* t = measConfig.GetTaperObj();
  return t ? t->CalculateKrToDepth(depth) : 0.0;
}

int vorn::SetDiagTubings(const TubingBase_t* tubings, int count) {
  if (!tubingsAcceptable("SetDiagTubings", tubings, count)) return 0;
  std::unique_ptr<TubingObj> meas = measConfig.NewTubing(tubings, count);
  std::unique_ptr<TubingObj> upsc = upscConfig.NewTubing(tubings, count);
  measConfig.AdoptTubing(std::move(meas));
  upscConfig.AdoptTubing(std::move(upsc));
  markDiagnosticOutOfDate();
  return 1;
}

int vorn::SetPredTubings(const TubingBase_t* tubings, int count) {
  if (!tubingsAcceptable("SetPredTubings", tubings, count)) return 0;
  predConfig.SetTubing(tubings, count);
  markPredictionOutOfDate();
  return 1;
}

int vorn::GetDiagTubingCount() { return tubingCount(measConfig); }
int vorn::GetPredTubingCount() { return tubingCount(predConfig); }
int vorn::GetDiagTubings(TubingBase_t* out) { return copyTubingsOut(measConfig, out); }
int vorn::GetPredTubings(TubingBase_t* out) { return copyTubingsOut(predConfig, out); }

int vorn::SetCasings(const CasingBase_t* list, int count) {
  if (count < 0 || (count > 0 && !list)) return 0;
  for (int i = 0; i < count; ++i) {
    const CasingBase_t& c = list[i];
    if (finiteNonNegative(c.length) && finiteNonNegative(c.innerDiameter) && finiteNonNegative(c.outerDiameter))
      continue;
    Logme("Warning: casing %d refused: length %f and diameters %f, %f must be finite and not negative", i, c.length,
          c.innerDiameter, c.outerDiameter);
    return 0;
  }
  // Sections finite each may add up past the largest double, as the rod
  // string's and the tubing's may: refused the same way.
  FiniteInputs finite("SetCasings");
  finite.check("total length", TotalLength(list, count));
  for (int i = 0; i < count; ++i) finite.check("casing", i, "weight", list[i].weight);
  if (!finite.ok()) return 0;
  std::vector<CasingBase_t> next(list, list + count);
  for (CasingBase_t& c : next) {
    terminateField(c.casingType);
    terminateField(c.grade);
  }
  casings.swap(next);
  return 1;
}

int vorn::GetCasings(CasingBase_t* out) const {
  if (out && !casings.empty()) std::memcpy(out, casings.data(), casings.size() * sizeof(CasingBase_t));
  return 1;
}
