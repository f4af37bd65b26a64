// Lookups in the built-in rod catalogue `specs` (rod_catalogue_table.cpp):
// a rod section's material values and size weight by rod name or by rod-type
// ID, as the design readers need them. The class holds no data; the table is
// process-wide and read-only.
#pragma once

#include "vorn.h"

class RodData {
 public:
  // Row 0's steel values and its size of exactly this diameter (else diameter
  // and weight 0), then replaced by the first row 1..66 whose name or
  // alternate name equals `name`: its material values, and its size of this
  // diameter when it has one. Name and rodLength stay empty/0.
  TaperBase_t GetRodFromNameAndDia(const char* name, double diameter) const;
  // The first row 1..66 with this rod-type ID (row 0 when none): its
  // material values and its size of exactly this diameter, else diameter and
  // weight 0.
  TaperBase_t GetRodFromID(int id, double diameter) const;
  // Row i's material values (modulus in psi, rod length 25 ft, name cut to
  // 31 bytes) and its size of exactly this diameter into *out: 1 when it has
  // that size, else 0 with diameter and weight 0. 0 and nothing written for a
  // bad index or null out.
  static int GetRodByIndex(int i, TaperBase_t* out, double diameter);
  static bool validRow(int i);   // 0..66
  static bool validSlot(int j);  // 0..15
};

constexpr int kRodSpecCount = 67;
constexpr int kRodSizeSlots = 16;
