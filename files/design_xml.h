// What the two XML design formats (Rodstar and Srod) share: numbers read from
// and written to element texts independently of the process locale, the
// replacement of an element's text in a template, parsing a caller's text
// and saving a filled template with their failures logged. The formats' own
// element lists live in rodstar_xml.cpp and srod_xml.cpp.
#pragma once

#include <pugixml.hpp>
#include <string>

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

// The text of child `name` of `parent` as a number; 0 when it is absent.
double childDouble(const pugi::xml_node& parent, const char* name);
int childInt(const pugi::xml_node& parent, const char* name);

// "%f" of the "C" locale: fixed notation, six decimals.
std::string formatFixed(double value);

// Replaces the text of `parent`'s child `name`: the value of its last child
// when that is text, a new text child when it has none. A missing element, or
// one that ends in an element, is left as it is.
void setChildText(pugi::xml_node& parent, const char* name, const char* text);
void setChildNumber(pugi::xml_node& parent, const char* name, double value);

// Parses text in place (default options, encoding detected). false with the
// parser's description in one log line when the text is not XML.
bool parseInPlace(pugi::xml_document& document, char* text, const char* format);
// Saves with one tab per level, whole or not at all (an existing file stays
// as it was when the save fails); false, logged, when the file cannot be
// written.
bool save(const pugi::xml_document& document, const char* path, const char* format);

// Whether no element lies deeper than `levels` below the document element's
// parent (the document element itself is level 1).
bool nestingWithin(const pugi::xml_document& document, int levels);

// Every analysis needs to run again after a design was read.
void markAllOutOfDate(vorn& v);

}  // namespace designxml
