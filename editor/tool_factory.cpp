#include "editor/tool.h"

namespace nv {

// Each tool's maker, defined in the tool's own file; one camera maker serves
// Orbit, Pan and Zoom, one pick-many maker Fillet, Bevel and Shell.
std::unique_ptr<Tool> makeSelectTool(int index, Editor& editor);
std::unique_ptr<Tool> makeEraserTool(int index, Editor& editor);
std::unique_ptr<Tool> makeLineTool(int index, Editor& editor);
std::unique_ptr<Tool> makeArcTool(int index, Editor& editor);
std::unique_ptr<Tool> makeRectTool(int index, Editor& editor);
std::unique_ptr<Tool> makeCircleTool(int index, Editor& editor);
std::unique_ptr<Tool> makeTapeTool(int index, Editor& editor);
std::unique_ptr<Tool> makeCameraTool(int index, Editor& editor);
std::unique_ptr<Tool> makePushPullTool(int index, Editor& editor);
std::unique_ptr<Tool> makeMoveTool(int index, Editor& editor);
std::unique_ptr<Tool> makeRotateTool(int index, Editor& editor);
std::unique_ptr<Tool> makePickManyTool(int index, Editor& editor);
std::unique_ptr<Tool> makeLoftTool(int index, Editor& editor);

using ToolMaker = std::unique_ptr<Tool> (*)(int index, Editor& editor);

namespace {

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
    makePushPullTool,
    // 7 Move
    makeMoveTool,
    // 8 Rotate
    makeRotateTool,
    // 9 Tape Measure
    makeTapeTool,
    // 10 Fillet
    makePickManyTool,
    // 11 Bevel
    makePickManyTool,
    // 12 Shell
    makePickManyTool,
    // 13 Loft
    makeLoftTool,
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
