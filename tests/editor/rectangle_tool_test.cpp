// The rectangle tool driven through the editor on the fixed camera.
#include "model/step_fixtures.h"
#include "user_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr int kRectangleTool = 4;
// Compared whole with the tool's prompt, so a match shows that the first corner is placed and the
// tool still waits for the second.
const char* const kOppositePrompt =
    "Select opposite corner, or type width, height (for example 40,20) and press Return.";

struct RectangleTool : nvtest::UserTest {
  // Away from the origin, so the tests can tell the corner that was clicked from the lowest
  // corner: with a width of -40 the stored point stays at x = 20, not -20.
  const nv::V3 corner{20, 20, 0};

  void SetUp() override {
    UserTest::SetUp();
    editor.setTool(kRectangleTool);
  }
};

TEST_F(RectangleTool, TypedSizeTakesTheSignsOfThePointersQuadrant) {
  struct Case {
    double du, dv;  // where the pointer rests, from the first corner
    double w, h;
  };
  // The pointer rests only 10 away while 40 and 30 are typed, so the size can come only from the
  // text and the signs only from the pointer: at (-10, 10) the result is -40 by 30.
  const Case cases[] = {{10, 10, 40, 30}, {-10, 10, -40, 30}, {10, -10, 40, -30}, {-10, -10, -40, -30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.du << ", " << c.dv);
    // Only the model is emptied between cases. The tool carries over, which works because each
    // commit sends it back to asking for a first corner, as the last check in the loop confirms.
    editor.model.setFeatures({});
    click(corner);
    moveTo(corner + nv::V3{c.du, c.dv, 0});
    type("40,30");
    EXPECT_EQ(host.beeps, 0);
    ASSERT_EQ(editor.model.features.size(), 1u);
    const nv::Shape2D& s = shapesOf(editor.model.features[0].id).at(0);
    EXPECT_EQ(s.kind, nv::kRectangle);
    EXPECT_NEAR(s.pts.at(0).x, 20, 1e-6);
    EXPECT_NEAR(s.pts.at(0).y, 20, 1e-6);
    EXPECT_DOUBLE_EQ(s.w, c.w);
    EXPECT_DOUBLE_EQ(s.h, c.h);
    EXPECT_EQ(tool().prompt.rfind("Select first corner.", 0), 0u);  // ready for the next one
  }
}

TEST_F(RectangleTool, TypedTextThatMakesNoRectangle) {
  struct Case {
    const char* text;
    bool beep;
  };
  // The cases that beep lack exactly two finite numbers; 1e999 is too large for a double. The last
  // two do parse, but a side of 0 or 5e-7 is too small to draw, so they are dropped without a
  // beep.
  const Case cases[] = {
      {"40", true},       {"40,20,5", true}, {"forty,20", true}, {"nan,20", true},
      {"inf,20", true},   {"1e999,2", true}, {"0,20", false},    {"40,5e-7", false},
  };
  click(corner);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    host.beeps = 0;
    type(c.text);
    EXPECT_EQ(host.beeps, c.beep ? 1 : 0);
    EXPECT_TRUE(editor.model.features.empty());
    EXPECT_EQ(tool().prompt, kOppositePrompt);  // still waiting for the opposite corner
  }
  // Choosing the tool again forgets the first corner, so a size that would have been drawn a
  // moment ago is now refused with a beep.
  editor.setTool(kRectangleTool);
  EXPECT_EQ(host.beeps, 0);
  type("40,20");  // no first corner yet
  EXPECT_EQ(host.beeps, 1);
}

TEST_F(RectangleTool, HoverShowsOutlineSizeAndTheSquareHint) {
  struct Case {
    double du, dv;
    bool square;
    const char* value;
  };
  // Sides of 30.2 and 30 count as a square, 31 and 30 do not. The hint leaves the size as it is,
  // and the text shows lengths without the sign of the direction.
  const Case cases[] = {
      {30.2, 30, true, "30.2, 30"},
      {31, 30, false, "31, 30"},
      {-30, 30.2, true, "30, 30.2"},
      {12.5, 40, false, "12.5, 40"},
  };
  click(corner);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    moveTo(corner + nv::V3{c.du, c.dv, 0});
    const nv::Preview& p = tool().preview;
    EXPECT_EQ(tool().valueText, c.value);
    ASSERT_EQ(p.guides.size(), c.square ? 2u : 1u);
    EXPECT_EQ(p.guides[0].points.size(), 5u);
    EXPECT_FALSE(p.guides[0].dashed);
    EXPECT_EQ(p.tipLabel, c.square ? "Square" : "");
    if (c.square) {
      EXPECT_TRUE(p.guides[1].dashed);
    }
    ASSERT_TRUE(p.inference);
    EXPECT_EQ(p.inference->kind, nv::InferenceKind::OnPlane);
  }
}

TEST_F(RectangleTool, SecondClickOnTheFirstCornerDrawsNothing) {
  click(corner);
  // A rectangle of no size is ignored and the first corner is kept, so the third click still
  // measures 25 x 15 from it.
  click(corner);
  EXPECT_TRUE(editor.model.features.empty());
  EXPECT_EQ(tool().prompt, kOppositePrompt);
  click(corner + nv::V3{25, 15, 0});
  ASSERT_EQ(editor.model.features.size(), 1u);
  const nv::Shape2D& s = shapesOf(1).at(0);
  EXPECT_NEAR(s.w, 25, 1e-6);
  EXPECT_NEAR(s.h, 15, 1e-6);
}

TEST_F(RectangleTool, ADragFromCornerToCornerDrawsOne) {
  drag(corner, corner + nv::V3{-25, 15, 0});
  ASSERT_EQ(editor.model.features.size(), 1u);
  EXPECT_NEAR(shapesOf(1).at(0).w, -25, 1e-6);
}

TEST_F(RectangleTool, RightArrowDrawsInThePlaneNormalToX) {
  // The lock is set before the first click, so it already holds when the corner fixes the drawing
  // plane.
  key(nv::KeyEvent::kRight);
  click(corner);
  type("10,5");
  ASSERT_EQ(editor.model.features.size(), 1u);
  const nv::Plane& plane = editor.model.features[0].sketch->plane;
  nvtest::expectNear(plane.n, {1, 0, 0});
  nvtest::expectNear(plane.x, {0, 1, 0});
}

// Typed sizes near the largest double stay finite along a plane's own axes
// but leave the number range in world coordinates on a slanted plane.
TEST_F(RectangleTool, SizesThatLeaveTheNumberRangeAreRefused) {
  const nv::V3 n{1 / std::sqrt(3.0), 1 / std::sqrt(3.0), 1 / std::sqrt(3.0)};
  editor.model.addFeature(nvtest::rectSketch(1, -20, -20, 40, 40, nv::planeFromNormal({0, 0, 0}, n)));
  editor.setTool(kRectangleTool);
  click({0, 0, 0});
  ASSERT_EQ(tool().prompt, kOppositePrompt);
  // Each number is below the largest double, about 1.8e308, so unlike 1e999 above the text itself
  // parses and the refusal has to come from the resulting points.
  type("1.7e308,1.7e308");
  EXPECT_EQ(host.beeps, 1);
  EXPECT_EQ(shapesOf(1).size(), 1u);
  EXPECT_EQ(tool().prompt, kOppositePrompt);
}

}  // namespace
