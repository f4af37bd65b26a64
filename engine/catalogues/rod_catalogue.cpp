// Rod-catalogue lookups by name, rod-type ID and row index. Diameters are
// matched exactly: catalogue sizes are nominal values that files and hosts
// copy verbatim.
#include "engine/catalogues/rod_catalogue.h"

#include <cstring>

#include "engine/logging.h"

static_assert(sizeof(RodSpecSize_t) == 24, "RodSpecSize_t layout is public");
static_assert(sizeof(RodSpec_t) == 456, "RodSpec_t layout is public");

// Casting to unsigned lets one comparison reject negatives too: -1 becomes the largest unsigned
// value, far above 67.
bool RodData::validRow(int i) { return static_cast<unsigned>(i) < static_cast<unsigned>(kRodSpecCount); }
bool RodData::validSlot(int j) { return static_cast<unsigned>(j) < static_cast<unsigned>(kRodSizeSlots); }

namespace {

// The table holds the modulus in millions of psi, so a row value of 30 becomes 30,000,000 psi
// here.
void takeMaterial(TaperBase_t& t, const RodSpec_t& row) {
  t.modulus = row.modulusMpsi * 1e6;
  t.tensileStrength = row.tensileStrength;
  t.density = row.density;
  t.kFactor = row.kFactor;
  t.mFactor = row.mFactor;
}

// The row's size of exactly this diameter, or null.
const RodSpecSize_t* findSize(const RodSpec_t& row, double diameter) {
  // The positive test means a requested diameter of 0 or below never matches any slot, so such
  // requests leave diameter and weight untouched.
  for (const auto& size : row.sizes)
    if (size.diameter > 0.0 && size.diameter == diameter) return &size;
  return nullptr;
}

bool takeSize(TaperBase_t& t, const RodSpec_t& row, double diameter) {
  const RodSpecSize_t* size = findSize(row, diameter);
  if (!size) return false;
  t.diameter = size->diameter;
  t.weight = size->weight;
  return true;
}

}  // namespace

TaperBase_t RodData::GetRodFromNameAndDia(const char* name, double diameter) const {
  TaperBase_t t{};
  // Filling from row 0 first makes it the fallback for a null name or for a name that no row
  // matches.
  takeMaterial(t, specs[0]);
  takeSize(t, specs[0], diameter);
  if (!name) return t;
  // The search begins at row 1, so row 0 is reached only as the fallback; with duplicate names the
  // lowest row wins.
  for (int i = 1; i < kRodSpecCount; ++i) {
    const RodSpec_t& row = specs[i];
    const bool match = (row.name && std::strcmp(row.name, name) == 0) ||
                       (row.altName && std::strcmp(row.altName, name) == 0);
    if (!match) continue;
    takeMaterial(t, row);
    takeSize(t, row, diameter);  // without this size row 0's stays
    return t;
  }
  return t;
}

TaperBase_t RodData::GetRodFromID(int id, double diameter) const {
  const RodSpec_t* found = &specs[0];
  for (int i = 1; i < kRodSpecCount; ++i) {
    if (specs[i].rodTypeId == id) {
      found = &specs[i];
      break;
    }
  }
  TaperBase_t t{};
  takeMaterial(t, *found);
  takeSize(t, *found, diameter);
  return t;
}

int RodData::GetRodByIndex(int i, TaperBase_t* out, double diameter) {
  if (!out || !validRow(i)) return 0;
  const RodSpec_t& row = specs[i];
  *out = TaperBase_t{};
  if (row.name) copyText(out->name, sizeof out->name, row.name);
  takeMaterial(*out, row);
  out->rodLength = 25.0;
  // Material and name are written even when the size is missing; only the return value reports
  // that.
  return takeSize(*out, row, diameter) ? 1 : 0;
}
