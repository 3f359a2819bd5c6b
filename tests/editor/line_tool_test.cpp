// The line tool driven through the editor on the fixed camera.
#include "model/number_text.h"
#include "user_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr int kLineTool = 2;
const char* const kNextPrompt =
    "Select end point. Click the start point to close the shape; Return or Esc to finish.";

// Starts each test with the line tool active and offers three corners of a right angle on the
// ground, where sketch coordinates equal world x and y.
struct LineTool : nvtest::UserTest {
  // The world origin snaps exactly, so the shape can be closed on it.
  const nv::V3 a{0, 0, 0}, b{30, 0, 0}, c{30, 20, 0};

  void SetUp() override {
    UserTest::SetUp();
    editor.setTool(kLineTool);
  }

  void expectPoints(const nv::Shape2D& s, const std::vector<nv::V3>& want) {
    EXPECT_EQ(s.kind, nv::kPolyline);
    // The sizes must match before the loop indexes s.pts. A failed ASSERT leaves this helper but
    // not the test that called it.
    ASSERT_EQ(s.pts.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_NEAR(s.pts[i].x, want[i].x, 1e-6) << i;
      EXPECT_NEAR(s.pts[i].y, want[i].y, 1e-6) << i;
    }
  }
};

TEST_F(LineTool, AnUnfinishedPolylineIsKeptOpenWithTwoOrMorePoints) {
  struct Case {
    const char* how;
    std::function<void(LineTool&)> end;
  };
  const Case endings[] = {
      {"Escape", [](LineTool& t) { t.key(nv::KeyEvent::kEscape); }},
      {"Return", [](LineTool& t) { t.key(nv::KeyEvent::kReturn); }},
      {"another tool", [](LineTool& t) { t.editor.setTool(0); }},
  };
  for (const Case& ending : endings) {
    for (size_t placed : {1u, 2u, 3u}) {
      SCOPED_TRACE(testing::Message() << ending.how << " after " << placed << " points");
      // All nine combinations share one editor, so the model is emptied and the tool chosen again;
      // the "another tool" ending leaves tool 0 active.
      editor.model.setFeatures({});
      editor.setTool(kLineTool);
      const std::vector<nv::V3> points{a, b, c};
      for (size_t i = 0; i < placed; ++i) click(points[i]);
      ending.end(*this);
      // One point makes no line, so nothing may be added to the model.
      if (placed < 2) {
        EXPECT_TRUE(editor.model.features.empty());
        continue;
      }
      ASSERT_EQ(editor.model.features.size(), 1u);
      const nv::Shape2D& s = shapesOf(editor.model.features[0].id).at(0);
      expectPoints(s, std::vector<nv::V3>(points.begin(), points.begin() + placed));
      EXPECT_FALSE(s.closed);
    }
  }
}

TEST_F(LineTool, TheStartPointClosesTheShapeOnlyAfterThreePoints) {
  click(a);
  click(b);
  click(a);  // back to the start with two points: a third point, still drawing
  EXPECT_TRUE(editor.model.features.empty());
  EXPECT_EQ(tool().prompt, kNextPrompt);
  key(nv::KeyEvent::kEscape);
  // The return to the start is stored as an ordinary third point, so the line ends where it began
  // and yet is not closed.
  expectPoints(shapesOf(1).at(0), {a, b, a});
  EXPECT_FALSE(shapesOf(1).at(0).closed);

  editor.model.setFeatures({});
  click(a);
  click(b);
  click(c);
  click(a);
  // The fourth click finishes the shape by itself, with no Return or Escape.
  ASSERT_EQ(editor.model.features.size(), 1u);
  const nv::Shape2D& s = shapesOf(editor.model.features[0].id).at(0);
  // The closing click adds no fourth point: the shape keeps a, b and c, and the closed flag stands
  // for the last side.
  expectPoints(s, {a, b, c});
  EXPECT_TRUE(s.closed);
  // A result of 0 from rfind with position 0 means the prompt begins with this text, so the tool
  // is ready for a new shape.
  EXPECT_EQ(tool().prompt.rfind("Select start point.", 0), 0u);
}

