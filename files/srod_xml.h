// List texts of the Srod design format: values separated by one delimiter
// character, cut the way a line-reading stream cuts lines (no value from an
// empty text or after a trailing delimiter, an empty piece between two
// delimiters in a row). Each piece converts like stoi or stod in the "C"
// locale (leading white space skipped, trailing text ignored); a piece that
// does not convert, is out of range or is not finite gives 0.
#pragma once

#include <string>
#include <vector>

std::vector<int> splitSrodTaperStringToInts(const std::string& text, char delimiter);
std::vector<double> splitSrodTaperStringToDoubles(const std::string& text, char delimiter);
