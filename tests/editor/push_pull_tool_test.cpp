#include "editor_fixtures.h"
#include "expect_v3.h"
#include "model/number_text.h"
#include "tool_pointer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using nv::V3;

constexpr int kPushPullTool = 6;
constexpr char kWaiting[] = "Pick a face to push or pull. Double-click a face to repeat the last distance.";
constexpr char kSetting[] = "Move to set the distance and click, or type a distance and press Return.";
const nv::Rgba kPull{0.55f, 0.65f, 0.95f, 0.45f};
const nv::Rgba kPush{0.95f, 0.45f, 0.35f, 0.45f};

// The middle of the box's top face, and the pointer `height` above (or below) it.
const V3 kTop{20, 15, 20};
V3 above(double height) { return kTop + V3{0, 0, height}; }

struct PushPullTest : nvtest::ToolTest {
  PushPullTest() : ToolTest(kPushPullTool) { build(nvtest::box); }
};

TEST(PushPullTool, CurvedFaceIsNotAllowedAndClickingItDoesNothing) {
  nvtest::ToolTest t(kPushPullTool);
  t.build(nvtest::boxWithCylinder);
  // The cylinder's side, on the half that faces the camera.
  const V3 side{20 + 5 * std::cos(-1.05), 15 + 5 * std::sin(-1.05), 25};
  t.hover(side);
  EXPECT_EQ(t.tool().cursor, 2);
  EXPECT_TRUE(t.editor.preview.faceHighlights.empty());
  t.click(side);
  EXPECT_EQ(t.tool().prompt, kWaiting);
  EXPECT_EQ(t.steps(), 4u);
  // A flat face: highlighted weakly, arrow with badge.
  t.hover(kTop + V3{-15, -10, 0});
  EXPECT_EQ(t.tool().cursor, 1);
  ASSERT_EQ(t.editor.preview.faceHighlights.size(), 1u);
  EXPECT_FALSE(t.editor.preview.faceHighlights[0].strong);
}

TEST(PushPullTool, ConsumedRegionIsSkippedForTheFaceBehindIt) {
  nvtest::ToolTest t(kPushPullTool);
  t.build(nvtest::rectangleSketch);
  const V3 inRegion{20, 15, 0};
  t.hover(inRegion);
  ASSERT_EQ(t.editor.preview.faceHighlights.size(), 1u);
  EXPECT_EQ(t.editor.preview.faceHighlights[0].owner, 1);
  EXPECT_TRUE(t.editor.preview.faceHighlights[0].isRegion);

  t.click(inRegion);
  EXPECT_EQ(t.tool().prompt, kSetting);
  ASSERT_TRUE(t.type("-10"));
  ASSERT_EQ(t.steps(), 2u);
  EXPECT_EQ(t.lastStep().profile->owner, 1);
  EXPECT_TRUE(t.lastStep().profile->sketch);
  EXPECT_EQ(t.lastStep().distance, -10);
  ASSERT_TRUE(t.editor.scene().bodyAt(2));

  // The region is used now: the pointer finds the top of the new block.
  t.hover(inRegion);
  ASSERT_EQ(t.editor.preview.faceHighlights.size(), 1u);
  const nv::FaceHighlight top = t.editor.preview.faceHighlights[0];
  EXPECT_EQ(top.owner, 2);
  EXPECT_FALSE(top.isRegion);
  nv::Plane plane;
  ASSERT_TRUE(t.editor.scene().bodyAt(2)->facePlane(top.face, plane));
  EXPECT_NEAR(plane.origin.z, 0, 1e-6);
}

TEST(PushPullTool, PointerSetsTheDistanceWithABlueOrRedGhostFromTheKernelPreview) {
  PushPullTest t;
  t.click(kTop);
  EXPECT_EQ(t.tool().prompt, kSetting);
  t.hover(above(15));
  const nv::Preview& p = t.editor.preview;
  EXPECT_NEAR(std::stod(t.tool().valueText), 15, 1e-3);
  ASSERT_EQ(p.faceHighlights.size(), 1u);
  EXPECT_TRUE(p.faceHighlights[0].strong);
  ASSERT_EQ(p.ghosts.size(), 1u);
  EXPECT_EQ(p.ghosts[0].color, kPull);
  EXPECT_TRUE(p.ghosts[0].edges);
  // A preview names its faces with the tag "0", never with a step id.
  EXPECT_GE(p.ghosts[0].body->faceIndex("0:start"), 0);
  ASSERT_EQ(p.guides.size(), 1u);
  EXPECT_TRUE(p.guides[0].dashed && p.guides[0].onTop);
  nvtest::expectNear(p.guides[0].points[1], above(15), 1e-3);
  EXPECT_FALSE(p.inference);

  // Within 9 pixels of the bottom corner: exactly that point's height.
  const nv::V2 corner = t.at({40, 0, 0});
  t.hoverPixel({corner.x + 4, corner.y - 3});
  EXPECT_EQ(t.tool().valueText, "-20");
  ASSERT_TRUE(p.inference);
  EXPECT_EQ(p.inference->kind, nv::InferenceKind::Endpoint);
  nvtest::expectNear(p.inference->point, {40, 0, 0});
  ASSERT_EQ(p.ghosts.size(), 1u);
  EXPECT_EQ(p.ghosts[0].color, kPush);
}

