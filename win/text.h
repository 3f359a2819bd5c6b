// Text at the edge of the shell: everything inside the program is UTF-8 in
// std::string; Qt takes and gives QString.
#pragma once

#include <QString>

#include <string>

namespace win {

// The whole UTF-8 text, zero characters included; a malformed sequence
// becomes U+FFFD.
QString widen(const std::string& text);

// The whole text as UTF-8; a lone surrogate becomes U+FFFD.
std::string narrow(const QString& text);

}  // namespace win
