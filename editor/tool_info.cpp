#include "editor/tool.h"

namespace nv {

namespace {

// Name, shortcut key and icon of each tool, by tool index.
const ToolInfo kTools[kToolCount] = {
    {"Select", "Space", 0},
    {"Eraser", "E", 1},
    {"Line", "L", 2},
    {"Arc", "A", 3},
    {"Rectangle", "R", 4},
    {"Circle", "C", 5},
    {"Push/Pull", "P", 6},
    {"Move", "M", 7},
    {"Rotate", "Q", 8},
    {"Tape Measure", "T", 9},
    {"Fillet", "U", 10},
    {"Bevel", "V", 11},
    {"Shell", "W", 12},
    {"Loft", "J", 13},
    {"Orbit", "O", 14},
    {"Pan", "H", 15},
    {"Zoom", "Z", 16},
};

}  // namespace

const ToolInfo& toolInfo(int index) { return kTools[index]; }

}  // namespace nv
