/*
 * Checks the camera on its own and as part of an editor: projection, framing, orbit, pan, zoom and
 * the cached matrix. The pure geometry runs on a lone View with a fixed camera in a view of 800 x
 * 600 pixels. The tests of redraws and hovering use an Editor with a FakeHost that records the
 * calls it gets. Those recorders are cleared just before the action under test, so that earlier
 * set-up calls are not counted.
 */
#include "editor/editor.h"
#include "editor/view.h"
#include "editor_fixtures.h"
#include "expect_v3.h"
#include "fake_host.h"
#include "spy_tool.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using nv::V2;
using nv::V3;

struct Angles {
  double azimuth, elevation;
  bool ortho;
};

// Includes views from below, one almost straight down at elevation 1.5, and an azimuth of 7.5,
// which is more than a full turn.
const Angles kAngles[] = {
    {-1.05, 0.55, false}, {0.3, -1.2, false}, {2.9, 1.5, false}, {7.5, 0.0, false},
    {-1.05, 0.55, true},  {0.3, -1.2, true},  {2.9, 1.5, true},
};

nv::View cameraAt(const Angles& a) {
  nv::View view;
  nvtest::fixCamera(view);
  // A target away from the origin, so that a missing translation would show.
  view.target = {12, -7, 3};
  view.azimuth = a.azimuth;
  view.elevation = a.elevation;
  view.ortho = a.ortho;
  return view;
}

// Takes away the part of d that runs along the ray and measures the rest. The direction must have
// length 1.
double distanceToRay(V3 p, V3 origin, V3 direction) {
  V3 d = p - origin;
  return nv::length(d - nv::dot(d, direction) * direction);
}

TEST(Camera, ViewMatrixIsOrthonormalAndTheTargetProjectsToTheCentre) {
  for (const Angles& a : kAngles) {
    nv::View view = cameraAt(a);
    nv::Mat4 m = view.viewMatrix();
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        // The dot product of two axes, each read from the first three of four entries: 1 for an
        // axis with itself, 0 for two different ones.
        double d = m[4 * i] * m[4 * j] + m[4 * i + 1] * m[4 * j + 1] + m[4 * i + 2] * m[4 * j + 2];
        EXPECT_NEAR(d, i == j ? 1 : 0, 1e-12) << a.azimuth << " " << i << j;
      }
    }
    V2 centre = nvtest::pixelOf(view, view.target);
    EXPECT_NEAR(centre.x, 400, 1e-9);
    EXPECT_NEAR(centre.y, 300, 1e-9);
  }
}

TEST(Camera, ProjectAndUnprojectRoundTrip) {
  const V3 points[] = {{0, 0, 0}, {40, 30, 20}, {-80, 15, 60}, {5, -90, -10}};
  for (const Angles& a : kAngles) {
    nv::View view = cameraAt(a);
    for (V3 p : points) {
      V2 pixel = nvtest::pixelOf(view, p);
      V3 origin, direction;
      view.unproject(pixel, origin, direction);
      EXPECT_NEAR(nv::length(direction), 1, 1e-12);
      // A pixel holds no depth, so the point can only be found again somewhere along the ray.
      EXPECT_LT(distanceToRay(p, origin, direction), 1e-6) << a.azimuth << " " << a.ortho;
      // The ray runs from the near plane towards the point.
      EXPECT_GT(nv::dot(p - origin, direction), 0);
    }
  }
}

TEST(Camera, PointsBehindTheEye) {
  nv::View view;
  nvtest::fixCamera(view);
  // back() points from the scene towards the eye, so this lies 10 behind the camera.
  const V3 behind = view.eye() + 10 * view.back();
  // Preset to a value that shows whether project wrote to the pixel when it failed.
  V2 pixel{-5, -5};
  EXPECT_FALSE(view.project(behind, pixel));
  EXPECT_EQ(pixel.x, -5);
  // The size is 2 tan(fov / 2) x depth / view height. Behind the eye the depth is held at 0.001 in
  // place of a negative value.
  const double atDepth = 2 * std::tan(view.fov / 2) * 0.001 / 600;
  EXPECT_DOUBLE_EQ(view.pixelSize(behind), atDepth);
  EXPECT_DOUBLE_EQ(view.pixelSize(view.target), 2 * std::tan(view.fov / 2) * 300 / 600);
  view.ortho = true;
  // In an orthographic view the camera distance of 300 counts for every point, even one behind the
  // eye.
  EXPECT_DOUBLE_EQ(view.pixelSize(behind), 2 * std::tan(view.fov / 2) * 300 / 600);
}

