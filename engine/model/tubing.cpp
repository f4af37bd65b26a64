// Tubing sections and the tubing's spring constants. The stretch of the tubing
// under the fluid load counts only over the part that can move: between the
// anchor and the pump for ktFree, from the surface to the pump for ktPump;
// tubing hanging below the pump carries no fluid load and adds nothing.
#include "engine/model/tubing.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/logging.h"

namespace {
constexpr double kDefaultModulus = 3.05e7;  // psi, steel
}

// Every field starts at zero, so a section built this way has no length and is skipped by
// finalizeTubings and DumpTubingInfo until a length is given.
TubingItem::TubingItem()
    : length(0.0),
      innerDiameter(0.0),
      outerDiameter(0.0),
      weight(0.0),
      weightW(0.0),
      tensileStrength(0.0),
      modulus(0.0),
      density(0.0),
      startDepth(0.0),
      area(0.0),
      stretchPerFoot(0.0) {}

// Copies the eight input fields only; startDepth, area and stretchPerFoot stay zero until
// finalizeTubings works them out.
TubingItem::TubingItem(const TubingBase_t& b) : TubingItem() {
  length = b.length;
  innerDiameter = b.innerDiameter;
  outerDiameter = b.outerDiameter;
  weight = b.weight;
  weightW = b.weightW;
  tensileStrength = b.tensileStrength;
  modulus = b.modulus;
  density = b.density;
}

TubingBase_t TubingItem::ToBase() const {
  return TubingBase_t{length, innerDiameter, outerDiameter, weight, weightW, tensileStrength, modulus, density};
}

TubingObj::TubingObj(const TubingBase_t* bases, int n)
    : items(nullptr),
      count(0),
      anchorDepth(0.0),
      pumpDepth(0.0),
      validCount(0),
      totalLength(0.0),
      ktFree(0.0),
      ktPump(0.0) {
  // A count of 0 is accepted and gives an empty string whose spring constants finalise to 0.
  if (n < 0) throw std::invalid_argument("negative tubing count");
  if (n > 0 && !bases) throw std::invalid_argument("null tubing array");
  items = new TubingItem[n];
  count = n;
  for (int i = 0; i < n; ++i) {
    items[i] = TubingItem(bases[i]);
    // This count is provisional; finalizeTubings recounts it with the same test.
    if (items[i].length > 0.0) ++validCount;
  }
}

TubingObj::~TubingObj() { delete[] items; }

// Sections are stacked from the surface in array order, each starting where the previous valid one
// ended; a section whose length is zero, negative or NaN gets no depth and adds no stretch.
// Example: OD 2.875 in and ID 2.441 in give an area of about 1.812 in², so with the default
// modulus stretchPerFoot is 12 / (1.812 × 3.05e7), about 2.17e-7 in/lb per foot.
void TubingObj::finalizeTubings() {
  validCount = 0;
  totalLength = 0.0;
  double freeSum = 0.0;
  double pumpSum = 0.0;
  for (int i = 0; i < count; ++i) {
    TubingItem& t = items[i];
    if (!(t.length > 0.0)) continue;
    ++validCount;
    const double top = totalLength;
    const double bottom = top + t.length;
    t.startDepth = top;
    totalLength = bottom;
    t.area = M_PI / 4 * t.outerDiameter * t.outerDiameter - M_PI / 4 * t.innerDiameter * t.innerDiameter;
    if (t.modulus <= 0.0) t.modulus = kDefaultModulus;
    t.stretchPerFoot = 12.0 / (t.area * t.modulus);

    // With the anchor at or below the pump the sum is cleared for every section, so ktFree ends at
    // 0. A negative anchor depth (no anchor) lies above every section, so the free part runs from
    // the surface to the pump and ktFree equals ktPump.
    if (anchorDepth >= pumpDepth) {
      freeSum = 0.0;
    } else {
      // The overlap of this section with the anchor-to-pump span; a section entirely outside it
      // gives a part of zero or less and adds nothing.
      const double part = std::min(bottom, pumpDepth) - std::max(top, anchorDepth);
      if (part > 0.0) freeSum += part * t.stretchPerFoot;
    }

    // A section wholly above the pump counts in full; one straddling the pump counts down to the
    // pump only.
    if (bottom <= pumpDepth)
      pumpSum += t.length * t.stretchPerFoot;
    else if (top < pumpDepth)
      pumpSum += (pumpDepth - top) * t.stretchPerFoot;
  }
  // With no tubing above the pump the compliance is zero, and the constant is set to 0 instead of
  // dividing by it.
  ktFree = freeSum != 0.0 ? 1.0 / freeSum : 0.0;
  ktPump = pumpSum != 0.0 ? 1.0 / pumpSum : 0.0;
}

void TubingObj::DumpTubingInfo() const {
  Logme("Total Tubing Length: %0.2lf", totalLength);
  for (int i = 0; i < count; ++i) {
    const TubingItem& t = items[i];
    if (!(t.length > 0.0))
      Logme("\tTubing[%d] Invalid Tubing Length", i);
    else
      Logme("\tTubing[%d] L:%0.2lf OD:%0.4lf Start:%0.2lf End:%0.2lf k:%f", i, t.length, t.outerDiameter,
            t.startDepth, t.startDepth + t.length, t.stretchPerFoot);
  }
  Logme("\t  Pump Depth: %f", pumpDepth);
  Logme("\tAnchor Depth: %f", anchorDepth);
  // Only the free constant is logged; ktPump is not.
  Logme("\tKt: %f", ktFree);
}
