// The Move tool on the 40 x 30 x 20 box (body 2).
#include "editor_fixtures.h"
#include "expect_v3.h"
#include "tool_pointer.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using nv::V3;

constexpr int kMoveTool = 7;
constexpr char kMovingPrompt[] =
    "Pick where to move it, or type a distance (or x, y, z) and press Return.";
const V3 kTop{20, 15, 20};

struct MoveTest : nvtest::ToolTest {
  MoveTest() : ToolTest(kMoveTool) { build(nvtest::box); }
};

TEST(MoveTool, WaitingHighlightsEveryEdgeOfTheBodyUnderThePointer) {
  MoveTest t;
  t.hover(kTop);
  EXPECT_EQ(t.editor.preview.edgeHighlights.size(), 12u);
  ASSERT_TRUE(t.editor.preview.inference);
  EXPECT_EQ(t.editor.preview.inference->kind, nv::InferenceKind::OnFace);
}

TEST(MoveTool, ASelectedBodyIsMovedWhereverTheFirstClickLands) {
  MoveTest t;
  t.editor.selection = {{nv::SelectionItem::kBody, 2, false, 0}};
  const V3 ground{-40, -60, 0};
  t.click(ground);
  EXPECT_EQ(t.tool().prompt, kMovingPrompt);
  t.hover(ground + V3{30, 0, 0});
  const nv::Preview& p = t.editor.preview;
  ASSERT_EQ(p.ghosts.size(), 1u);
  EXPECT_EQ(p.ghosts[0].color, (nv::Rgba{0.93f, 0.93f, 0.91f, 1}));
  ASSERT_TRUE(p.ghosts[0].transform);
  EXPECT_NEAR(p.ghosts[0].transform->m[9], 30, 1e-6);
  EXPECT_TRUE(p.maskedBodies.count(2));
  EXPECT_EQ(t.tool().valueText, "30");
  t.click(ground + V3{30, 0, 0});
  ASSERT_EQ(t.steps(), 3u);
  EXPECT_EQ(t.lastStep().target, 2);
  EXPECT_FALSE(t.lastStep().targetIsSketch);
  nvtest::expectNear(t.lastStep().translate, {30, 0, 0});
  V3 min, max;
  t.editor.scene().bodyAt(2)->bounds(min, max);
  nvtest::expectNear(min, {30, 0, 0}, 1e-4);
}

TEST(MoveTool, TypedMoves) {
  struct Case {
    const char* text;
    bool pointerMoved;                // along +Y, on the green axis line
    std::optional<V3> translation;    // none: refused
  };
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
    MoveTest t;
    t.click(kTop);
    if (c.pointerMoved) {
      t.hover(kTop + V3{0, 12, 0});
      ASSERT_EQ(t.editor.preview.guides.size(), 1u);
      EXPECT_EQ(t.editor.preview.guides[0].color, nv::axisColors[1]);
    }
    const bool accepted = t.type(c.text);
    EXPECT_EQ(accepted, c.translation.has_value());
    if (!c.translation) {
      EXPECT_EQ(t.steps(), 2u);
      EXPECT_EQ(t.tool().prompt, kMovingPrompt);
      continue;
    }
    ASSERT_EQ(t.steps(), 3u);
    EXPECT_EQ(t.lastStep().kind, nv::kMove);
    nvtest::expectNear(t.lastStep().translate, *c.translation, 1e-9);
    EXPECT_EQ(t.lastStep().angle, 0);
  }
}

TEST(MoveTool, AZeroMoveKeepsTheToolMoving) {
  MoveTest t;
  t.click(kTop);
  t.click(kTop);
  EXPECT_EQ(t.steps(), 2u);
  EXPECT_EQ(t.tool().prompt, kMovingPrompt);
  EXPECT_TRUE(t.type("0, 0, 0"));
  EXPECT_EQ(t.steps(), 2u);
  EXPECT_EQ(t.tool().prompt, kMovingPrompt);
}

TEST(MoveTool, RightArrowKeepsThePointOnTheRedLine) {
  MoveTest t;
  t.click(kTop);
  t.key(nv::KeyEvent::kRight);
  t.hover(kTop + V3{10, 20, 5});
  const nv::Preview& p = t.editor.preview;
  ASSERT_TRUE(p.inference);
  EXPECT_EQ(p.inference->kind, nv::InferenceKind::OnAxis);
  EXPECT_NEAR(p.inference->point.y, kTop.y, 1e-9);
  EXPECT_NEAR(p.inference->point.z, kTop.z, 1e-9);
  EXPECT_EQ(p.guides.at(0).color, nv::axisColors[0]);
  EXPECT_TRUE(p.guides[0].dashed && p.guides[0].onTop);
}

TEST(MoveTool, ASketchMovesAsItsRegions) {
  nvtest::ToolTest t(kMoveTool);
  t.build(nvtest::rectangleSketch);
  t.click({20, 15, 0});
  t.hover({20, 40, 0});
  EXPECT_TRUE(t.editor.preview.maskedRegions.count(1));
  EXPECT_TRUE(t.editor.preview.maskedBodies.empty());
  t.click({20, 40, 0});
  ASSERT_EQ(t.steps(), 2u);
  EXPECT_TRUE(t.lastStep().targetIsSketch);
  EXPECT_EQ(t.lastStep().target, 1);
  nvtest::expectNear(t.lastStep().translate, {0, 25, 0}, 1e-6);
}

}  // namespace
