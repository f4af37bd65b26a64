// Exports of the process-wide rod catalogue; they take no handle. Indexes are
// tested as unsigned, so negative ones are out of range.
#include "capi/export_frame.h"
#include "engine/catalogues/rod_catalogue.h"

extern "C" {

// These getters run outside the export frame; each index is guarded only by RodData::validRow or
// validSlot.
int RodData_GetSpecCount(void) { return kRodSpecCount; }

const char* RodData_GetSpecName(int i) { return RodData::validRow(i) ? specs[i].name : nullptr; }

int RodData_GetSpecColor(int i) { return RodData::validRow(i) ? static_cast<int>(specs[i].color) : 0; }

double RodData_GetSpecTensile(int i) { return RodData::validRow(i) ? specs[i].tensileStrength : 0.0; }
double RodData_GetSpecE(int i) { return RodData::validRow(i) ? specs[i].modulusMpsi : 0.0; }
double RodData_GetSpecR(int i) { return RodData::validRow(i) ? specs[i].density : 0.0; }
// Unlike the other spec getters, an invalid row gives 2.8 here and 0.375 in the next getter, not
// zero.
double RodData_GetSpecK(int i) { return RodData::validRow(i) ? specs[i].kFactor : 2.8; }
double RodData_GetSpecM(int i) { return RodData::validRow(i) ? specs[i].mFactor : 0.375; }

// Counts every slot with a positive diameter wherever it sits, so diameters 0.75, 0, 1.0 count 2.
int RodData_GetSizeCount(int i) {
  if (!RodData::validRow(i)) return 0;
  int n = 0;
  for (const auto& size : specs[i].sizes)
    if (size.diameter > 0.0) ++n;
  return n;
}

// The slot is checked against the array's bounds, not against GetSizeCount, so an empty slot
// returns its stored diameter.
double RodData_GetSizeOD(int i, int j) {
  return RodData::validRow(i) && RodData::validSlot(j) ? specs[i].sizes[j].diameter : 0.0;
}

double RodData_GetSizeWeight(int i, int j) {
  return RodData::validRow(i) && RodData::validSlot(j) ? specs[i].sizes[j].weight : 0.0;
}

int RodData_GetRodByIndex(int i, TaperBase_t* out, double diameter) {
  return exportedNoHandle(0, [&] { return requirePtrs(out) ? RodData::GetRodByIndex(i, out, diameter) : 0; });
}

}  // extern "C"
