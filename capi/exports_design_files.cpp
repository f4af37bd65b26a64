// Exports of the design files: reading a design file or its text, writing a
// design in the format of the target's extension, plain or through a template.
// Each holds the engine's run lock for the whole read or write, so a run, a
// card load or another design file on the same object waits instead of seeing
// half a design.
#include <mutex>

#include "capi/export_frame.h"

// The run lock for the length of one design-file call.
template <class F>
int underRunLock(vorn& v, const char* name, F&& call) {
  if (!requireOutsideCallsOf(v, name)) return 0;
  std::lock_guard lock(v.runLock);
  return call();
}

// A design read replaces the design as a whole: a save in flight meanwhile
// neither gives the new design the identifier of the old nor takes the new
// one's, and the one the service gives it goes to the design only if the
// read is refused.
template <class F>
int readDesign(vorn& v, const char* name, F&& read) {
  return underRunLock(v, name, [&] {
    vorn::DesignReplacement replacement(v);
    return replacement.taken(read());
  });
}

extern "C" {

int ParseDesignFile(vorn_opaque* h, const char* path) {
  return exported(h, 0, [&](vorn& v) {
    return requirePtrs(path) ? readDesign(v, "ParseDesignFile", [&] { return v.ParseDesignFile(path); }) : 0;
  });
}

int ParseDesignFileContents(vorn_opaque* h, const char* text, char type) {
  return exported(h, 0, [&](vorn& v) {
    return requirePtrs(text)
               ? readDesign(v, "ParseDesignFileContents", [&] { return v.ParseDesignFileContents(text, type); })
               : 0;
  });
}

int WriteDesignFile(vorn_opaque* h, const char* path) {
  return exported(h, 0, [&](vorn& v) {
    return requirePtrs(path) ? underRunLock(v, "WriteDesignFile", [&] { return v.WriteDesignFile(path); }) : 0;
  });
}

int WriteDesignFileWithTemplate(vorn_opaque* h, const char* path, const char* templatePath) {
  return exported(h, 0, [&](vorn& v) {
    return requirePtrs(path, templatePath)
               ? underRunLock(v, "WriteDesignFileWithTemplate",
                              [&] { return v.WriteDesignFileWithTemplate(path, templatePath); })
               : 0;
  });
}

}  // extern "C"
