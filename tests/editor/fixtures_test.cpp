// The fixtures other editor tests rely on build what they promise.
#include "editor_fixtures.h"
#include "expect_v3.h"
#include "fake_host.h"

#include <gtest/gtest.h>

namespace {

// One fixture and what it must leave behind: the ids in the scene's order and the corners of the
// model's bounds.
struct Built {
  const char* name;
  void (*build)(nv::Editor&);
  std::vector<int> bodies;
  std::vector<int> sketches;
  nv::V3 min, max;
};

TEST(EditorFixtures, BuildWhatTheyPromise) {
  // The cylinder joins body 2 instead of making a new one: the top rises from 20 to 30 and no body
  // is added. The two cubes end at 10 + 2.5 + 10 = 22.5.
  const Built cases[] = {
      {"rectangle sketch", nvtest::rectangleSketch, {}, {1}, {0, 0, 0}, {40, 30, 0}},
      {"box", nvtest::box, {2}, {1}, {0, 0, 0}, {40, 30, 20}},
      {"box with cylinder", nvtest::boxWithCylinder, {2}, {1, 3}, {0, 0, 0}, {40, 30, 30}},
      {"two cubes 2.5 apart",
       [](nv::Editor& e) { nvtest::twoCubes(e, 2.5); },
       {2, 4},
       {1, 3},
       {0, 0, 0},
       {22.5, 10, 10}},
  };
  for (const Built& c : cases) {
    SCOPED_TRACE(c.name);
    nvtest::FakeHost host;
    nv::Editor editor(host);
    c.build(editor);
    EXPECT_TRUE(editor.model.errors.empty());
    EXPECT_EQ(editor.scene().bodyOrder, c.bodies);
    EXPECT_EQ(editor.scene().sketchOrder, c.sketches);
    nv::V3 lo, hi;
    editor.modelBounds(lo, hi);
    nvtest::expectNear(lo, c.min, 1e-6);
    nvtest::expectNear(hi, c.max, 1e-6);
  }
}

TEST(EditorFixtures, FixedCameraSeesTheOriginAtAKnownPixel) {
  // Width and azimuth start at odd values, so the known pixel shows that fixCamera sets the view
  // itself and does not lean on what it finds.
  nv::View view;
  view.width = 300;
  view.azimuth = 2;
  nvtest::fixCamera(view);
  const nv::V2 origin = nvtest::pixelOf(view, {0, 0, 0});
  EXPECT_NEAR(origin.x, 400, 1e-9);
  EXPECT_NEAR(origin.y, 300, 1e-9);
  const nv::V2 x = nvtest::pixelOf(view, {10, 0, 0});
  EXPECT_GT(x.x, origin.x);  // +X runs to the right from the default angles
}

}  // namespace
