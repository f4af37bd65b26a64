// The read-only catalogue of commercial pumping units: unit records, the
// units of each manufacturer and the texts (maker names, unit identifiers,
// API designations, unit names, notes). The tables are constant data
// written by scripts/gen_pumping_units.py into pumping_unit_table.cpp; this
// class only looks them up and unscrambles texts into a buffer of the calling
// thread. Copying a unit into the engine's pumping unit is the host's work.
#pragma once

#include <cstdint>

#include "vorn.h"

namespace pu_catalogue {

constexpr unsigned kUnitCount = 3278;
constexpr unsigned kManufacturerCount = 64;

// Text tables: number of slots and slot width in bytes. A text that fills its
// slot has no terminator there.
constexpr unsigned kUnitIdCount = 3273, kUnitIdWidth = 32;
constexpr unsigned kManufacturerWidth = 64;
constexpr unsigned kApiDesignationCount = 785, kApiDesignationWidth = 32;
constexpr unsigned kUnitNameCount = 2274, kUnitNameWidth = 48;
constexpr unsigned kOtherInfoCount = 138, kOtherInfoWidth = 128;

// The generated tables.
extern const PumpingUnit_t kUnits[kUnitCount];
extern const uint16_t kManufacturerUnits[kManufacturerCount][2];  // first, count
extern const uint16_t kUnitsByManufacturer[kUnitCount];            // unit ids, grouped
extern const char kUnitIdText[kUnitIdCount * kUnitIdWidth + 1];
extern const char kManufacturerText[kManufacturerCount * kManufacturerWidth + 1];
extern const char kApiDesignationText[kApiDesignationCount * kApiDesignationWidth + 1];
extern const char kUnitNameText[kUnitNameCount * kUnitNameWidth + 1];
extern const char kOtherInfoText[kOtherInfoCount * kOtherInfoWidth + 1];

}  // namespace pu_catalogue

class PumpingUnitData {
 public:
  constexpr PumpingUnitData() {}

  unsigned short GetCount() const { return pu_catalogue::kUnitCount; }
  unsigned char GetManufacturerCount() const { return pu_catalogue::kManufacturerCount; }
  // The unit with id n (ids are positions), null past the end.
  const PumpingUnit_t* GetByID(unsigned short n) const;
  // Copies at most max unit ids of manufacturer m into dst; returns the number
  // copied, 0 for an unknown manufacturer.
  unsigned short GetUnitsForManufacturer(unsigned char m, unsigned short* dst, unsigned short max) const;

  // Texts, unscrambled into the calling thread's 256-byte buffer, which the
  // next text call on that thread overwrites. An index past its table gives
  // an empty text.
  const char* GetUnitID(unsigned short i) const;
  const char* GetManufacturer(unsigned char i) const;
  const char* GetAPIDesignation(unsigned short i) const;
  const char* GetUnitName(unsigned short i) const;
  const char* GetOtherInfo(unsigned short i) const;
};
