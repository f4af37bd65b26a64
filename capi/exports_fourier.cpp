// Exports of the Fourier term counts of the measured card's series.
#include "capi/export_frame.h"

extern "C" {

// The fit itself refuses counts outside 1..100, with its own log line.
void SetFourierCoeffCountPos(vorn_opaque* h, int terms) {
  exportedVoid(h, [&](vorn& v) { v.SetFourierCoeffCountPos(terms); });
}

void SetFourierCoeffCountLoad(vorn_opaque* h, int terms) {
  exportedVoid(h, [&](vorn& v) { v.SetFourierCoeffCountLoad(terms); });
}

}  // extern "C"
