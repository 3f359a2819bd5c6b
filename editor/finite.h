// Guards that keep numbers that are not finite ("inf", "nan", "1e999") out
// of the steps.
#pragma once

#include "model/feature.h"

#include <optional>
#include <string>

namespace nv {

// The whole text read as one number, with '.' as the decimal point whatever
// the locale; none when any of it is left over or the number is not finite.
std::optional<double> parseNumber(const std::string& text);

// Every number of the step (and of its sketch and references) is finite.
bool isFinite(const Feature& step);

}  // namespace nv
