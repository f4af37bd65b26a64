// Exports of the pump-hydraulics calculators over the engine's well (the
// rod-string spring constant is exported with the rod strings).
#include "capi/export_frame.h"

extern "C" {

double CalculateFo(vorn_opaque* h) {
  return exported(h, 0.0, [](vorn& v) { return v.CalculateFo(); });
}

double CalculateNetLiftFromFo(vorn_opaque* h, double fo) {
  return exported(h, 0.0, [&](vorn& v) { return v.CalculateNetLiftFromFo(fo); });
}

double CalculateFOPFromFo(vorn_opaque* h, double fo) {
  return exported(h, 0.0, [&](vorn& v) { return v.CalculateFOPFromFo(fo); });
}

double CalculatePIPFromFo(vorn_opaque* h, double fo) {
  return exported(h, 0.0, [&](vorn& v) { return v.CalculatePIPFromFo(fo); });
}

}  // extern "C"
