// A real GL frame of a real editor: one off-screen 800 x 600 context for the
// whole program, and per test an editor with the fake host, the default
// camera and a model built from steps through the real kernel.
#pragma once

#include "editor/editor.h"
#include "editor/editor_fixtures.h"
#include "editor/fake_host.h"
#include "frame.h"
#include "offscreen_gl.h"

#include <gtest/gtest.h>

#include <memory>

namespace nvtest {

constexpr int kFrameWidth = 800;
constexpr int kFrameHeight = 600;

class RenderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gl_ = std::make_unique<OffscreenGl>(kFrameWidth, kFrameHeight); }
  static void TearDownTestSuite() { gl_.reset(); }

  void SetUp() override {
    ASSERT_TRUE(gl_->ok()) << gl_->error();
    fixCamera(view());  // 800 x 600, the frame's size
  }

  nv::View& view() { return editor.view; }
  const nv::ModelState& scene() const { return editor.scene(); }

  // A sketch of one rectangle on the ground; returns its step id.
  int addRectangle(double x, double y, double w, double h) {
    const int id = editor.model.nextId++;
    editor.model.addFeature(rectSketch(id, x, y, w, h));
    return id;
  }
  // Pushes the region of sketch `sketchId` by `height`; returns the body id.
  int push(int sketchId, double height) {
    const int id = editor.model.nextId++;
    editor.model.addFeature(pushPull(id, regionRef(scene(), sketchId), height));
    return id;
  }
  // A box standing on the ground: a rectangle pushed up.
  int addBox(double x, double y, double w, double h, double height) {
    return push(addRectangle(x, y, w, h), height);
  }
  // A box body of its own, in no model state (as overlaps and ghosts are).
  static std::shared_ptr<nv::Body> looseBox(double x, double y, double w, double h,
                                            double height) {
    nv::Model model;
    model.addFeature(rectSketch(1, x, y, w, h));
    model.addFeature(pushPull(2, regionRef(model.states.back(), 1), height));
    return model.states.back().bodyAt(2);
  }

  Frame renderFrame() {
    view().render();
    return Frame::read(kFrameWidth, kFrameHeight);
  }

  // Where a world point lands in the frame, in whole pixels.
  void pixelOf(nv::V3 point, int& x, int& y) {
    const nv::V2 p = nvtest::pixelOf(view(), point);
    x = static_cast<int>(p.x);
    y = static_cast<int>(p.y);
    ASSERT_TRUE(x >= 0 && x < kFrameWidth && y >= 0 && y < kFrameHeight);
  }
  Rgb colorAt(const Frame& frame, nv::V3 point) {
    int x = 0, y = 0;
    pixelOf(point, x, y);
    return frame.at(x, y);
  }
  template <class Test>
  bool anyNear(const Frame& frame, nv::V3 point, Test test) {
    int x = 0, y = 0;
    pixelOf(point, x, y);
    return frame.anyNear(x, y, 2, test);
  }

  // The background gradient at row y, bottom (0.98 grey) to top (light blue).
  static Rgb backgroundAt(int y) {
    const double t = (y + 0.5) / kFrameHeight;
    return rgb(0.98 + (0.8 - 0.98) * t, 0.98 + (0.88 - 0.98) * t, 0.98 + (0.95 - 0.98) * t);
  }
  bool isBackground(const Frame& frame, nv::V3 point) {
    int x = 0, y = 0;
    pixelOf(point, x, y);
    return colorDistance(frame.at(x, y), backgroundAt(y)) <= kTolerance;
  }

  static constexpr int kTolerance = 3;  // per channel, of 255
  FakeHost host;
  nv::Editor editor{host};

 private:
  static inline std::unique_ptr<OffscreenGl> gl_;
};

}  // namespace nvtest
