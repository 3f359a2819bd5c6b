/*
 * Checks the tool table, the tool factory and the behaviour that the base tool gives to every
 * tool: clearing its state, toggling the axis lock and turning mouse events into clicks and
 * hovers. A spy tool sits in the editor and records the calls it receives in order. The tests send
 * mouse events straight to the spy, so the recorded list shows what the base class made of them.
 */
#include "editor/editor.h"
#include "editor/tool.h"
#include "fake_host.h"
#include "spy_tool.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using Calls = std::vector<std::string>;

struct ToolFramework : ::testing::Test {
  nvtest::FakeHost host;
  nv::Editor editor{host};
  // Members are initialised in the order they are declared: the editor needs the host, and the spy
  // needs the editor that owns it.
  nvtest::SpyTool& spy = nvtest::installSpy(editor);

  void SetUp() override { spy.forget(); }

  static nv::MouseEvent at(double x, double y) {
    nv::MouseEvent e;
    e.x = x;
    e.y = y;
    return e;
  }
};

// A set drops duplicates, so a size of 17 proves that no key or name occurs twice.
TEST(ToolTable, SeventeenRowsWithDistinctKeysAndTheirOwnIcons) {
  std::set<std::string> keys, names;
  for (int i = 0; i < nv::kToolCount; ++i) {
    const nv::ToolInfo& row = nv::toolInfo(i);
    EXPECT_EQ(row.icon, i);
    keys.insert(row.key);
    names.insert(row.name);
  }
  EXPECT_EQ(keys.size(), 17u);
  EXPECT_EQ(names.size(), 17u);
  EXPECT_STREQ(nv::toolInfo(0).key, "Space");
  EXPECT_STREQ(nv::toolInfo(6).name, "Push/Pull");
  EXPECT_STREQ(nv::toolInfo(9).name, "Tape Measure");
  EXPECT_STREQ(nv::toolInfo(16).key, "Z");
}

// Index 99 lies outside the table and must still give a usable tool, not null.
TEST_F(ToolFramework, FactoryMakesAFreshBaseForEveryIndex) {
  for (int index : {0, 5, 13, 14, 16, 99}) {
    std::unique_ptr<nv::Tool> tool = nv::makeTool(index, editor);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->editor, &editor);
    EXPECT_EQ(tool->cursor, 1);
    EXPECT_FALSE(tool->axisLock);
    EXPECT_FALSE(tool->pressPoint);
    EXPECT_TRUE(tool->prompt.empty());
  }
}

TEST_F(ToolFramework, BaseDefaults) {
  nv::Tool tool(editor);
  EXPECT_FALSE(tool.typedValue("20"));
  EXPECT_TRUE(tool.dragClicks());
  // Each of the four calls must clear both the preview and the lock, so both are set again before
  // every call.
  for (void (nv::Tool::*op)() :
       {&nv::Tool::activate, &nv::Tool::reset, &nv::Tool::deactivate, &nv::Tool::cancel}) {
    tool.preview.tipLabel = "x";
    tool.axisLock = 2;
    (tool.*op)();
    EXPECT_EQ(tool.preview.tipLabel, "");
    EXPECT_FALSE(tool.axisLock);
  }
}

// Asking for the axis already locked releases it, another axis replaces it, and no axis clears it.
TEST_F(ToolFramework, AxisLockToggles) {
  struct Case {
    std::optional<int> lock, request, after;
  };
  const Case cases[] = {
      {std::nullopt, 0, 0},
      {0, 0, std::nullopt},
      {0, 1, 1},
      {1, std::nullopt, std::nullopt},
      {std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    spy.axisLock = c.lock;
    spy.setAxisLock(c.request);
    EXPECT_EQ(spy.axisLock, c.after);
  }
  // Once the pointer is known, the preview follows the lock at once.
  spy.forget();
  editor.view.mousePoint = nv::V2{3, 4};
  spy.setAxisLock(2);
  EXPECT_EQ(spy.calls, (Calls{"setAxisLock 2", "hover 3 4"}));
}

// The press itself clicks at once; the release adds a second click only after a drag. From 100, a
// release at 106 is exactly 6 pixels away and is no drag, while 106.5 is one. A tool whose
// dragClicks is false gets just the first click.
TEST_F(ToolFramework, PressDragReleaseCountsAsTwoClicksOnlyPastSixPixels) {
  struct Case {
    double releaseX;
    bool dragClicks;
    int clicks;
  };
  const Case cases[] = {{106, true, 1}, {106.5, true, 2}, {106.5, false, 1}};
  for (const Case& c : cases) {
    spy.clicksOnDrag = c.dragClicks;
    spy.forget();
    spy.mouseDown(at(100, 50));
    spy.mouseDrag(at(c.releaseX, 50));
    spy.mouseUp(at(c.releaseX, 50));
    int clicks = 0;
    // rfind at position 0 tests for the prefix "click", adding 1 for each match.
    for (const std::string& call : spy.calls) clicks += call.rfind("click", 0) == 0;
    EXPECT_EQ(clicks, c.clicks) << c.releaseX;
    EXPECT_FALSE(spy.pressPoint);
    EXPECT_FALSE(spy.dragged);
  }
  spy.clicksOnDrag = true;
  spy.forget();
  spy.mouseDown(at(100, 50));
  spy.mouseDrag(at(120, 50));
  spy.mouseDrag(at(101, 50));  // back near the press: still a drag
  EXPECT_TRUE(spy.dragged);
  spy.mouseUp(at(101, 50));
  EXPECT_EQ(spy.calls,
            (Calls{"click 100 50 x1", "hover 120 50", "hover 101 50", "click 101 50 x1"}));
}

// Without a press point there is no distance to measure, so no drag starts and the release makes
// no click.
TEST_F(ToolFramework, DragWithoutAPressOnlyHovers) {
  spy.mouseDrag(at(300, 300));
  EXPECT_FALSE(spy.dragged);
  spy.mouseUp(at(300, 300));
  spy.mouseMove(at(7, 8));
  EXPECT_EQ(spy.calls, (Calls{"hover 300 300", "hover 7 8"}));
}

}  // namespace
