// A part modelled as a user would, through the editor and the solid tools:
// a plate with a hole, rounded corners, hollowed out, a lofted boss beside it,
// moved into place. The sketches are added with the editor's sketch command
// that the drawing tools use.
#include "editor_fixtures.h"
#include "tool_pointer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using nv::V3;

constexpr int kPushPullTool = 6, kMoveTool = 7, kFilletTool = 10, kShellTool = 12, kLoftTool = 13;
constexpr double kPi = 3.14159265358979323846;

void draw(nv::Editor& editor, const nv::Plane& plane, const nv::Shape2D& shape) {
  editor.addSketchShape(plane, std::nullopt, std::nullopt, [&](const nv::Plane&, int id) {
    nv::Shape2D s = shape;
    s.id = id;
    return s;
  });
}

TEST(SolidTools, APlateWithAHoleFilletsAShellALoftAndAMove) {
  nvtest::ToolTest t(kPushPullTool);
  nv::Editor& editor = t.editor;
  const nv::Plane ground;

  // A 40 x 30 plate, 10 thick, with a hole of radius 4.
  draw(editor, ground, nvtest::rectangle(0, 0, 0, 40, 30));
  draw(editor, ground, nvtest::circle(0, 10, 15, 4));
  ASSERT_EQ(editor.model.features.size(), 1u);
  t.click({30, 15, 0});
  ASSERT_TRUE(t.type("10"));
  const int plate = t.lastStep().id;
  ASSERT_TRUE(editor.scene().bodyAt(plate));
  EXPECT_NEAR(editor.scene().bodyAt(plate)->volume(), 40 * 30 * 10 - kPi * 16 * 10, 1e-3);

  // Round the two vertical edges at the front with radius 3.
  editor.setTool(kFilletTool);
  t.click({0, 0, 5});
  t.click({40, 0, 5});
  ASSERT_TRUE(t.type("3"));
  t.key(nv::KeyEvent::kReturn);
  ASSERT_EQ(t.lastStep().kind, nv::kFillet);
  EXPECT_EQ(t.lastStep().refs.size(), 2u);
  const double filleted = 40 * 30 * 10 - kPi * 16 * 10 - 2 * (9 - kPi * 9 / 4) * 10;
  EXPECT_NEAR(editor.scene().bodyAt(plate)->volume(), filleted, 1e-2);

  // Hollow it out from the top with 2 mm walls.
  editor.setTool(kShellTool);
  t.click({30, 20, 10});
  t.key(nv::KeyEvent::kReturn);
  ASSERT_EQ(t.lastStep().kind, nv::kShell);
  EXPECT_EQ(t.lastStep().distance, 2);
  const double shelled = editor.scene().bodyAt(plate)->volume();
  EXPECT_LT(shelled, filleted / 2);
  EXPECT_GT(shelled, 0);

  // A boss lofted from a 20 x 20 square on the ground to a 10 x 10 one 20 above.
  draw(editor, ground, nvtest::rectangle(0, 50, 0, 20, 20));
  nv::Plane above;
  above.origin = {0, 0, 20};
  draw(editor, above, nvtest::rectangle(0, 55, 5, 10, 10));
  editor.setTool(kLoftTool);
  t.click({51, 1, 0});
  t.click({60, 10, 20});
  ASSERT_EQ(t.lastStep().kind, nv::kLoft);
  const int boss = t.lastStep().id;
  ASSERT_TRUE(editor.scene().bodyAt(boss));
  const double frustum = 20.0 / 3 * (400 + 100 + 200);
  EXPECT_NEAR(editor.scene().bodyAt(boss)->volume(), frustum, 1e-3);

  // Moved 15 mm along Y.
  editor.setTool(kMoveTool);
  t.click({60, 10, 20});
  ASSERT_TRUE(t.type("0, 15, 0"));
  ASSERT_EQ(t.lastStep().kind, nv::kMove);
  V3 min, max;
  editor.scene().bodyAt(boss)->bounds(min, max);
  EXPECT_NEAR(min.y, 15, 1e-4);
  EXPECT_NEAR(max.y, 35, 1e-4);

  EXPECT_TRUE(editor.model.errors.empty());
  EXPECT_EQ(editor.scene().bodies.size(), 2u);
  EXPECT_NEAR(editor.scene().bodyAt(plate)->volume(), shelled, 1e-9);
  EXPECT_EQ(t.host.beeps, 0);
}

}  // namespace
