// The exception a step throws when it cannot be built; its text becomes the
// step's error. Deliberately not a std::exception: the rebuild catches it by type.
#pragma once

#include <string>
#include <utility>

namespace nv {

struct ModelError {
  std::string message;
  explicit ModelError(std::string text) : message(std::move(text)) {}
};

}  // namespace nv
