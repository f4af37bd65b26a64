// Exports of the engine's pumping unit and of the process-wide pumping-unit
// catalogue. The catalogue calls take no handle and share one catalogue
// object, which holds no state of its own.
#include "capi/export_frame.h"
#include "engine/engine.h"
#include "engine/model/pumping_unit.h"
#include "engine/catalogues/pumping_unit_catalogue.h"

namespace {

// One namespace-scope const object serves every catalogue export below. It is built once when the
// library is loaded and is reached only through const member calls, so the catalogue exports need
// no handle.
const PumpingUnitData catalogue;

// Hole 1..5 of a per-hole array, 0 for another hole or a null record.
float holeValue(const PumpingUnit_t* u, const float (PumpingUnit_t::*values)[5], int hole) {
  // Holes are numbered from 1, so hole 3 reads element [2]. Hole 0 or 6, or a null record, returns
  // 0.0f without touching the array. The pointer-to-member array lets one function serve both the
  // stroke and the crank-radius arrays.
  return (u && hole >= 1 && hole <= 5) ? (u->*values)[hole - 1] : 0.0f;
}

}  // namespace

extern "C" {

// ---- Pumping unit

PuInfo_t GetPuInfo(vorn_opaque* h) {
  // On any failure of the frame the host gets a value-initialised record.
  return exported(h, PuInfo_t{}, [&](vorn& v) { return v.GetPuInfo(); });
}

int SetPuInfo(vorn_opaque* h, PuInfo_t info) {
  return exported(h, 0, [&](vorn& v) { return v.SetPuInfo(info); });
}

int SetPuApi(vorn_opaque* h, PuApi_t api) {
  return exported(h, 0, [&](vorn& v) { return v.SetPuApi(api); });
}

// A null name is refused before the engine is asked.
int SetPuByName(vorn_opaque* h, const char* name) {
  return exported(h, 0, [&](vorn& v) { return requirePtrs(name) ? v.SetPuByName(name) : 0; });
}

// The engine fills the load array first, and only then are its values passed through
// maskLoadsOutside with the caller's bounds, which the engine never sees. The engine's own result
// is returned whatever the masking did.
int GetPermissibleLoads(vorn_opaque* h, double* position, double* load, int count, double minLoad, double maxLoad) {
  return exported(h, 0, [&](vorn& v) {
    if (!requirePtrs(position, load) || !requireCount(count, VORN_MAX_CARD_POINTS)) return 0;
    const int result = v.GetPermissibleLoads(position, load, count);
    maskLoadsOutside(load, count, minLoad, maxLoad);
    return result;
  });
}

// ---- Pumping-unit catalogue

unsigned short PumpingUnit_GetCount(void) {
  return exportedNoHandle<unsigned short>(0, [] { return catalogue.GetCount(); });
}

unsigned char PumpingUnit_GetManufacturerCount(void) {
  return exportedNoHandle<unsigned char>(0, [] { return catalogue.GetManufacturerCount(); });
}

// The record pointer returned here is what the field exports below take. It is null on failure,
// and each of those exports answers a null record with 0.
const PumpingUnit_t* PumpingUnit_GetByID(unsigned short n) {
  return exportedNoHandle<const PumpingUnit_t*>(nullptr, [&] { return catalogue.GetByID(n); });
}

const char* PumpingUnit_GetManufacturer(unsigned char m) {
  return exportedNoHandle<const char*>(nullptr, [&] { return catalogue.GetManufacturer(m); });
}

const char* PumpingUnit_GetUnitID(unsigned short i) {
  return exportedNoHandle<const char*>(nullptr, [&] { return catalogue.GetUnitID(i); });
}

const char* PumpingUnit_GetAPIDesignation(unsigned short i) {
  return exportedNoHandle<const char*>(nullptr, [&] { return catalogue.GetAPIDesignation(i); });
}

const char* PumpingUnit_GetUnitName(unsigned short i) {
  return exportedNoHandle<const char*>(nullptr, [&] { return catalogue.GetUnitName(i); });
}

const char* PumpingUnit_GetOtherInfo(unsigned short i) {
  return exportedNoHandle<const char*>(nullptr, [&] { return catalogue.GetOtherInfo(i); });
}

// The manufacturer index is tested against the count first, so an m equal to or above the count
// gives 0 before dst is looked at. max goes to the catalogue as given.
unsigned short PumpingUnit_GetUnitsForManufacturer(unsigned char m, unsigned short* dst, unsigned short max) {
  return exportedNoHandle<unsigned short>(0, [&]() -> unsigned short {
    if (m >= catalogue.GetManufacturerCount()) return 0;
    return requirePtrs(dst) ? catalogue.GetUnitsForManufacturer(m, dst, max) : 0;
  });
}

// Record fields: the value, or 0 for a null record.
#define VORN_PU_FIELD(type, name, member)                                        \
  type PumpingUnit_Get##name(const PumpingUnit_t* u) {                           \
    return exportedNoHandle<type>(0, [&]() -> type { return u ? u->member : 0; }); \
  }
VORN_PU_FIELD(unsigned short, UnitIDIdx, unitIdIndex)
VORN_PU_FIELD(unsigned char, ManufIDIdx, manufacturerIndex)
VORN_PU_FIELD(unsigned short, APIDesignationIdx, apiDesignationIndex)
VORN_PU_FIELD(unsigned short, UnitNameIdx, unitNameIndex)
VORN_PU_FIELD(unsigned short, OtherInfoIdx, otherInfoIndex)
VORN_PU_FIELD(unsigned char, CrankHoles, crankHoles)
#undef VORN_PU_FIELD

float PumpingUnit_GetStroke(const PumpingUnit_t* u, int hole) {
  return exportedNoHandle(0.0f, [&] { return holeValue(u, &PumpingUnit_t::holeStroke, hole); });
}

float PumpingUnit_GetR(const PumpingUnit_t* u, int hole) {
  return exportedNoHandle(0.0f, [&] { return holeValue(u, &PumpingUnit_t::holeCrankRadius, hole); });
}

// The same name is both the function's suffix and the member read, so PumpingUnit_GetTau reads
// u->Tau, and each line needs a member of exactly that name that converts to float.
#define VORN_PU_FIELD(name) \
  float PumpingUnit_Get##name(const PumpingUnit_t* u) { return exportedNoHandle(0.0f, [&] { return u ? u->name : 0.0f; }); }
VORN_PU_FIELD(A)
VORN_PU_FIELD(C)
VORN_PU_FIELD(I)
VORN_PU_FIELD(K)
VORN_PU_FIELD(P)
VORN_PU_FIELD(M)
VORN_PU_FIELD(S)
VORN_PU_FIELD(V0)
VORN_PU_FIELD(DrumDiamRatio)
VORN_PU_FIELD(SprocketRadius)
VORN_PU_FIELD(SprocketDistance)
VORN_PU_FIELD(Unbalance)
VORN_PU_FIELD(Tau)
VORN_PU_FIELD(StructRating)
VORN_PU_FIELD(GearboxRating)
VORN_PU_FIELD(MaxStroke)
VORN_PU_FIELD(ArtInertia)
#undef VORN_PU_FIELD

}  // extern "C"
