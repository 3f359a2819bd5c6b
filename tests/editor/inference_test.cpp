/*
 * Checks how a cursor pixel becomes a 3D point: which snap wins, within how many pixels, and which
 * plane a first click starts on. The tests work backwards: px projects a known world point, across
 * or along nudges the pixel by a set amount, and the active tool's answer is compared with the
 * geometry. Projection and tool share editor.view, so a view change has to come before both. Two
 * tests without an editor pin down the plane frames and the snap names.
 */
#include "command_fixtures.h"
#include "editor/inference.h"
#include "expect_v3.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using nv::InferenceKind;
using nv::V2;
using nv::V3;

TEST(PlaneFromNormal, FramesDependOnlyOnTheNormal) {
  struct Case {
    V3 normal, x, y;
  };
  // Where the normal is not vertical, x is the horizontal direction z cross n: for (3,4,0) that is
  // (-4,3,0)/5 = (-0.8,0.6,0). A vertical normal makes that product zero, so x is world X there,
  // and y = n cross x turns to -Y for a downward normal.
  const Case cases[] = {
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {1, 0, 0}, {0, -1, 0}},
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
      {{0, 0, 5}, {1, 0, 0}, {0, 1, 0}},  {{3, 4, 0}, {-0.8, 0.6, 0}, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    const nv::Plane p = nv::planeFromNormal({1, 2, 3}, c.normal);
    nvtest::expectNear(p.origin, {1, 2, 3});
    // The input need not have unit length: (0,0,5) must come back as (0,0,1).
    nvtest::expectNear(p.n, c.normal * (1 / nv::length(c.normal)));
    nvtest::expectNear(p.x, c.x);
    nvtest::expectNear(p.y, c.y);
  }
}

TEST(InferenceName, NamesTheSnapsThatHaveOne) {
  EXPECT_STREQ(nv::inferenceName(InferenceKind::Endpoint, 0), "Endpoint");
  EXPECT_STREQ(nv::inferenceName(InferenceKind::OnEdge, 0), "On Edge");
  EXPECT_STREQ(nv::inferenceName(InferenceKind::Center, 0), "Center");
  EXPECT_STREQ(nv::inferenceName(InferenceKind::OnAxis, 2), "On Blue Axis");
  // Axis 3 stands for a direction of the working plane rather than a world axis, as in the oblique
  // case further down, and it has no name. The result is then a null pointer, not an empty string.
  EXPECT_EQ(nv::inferenceName(InferenceKind::OnAxis, 3), nullptr);
  EXPECT_EQ(nv::inferenceName(InferenceKind::OnPlane, 0), nullptr);
  EXPECT_EQ(nv::inferenceName(InferenceKind::Free, 0), nullptr);
}

// The 40 x 30 x 20 box seen by the fixed camera.
struct Inference : nvtest::EditorTest {
  nv::Tool& tool() { return *editor.activeTool; }
  V2 px(V3 p) { return nvtest::pixelOf(editor.view, p); }
  // The pixel `pixels` away from the image of `at` across the screen image
  // of the line through `at` along `along`, on the side of `towards`.
  V2 across(V3 at, V3 along, double pixels, V3 towards) {
    // A straight line stays straight on the screen, so two projected points give its direction.
    // The line must not run towards the eye: both points would share a pixel and len would be
    // zero.
    const V2 a = px(at), b = px(at + along);
    double nx = -(b.y - a.y), ny = b.x - a.x;
    const double len = std::hypot(nx, ny);
    nx /= len;
    ny /= len;
    const V2 t = px(towards);
    // A line has two normals on the screen. A negative dot product means the chosen one points
    // away from the image of `towards`, so it is reversed.
    if ((t.x - a.x) * nx + (t.y - a.y) * ny < 0) {
      nx = -nx;
      ny = -ny;
    }
    return {a.x + nx * pixels, a.y + ny * pixels};
  }
  // `pixels` from the image of `at` towards the image of `towards`.
  V2 along(V3 at, V3 towards, double pixels) {
    // The two points must project to different pixels, or the division by len fails.
    const V2 a = px(at), t = px(towards);
    const double len = std::hypot(t.x - a.x, t.y - a.y);
    return {a.x + (t.x - a.x) / len * pixels, a.y + (t.y - a.y) / len * pixels};
  }
};

