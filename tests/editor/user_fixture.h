// An editor driven as a user drives it: the pointer moved to world points
// through the fixed camera, clicks, drags, typed values and keys, with the
// recording host listening.
#pragma once

#include "editor/editor.h"
#include "editor_fixtures.h"
#include "expect_v3.h"
#include "fake_host.h"

#include <gtest/gtest.h>

#include <string>

namespace nvtest {

struct UserTest : ::testing::Test {
  FakeHost host;
  nv::Editor editor{host};

  void SetUp() override { fixCamera(editor.view); }

  nv::MouseEvent eventAt(nv::V3 world, int clicks = 1, bool shift = false) {
    const nv::V2 pixel = pixelOf(editor.view, world);
    nv::MouseEvent e;
    e.x = pixel.x;
    e.y = pixel.y;
    e.clicks = clicks;
    e.shift = shift;
    return e;
  }

  void moveTo(nv::V3 world) { editor.mouseMove(eventAt(world)); }

  // The pointer moves to the point, presses and releases there.
  void click(nv::V3 world, int clicks = 1, bool shift = false) {
    const nv::MouseEvent e = eventAt(world, clicks, shift);
    editor.mouseMove(e);
    editor.mouseDown(e);
    editor.mouseUp(e);
  }

  // Press at one point, drag to the other, release there.
  void drag(nv::V3 from, nv::V3 to, bool shift = false) {
    const nv::MouseEvent press = eventAt(from, 1, shift), release = eventAt(to, 1, shift);
    editor.mouseMove(press);
    editor.mouseDown(press);
    editor.mouseDrag(release);
    editor.mouseUp(release);
  }

  // Text typed into the value box and confirmed with Return.
  void type(const std::string& text) { editor.typedValue(text); }

  void key(int kind) {
    nv::KeyEvent e;
    e.kind = kind;
    editor.keyDown(e);
  }

  nv::Tool& tool() { return *editor.activeTool; }

  // The shapes of the sketch step `id`; fails the test when there is none.
  const std::vector<nv::Shape2D>& shapesOf(int id) {
    static const std::vector<nv::Shape2D> none;
    const nv::Feature* step = editor.model.findFeature(id);
    EXPECT_TRUE(step && step->sketch) << "no sketch step " << id;
    return step && step->sketch ? step->sketch->shapes : none;
  }
};

}  // namespace nvtest
