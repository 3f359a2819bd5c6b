// The artwork table: SVG path data of the icons drawn from the Material
// Symbols set, generated at build time from the installed icon package.
#pragma once

#include <cstddef>

namespace win {

struct IconArt {
  const char* name;
  float origin[2];  // view-box origin
  float size[2];    // view-box size
  const char* path;  // SVG path data
};

extern const IconArt kIconArt[];
extern const std::size_t kIconArtCount;

}  // namespace win
