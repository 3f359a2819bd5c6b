// The Move tool on the 40 x 30 x 20 box (body 2).
#include "editor_fixtures.h"
#include "expect_v3.h"
#include "solid_tool_fixture.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using nv::V3;

// Drives the Move tool with clicks, pointer moves, an arrow key and typed text, then checks the
// live preview and the step that reaches the model. The tool is chosen before a test builds its
// model. The first click sets where the move starts, and a second click or an accepted text adds
// the step. The box already counts as two steps and the lone sketch as one, so a finished move
// leaves three or two.
constexpr int kMoveTool = 7;
constexpr char kMovingPrompt[] =
    "Pick where to move it, or type a distance (or x, y, z) and press Return.";
const V3 kTop{20, 15, 20};

struct MoveTool : nvtest::SolidToolTest {
  void SetUp() override {
    SolidToolTest::SetUp();
    editor.setTool(kMoveTool);
  }
};

TEST_F(MoveTool, WaitingHighlightsEveryEdgeOfTheBodyUnderThePointer) {
  build(nvtest::box);
  moveTo(kTop);
  // A box has 12 edges, so this count shows that the whole body lights up and not just the four
  // edges round the top.
  EXPECT_EQ(editor.preview.edgeHighlights.size(), 12u);
  ASSERT_TRUE(editor.preview.inference);
  EXPECT_EQ(editor.preview.inference->kind, nv::InferenceKind::OnFace);
}

TEST_F(MoveTool, ASelectedBodyIsMovedWhereverTheFirstClickLands) {
  build(nvtest::box);
  editor.selection = {{nv::SelectionItem::kBody, 2, false, 0}};
  // Well off the box, so the click hits no body: the selection decides what moves, and the click
  // gives only the starting point.
  const V3 ground{-40, -60, 0};
  click(ground);
  EXPECT_EQ(tool().prompt, kMovingPrompt);
  moveTo(ground + V3{30, 0, 0});
  const nv::Preview& p = editor.preview;
  ASSERT_EQ(p.ghosts.size(), 1u);
  EXPECT_EQ(p.ghosts[0].color, (nv::Rgba{0.93f, 0.93f, 0.91f, 1}));
  ASSERT_TRUE(p.ghosts[0].transform);
  // Element 9 holds the shift along x.
  EXPECT_NEAR(p.ghosts[0].transform->m[9], 30, 1e-6);
  EXPECT_TRUE(p.maskedBodies.count(2));
  EXPECT_EQ(tool().valueText, "30");
  click(ground + V3{30, 0, 0});
  ASSERT_EQ(steps(), 3u);
  EXPECT_EQ(lastStep().target, 2);
  EXPECT_FALSE(lastStep().targetIsSketch);
  nvtest::expectNear(lastStep().translate, {30, 0, 0});
  V3 min, max;
  editor.scene().bodyAt(2)->bounds(min, max);
  nvtest::expectNear(min, {30, 0, 0}, 1e-4);
}

TEST_F(MoveTool, TypedMoves) {
  struct Case {
    const char* text;
    bool pointerMoved;                // along +Y, on the green axis line, clear of the top's back edge
    std::optional<V3> translation;    // none: refused
  };
  // One number is a distance and takes its direction from the pointer, so "25" is refused until
  // the pointer has moved. Three numbers are the whole offset and need no pointer. Two or four
  // numbers are refused, as are "nan" and "1e999", which is too large for a double.
  const Case cases[] = {
      {"25", true, V3{0, 25, 0}},
      {"25", false, std::nullopt},
      {"10, 0, -5", true, V3{10, 0, -5}},
      {"10;0;-5", false, V3{10, 0, -5}},
      {"10, 5", true, std::nullopt},
      {"1, 2, 3, 4", true, std::nullopt},
      {"nan", true, std::nullopt},
      {"1e999", true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    restart(nvtest::box);
    click(kTop);
    if (c.pointerMoved) {
      moveTo(kTop + V3{0, 8, 0});
      // The green guide shows that the pointer snapped to the Y axis line. Without that the
      // direction might be slightly off, and 25 along it would miss (0, 25, 0) by more than 1e-9.
      ASSERT_EQ(editor.preview.guides.size(), 1u);
      EXPECT_EQ(editor.preview.guides[0].color, nv::axisColors[1]);
    }
    const bool accepted = typed(c.text);
    EXPECT_EQ(accepted, c.translation.has_value());
    if (!c.translation) {
      EXPECT_EQ(steps(), 2u);
      EXPECT_EQ(tool().prompt, kMovingPrompt);
      continue;
    }
    ASSERT_EQ(steps(), 3u);
    EXPECT_EQ(lastStep().kind, nv::kMove);
    nvtest::expectNear(lastStep().translate, *c.translation, 1e-9);
    EXPECT_EQ(lastStep().angle, 0);
  }
}

TEST_F(MoveTool, AZeroMoveKeepsTheToolMoving) {
  build(nvtest::box);
  click(kTop);
  click(kTop);
  EXPECT_EQ(steps(), 2u);
  EXPECT_EQ(tool().prompt, kMovingPrompt);
  // The text is well formed and so accepted, yet a move by nothing adds no step.
  EXPECT_TRUE(typed("0, 0, 0"));
  EXPECT_EQ(steps(), 2u);
  EXPECT_EQ(tool().prompt, kMovingPrompt);
}

TEST_F(MoveTool, RightArrowKeepsThePointOnTheRedLine) {
  build(nvtest::box);
  click(kTop);
  key(nv::KeyEvent::kRight);
  // 20 off the line in y and 5 in z, so only the lock can keep both at their starting values.
  moveTo(kTop + V3{10, 20, 5});
  const nv::Preview& p = editor.preview;
  ASSERT_TRUE(p.inference);
  EXPECT_EQ(p.inference->kind, nv::InferenceKind::OnAxis);
  EXPECT_NEAR(p.inference->point.y, kTop.y, 1e-9);
  EXPECT_NEAR(p.inference->point.z, kTop.z, 1e-9);
  EXPECT_EQ(p.guides.at(0).color, nv::axisColors[0]);
  EXPECT_TRUE(p.guides[0].dashed && p.guides[0].onTop);
}

TEST_F(MoveTool, ASketchMovesAsItsRegions) {
  build(nvtest::rectangleSketch);
  click({20, 15, 0});
  moveTo({20, 40, 0});
  EXPECT_TRUE(editor.preview.maskedRegions.count(1));
  EXPECT_TRUE(editor.preview.maskedBodies.empty());
  click({20, 40, 0});
  ASSERT_EQ(steps(), 2u);
  EXPECT_TRUE(lastStep().targetIsSketch);
  EXPECT_EQ(lastStep().target, 1);
  // From y 15 to y 40 is 25.
  nvtest::expectNear(lastStep().translate, {0, 25, 0}, 1e-6);
}

}  // namespace