TEST(Camera, ZoomExtentsFramesTheVisibleModel) {
  struct Case {
    const char* name;
    void (*build)(nv::Editor&);
    V3 target;
    double distance;
  };
  // The framing distance is radius / sin(fov / 2) x 1.05. For the 40 x 30 x 20 box the radius is
  // half the diagonal, about 26.9, which gives about 94. The cube's own radius of 1.73 is raised
  // to a minimum of 5, hence 17.46. An empty model frames a default box around (0, 0, 20).
  const double sinHalf = std::sin(0.6108652381980153 / 2);
  const Case cases[] = {
      {"empty", [](nv::Editor&) {}, {0, 0, 20}, 304.4067589160461},
      {"tiny cube",
       [](nv::Editor& e) {
         // The sketch goes in first, because regionRef looks for its region in the built scene.
         e.model.addFeature(nvtest::rectSketch(1, 0, 0, 2, 2));
         e.model.addFeature(nvtest::pushPull(2, nvtest::regionRef(e.scene(), 1), 2));
       },
       {1, 1, 1},
       17.45892499797097},
      {"box", nvtest::box, {20, 15, 10}, std::sqrt(2900.0) / 2 / sinHalf * 1.05},
  };
  for (const Case& c : cases) {
    nvtest::FakeHost host;
    nv::Editor editor(host);
    c.build(editor);
    // Set to other values to show that framing leaves the angle and the projection alone.
    editor.view.azimuth = 0.4;
    editor.view.ortho = true;
    host.forget();
    editor.view.zoomExtents();
    nvtest::expectNear(editor.view.target, c.target, 1e-6);
    EXPECT_NEAR(editor.view.distance, c.distance, 1e-6) << c.name;
    EXPECT_EQ(editor.view.azimuth, 0.4);
    EXPECT_TRUE(editor.view.ortho);
    EXPECT_EQ(host.count("redraw"), 1) << c.name;
  }
}

TEST(Camera, SetViewAnglesSetsThemUnclampedAndFrames) {
  nvtest::FakeHost host;
  nv::Editor editor(host);
  // 1.5699 is beyond the 1.55 at which orbit stops. The distance checked below is the one for an
  // empty model, so the call also framed.
  editor.view.setViewAngles(0.25, 1.5699);
  EXPECT_EQ(editor.view.azimuth, 0.25);
  EXPECT_EQ(editor.view.elevation, 1.5699);
  EXPECT_NEAR(editor.view.distance, 304.4067589160461, 1e-9);
}

TEST(Camera, OrbitClampsTheElevationButNotTheAzimuth) {
  nv::View view;
  nvtest::fixCamera(view);
  view.orbit(-100000, -100000);
  EXPECT_EQ(view.elevation, 1.55);
  // Each pixel turns the camera by 0.008, so 100000 pixels give 800, with no wrap to a full turn.
  EXPECT_DOUBLE_EQ(view.azimuth, -1.05 + 800);
  view.orbit(10, 100000);
  EXPECT_EQ(view.elevation, -1.55);
  view.orbit(0, 10);
  EXPECT_EQ(view.elevation, -1.55);
}

TEST(Camera, PanMovesTheSceneWithThePointerAtTheTargetDepth) {
  for (bool ortho : {false, true}) {
    nv::View view;
    nvtest::fixCamera(view);
    view.ortho = ortho;
    // Copied before the pan, which moves the target itself. In perspective only points at this
    // depth follow the pointer exactly.
    const V3 marker = view.target;
    V2 before = nvtest::pixelOf(view, marker);
    view.pan(30, -12);
    V2 after = nvtest::pixelOf(view, marker);
    EXPECT_NEAR(after.x - before.x, 30, 1e-6);
    EXPECT_NEAR(after.y - before.y, -12, 1e-6);
  }
}

TEST(Camera, ZoomAtKeepsThePointUnderTheCursor) {
  for (bool ortho : {false, true}) {
    for (double factor : {0.5, 1.7}) {
      nv::View view;
      nvtest::fixCamera(view);
      view.ortho = ortho;
      const V2 cursor{250, 410};
      // The point under the cursor on the plane through the target facing the eye.
      V3 o, r;
      view.unproject(cursor, o, r);
      const V3 b = view.back();
      // Where the cursor's ray meets the plane through the target with normal b. It is worked out
      // before the zoom, which changes the camera the ray comes from.
      const V3 under = o + (nv::dot(view.target - o, b) / nv::dot(r, b)) * r;
      view.zoomAt(factor, cursor);
      EXPECT_DOUBLE_EQ(view.distance, 300 * factor);
      V2 now = nvtest::pixelOf(view, under);
      EXPECT_NEAR(now.x, cursor.x, 1e-6) << ortho << " " << factor;
      EXPECT_NEAR(now.y, cursor.y, 1e-6) << ortho << " " << factor;
    }
  }
}

