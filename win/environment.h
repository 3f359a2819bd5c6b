// Reading the program's environment variables.
#pragma once

#include <string>

namespace win {

// The variable's value in UTF-8 when it holds 1 to 2047 UTF-16 characters;
// empty when it is unset, empty or longer.
std::string environmentValue(const char* name);

}  // namespace win
