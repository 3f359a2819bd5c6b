// The Orbit, Pan and Zoom tools driven through the editor.
#include "user_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// Plays mouse presses, drags and releases into the editor and reads back its camera. The table
// test makes the same move directly on a second camera and compares the two, so it checks how a
// drag is translated and takes the camera's own arithmetic as given. The other tests cover drags
// without a press, the prompts and the zoom target.
struct CameraTools : nvtest::UserTest {
  static nv::MouseEvent at(double x, double y, bool shift = false) {
    nv::MouseEvent e;
    e.x = x;
    e.y = y;
    e.shift = shift;
    return e;
  }

  // Press at (400, 300), drag by (dx, dy) in two steps, release.
  void dragBy(double dx, double dy, bool shift) {
    editor.mouseDown(at(400, 300, shift));
    // Halving the drag shows that each step counts from the last position: for dx = 20 the steps
    // add 10 + 10, while measuring both from the press would add 10 + 20.
    editor.mouseDrag(at(400 + dx / 2, 300 + dy / 2, shift));
    editor.mouseDrag(at(400 + dx, 300 + dy, shift));
    editor.mouseUp(at(400 + dx, 300 + dy, shift));
  }
};

TEST_F(CameraTools, DragsMoveTheCamera) {
  struct Case {
    const char* what;
    int tool;
    double dx, dy;
    bool shift;
    std::function<void(nv::View&)> expected;  // the same move made on a bare camera
  };
  const Case cases[] = {
      {"orbit", 14, 20, -10, false, [](nv::View& v) { v.orbit(20, -10); }},
      {"orbit with Shift pans", 14, 20, -10, true, [](nv::View& v) { v.pan(20, -10); }},
      {"pan", 15, -30, 12, false, [](nv::View& v) { v.pan(-30, 12); }},
      {"zoom, dragged up", 16, 0, 10, false, [](nv::View& v) { v.distance *= std::pow(1.01, -10); }},
      {"zoom, dragged down", 16, 5, -10, false, [](nv::View& v) { v.distance *= std::pow(1.01, 10); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    nvtest::fixCamera(editor.view);
    editor.setTool(c.tool);
    nv::View expected;
    nvtest::fixCamera(expected);
    c.expected(expected);
    // Drops the calls recorded during setTool, so the redraws counted below come from the drag
    // alone.
    host.forget();
    dragBy(c.dx, c.dy, c.shift);
    const nv::View& v = editor.view;
    EXPECT_NEAR(v.azimuth, expected.azimuth, 1e-12);
    EXPECT_NEAR(v.elevation, expected.elevation, 1e-12);
    EXPECT_NEAR(v.distance, expected.distance, 1e-9);
    nvtest::expectNear(v.target, expected.target, 1e-9);
    EXPECT_GE(host.count("redraw"), 2);
    EXPECT_TRUE(editor.model.features.empty());
    EXPECT_TRUE(tool().preview.guides.empty() && !tool().preview.inference);
  }
}

TEST_F(CameraTools, NothingMovesWithoutAPressAndTheFirstStepStartsAtThePress) {
  editor.setTool(14);
  editor.mouseDrag(at(500, 300));
  EXPECT_DOUBLE_EQ(editor.view.azimuth, -1.05);
  editor.mouseDown(at(100, 300));
  editor.mouseDrag(at(110, 300));
  // Moving 10 to the right of the press turns the camera by 0.08; the stray drag to x = 500 must
  // not become the starting point.
  EXPECT_NEAR(editor.view.azimuth, -1.05 - 0.08, 1e-12);
  editor.mouseUp(at(110, 300));
  editor.mouseDrag(at(200, 300));
  EXPECT_NEAR(editor.view.azimuth, -1.05 - 0.08, 1e-12);
}

TEST_F(CameraTools, PromptsByTool) {
  const char* const prompts[] = {"Drag to orbit. Shift-drag pans.", "Drag to pan.",
                                 "Drag up to zoom in, down to zoom out."};
  for (int i = 0; i < 3; ++i) {
    editor.setTool(14 + i);
    EXPECT_EQ(tool().prompt, prompts[i]);
    EXPECT_EQ(tool().label, "");
  }
}

// Zooming about the centre of the view keeps the target under it.
TEST_F(CameraTools, ZoomKeepsTheCentreInPlace) {
  editor.setTool(16);
  editor.view.target = {10, 5, 0};
  dragBy(0, -25, false);
  nvtest::expectNear(editor.view.target, {10, 5, 0}, 1e-9);
  // The two steps of -12.5 multiply to 1.01^25, about 1.28, so the distance grows from 300 to
  // about 385.
  EXPECT_NEAR(editor.view.distance, 300 * std::pow(1.01, 25), 1e-9);
}

}  // namespace
