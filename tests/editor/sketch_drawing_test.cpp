// What the four sketch drawing tools share: the place a shape goes, decided
// where its first point lands, and the size guard.
#include "editor/sketch_drawing.h"
#include "model/step_fixtures.h"
#include "user_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace {

// Draws with one tool from `a` towards `b` (both on the same plane) and ends
// the shape; its first point is `a`.
struct Gesture {
  const char* tool;
  std::function<void(nvtest::UserTest&, nv::V3 a, nv::V3 b)> draw;
};

const Gesture kGestures[] = {
    {"rectangle",
     [](nvtest::UserTest& t, nv::V3 a, nv::V3 b) {
       t.editor.setTool(4);
       t.click(a);
       t.click(b);
     }},
    {"circle",
     [](nvtest::UserTest& t, nv::V3 a, nv::V3 b) {
       t.editor.setTool(5);
       t.click(a);
       t.click(b);
     }},
    {"line",
     [](nvtest::UserTest& t, nv::V3 a, nv::V3 b) {
       t.editor.setTool(2);
       t.click(a);
       t.click(b);
       t.key(nv::KeyEvent::kReturn);
     }},
    {"arc",
     [](nvtest::UserTest& t, nv::V3 a, nv::V3 b) {
       t.editor.setTool(3);
       t.click(a);
       t.click(b);
       t.click((a + b) * 0.5 + nv::V3{-2, 2, 0});
     }},
};

struct SketchDrawing : nvtest::UserTest {
  // The world point of a shape's first point in its sketch's plane.
  nv::V3 firstPoint(const nv::Feature& step, int shape) {
    const nv::P2 p = step.sketch->shapes.at(shape).pts.at(0);
    return nv::worldPoint(editor.scene().sketches.at(step.id).plane, p.x, p.y);
  }
};

TEST_F(SketchDrawing, OnAFlatFaceTheShapeAttachesToIt) {
  for (const Gesture& g : kGestures) {
    SCOPED_TRACE(g.tool);
    editor.model.setFeatures({});
    nvtest::box(editor);  // its top face at height 20
    const nv::V3 a{10, 10, 20};
    g.draw(*this, a, {25, 18, 20});
    ASSERT_EQ(editor.model.features.size(), 3u);
    const nv::Feature& step = editor.model.features.back();
    ASSERT_TRUE(step.sketch && step.sketch->attach);
    EXPECT_EQ(step.sketch->attach->owner, 2);
    EXPECT_FALSE(step.sketch->attach->sketch);
    nvtest::expectNear(step.sketch->plane.n, {0, 0, 1});
    EXPECT_NEAR(step.sketch->plane.origin.z, 20, 1e-9);
    nvtest::expectNear(firstPoint(step, 0), a, 1e-6);
  }
}

// Sketch 1 lies on the ground; sketch 2, the last step, on a plane 5 higher,
// so only the region under the first point leads back to sketch 1.
TEST_F(SketchDrawing, OnASketchRegionTheShapeJoinsThatSketch) {
  nv::Plane raised;
  raised.origin = {0, 0, 5};
  for (const Gesture& g : kGestures) {
    SCOPED_TRACE(g.tool);
    editor.model.setFeatures({nvtest::rectSketch(1, 0, 0, 40, 30),
                              nvtest::rectSketch(2, -60, -60, 20, 20, raised)});
    const nv::V3 a{10, 10, 0};
    g.draw(*this, a, {25, 18, 0});
    ASSERT_EQ(editor.model.features.size(), 2u);
    const nv::Feature& sketch = editor.model.features[0];
    ASSERT_EQ(sketch.sketch->shapes.size(), 2u);
    EXPECT_EQ(sketch.sketch->shapes[1].id, 2);
    nvtest::expectNear(firstPoint(sketch, 1), a, 1e-6);
    EXPECT_EQ(editor.currentStep, 1);
  }
}

// Escape in the middle of a shape drops it and asks for the first point
// again: "opposite corner" while nothing is being drawn would mislead.
TEST_F(SketchDrawing, EscapeShowsTheFirstPromptAgain) {
  const struct {
    int tool;
    int clicks;  // points placed before Escape
  } cases[] = {{2, 1}, {3, 1}, {3, 2}, {4, 1}, {5, 1}};
  const nv::V3 points[] = {{5, 5, 0}, {25, 5, 0}};
  for (const auto& c : cases) {
    editor.setTool(c.tool);
    const std::string first = tool().prompt;
    for (int k = 0; k < c.clicks; ++k) click(points[k]);
    ASSERT_NE(tool().prompt, first) << c.tool;
    key(nv::KeyEvent::kEscape);
    EXPECT_EQ(tool().prompt, first) << c.tool << " after " << c.clicks;
    EXPECT_TRUE(editor.model.features.empty()) << c.tool;
  }
}

TEST(DrawableSize, FiniteAndAtLeastAMillionthAcross) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double size;
    bool drawable;
  } cases[] = {{5, true},  {-3, true}, {1e-6, true},  {-1e-6, true},  {5e-7, false},
               {0, false}, {nan, false}, {inf, false}, {-inf, false}};
  for (const auto& c : cases) EXPECT_EQ(nv::drawableSize(c.size), c.drawable) << c.size;
}

}  // namespace
