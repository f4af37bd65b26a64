// Exports of the run parameters and solver settings. The blocks cross the
// interface by value, so their layout is pinned here.
#include <cstddef>
#include <cstring>

#include "capi/export_frame.h"

static_assert(sizeof(WaveParams_t) == 280, "WaveParams_t layout");
static_assert(offsetof(WaveParams_t, fluidCompressibility) == 256, "WaveParams_t layout");
static_assert(offsetof(WaveParams_t, strokesSimulated) == 264, "WaveParams_t layout");
static_assert(offsetof(WaveParams_t, usePumpingUnitForPosition) == 272, "WaveParams_t layout");
static_assert(sizeof(WaveSettings_t) == 28, "WaveSettings_t layout");
static_assert(offsetof(WaveSettings_t, extraParams) == 12, "WaveSettings_t layout");
static_assert(offsetof(WaveSettings_t, fluidInertia) == 21, "WaveSettings_t layout");
static_assert(offsetof(WaveSettings_t, maxOutputPoints) == 24, "WaveSettings_t layout");
static_assert(sizeof(WaveParamsReadOnly_t) == 88, "WaveParamsReadOnly_t layout");
static_assert(offsetof(WaveParamsReadOnly_t, measDt) == 16, "WaveParamsReadOnly_t layout");
static_assert(offsetof(WaveParamsReadOnly_t, measPointCount) == 40, "WaveParamsReadOnly_t layout");
static_assert(offsetof(WaveParamsReadOnly_t, measPeriod) == 56, "WaveParamsReadOnly_t layout");
static_assert(offsetof(WaveParamsReadOnly_t, predPumpBuoyancy) == 80, "WaveParamsReadOnly_t layout");

namespace {
// The by-value getters: on failure every byte is zero, padding included. The
// record is cleared where it is returned, since a copy need not carry
// padding along.
template <class T, class F>
T zeroFilledOnFailure(vorn_opaque* h, F&& get) {
  T out;
  std::memset(&out, 0, sizeof out);
  exportedVoid(h, [&](vorn& v) { out = get(v); });
  return out;
}
}  // namespace

extern "C" {

WaveParams_t GetWaveParams(vorn_opaque* h) {
  return zeroFilledOnFailure<WaveParams_t>(h, [](vorn& v) { return v.GetWaveParams(); });
}

int SetWaveParams(vorn_opaque* h, WaveParams_t params) {
  return exported(h, 0, [&](vorn& v) { return v.SetWaveParams(params); });
}

WaveSettings_t GetWaveSettings(vorn_opaque* h) {
  return zeroFilledOnFailure<WaveSettings_t>(h, [](vorn& v) { return v.GetWaveSettings(); });
}

int SetWaveSettings(vorn_opaque* h, WaveSettings_t settings) {
  return exported(h, 0, [&](vorn& v) { return v.SetWaveSettings(settings); });
}

WaveParamsReadOnly_t GetWaveParamsReadOnly(vorn_opaque* h) {
  return zeroFilledOnFailure<WaveParamsReadOnly_t>(h, [](vorn& v) { return v.GetWaveParamsReadOnly(); });
}

void SetPredFrictionCoefOverride(vorn_opaque* h, double frictionCoef) {
  exportedVoid(h, [&](vorn& v) { v.SetPredFrictionCoefOverride(frictionCoef); });
}

}  // extern "C"