TEST_F(LineTool, AClickOnTheLastPointAddsNothing) {
  click(a);
  click(b);
  click(b);
  key(nv::KeyEvent::kEscape);
  expectPoints(shapesOf(1).at(0), {a, b});
}

TEST_F(LineTool, TypedLengthAlongTheRubberBand) {
  struct Case {
    const char* text;
    nv::V3 pointer;
    bool accepted;
    nv::V3 placed;
  };
  // The length is measured from the last point towards the pointer, so -25 with the pointer at +X
  // lands on x = -25, and 1 in towards +Y becomes 25.4. Zero, a length too small to matter, nan
  // and plain words are refused.
  const Case cases[] = {
      {"25", {40, 0, 0}, true, {25, 0, 0}},
      {"-25", {40, 0, 0}, true, {-25, 0, 0}},
      {"1 in", {0, 40, 0}, true, {0, 25.4, 0}},
      {"0", {40, 0, 0}, false, {}},     // a point on the last one adds nothing
      {"1e-10", {40, 0, 0}, false, {}},
      {"25", a, false, {}},             // no direction
      {"nan", {40, 0, 0}, false, {}},
      {"long", {40, 0, 0}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    editor.model.setFeatures({});
    host.beeps = 0;
    click(a);
    // The pointer has to move before the value is typed, as it gives the direction.
    moveTo(c.pointer);
    type(c.text);
    EXPECT_EQ(host.beeps, c.accepted ? 0 : 1);
    // Keeps the two points of an accepted row and drops the single point of a refused one. The
    // line tool stays active, so the next row can start with a click.
    key(nv::KeyEvent::kEscape);
    if (c.accepted) {
      ASSERT_EQ(editor.model.features.size(), 1u);
      expectPoints(shapesOf(editor.model.features[0].id).at(0), {a, c.placed});
    } else {
      EXPECT_TRUE(editor.model.features.empty());
    }
  }
}

// Locked to Z on a horizontal plane, every new point falls back onto the
// last one: a typed length adds nothing and says so.
TEST_F(LineTool, TypedLengthThatAddsNothingBeeps) {
  key(nv::KeyEvent::kUp);
  click(a);
  moveTo(b);
  type("10");
  EXPECT_EQ(host.beeps, 1);
  // Under the lock this click adds nothing either; otherwise b would show up in the final points.
  click(b);
  key(nv::KeyEvent::kUp);  // lock off
  // The pointer is moved again so that the direction is found without the lock. The beep count
  // then stays at 1, because this 10 is accepted.
  moveTo(b);
  type("10");
  EXPECT_EQ(host.beeps, 1);
  key(nv::KeyEvent::kEscape);
  expectPoints(shapesOf(1).at(0), {a, {10, 0, 0}});
}

TEST_F(LineTool, RubberBandShowsLengthAndAxisColour) {
  click(a);
  // A pointer 0.3 off the X axis is close enough to snap, so y is expected to be exactly on the
  // axis.
  moveTo({20, 0.3, 0});
  const nv::Preview& p = tool().preview;
  ASSERT_TRUE(p.inference);
  EXPECT_EQ(p.inference->kind, nv::InferenceKind::OnAxis);
  EXPECT_NEAR(p.inference->point.y, 0, 1e-9);
  // The line starts at the origin and runs along X, so its length is the x of the snapped point.
  EXPECT_EQ(tool().valueText, nv::formatNumber(p.inference->point.x));
  ASSERT_EQ(p.guides.size(), 2u);
  // The second guide takes the colour of the axis that was hit, here index 0 for X.
  EXPECT_EQ(p.guides[1].color, nv::axisColors[0]);
  EXPECT_EQ(tool().label, "Length");
}

}  // namespace
