// The tubing string: sections from the surface down, the pump and anchor
// depths, and the tubing's two spring constants (free between anchor and pump,
// and from the surface to the pump). Casings are plain records the engine
// object stores; they need no class.
#pragma once

#include <cstdint>

#include "vorn.h"

struct TubingItem {
  TubingItem();
  explicit TubingItem(const TubingBase_t& base);
  // The input record as held (a modulus <= 0 comes back as 3.05e7 once the
  // string is finalised).
  TubingBase_t ToBase() const;

  double length;           // ft
  double innerDiameter;    // in
  double outerDiameter;    // in
  double weight;           // lb/ft
  double weightW;
  double tensileStrength;  // psi
  double modulus;          // psi
  double density;
  double startDepth;       // ft, top of the section
  double area;             // in2, steel wall
  double stretchPerFoot;   // 12 / (area x modulus)
};

class TubingObj {
 public:
  // Builds `count` sections from `bases` (count >= 0); depths and constants
  // are zero until finalizeTubings runs.
  TubingObj(const TubingBase_t* bases, int count);
  ~TubingObj();
  TubingObj(const TubingObj&) = delete;
  TubingObj& operator=(const TubingObj&) = delete;

  // Start depths, areas, stretch and the two spring constants.
  void finalizeTubings();
  // Store only; the caller finalises.
  void SetPumpDepth(double depth) { pumpDepth = depth; }
  void SetAnchorDepth(double depth) { anchorDepth = depth; }
  void DumpTubingInfo() const;

  TubingItem* items;
  int32_t count;
  double anchorDepth;  // ft
  double pumpDepth;    // ft
  int32_t validCount;
  double totalLength;  // ft
  double ktFree;       // lb/in, anchor to pump; 0 when the anchor is not above the pump
  double ktPump;       // lb/in, surface to pump
};
