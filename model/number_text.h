// Number text: how the program shows numbers and reads typed lengths.
// Independent of the process locale: the decimal point is always '.'.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace nv {

// Rounded to three decimals, no trailing zeros, never "-0". Whole numbers
// too long for 31 characters are written in the shortest exponent form
// ("1e33"), so that parseLength reads every finite text back as the value shown.
std::string formatNumber(double value);
// formatNumber + " mm".
std::string formatLength(double value);
// Without leading and trailing spaces, tabs, line feeds, vertical tabs, form
// feeds and carriage returns.
std::string trimSpace(const std::string& text);
// A typed length in millimetres: a number or a simple fraction with an
// optional unit (mm, cm, m, in, ", ft, '). Nothing when the text is no finite
// length.
std::optional<double> parseLength(const std::string& text);
// Lengths separated by ',', ';' or lower-case 'x'; nothing when any is bad.
std::optional<std::vector<double>> parseLengthList(const std::string& text);

}  // namespace nv
