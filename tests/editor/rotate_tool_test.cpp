// The Rotate tool on the 40 x 30 x 20 box (body 2).
#include "editor_fixtures.h"
#include "expect_v3.h"
#include "solid_tool_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using nv::V3;

constexpr int kRotateTool = 8;
constexpr char kStartPrompt[] = "Pick a point to start the angle from.";
constexpr char kAnglePrompt[] =
    "Pick the angle (it snaps every 15\u00b0), or type degrees and press Return.";
const V3 kCenter{20, 15, 20};  // the middle of the top face
// A centre on empty ground, clear of anything to snap to but the axis lines.
const V3 kGround{-50, -40, 0};
constexpr double kRadius = 20;

V3 onCircle(double degrees) {
  const double a = degrees * 3.14159265358979323846 / 180;
  return kGround + V3{kRadius * std::cos(a), kRadius * std::sin(a), 0};
}

struct RotateTool : nvtest::SolidToolTest {
  void SetUp() override {
    SolidToolTest::SetUp();
    editor.setTool(kRotateTool);
  }

  // The selected box about Z through a point on the ground, start line along +X.
  void pickCenterAndStart() {
    editor.selection = {{nv::SelectionItem::kBody, 2, false, 0}};
    click(kGround);
    click(onCircle(0));
  }
};

TEST_F(RotateTool, PointerAngles) {
  struct Case {
    double pointer;
    double angle;  // 0: no step
  };
  // 44 snaps to 45; 2 or more from 45 stays (42.99: exactly 43 is at the mercy
  // of rounding); within 2 of the start line is 0; clockwise seen from the tip
  // of the axis is negative.
  const Case cases[] = {{44, 45},      {46.5, 45},  {42.99, 42.99}, {1.5, 0},
                        {-1.5, 0},     {-20, -20},  {-44, -45},     {150, 150}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pointer);
    restart(nvtest::box);
    pickCenterAndStart();
    ASSERT_EQ(tool().prompt, kAnglePrompt);
    moveTo(onCircle(c.pointer));
    EXPECT_NEAR(std::stod(tool().valueText), c.angle, 1e-3);
    const nv::Preview& p = editor.preview;
    EXPECT_EQ(p.guides.size(), 3u);  // protractor, start line, angle line
    ASSERT_EQ(p.ghosts.size(), 1u);
    EXPECT_TRUE(p.maskedBodies.count(2));
    click(onCircle(c.pointer));
    if (c.angle == 0) {
      EXPECT_EQ(steps(), 2u);
      EXPECT_EQ(tool().prompt, kAnglePrompt);
      continue;
    }
    ASSERT_EQ(steps(), 3u);
    const nv::Feature& step = lastStep();
    EXPECT_EQ(step.kind, nv::kMove);
    EXPECT_NEAR(step.angle, c.angle, 1e-6);
    nvtest::expectNear(step.axisDir, {0, 0, 1});
    nvtest::expectNear(step.axisPoint, kGround);
    nvtest::expectNear(step.translate, {0, 0, 0}, 0);
  }
}

TEST_F(RotateTool, TypedDegrees) {
  struct Case {
    const char* text;
    bool accepted;
  };
  const Case cases[] = {{"90\u00b0", true}, {" 90 ", true}, {"90 \u00b0 ", true}, {"90 deg", false},
                        {"nan", false},     {"inf", false}, {"1e999", false},     {"\u00b0", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    restart(nvtest::box);
    EXPECT_FALSE(typed("90"));  // no centre yet
    click(kCenter);
    ASSERT_EQ(tool().prompt, kStartPrompt);
    EXPECT_EQ(typed(c.text), c.accepted);
    if (!c.accepted) {
      EXPECT_EQ(steps(), 2u);
      continue;
    }
    ASSERT_EQ(steps(), 3u);
    EXPECT_EQ(lastStep().angle, 90);
  }
}

TEST_F(RotateTool, TheAxisComesFromTheLockTheFaceOrZ) {
  struct Case {
    const char* what;
    V3 click;
    int lockKey;  // -1: none
    V3 axis;
  };
  const Case cases[] = {
      {"the front face's normal", {20, 0, 10}, -1, {0, -1, 0}},
      {"the Up lock over the front face", {20, 0, 10}, nv::KeyEvent::kUp, {0, 0, 1}},
      {"the Right lock", {20, 0, 10}, nv::KeyEvent::kRight, {1, 0, 0}},
      {"empty ground with the body selected", {-40, -60, 0}, -1, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart(nvtest::box);
    editor.selection = {{nv::SelectionItem::kBody, 2, false, 0}};
    if (c.lockKey >= 0) key(c.lockKey);
    click(c.click);
    ASSERT_TRUE(typed("30"));
    ASSERT_EQ(steps(), 3u);
    EXPECT_EQ(lastStep().target, 2);
    nvtest::expectNear(lastStep().axisDir, c.axis);
  }
  restart(nvtest::box);
  click({-40, -60, 0});  // nothing selected, nothing under the pointer
  EXPECT_NE(tool().prompt, kStartPrompt);
}

TEST_F(RotateTool, ProtractorIsColouredByItsAxis) {
  build(nvtest::box);
  moveTo(kCenter);
  ASSERT_EQ(editor.preview.guides.size(), 1u);
  const nv::Guide& blue = editor.preview.guides[0];
  EXPECT_EQ(blue.points.size(), 49u);
  nvtest::expectNear(blue.points.front(), blue.points.back(), 1e-9);
  EXPECT_EQ(blue.color, nv::axisColors[2]);
  EXPECT_EQ(blue.width, 1.5f);
  // 40 pixels across its radius (where the circle is not foreshortened).
  const nv::V2 centre = at(kCenter);
  double widest = 0;
  for (V3 p : blue.points) {
    const nv::V2 rim = at(p);
    widest = std::max(widest, std::hypot(rim.x - centre.x, rim.y - centre.y));
  }
  EXPECT_NEAR(widest, 40, 2);

  key(nv::KeyEvent::kRight);
  EXPECT_EQ(editor.preview.guides.at(0).color, nv::axisColors[0]);

  // A face tilted about X turns about an oblique axis: black.
  restart(nvtest::box);
  editor.model.addFeature(nvtest::move(3, 2, {0, 0, 0}, 30, {1, 0, 0}));
  moveTo({20, 15 * std::cos(0.5236) - 20 * std::sin(0.5236), 15 * std::sin(0.5236) + 20 * std::cos(0.5236)});
  EXPECT_EQ(editor.preview.guides.at(0).color, (nv::Rgba{0, 0, 0, 1}));
}

}  // namespace
