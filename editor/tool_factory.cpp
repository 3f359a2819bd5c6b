#include "editor/tool.h"

namespace nv {

// A tool's maker is defined in the tool's own file and declared here.
using ToolMaker = std::unique_ptr<Tool> (*)(int index, Editor& editor);

// The solid tools; the pick-many maker serves Fillet, Bevel and Shell.
std::unique_ptr<Tool> makePushPullTool(int index, Editor& editor);
std::unique_ptr<Tool> makeMoveTool(int index, Editor& editor);
std::unique_ptr<Tool> makeRotateTool(int index, Editor& editor);
std::unique_ptr<Tool> makePickManyTool(int index, Editor& editor);
std::unique_ptr<Tool> makeLoftTool(int index, Editor& editor);

namespace {

// For the rows whose tool is not built yet.
std::unique_ptr<Tool> plainTool(int, Editor& editor) { return std::make_unique<Tool>(editor); }

// One maker per tool index (the camera tools learn theirs from `index`).
const ToolMaker kMakers[kToolCount] = {
    // 0 Select
    plainTool,
    // 1 Eraser
    plainTool,
    // 2 Line
    plainTool,
    // 3 Arc
    plainTool,
    // 4 Rectangle
    plainTool,
    // 5 Circle
    plainTool,
    // 6 Push/Pull
    makePushPullTool,
    // 7 Move
    makeMoveTool,
    // 8 Rotate
    makeRotateTool,
    // 9 Tape Measure
    plainTool,
    // 10 Fillet
    makePickManyTool,
    // 11 Bevel
    makePickManyTool,
    // 12 Shell
    makePickManyTool,
    // 13 Loft
    makeLoftTool,
    // 14 Orbit
    plainTool,
    // 15 Pan
    plainTool,
    // 16 Zoom
    plainTool,
};

}  // namespace

std::unique_ptr<Tool> makeTool(int index, Editor& editor) {
  // Any index outside the table makes a camera tool that remembers it.
  const int row = index >= 0 && index < kToolCount ? index : kToolCount - 1;
  return kMakers[row](index, editor);
}

}  // namespace nv
