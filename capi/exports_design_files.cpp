// Exports of the design files: reading a design file or its text, writing a
// design in the format of the target's extension, plain or through a template.
#include "capi/export_frame.h"

extern "C" {

int ParseDesignFile(vorn_opaque* h, const char* path) {
  return exported(h, 0, [&](vorn& v) { return requirePtrs(path) ? v.ParseDesignFile(path) : 0; });
}

int ParseDesignFileContents(vorn_opaque* h, const char* text, char type) {
  return exported(h, 0, [&](vorn& v) { return requirePtrs(text) ? v.ParseDesignFileContents(text, type) : 0; });
}

int WriteDesignFile(vorn_opaque* h, const char* path) {
  return exported(h, 0, [&](vorn& v) { return requirePtrs(path) ? v.WriteDesignFile(path) : 0; });
}

int WriteDesignFileWithTemplate(vorn_opaque* h, const char* path, const char* templatePath) {
  return exported(h, 0, [&](vorn& v) {
    return requirePtrs(path, templatePath) ? v.WriteDesignFileWithTemplate(path, templatePath) : 0;
  });
}

}  // extern "C"
