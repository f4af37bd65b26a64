// Look-ups over the constant pumping-unit tables. Texts sit scrambled in
// fixed-width slots: each printable character is shifted within 32..126 by a
// key of table, slot and position (the generator applies the inverse), and
// unused slot bytes are 0. A text is unscrambled on every access into a
// buffer that belongs to the calling thread, so concurrent callers never
// share one.
#include "engine/catalogues/pumping_unit_catalogue.h"

#include <algorithm>
#include <cstddef>

#include "engine/logging.h"

using namespace pu_catalogue;

static_assert(sizeof(PumpingUnit_t) == 124, "PumpingUnit_t is a 124-byte record");
static_assert(offsetof(PumpingUnit_t, apiDesignationIndex) == 6 && offsetof(PumpingUnit_t, crankHoles) == 12 &&
                  offsetof(PumpingUnit_t, holeStroke) == 16 && offsetof(PumpingUnit_t, holeCrankRadius) == 36 &&
                  offsetof(PumpingUnit_t, A) == 56 && offsetof(PumpingUnit_t, ArtInertia) == 120,
              "PumpingUnit_t field offsets");

namespace {

enum TextTable : unsigned { kUnitIds = 0, kManufacturers = 1, kApiDesignations = 2, kUnitNames = 3, kOtherInfo = 4 };

constexpr unsigned kBufferSize = 256;
static_assert(kUnitIdWidth < kBufferSize && kManufacturerWidth < kBufferSize && kApiDesignationWidth < kBufferSize &&
                  kUnitNameWidth < kBufferSize && kOtherInfoWidth < kBufferSize,
              "every slot fits the text buffer with its terminator");

// One buffer per caller: the host's code and each depth of receiver calls
// on its thread (at most two deep), so that a receiver's text call during
// a later call of the host leaves the host's text alone.
char* threadBuffer() {
  constexpr int kDepths = 3;
  thread_local char buffer[kDepths][kBufferSize];
  return buffer[std::min(receiverCallDepth(), kDepths - 1)];
}

// Copies slot i of a table into the thread's buffer, unscrambled, and ends it
// right after the text, also when the text fills the whole slot.
const char* slotText(TextTable table, const char* data, unsigned count, unsigned width, unsigned i) {
  char* out = threadBuffer();
  out[kBufferSize - 1] = '\0';
  if (i >= count) {
    out[0] = '\0';
    return out;
  }
  const char* slot = data + static_cast<size_t>(i) * width;
  unsigned n = 0;
  for (; n < width && slot[n] != '\0'; ++n) {
    const unsigned key = (table * 53u + i * 131u + n * 29u + 7u) % 95u;
    const unsigned c = static_cast<unsigned char>(slot[n]);
    out[n] = static_cast<char>(32u + (c - 32u + 95u - key) % 95u);
  }
  out[n] = '\0';
  return out;
}

}  // namespace

const PumpingUnit_t* PumpingUnitData::GetByID(unsigned short n) const {
  return n < kUnitCount ? &kUnits[n] : nullptr;
}

unsigned short PumpingUnitData::GetUnitsForManufacturer(unsigned char m, unsigned short* dst,
                                                        unsigned short max) const {
  if (m >= kManufacturerCount || !dst) return 0;
  const uint16_t first = kManufacturerUnits[m][0];
  const unsigned short n = std::min<unsigned short>(kManufacturerUnits[m][1], max);
  std::copy(kUnitsByManufacturer + first, kUnitsByManufacturer + first + n, dst);
  return n;
}

const char* PumpingUnitData::GetUnitID(unsigned short i) const {
  return slotText(kUnitIds, kUnitIdText, kUnitIdCount, kUnitIdWidth, i);
}

const char* PumpingUnitData::GetManufacturer(unsigned char i) const {
  return slotText(kManufacturers, kManufacturerText, kManufacturerCount, kManufacturerWidth, i);
}

const char* PumpingUnitData::GetAPIDesignation(unsigned short i) const {
  return slotText(kApiDesignations, kApiDesignationText, kApiDesignationCount, kApiDesignationWidth, i);
}

const char* PumpingUnitData::GetUnitName(unsigned short i) const {
  return slotText(kUnitNames, kUnitNameText, kUnitNameCount, kUnitNameWidth, i);
}

const char* PumpingUnitData::GetOtherInfo(unsigned short i) const {
  return slotText(kOtherInfo, kOtherInfoText, kOtherInfoCount, kOtherInfoWidth, i);
}
