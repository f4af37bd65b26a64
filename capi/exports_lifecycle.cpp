// Exports of the engine object's lifecycle and version.
#include <cstring>
#include <memory>
#include <new>

#include "capi/export_frame.h"
#include "engine/engine.h"

extern "C" {

int tmpruncount = 0;

vorn_opaque* CreateVornObj(void) {
  return exportedNoHandle<vorn_opaque*>(nullptr, [] {
    auto v = std::make_unique<vorn>();
    v->SetDesignTitle("New Design");
    return toHandle(v.release());
  }, "Failed to allocate vorn object - %s");
}

// Its threads are joined before anything is freed: a receiver's late call
// on one of them finds the object whole and starts nothing new on it.
void DeleteVornObj(vorn_opaque* h) {
  exportedVoid(h, [](vorn& v) {
    if (!v.MayEndHere("DeleteVornObj")) return;
    v.End();
    delete &v;
  });
}

// The handle stays the same object: its state is exchanged for a new one
// built beside it, so a failure leaves the old design in place (logged).
void Reset(vorn_opaque* h) {
  exportedVoid(h, [](vorn& v) { v.Reset(); });
}

void PrintVornObj(vorn_opaque* h) {
  exportedVoid(h, [](vorn& v) { v.print(); });
}

void GetVornVersion(vorn_opaque* h, int* version) {
  exportedVoid(h, [&](vorn& v) {
    if (requirePtrs(version)) std::memcpy(version, v.libVersion, sizeof v.libVersion);
  });
}

int SetClientVersion(vorn_opaque* h, const char* name, int v0, int v1, int v2, int v3) {
  return exported(h, 0, [&](vorn& v) {
    if (!requirePtrs(name)) return 0;
    copyText(v.clientName, sizeof v.clientName, name);
    v.clientVersion[0] = v0;
    v.clientVersion[1] = v1;
    v.clientVersion[2] = v2;
    v.clientVersion[3] = v3;
    return 1;
  });
}

int runvorn(void) { return ++tmpruncount; }

}  // extern "C"