TEST_F(Inference, EachStepDecidesInItsTurn) {
  nvtest::box(editor);
  // The corner and onEdge lie on the box's top front edge, y = 0 and z = 20. The reference is on
  // the ground, 20 to the right of the box, so its axis lines can be tested away from the box's
  // own edges.
  const V3 corner{40, 0, 20}, onEdge{10, 0, 20}, ref{60, 15, 0};
  const double tol = editor.sceneRadius() * 1e-4;
  // The normal (1,1,1) gives x = (-1,1,0)/sqrt 2 and y = (-1,-1,2)/sqrt 6. Neither is parallel to
  // a world axis, so a hit on them cannot be mistaken for axis 0, 1 or 2.
  const nv::Plane oblique = nv::planeFromNormal(ref, {1, 1, 1});
  nv::Plane above;  // z = 1000, behind the camera's view
  above.origin = {0, 0, 1000};
  nv::Plane nearTop;
  nearTop.origin = {0, 0, 20 + 2 * tol};

  struct Case {
    const char* name;
    // A function, so the pixel is computed when the row runs. The lambdas capture the locals above
    // by reference, which must therefore outlive the table.
    std::function<V2()> cursor;
    std::optional<nv::Plane> plane;
    std::optional<V3> reference;
    std::optional<int> lock;
    InferenceKind kind;
    // Also compared for kinds that have no axis, where 0 is expected.
    int axis;
    std::function<void(const nv::Inference&)> check;
  };
  auto none = [](const nv::Inference&) {};
  // Rows come in pairs around a limit: a point wins at 8.9 px but not at 9, an edge at 4.9 but not
  // at 5, an axis at 11.5 but not at 12.5. The first row aims at a box corner and still expects
  // the X line through the reference, so a lock with a reference beats a point snap; without a
  // reference the lock has no effect.
  const Case cases[] = {
      {"lock X from a reference", [&] { return px({0, 0, 20}); }, std::nullopt, ref, 0, InferenceKind::OnAxis, 0,
       [&](const nv::Inference& i) { EXPECT_NEAR(i.point.y, 15, 1e-9); EXPECT_NEAR(i.point.z, 0, 1e-9); }},
      {"lock without a reference", [&] { return px(corner); }, std::nullopt, std::nullopt, 0,
       InferenceKind::Endpoint, 0, none},
      {"point at 8.9 px", [&] { return along(corner, {40, 30, 20}, 8.9); }, std::nullopt, std::nullopt,
       std::nullopt, InferenceKind::Endpoint, 0, [&](const nv::Inference& i) { nvtest::expectNear(i.point, corner); }},
      {"point at 9 px, on its edge", [&] { return along(corner, {0, 0, 20}, 9); }, std::nullopt, std::nullopt,
       std::nullopt, InferenceKind::OnEdge, 0, none},
      {"edge at 4.9 px", [&] { return across(onEdge, {1, 0, 0}, 4.9, {10, 10, 20}); }, std::nullopt,
       std::nullopt, std::nullopt, InferenceKind::OnEdge, 0, none},
      {"edge at 5 px: the face", [&] { return across(onEdge, {1, 0, 0}, 5.0, {10, 10, 20}); }, std::nullopt,
       std::nullopt, std::nullopt, InferenceKind::OnFace, 0,
       [&](const nv::Inference& i) { EXPECT_NEAR(i.point.z, 20, 1e-9); }},
      {"Y axis at 11.5 px", [&] { return across(ref + V3{0, 20, 0}, {0, 1, 0}, 11.5, {80, 35, 0}); },
       std::nullopt, ref, std::nullopt, InferenceKind::OnAxis, 1,
       [&](const nv::Inference& i) { EXPECT_NEAR(i.point.x, 60, 1e-9); }},
      {"Y axis at 12.5 px: the ground", [&] { return across(ref + V3{0, 20, 0}, {0, 1, 0}, 12.5, {80, 35, 0}); },
       std::nullopt, ref, std::nullopt, InferenceKind::OnPlane, 0,
       [&](const nv::Inference& i) { EXPECT_NEAR(i.point.z, 0, 1e-9); }},
      {"on the reference itself", [&] { return px(ref); }, std::nullopt, ref, std::nullopt,
       InferenceKind::OnPlane, 0, [&](const nv::Inference& i) { nvtest::expectNear(i.point, ref, 1e-6); }},
      {"a corner 2 tol off the plane", [&] { return px(corner); }, nearTop, std::nullopt, std::nullopt,
       InferenceKind::OnPlane, 0, [&](const nv::Inference& i) { EXPECT_NEAR(i.point.z, nearTop.origin.z, 1e-9); }},
      {"a plane behind the eye", [&] { return V2{20, 580}; }, above, std::nullopt, std::nullopt,
       InferenceKind::OnPlane, 0, [&](const nv::Inference& i) { EXPECT_NEAR(i.point.z, 1000, 1e-6); }},
      {"an oblique plane's own axes", [&] { return across(ref + oblique.x * 20, oblique.x, 3, ref + oblique.y * 9); },
       oblique, ref, std::nullopt, InferenceKind::OnAxis, 3, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Assigned for every row, since an empty lock must also clear the one left by the row before.
    tool().axisLock = c.lock;
    const nv::Inference i = tool().inferPoint(c.cursor(), c.plane, c.reference);
    EXPECT_EQ(i.kind, c.kind);
    EXPECT_EQ(i.axis, c.axis);
    c.check(i);
  }
}

TEST_F(Inference, LookingUpFindsNoGround) {
  editor.view.target = {0, 0, 100};  // the eye above the ground, looking up
  editor.view.elevation = -0.2;
  V3 o, d;
  // Taken after the view is changed, so that this ray and the tool's come from the same camera.
  editor.view.unproject({400, 500}, o, d);
  const nv::Inference i = tool().inferPoint({400, 500}, std::nullopt, std::nullopt);
  EXPECT_EQ(i.kind, InferenceKind::Free);
  // With nothing to hit, the point is still defined: it lies on the cursor's ray, view.distance
  // times d from its origin.
  nvtest::expectNear(i.point, o + d * editor.view.distance);
}

// A lock sets the plane's normal and prevents attachment. Without one, a flat face gives its own
// plane and an attachment, and a sketch region gives the sketch's id.
TEST_F(Inference, StartPlaneFollowsWhatTheFirstPointLandsOn) {
  nvtest::boxWithCylinder(editor);  // body 2: box to z 20, cylinder r 5 at (20, 15) to z 30
  editor.model.addFeature(nvtest::rectSketch(5, 60, 0, 10, 10));
  // The offset from the cylinder's centre is (2.47, -4.35), whose length is 5.0, the radius.
  // Height 25 is halfway between the box top and the cylinder top.
  const V3 side{22.47, 10.65, 25};  // on the cylinder, facing the camera
  struct Case {
    const char* name;
    V3 at;
    std::optional<int> lock;
    V3 normal;
    std::optional<double> height;  // of the point and the plane origin
    bool attach;
    std::optional<int> sketch;
  };
  // The same pixel at (30, 5, 20) serves three rows, so the differences there come from the lock
  // alone. A curved face offers no plane, so the point drops to the ground at height 0; aiming at
  // 29.8, just below the rim, snaps to the edge and gives 30.
  const Case cases[] = {
      {"lock up", {30, 5, 20}, 2, {0, 0, 1}, 20, false, std::nullopt},
      {"lock right", {30, 5, 20}, 0, {1, 0, 0}, 20, false, std::nullopt},
      {"region", {65, 5, 0}, std::nullopt, {0, 0, 1}, 0, false, 5},
      {"flat face", {30, 5, 20}, std::nullopt, {0, 0, 1}, 20, true, std::nullopt},
      {"curved face", side, std::nullopt, {0, 0, 1}, 0, false, std::nullopt},
      {"edge of a curved face", {22.47, 10.65, 29.8}, std::nullopt, {0, 0, 1}, 30, false, std::nullopt},
      {"ground", {60, 40, 0}, std::nullopt, {0, 0, 1}, 0, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tool().axisLock = c.lock;
    const nv::StartPlane s = tool().inferStartPlane(px(c.at));
    nvtest::expectNear(s.plane.n, c.normal);
    // The offset has no part along the normal, so the start point lies in the plane even where it
    // differs from the plane's origin.
    EXPECT_NEAR(nv::dot(s.point - s.plane.origin, s.plane.n), 0, 1e-9);
    if (c.height) {
      EXPECT_NEAR(s.point.z, *c.height, 1e-6);
      EXPECT_NEAR(s.plane.origin.z, *c.height, 1e-6);
    }
    EXPECT_EQ(s.attach.has_value(), c.attach);
    if (s.attach) {
      EXPECT_EQ(s.attach->owner, 2);
      EXPECT_FALSE(s.attach->sketch);
      // Picks again at the same pixel to learn which face was hit, so the expected name comes from
      // the body and is not written into the test.
      const auto face = editor.view.pickFace(px(c.at), true, true, false, {});
      EXPECT_EQ(s.attach->name, editor.scene().bodyAt(2)->faceName(face->face));
      nvtest::expectNear(s.attach->normal, {0, 0, 1});
    }
    // Separate from attach: the region row expects sketch 5 with no attachment.
    EXPECT_EQ(s.sketchId, c.sketch);
  }
}

}  // namespace
