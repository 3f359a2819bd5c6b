#include "editor/tool.h"

namespace nv {

// The drawing, measuring and camera tools; one camera maker serves Orbit,
// Pan and Zoom.
std::unique_ptr<Tool> makeSelectTool(int index, Editor& editor);
std::unique_ptr<Tool> makeEraserTool(int index, Editor& editor);
std::unique_ptr<Tool> makeLineTool(int index, Editor& editor);
std::unique_ptr<Tool> makeArcTool(int index, Editor& editor);
std::unique_ptr<Tool> makeRectTool(int index, Editor& editor);
std::unique_ptr<Tool> makeCircleTool(int index, Editor& editor);
std::unique_ptr<Tool> makeTapeTool(int index, Editor& editor);
std::unique_ptr<Tool> makeCameraTool(int index, Editor& editor);

// A tool's maker is defined in the tool's own file and declared here.
using ToolMaker = std::unique_ptr<Tool> (*)(int index, Editor& editor);

namespace {

// For the rows whose tool is not built yet.
std::unique_ptr<Tool> plainTool(int, Editor& editor) { return std::make_unique<Tool>(editor); }

// One maker per tool index (the camera tools learn theirs from `index`).
const ToolMaker kMakers[kToolCount] = {
    // 0 Select
    makeSelectTool,
    // 1 Eraser
    makeEraserTool,
    // 2 Line
    makeLineTool,
    // 3 Arc
    makeArcTool,
    // 4 Rectangle
    makeRectTool,
    // 5 Circle
    makeCircleTool,
    // 6 Push/Pull
    plainTool,
    // 7 Move
    plainTool,
    // 8 Rotate
    plainTool,
    // 9 Tape Measure
    makeTapeTool,
    // 10 Fillet
    plainTool,
    // 11 Bevel
    plainTool,
    // 12 Shell
    plainTool,
    // 13 Loft
    plainTool,
    // 14 Orbit
    makeCameraTool,
    // 15 Pan
    makeCameraTool,
    // 16 Zoom
    makeCameraTool,
};

}  // namespace

std::unique_ptr<Tool> makeTool(int index, Editor& editor) {
  // Any index outside the table makes a camera tool that remembers it.
  const int row = index >= 0 && index < kToolCount ? index : kToolCount - 1;
  return kMakers[row](index, editor);
}

}  // namespace nv
