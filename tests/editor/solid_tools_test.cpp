// A part modelled as a user would, with the tools alone: a plate with a hole,
// rounded corners, hollowed out, and a boss lofted beside it and moved.
#include "solid_tool_fixture.h"

#include <gtest/gtest.h>

namespace {

using nv::V3;

constexpr int kRectangleTool = 4, kCircleTool = 5, kPushPullTool = 6, kMoveTool = 7,
              kFilletTool = 10, kShellTool = 12, kLoftTool = 13;
constexpr double kPi = 3.14159265358979323846;

using SolidTools = nvtest::SolidToolTest;

TEST_F(SolidTools, APlateWithAHoleFilletsAShellALoftAndAMove) {
  // A 40 x 30 rectangle from the origin with a hole of radius 4, pulled up by 10.
  editor.setTool(kRectangleTool);
  click({0, 0, 0});
  moveTo({30, 20, 0});
  ASSERT_TRUE(typed("40,30"));
  editor.setTool(kCircleTool);
  click({10, 15, 0});
  ASSERT_TRUE(typed("4"));
  ASSERT_EQ(steps(), 1u);
  ASSERT_EQ(lastStep().sketch->shapes.size(), 2u);
  editor.setTool(kPushPullTool);
  click({30, 15, 0});
  ASSERT_TRUE(typed("10"));
  const int plate = lastStep().id;
  ASSERT_TRUE(editor.scene().bodyAt(plate));
  EXPECT_NEAR(editor.scene().bodyAt(plate)->volume(), 40 * 30 * 10 - kPi * 16 * 10, 1e-3);

  // Round the two vertical edges at the front with radius 3.
  editor.setTool(kFilletTool);
  click({0, 0, 5});
  click({40, 0, 5});
  ASSERT_TRUE(typed("3"));
  key(nv::KeyEvent::kReturn);
  ASSERT_EQ(lastStep().kind, nv::kFillet);
  EXPECT_EQ(lastStep().refs.size(), 2u);
  const double filleted = 40 * 30 * 10 - kPi * 16 * 10 - 2 * (9 - kPi * 9 / 4) * 10;
  EXPECT_NEAR(editor.scene().bodyAt(plate)->volume(), filleted, 1e-2);

  // Hollow it out from the top with 2 mm walls.
  editor.setTool(kShellTool);
  click({30, 20, 10});
  key(nv::KeyEvent::kReturn);
  ASSERT_EQ(lastStep().kind, nv::kShell);
  EXPECT_EQ(lastStep().distance, 2);
  const double shelled = editor.scene().bodyAt(plate)->volume();
  EXPECT_GT(shelled, 0);
  EXPECT_LT(shelled, filleted / 2);

  // A boss lofted from a 20 x 20 square on the ground beside the plate to a
  // 10 x 10 square level with the plate's rim, drawn from its back corner.
  editor.setTool(kRectangleTool);
  click({45, 35, 0});
  moveTo({55, 45, 0});
  ASSERT_TRUE(typed("20,20"));
  click({40, 30, 10});
  moveTo({45, 35, 10});
  ASSERT_TRUE(typed("10,10"));
  editor.setTool(kLoftTool);
  click({60, 50, 0});
  click({45, 35, 10});
  ASSERT_EQ(lastStep().kind, nv::kLoft);
  const int boss = lastStep().id;
  ASSERT_TRUE(editor.scene().bodyAt(boss));
  V3 min, max;
  editor.scene().bodyAt(boss)->bounds(min, max);
  nvtest::expectNear(min, {40, 30, 0}, 1e-4);
  nvtest::expectNear(max, {65, 55, 10}, 1e-4);

  // Moved 15 mm along Y.
  editor.setTool(kMoveTool);
  click({45, 35, 10});
  ASSERT_TRUE(typed("0, 15, 0"));
  ASSERT_EQ(lastStep().kind, nv::kMove);
  editor.scene().bodyAt(boss)->bounds(min, max);
  nvtest::expectNear(min, {40, 45, 0}, 1e-4);

  EXPECT_TRUE(editor.model.errors.empty());
  EXPECT_EQ(editor.scene().bodies.size(), 2u);
  EXPECT_NEAR(editor.scene().bodyAt(plate)->volume(), shelled, 1e-9);
  EXPECT_EQ(host.beeps, 0);
}

// An L bracket drawn with the tools and seen from the default camera after
// Zoom Extents: clicking the middle of its inner edge with Fillet rounds that
// edge alone.
TEST_F(SolidTools, FilletTheInnerEdgeOfABracketFromTheDefaultView) {
  editor.setTool(kRectangleTool);
  click({0, 0, 0});
  moveTo({60, 30, 0});
  ASSERT_TRUE(typed("80,40"));
  editor.setTool(kPushPullTool);
  click({40, 20, 0});
  ASSERT_TRUE(typed("5"));
  const int bracket = lastStep().id;
  // Zoomed in on the plate, the wall's first corner lies well clear of the
  // plate's back corner, which snaps within 9 px.
  editor.view.zoomExtents();
  editor.setTool(kRectangleTool);
  click({0, 35, 5});
  moveTo({60, 38, 5});
  ASSERT_TRUE(typed("80,5"));
  editor.setTool(kPushPullTool);
  click({40, 37.5, 5});
  ASSERT_TRUE(typed("30"));
  ASSERT_EQ(editor.scene().bodies.size(), 1u);
  const double volume = 80 * 40 * 5 + 80 * 5 * 30;
  ASSERT_NEAR(editor.scene().bodyAt(bracket)->volume(), volume, 1e-3);

  editor.view.zoomExtents();
  editor.setTool(kFilletTool);
  click({40, 35, 5});
  ASSERT_TRUE(typed("3"));
  key(nv::KeyEvent::kReturn);
  ASSERT_EQ(lastStep().kind, nv::kFillet);
  ASSERT_EQ(lastStep().refs.size(), 1u);
  nvtest::expectNear(lastStep().refs[0].point, {40, 35, 5}, 1e-6);
  // A round in the inside corner adds the square less the quarter disc.
  EXPECT_NEAR(editor.scene().bodyAt(bracket)->volume(), volume + (9 - kPi * 9 / 4) * 80, 1e-2);
  EXPECT_TRUE(editor.model.errors.empty());
  EXPECT_EQ(host.beeps, 0);
}

}  // namespace
