// Writing an export file.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace nv {

// Builds the file's bytes with `build` and writes them to `target` in one
// atomic step. On failure, the text to warn the user with: the builder's
// own text when it refuses (a 3MF package beyond the ZIP limits), otherwise
// "Could not write " and the target. Nothing is written on failure.
std::optional<std::string> writeExport(const std::string& target,
                                       const std::function<std::string()>& build);

// The file name of a path: the text after its last '/' or '\'.
std::string fileNameOf(const std::string& path);

}  // namespace nv
