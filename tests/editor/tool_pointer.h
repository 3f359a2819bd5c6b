// Driving a tool as a user does: an editor with the recording host and the
// fixed camera, and the pointer moved, pressed and released over world points.
#pragma once

#include "editor/editor.h"
#include "editor_fixtures.h"
#include "fake_host.h"

#include <algorithm>
#include <string>

namespace nvtest {

struct ToolTest {
  FakeHost host;
  nv::Editor editor{host};

  explicit ToolTest(int tool) {
    fixCamera(editor.view);
    editor.setTool(tool);
  }

  // Builds a fixture model and moves the next step id past its steps (the
  // fixtures add steps straight to the model).
  void build(void (*fixture)(nv::Editor&)) {
    fixture(editor);
    settleIds();
  }
  void settleIds() {
    for (const nv::Feature& step : editor.model.features) {
      editor.model.nextId = std::max(editor.model.nextId, step.id + 1);
    }
  }

  nv::Tool& tool() { return *editor.activeTool; }
  nv::V2 at(nv::V3 point) { return pixelOf(editor.view, point); }

  static nv::MouseEvent event(nv::V2 pixel, int clicks = 1) {
    nv::MouseEvent e;
    e.x = pixel.x;
    e.y = pixel.y;
    e.clicks = clicks;
    return e;
  }

  void hoverPixel(nv::V2 pixel) { editor.mouseMove(event(pixel)); }
  void hover(nv::V3 point) { hoverPixel(at(point)); }
  // Moves there, presses and releases without dragging.
  void clickPixel(nv::V2 pixel, int clicks = 1) {
    hoverPixel(pixel);
    editor.mouseDown(event(pixel, clicks));
    editor.mouseUp(event(pixel, clicks));
  }
  void click(nv::V3 point, int clicks = 1) { clickPixel(at(point), clicks); }
  // Text typed into the value box and confirmed; true when nothing beeped.
  bool type(const std::string& text) {
    const int beeps = host.beeps;
    editor.typedValue(text);
    return host.beeps == beeps;
  }
  void key(int kind) {
    nv::KeyEvent k;
    k.kind = kind;
    editor.keyDown(k);
  }

  size_t steps() const { return editor.model.features.size(); }
  const nv::Feature& lastStep() const { return editor.model.features.back(); }
};

}  // namespace nvtest
