// What the two XML design formats (Rodstar and Srod) share: numbers read from
// and written to element texts independently of the process locale, the
// replacement of an element's text in a template, parsing a caller's text
// and saving a filled template with their failures logged, and laying the
// values both formats hold over an engine object once a file was read and
// checked. The formats' own element lists, units and checks live in
// rodstar_xml.cpp and srod_xml.cpp.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "vorn.h"

class vorn;

namespace designxml {

// A decimal number at the start of text, after white space and an optional
// sign, the rest ignored: what the C library's strtod reads in the "C"
// locale, except that a number that is not finite (nan, inf, out of range)
// or a text that starts with none gives 0. `what` names the value in the one
// log line written when a number is found but is not finite.
double toDouble(const char* begin, const char* end, const char* what);
double toDouble(const char* text, const char* what);
// A base-10 integer the same way; out of int range or none gives 0.
int toInt(const char* begin, const char* end);
int toInt(const char* text);

// A file refused while it is read: the path of the offending element and
// what was expected there ("r:rod-tapers/r:rod-taper[2]/r:taper-length",
// "a finite number"). Thrown by the readers below, caught by readChecked,
// which logs it; the format's reader then leaves the design as it was.
struct Refusal {
  std::string where;
  std::string expected;
};

// Runs a format's reading of a whole file, before any of it is applied:
// false for a file it refuses (which it logs), or for a Refusal, logged here
// as "<format> design refused: <where>: <expected>".
bool readChecked(const char* format, const std::function<bool()>& read);

// `at` + "/" + `name`, or `name` alone at the top.
std::string path(const std::string& at, const char* name);

// The number that a value's text holds, white space around it allowed.
// Anything else (an empty or blank text, letters, text after the number, a
// number that is not finite or is out of range) is a Refusal naming
// `where`: a file that says "abc" for a taper length, or leaves it blank, is
// not a file with a 0-ft taper.
double number(const char* begin, const char* end, const std::string& where);
// The same for a whole number within the range of int ("3" and "3.0").
int wholeNumber(const char* begin, const char* end, const std::string& where);

// The text of child `name` of `parent` (found under the path `at`) as a
// number: 0 when there is no such element (a format's optional values), a
// Refusal naming the element when it is there and its text, empty or not, is
// no number.
double childNumber(const pugi::xml_node& parent, const char* name, const std::string& at);
int childWholeNumber(const pugi::xml_node& parent, const char* name, const std::string& at);

// "%f" of the "C" locale: fixed notation, six decimals.
std::string formatFixed(double value);

// Replaces the text of `parent`'s child `name` where the readers read it:
// its first text child, or a new one when it has none. A missing element is
// left missing.
void setChildText(pugi::xml_node& parent, const char* name, const char* text);
void setChildNumber(pugi::xml_node& parent, const char* name, double value);
// For a number the design has no value for (no tubing): the template's text
// stays, but an element left empty gets 0, what reading it gave before empty
// numbers were refused, so that every file the writers write reads back.
void fillEmptyNumber(pugi::xml_node& parent, const char* name);

// Parses text in place (default options, encoding detected). false with the
// parser's description in one log line when the text is not XML, or with
// "<format> design text missing" when there is none.
bool parseInPlace(pugi::xml_document& document, char* text, const char* format);
// Saves with one tab per level, whole or not at all (an existing file stays
// as it was when the save fails); false, logged, when the file cannot be
// written.
bool save(const pugi::xml_document& document, const char* path, const char* format);

// Whether no element lies deeper than `levels` below the document element's
// parent (the document element itself is level 1).
bool nestingWithin(const pugi::xml_document& document, int levels);

// Whether the rod string a file lists has a finite length, as the rod-string
// setter requires: sections finite each may add up past the largest double.
// false with "<format> design refused: the <sections>' lengths add up to ..."
// when not.
bool finiteStringLength(const std::vector<TaperBase_t>& tapers, const char* format, const char* sections);

// The well of a file: title, comment and survey replace the held ones; the
// predictive rod string, hanging in fluid of specific gravity `sg`, replaces
// the held one only when the file lists sections. false (logged) when a
// setter fails after all (memory): the design is then partly replaced.
bool applyWell(vorn& v, const char* title, const char* comment, const std::vector<std::array<double, 3>>& survey,
               const std::vector<TaperBase_t>& tapers, double sg);

// One steel tubing section of this length and bore for the measured and the
// predictive side alike. Neither format gives its weights, strength or
// density: they are placeholders of 1.
void applyTubing(vorn& v, double lengthFt, double innerIn, double outerIn);

// The run values both formats hold. Speed and damping belong to the
// prediction, the fluid, pump and pressure values to every analysis.
struct RunValues {
  double spm = 0.0;  // 0 is no speed: the held one stays
  double dampUp = 0.0, dampDn = 0.0;
  double fluidLevel = 0.0;
  std::optional<double> sgFluid;  // none: each side keeps its own
  double plungerDia = 0.0, plungerLen = 0.0, plungerFit = 0.0;
  double pressureTubing = 0.0, pressureCasing = 0.0;
  // The depths go with tubing: a side without it has none to move, and a
  // file without depths leaves them all.
  bool hasDepths = false;
  double pumpDepth = 0.0, anchorDepth = 0.0;
};

// Whether the run values, laid over the object, give the prediction a fluid
// load that is a finite number: (0.433 x SG x net lift + Pt - Pc) x plunger
// area, the net lift at most the larger of the pump depth and the fluid
// level, each taken as the file gives it or as the object holds it. false,
// with "<format> design refused: ..." logged, when it may not be: the file
// is then refused whole, before anything of it is applied, rather than
// half taken by a parameter setter that refuses what is not finite.
bool fluidLoadFinite(const vorn& v, const RunValues& values, const char* format);

// Lays the run values over the three configurations and marks every analysis
// out of date: the last step of reading a design. Neither format carries a
// fluid load: the prediction's is set to the one the values give over the
// survey now held (vorn::FluidLoadOf), so that a file gives one prediction
// whatever the object held before.
void applyRunValues(vorn& v, const RunValues& values);

}  // namespace designxml
