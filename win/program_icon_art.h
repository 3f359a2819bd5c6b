// The program icon's drawing, generated at build time from data/norvale.svg.
#pragma once

#include <cstddef>
#include <cstdint>

namespace win {

struct ProgramIconPath {
  std::uint32_t fill;  // 0xRRGGBB, opaque
  const char* path;    // SVG path data, filled with the winding rule
};

// The view box: left, top, width, height.
extern const float kProgramIconBox[4];
// Painted in order, each over the ones before.
extern const ProgramIconPath kProgramIconPaths[];
extern const std::size_t kProgramIconPathCount;

}  // namespace win