// Typed values take the side the pointer is on, unless they are negative.
TEST(PushPullTool, TypedDistanceSignRule) {
  struct Case {
    double pointer, typed, committed;
  };
  // Pointer 0: still resting on the picked point, where rounding must not pick a side.
  const Case cases[] = {{12.5, 20, 20},   {-12.5, 20, -20}, {12.5, -20, -20},
                        {-12.5, -20, -20}, {0, 20, 20},     {0, -20, -20}};
  for (const Case& c : cases) {
    PushPullTest t;
    t.click(kTop);
    t.hover(above(c.pointer));
    ASSERT_TRUE(t.type(nv::formatNumber(c.typed)));
    ASSERT_EQ(t.steps(), 3u) << c.pointer << " " << c.typed;
    EXPECT_EQ(t.lastStep().kind, nv::kPushPull);
    EXPECT_EQ(t.lastStep().distance, c.committed) << c.pointer << " " << c.typed;
    EXPECT_EQ(*t.editor.lastDistance, c.committed);
    EXPECT_EQ(t.tool().prompt, kWaiting);
    EXPECT_EQ(t.tool().valueText, nv::formatNumber(c.committed));
  }
}

TEST(PushPullTool, TypedWithNothingPickedChangesTheLastPushPullKeepingItsSign) {
  PushPullTest t;
  EXPECT_FALSE(t.type("20"));  // no step of this tool yet
  t.click(kTop);
  t.hover(above(-3));
  ASSERT_TRUE(t.type("5"));
  ASSERT_EQ(t.lastStep().distance, -5);
  ASSERT_TRUE(t.type("8"));
  EXPECT_EQ(t.steps(), 3u);
  EXPECT_EQ(t.lastStep().distance, -8);
  EXPECT_EQ(*t.editor.lastDistance, -8);
  EXPECT_EQ(t.tool().valueText, "-8");
  EXPECT_FALSE(t.type("nan"));
  EXPECT_FALSE(t.type("abc"));
  EXPECT_EQ(t.lastStep().distance, -8);
}

TEST(PushPullTool, DoubleClickRepeatsTheLastDistanceOrAddsNothingWithoutOne) {
  PushPullTest t;
  const V3 front{20, 0, 10};
  // No remembered distance: the second press commits the pointer's 0.
  t.click(front, 1);
  EXPECT_EQ(t.tool().prompt, kSetting);
  t.click(front, 2);
  EXPECT_EQ(t.steps(), 2u);
  EXPECT_EQ(t.tool().prompt, kWaiting);

  t.click(kTop);
  ASSERT_TRUE(t.type("20"));
  t.click(front, 1);
  EXPECT_EQ(t.tool().prompt, kSetting);
  t.click(front, 2);
  ASSERT_EQ(t.steps(), 4u);
  EXPECT_EQ(t.lastStep().distance, 20);
  V3 min, max;
  t.editor.scene().bodyAt(2)->bounds(min, max);
  nvtest::expectNear(min, {0, -20, 0}, 1e-4);
  nvtest::expectNear(max, {40, 30, 40}, 1e-4);
}

TEST(PushPullTool, ClickingThePickedFaceAgainWithoutMovingAddsNothing) {
  PushPullTest t;
  t.click(kTop);
  EXPECT_TRUE(t.editor.preview.ghosts.empty());  // distance 0: no ghost, the guide still drawn
  EXPECT_EQ(t.editor.preview.guides.size(), 1u);
  t.click(kTop);
  EXPECT_EQ(t.steps(), 2u);
  EXPECT_EQ(t.tool().prompt, kWaiting);
  EXPECT_FALSE(t.editor.lastDistance);
  // Escape goes back to waiting, prompt included.
  t.click(kTop);
  t.key(nv::KeyEvent::kEscape);
  EXPECT_EQ(t.tool().prompt, kWaiting);
  EXPECT_TRUE(t.editor.preview.faceHighlights.empty());
}

}  // namespace
