/*
 * Reads environment variables as UTF-8, giving unset, empty and overlong ones the same result.
 */
#include "win/environment.h"

#include "win/text.h"

#include <QtGlobal>

namespace win {

std::string environmentValue(const char* name) {
  const QString value = qEnvironmentVariable(name);
  if (value.isEmpty() || value.size() > 2047) return {};
  return narrow(value);
}

}  // namespace win