TEST(Camera, ZoomDistanceIsClamped) {
  nv::View view;
  nvtest::fixCamera(view);
  view.distance = 10;
  view.zoomAt(0.01, {400, 300});
  // 10 x 0.01 would be 0.1, below the lower limit of 0.5.
  EXPECT_EQ(view.distance, 0.5);
  view.distance = 20000;
  view.zoomAt(100, {400, 300});
  // 20000 x 100 would be 2000000, twice the upper limit.
  EXPECT_EQ(view.distance, 1e6);
}

TEST(Camera, WithoutAnEditorTheCameraMovesButReportsNothing) {
  nvtest::FakeHost host;
  nv::Editor editor(host);
  // A copy of the editor's view, cut off from the editor, so calls that reached the host would
  // show in its record.
  nv::View lone = editor.view;
  lone.editor = nullptr;
  host.forget();
  EXPECT_EQ(lone.sceneRadius(), 200);
  EXPECT_TRUE(lone.isVisible(1, false));
  lone.orbit(10, 10);
  lone.pan(5, 5);
  lone.zoomAt(0.5, {100, 100});
  lone.redraw();
  // Read after the moves, which do change a lone camera. Framing must not, as there is no model to
  // frame: setViewAngles below sets the angles and leaves target and distance.
  const V3 target = lone.target;
  const double distance = lone.distance;
  lone.zoomExtents();
  lone.setViewAngles(0.1, 0.2);
  EXPECT_EQ(lone.target, target);
  EXPECT_EQ(lone.distance, distance);
  EXPECT_EQ(lone.azimuth, 0.1);
  EXPECT_TRUE(host.calls.empty());
}

TEST(Camera, MovesRedrawAndRehoverTheActiveTool) {
  nvtest::FakeHost host;
  nv::Editor editor(host);
  nvtest::SpyTool& spy = nvtest::installSpy(editor);
  // Outside the view nothing hovers.
  spy.forget();
  host.forget();
  editor.view.orbit(5, 0);
  EXPECT_TRUE(spy.calls.empty());
  EXPECT_EQ(host.calls.front(), "redraw");
  // With a pointer position in the view, a camera move sends the tool a new hover at the same
  // pixel, since other geometry may now lie under it. The order of the host calls is part of the
  // check.
  editor.view.mousePoint = V2{120, 80};
  host.forget();
  spy.forget();
  editor.view.pan(3, 4);
  EXPECT_EQ(spy.calls, (std::vector<std::string>{"hover 120 80"}));
  EXPECT_EQ(host.calls,
            (std::vector<std::string>{"redraw", "redraw", "statusChanged", "cursorChanged"}));
}

TEST(Camera, VisibilityFollowsTheEditorsHiddenSets) {
  nvtest::FakeHost host;
  nv::Editor editor(host);
  // The flag of isVisible chooses the set: id 2 is hidden as a body but visible as a sketch.
  editor.hiddenBodies = {2};
  editor.hiddenSketches = {3};
  EXPECT_FALSE(editor.view.isVisible(2, false));
  EXPECT_TRUE(editor.view.isVisible(2, true));
  EXPECT_FALSE(editor.view.isVisible(3, true));
  EXPECT_TRUE(editor.view.isVisible(3, false));
}

TEST(Camera, CachedMatrixFollowsEveryInput) {
  nvtest::FakeHost host;
  nv::Editor editor(host);
  nv::View& view = editor.view;
  const nv::Mat4 first = view.viewProjection();
  EXPECT_EQ(&view.viewProjection(), &view.cachedMatrix);
  EXPECT_EQ(view.viewProjection(), first);
  EXPECT_EQ(view.cacheKey.size(), 10u);

  auto changes = [&](auto change) {
    // A copy is needed: viewProjection returns a reference to the cached matrix, and a reference
    // would be compared with itself.
    const nv::Mat4 before = view.viewProjection();
    change();
    return view.viewProjection() != before;
  };
  EXPECT_TRUE(changes([&] { view.width = 1000; }));
  EXPECT_TRUE(changes([&] { view.height = 500; }));
  EXPECT_TRUE(changes([&] { view.ortho = true; }));
  EXPECT_TRUE(changes([&] { view.target.z = 5; }));
  // A model far bigger than the default box moves the far plane.
  EXPECT_TRUE(changes([&] { editor.model.addFeature(nvtest::rectSketch(1, 0, 0, 400, 300)); }));
  // The control case: with no change the matrix must stay equal.
  EXPECT_FALSE(changes([] {}));
  // The field of view is not an input of the cache.
  EXPECT_FALSE(changes([&] { view.fov = 1; }));
}

}  // namespace
