// The program's icons by index: tools 0 to 16 in tool-table order, then
// Zoom Extents (17), Undo (18), Redo (19) and Export 3MF (20). Each is a list
// of paths in a 24 x 24 unit box, built on first use and kept.
#pragma once

#include "win/icon_paths.h"

#include <vector>

namespace win {

constexpr int kIconCount = 21;
// Indices drawn from artwork (0 to 10 and 14 to 20); 11 to 13 are built.
constexpr unsigned kIconArtworkMask = 0x1FC7FF;

// The icon's paths; indices outside 0 to 20 give an empty list. The
// reference stays valid for the program's life. UI thread only.
const std::vector<IconPath>& toolIcon(int index);

}  // namespace win
