// Design files: the type letters chosen by a file name's extension and the
// limits that hold for every design file read. The readers and writers
// themselves are members of the engine object; the built-in templates of the
// other programs' formats are declared in vorn.h.
#pragma once

#include <string>

class vorn;

// Design-file type letters.
constexpr char DesignTypeNone = 0;
constexpr char DesignTypeRodstar = 'R';  // "rsdx", "rsvx"
constexpr char DesignTypeSrod = 'S';     // "inp6e", "inp6", "inp"
constexpr char DesignTypeQrod = 'Q';     // "qrd"
constexpr char DesignTypeVorn = 'V';     // "vorn", the own JSON document
constexpr char DesignTypeCsv = 'C';      // "csv", written only

// The type of a path from the extension after its last dot (compared without
// case, as a prefix: "a.vornx" is 'V'); 0 when the path has no dot, starts
// with its only dot, or the extension is none of the above.
char GetDesignFileTypeFromPath(const char* path);

// Limits of the own design document: nesting of arrays and objects (the
// document itself needs four levels). A rod-string, tubing or casing list
// holds at most VORN_MAX_SECTIONS items, as through the exports.
constexpr int kMaxDesignNesting = 32;
// Element nesting of a user's XML template; the formats need five levels.
constexpr int kMaxTemplateNesting = 32;

// Whether the own design reader would take text whole, checked as it checks
// a document before applying it, reporting nothing of what it finds: the
// writer's guarantee that every file it writes opens again. false with why
// set to where and what the reader would have expected ("pred.fo: a finite
// number"). Only reads the engine object.
bool DesignTextReadsBack(const vorn& engine, const std::string& text, std::string& why);
