// The user fixture with what the solid tool tests add: fixture models whose
// step ids the tools continue, a fresh start for each row of a table, the
// steps made, and whether a typed value was taken.
#pragma once

#include "user_fixture.h"

#include <algorithm>
#include <string>

namespace nvtest {

struct SolidToolTest : UserTest {
  // Builds a fixture model and moves the next step id past its steps (the
  // fixtures add steps straight to the model).
  void build(void (*fixture)(nv::Editor&)) {
    fixture(editor);
    for (const nv::Feature& step : editor.model.features) {
      editor.model.nextId = std::max(editor.model.nextId, step.id + 1);
    }
  }

  // Escape, then a fresh fixture model with nothing selected.
  void restart(void (*fixture)(nv::Editor&)) {
    key(nv::KeyEvent::kEscape);
    editor.model.setFeatures({});
    build(fixture);
  }

  // Text typed into the value box and confirmed; true when nothing beeped.
  bool typed(const std::string& text) {
    const int beeps = host.beeps;
    type(text);
    return host.beeps == beeps;
  }

  nv::V2 at(nv::V3 world) { return pixelOf(editor.view, world); }
  void moveToPixel(nv::V2 pixel) {
    nv::MouseEvent e;
    e.x = pixel.x;
    e.y = pixel.y;
    editor.mouseMove(e);
  }

  size_t steps() const { return editor.model.features.size(); }
  const nv::Feature& lastStep() const { return editor.model.features.back(); }
};

}  // namespace nvtest
