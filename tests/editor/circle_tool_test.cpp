// The circle tool driven through the editor on the fixed camera.
#include "user_fixture.h"

#include <gtest/gtest.h>

namespace {

// Drives the tool with clicks, pointer moves, typed text and keys, then reads the model, the
// prompt and the preview. SetUp selects the tool before each test; the first click sets the
// centre, and a second click or a typed radius completes the circle.
constexpr int kCircleTool = 5;
const char* const kEdgePrompt = "Select edge point, or type the radius and press Return.";

struct CircleTool : nvtest::UserTest {
  const nv::V3 center{20, 20, 0};

  void SetUp() override {
    UserTest::SetUp();
    editor.setTool(kCircleTool);
  }
};

TEST_F(CircleTool, TypedRadius) {
  struct Case {
    const char* text;
    bool beep;
    double drawn;  // the radius of the circle made, 0 for none
  };
  // 5e-7 is the odd row: it is too small to give a circle, yet it does not beep as zero and the
  // negative radius do.
  const Case cases[] = {
      {"-3", true, 0},    {"0", true, 0},   {"5e-7", false, 0}, {"nan", true, 0},
      {"inf", true, 0},   {"1e999", true, 0}, {"ten", true, 0}, {"5", false, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    editor.model.setFeatures({});
    host.beeps = 0;
    click(center);
    type(c.text);
    EXPECT_EQ(host.beeps, c.beep ? 1 : 0);
    if (c.drawn > 0) {
      ASSERT_EQ(editor.model.features.size(), 1u);
      const nv::Shape2D& s = shapesOf(editor.model.features[0].id).at(0);
      EXPECT_EQ(s.kind, nv::kCircle);
      EXPECT_EQ(s.r, c.drawn);
      EXPECT_NEAR(s.pts.at(0).x, 20, 1e-6);
      EXPECT_NEAR(s.pts.at(0).y, 20, 1e-6);
    } else {
      EXPECT_TRUE(editor.model.features.empty());
      EXPECT_EQ(tool().prompt, kEdgePrompt);  // keeps its centre
      // A refused radius leaves the centre set, so without Escape the next row's click would count
      // as the edge point instead of a new centre.
      key(nv::KeyEvent::kEscape);
    }
  }
  type("5");  // no centre
  EXPECT_EQ(host.beeps, 1);
}

TEST_F(CircleTool, EdgePointGivesTheRadius) {
  click(center);
  moveTo(center + nv::V3{6, 8, 0});
  // The radius is the distance from the centre: sqrt(6*6 + 8*8) = 10.
  EXPECT_EQ(tool().valueText, "10");
  const nv::Preview& p = tool().preview;
  ASSERT_EQ(p.guides.size(), 2u);
  EXPECT_EQ(p.guides[0].points.size(), 65u);
  nvtest::expectNear(p.guides[0].points.front(), center + nv::V3{10, 0, 0});
  EXPECT_TRUE(p.guides[1].dashed);
  click(center + nv::V3{6, 8, 0});
  ASSERT_EQ(editor.model.features.size(), 1u);
  EXPECT_NEAR(shapesOf(1).at(0).r, 10, 1e-6);
}

TEST_F(CircleTool, ArrowLockDoesNotHoldTheEdgePoint) {
  key(nv::KeyEvent::kUp);
  click(center);
  moveTo(center + nv::V3{6, 8, 0});
  EXPECT_EQ(tool().valueText, "10");
  // An axis line through the centre still snaps, in its colour.
  moveTo(center + nv::V3{10, 0.3, 0});
  ASSERT_TRUE(tool().preview.inference);
  EXPECT_EQ(tool().preview.inference->kind, nv::InferenceKind::OnAxis);
  // The pointer was 0.3 off the axis line in y; the snap brings it back to the centre's y of 20.
  EXPECT_NEAR(tool().preview.inference->point.y, 20, 1e-9);
  EXPECT_EQ(tool().preview.guides[1].color, nv::axisColors[0]);
}

}  // namespace
