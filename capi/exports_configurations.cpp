// Exports over the engine object's analysis configurations.
#include "capi/export_frame.h"

extern "C" {

int SetSaveIntermediateCards(vorn_opaque* h, bool diag, bool pred) {
  return exported(h, 0, [&](vorn& v) { return v.SetSaveIntermediateCards(diag, pred); });
}

}  // extern "C"
