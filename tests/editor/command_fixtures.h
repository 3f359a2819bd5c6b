// Scenes and helpers shared by the tests of the editor's commands and input.
#pragma once

#include "editor/editor.h"
#include "editor_fixtures.h"
#include "fake_host.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace nvtest {

// A cube of side `side` on the ground with its lower corner at (x, y), as a
// new body: sketch step `id`, body `id + 1`.
inline void cubeAt(nv::Editor& editor, int id, double x, double y, double side = 10) {
  editor.model.addFeature(rectSketch(id, x, y, side, side));
  editor.model.addFeature(pushPull(id + 1, regionRef(editor.scene(), id), side, nv::kNewBody));
}

inline nv::KeyEvent key(int kind, std::string text = "", bool shift = false, bool ctrl = false) {
  nv::KeyEvent event;
  event.kind = kind;
  event.text = std::move(text);
  event.shift = shift;
  event.ctrl = ctrl;
  return event;
}

// An editor with the fixed camera on a recording host.
struct EditorTest : ::testing::Test {
  FakeHost host;
  nv::Editor editor{host};
  EditorTest() {
    fixCamera(editor.view);
    editor.model.nextId = 100;
  }
  nv::SelectionItem whole(int id, bool sketch = false) {
    return {sketch ? nv::SelectionItem::kSketch : nv::SelectionItem::kBody, id, false, 0};
  }
};

}  // namespace nvtest
