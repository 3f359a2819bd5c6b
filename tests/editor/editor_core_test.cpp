#include "editor/editor.h"
#include "fake_host.h"

#include <gtest/gtest.h>

namespace {

TEST(EditorCore, NewEditorHasSelectActiveAndToldTheHostOnce) {
  nvtest::FakeHost host;
  nv::Editor editor(host);
  EXPECT_EQ(editor.activeIndex, 0);
  EXPECT_EQ(editor.activeTool, editor.tools[0].get());
  EXPECT_EQ(editor.model.nextId, 1);
  EXPECT_TRUE(editor.model.features.empty());
  EXPECT_FALSE(editor.dirty);
  EXPECT_EQ(editor.view.editor, &editor);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"redraw", "statusChanged", "cursorChanged",
                                                  "toolChanged"}));
}

}  // namespace
