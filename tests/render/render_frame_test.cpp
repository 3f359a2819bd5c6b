/*
 * Each test puts a model or preview into the fixture's editor, draws a frame through the real view
 * and reads pixels back where chosen world points project. Exact colours are compared within
 * kTolerance, tints by how far one channel leads the others, and absence by the background
 * gradient or by equality with an earlier frame. The editor is new for each test, but tests that
 * loop over cases reuse it, so each pass resets or replaces what the last one set.
 */
#include "render_fixture.h"

#include <algorithm>

namespace nvtest {
namespace {

using RenderFrame = RenderTest;

bool isRed(const Rgb& c) { return c.r > c.g + 80 && c.r > c.b + 80; }
// The margins sit just above the bluest background: the top row is about rgb(204, 224, 242), where
// blue leads red by 38 and green by 18, so bare background fails both comparisons.
bool isBlueTint(const Rgb& c) { return c.b > c.r + 40 && c.b > c.g + 20; }

// Where face `face` of the body shows, for a face that looks towards the eye.
nv::V3 centreOfFace(const nv::Body& body, int face) {
  nv::V3 c;
  EXPECT_TRUE(body.faceCentroid(face, c));
  return c;
}

// A planar face of the body turned towards the eye.
int faceTowards(const nv::Body& body, nv::V3 back) {
  // Faces without a plane are skipped and the first match wins. For unit vectors, a dot product
  // above 0.3 means the normal is within about 72 degrees of `back`, which leaves out faces seen
  // nearly edge-on.
  for (int i = 0; i < body.faceCount(); ++i) {
    nv::Plane plane;
    if (body.facePlane(i, plane) && nv::dot(plane.n, back) > 0.3) return i;
  }
  ADD_FAILURE() << "no face looks towards the eye";
  return 0;
}

// Fills the buffer with a known colour first, so that anything a view without an editor cleared or
// drew would show in the whole-frame comparison.
TEST_F(RenderFrame, WithoutAnEditorTheBufferIsUntouched) {
  glClearColor(0.2f, 0.4f, 0.6f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  const Frame before = Frame::read(kFrameWidth, kFrameHeight);
  nv::View lone;
  lone.render();
  EXPECT_TRUE(Frame::read(kFrameWidth, kFrameHeight) == before);
}

TEST_F(RenderFrame, BackgroundRunsFromGreyAtTheBottomToBlueAtTheTop) {
  const Frame frame = renderFrame();
  // One column near each side, so the gradient is checked to vary by row only. Row 150 catches a
  // wrong blend that still has the right ends: t is 150.5 / 600, about 0.25, which gives a red of
  // about 238.
  for (int x : {3, kFrameWidth - 4}) {
    EXPECT_LE(colorDistance(frame.at(x, 0), rgb(0.98, 0.98, 0.98)), kTolerance) << frame.at(x, 0);
    EXPECT_LE(colorDistance(frame.at(x, kFrameHeight - 1), rgb(0.8, 0.88, 0.95)), kTolerance)
        << frame.at(x, kFrameHeight - 1);
    EXPECT_LE(colorDistance(frame.at(x, 150), backgroundAt(150)), kTolerance);
  }
}

TEST_F(RenderFrame, SolidsAreLitHiddenOnesLeftOutAndMaskedOnesShowOnlyTheirGhost) {
  addBox(20, 20, 20, 20, 20);
  const int hidden = addBox(-50, 20, 20, 20, 20);
  const int moved = addBox(20, -50, 20, 20, 20);
  editor.hiddenBodies.insert(hidden);
  // The moved box turned a quarter about +Z and shifted: its centre
  // (30, -40) lands on (-40, -40).
  nv::Transform quarterTurn;
  // Three rows of the rotation, then the translation. For the centre (30, -40): x = 0 * 30 - 1 *
  // -40 - 80 = -40 and y = 1 * 30 + 0 * -40 - 70 = -40.
  const double m[12] = {0, -1, 0, 1, 0, 0, 0, 0, 1, -80, -70, 0};
  std::copy(m, m + 12, quarterTurn.m);
  editor.preview.maskedBodies.insert(moved);
  editor.preview.ghosts.push_back(
      {scene().bodyAt(moved), {0.2f, 0.8f, 0.2f, 1}, quarterTurn, true});

  const Frame frame = renderFrame();

  // The top of the shown box, lit by two lights fixed in eye space.
  const nv::Mat4 v = view().viewMatrix();
  const nv::V3 up{v[2], v[6], v[10]};  // +Z in eye space
  // Clamped at zero, so a light behind the face adds nothing instead of darkening it.
  auto lambert = [&](nv::V3 light) {
    return std::max(0.0, nv::dot(up, light) / nv::length(light));
  };
  const double l0 = 0.62 * lambert({0.35, 0.6, 1.0});
  const double l1 = lambert({-0.5, -0.3, 0.6});
  // The constant 0.38 and a first light shining straight on (0.62) add up to 1, the plain body
  // colour; the second light comes on top, slightly stronger in blue.
  const Rgb expected = rgb(0.93 * (0.38 + l0 + 0.22 * l1), 0.93 * (0.38 + l0 + 0.22 * l1),
                           0.91 * (0.38 + l0 + 0.24 * l1));
  EXPECT_LE(colorDistance(colorAt(frame, {30, 30, 20}), expected), kTolerance)
      << colorAt(frame, {30, 30, 20}) << " expected " << expected;

  EXPECT_TRUE(isBackground(frame, {-40, 30, 20})) << "hidden";
  EXPECT_TRUE(isBackground(frame, {30, -40, 20})) << "masked";
  // Checked by how far green leads, not by an exact shade, so the test does not depend on how a
  // ghost is lit.
  const Rgb ghost = colorAt(frame, {-40, -40, 20});
  EXPECT_TRUE(ghost.g > ghost.r + 60 && ghost.g > ghost.b + 60) << ghost;
}

TEST_F(RenderFrame, APushedRegionIsNotFilledAndKeepsItsOutlineOnlyAsTheLastSketch) {
  struct Case {
    const char* name;
    bool pushed;
    bool laterSketch;
    bool filled;
    bool outlined;
  };
  const Case cases[] = {
      {"drawn region", false, false, true, true},
      {"pushed, last sketch", true, false, false, true},
      {"pushed, older sketch", true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Features and hidden ids from the previous case would otherwise stay in the scene and change
    // which sketch is the last. The ids themselves keep counting up.
    editor.model.setFeatures({});
    editor.hiddenBodies.clear();
    const int sketch = addRectangle(20, 20, 40, 30);
    if (c.pushed) editor.hiddenBodies.insert(push(sketch, 10));  // leave the region alone in view
    if (c.laterSketch) addRectangle(-60, -60, 10, 10);

    const Frame frame = renderFrame();
    // (40, 35) is the middle of the rectangle and (40, 20) the middle of its lower edge, so fill
    // and outline are sampled apart.
    EXPECT_EQ(!isBackground(frame, {40, 35, 0}), c.filled) << colorAt(frame, {40, 35, 0});
    EXPECT_EQ(anyNear(frame, {40, 20, 0}, isDark), c.outlined);
  }
}

TEST_F(RenderFrame, ASketchOfOpenLinesKeepsItsLinesWhenNotTheLast) {
  nv::Shape2D lines;
  lines.id = 1;
  lines.kind = nv::kPolyline;
  lines.pts = {{20, 20}, {60, 20}, {60, 50}};
  editor.model.addFeature(sketchStep(editor.model.nextId++, {lines}));
  // A second sketch makes the open lines an older one, the case in which a pushed region would
  // lose its outline. (40, 35) below lies inside the bend, where a fill would show if the path
  // were closed.
  addRectangle(-60, -60, 10, 10);

  const Frame frame = renderFrame();
  EXPECT_TRUE(anyNear(frame, {40, 20, 0}, isDark));
  EXPECT_TRUE(isBackground(frame, {40, 35, 0}));
}

TEST_F(RenderFrame, OverlapsAndEdgeHighlightsShowThroughWhatIsInFront) {
  addBox(0, -40, 40, 30, 30);
  const int inside = addBox(10, -30, 20, 10, 20);
  // The centre of the inner box, which the larger box encloses completely. The check before the
  // overlap is added proves that red seen later comes from the overlap.
  const nv::V3 middle{20, -25, 10};
  EXPECT_FALSE(isRed(colorAt(renderFrame(), middle)));

  editor.preview.overlaps.push_back(looseBox(10, -30, 20, 10, 20));
  EXPECT_TRUE(isRed(colorAt(renderFrame(), middle))) << colorAt(renderFrame(), middle);

  editor.preview.overlaps.clear();
  const nv::BodyMesh& mesh = scene().bodyAt(inside)->mesh();
  const nv::BodyMesh::Edge& edge = mesh.edges.at(0);
  // The mean of the end points, which lies on the edge because a box's edges are straight.
  const nv::V3 edgeMiddle = (edge.points.front() + edge.points.back()) * 0.5;
  EXPECT_FALSE(anyNear(renderFrame(), edgeMiddle, isBlueTint));
  editor.preview.edgeHighlights.push_back({inside, false, edge.edge});
  EXPECT_TRUE(anyNear(renderFrame(), edgeMiddle, isBlueTint));
}

TEST_F(RenderFrame, FaceHighlightsTintTheirFaceAndNothingElse) {
  const int box = addBox(20, 20, 20, 20, 20);
  const nv::Body& body = *scene().bodyAt(box);
  const int face = faceTowards(body, view().back());
  const nv::V3 centre = centreOfFace(body, face);
  // Reference for the cases that must change nothing. It shows the box, so an untinted case can
  // match it only while the body is not hidden.
  const Frame plain = renderFrame();
  ASSERT_FALSE(isBlueTint(colorAt(plain, centre)));

  struct Case {
    const char* name;
    nv::FaceHighlight highlight;
    bool hideBody;
    bool tinted;
  };
  const Case cases[] = {
      {"picked face", {box, false, face, true}, false, true},
      {"hovered face", {box, false, face, false}, false, true},
      {"face of a hidden body", {box, false, face, true}, true, true},
      {"face index past the mesh", {box, false, body.faceCount() + 3, true}, false, false},
      {"region of a missing sketch", {999, true, 0, true}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    editor.hiddenBodies.clear();
    if (c.hideBody) editor.hiddenBodies.insert(box);
    editor.preview.faceHighlights = {c.highlight};
    const Frame frame = renderFrame();
    if (c.tinted)
      EXPECT_TRUE(isBlueTint(colorAt(frame, centre))) << colorAt(frame, centre);
    else
      EXPECT_TRUE(frame == plain);
  }
}

TEST_F(RenderFrame, InferenceMarkerColourAndShapeByKind) {
  using K = nv::InferenceKind;
  const nv::V3 point{-40, 40, 0};
  const Frame plain = renderFrame();
  struct Case {
    K kind;
    int axis;
    std::optional<Rgb> fill;  // none: no marker at all
    bool square;              // the corner (4, 4) from the centre is filled
  };
  // OnAxis also gets indices outside the usual axes: 9 shares the colour of 3, and -2 must still
  // give a defined red.
  const Case cases[] = {
      {K::Endpoint, 0, rgb(0.1, 0.7, 0.1), false},
      {K::Center, 0, rgb(0.1, 0.7, 0.1), false},
      {K::Midpoint, 0, rgb(0, 0.7, 0.8), false},
      {K::OnEdge, 0, rgb(0.85, 0.1, 0.1), true},
      {K::OnFace, 0, rgb(0.15, 0.25, 0.9), false},
      {K::OnAxis, 1, rgb(0.1, 0.65, 0.1), false},
      {K::OnAxis, 3, rgb(0.85, 0.1, 0.85), false},
      {K::OnAxis, 9, rgb(0.85, 0.1, 0.85), false},
      {K::OnAxis, -2, rgb(0.9, 0.1, 0.1), false},
      {K::Free, 0, std::nullopt, false},
      {K::OnPlane, 0, std::nullopt, false},
  };
  int x = 0, y = 0;
  pixelOf(point, x, y);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kind " << int(c.kind) << " axis " << c.axis);
    editor.preview.inference = nv::Inference{point, c.kind, c.axis};
    const Frame frame = renderFrame();
    if (!c.fill) {
      EXPECT_TRUE(frame == plain);
      continue;
    }
    EXPECT_LE(colorDistance(frame.at(x, y), *c.fill), kTolerance) << frame.at(x, y);
    // The corner (4, 4) is about 5.7 pixels from the centre, so a square reaching 4 pixels each
    // way covers it while a disc of radius 5 does not.
    EXPECT_EQ(colorDistance(frame.at(x + 4, y + 4), *c.fill) <= kTolerance, c.square);
  }
}

TEST_F(RenderFrame, AnInferredPointBehindTheEyeHasNoMarker) {
  const Frame plain = renderFrame();
  // `back` points from the scene towards the eye, so this lies 50 behind it. In perspective,
  // dividing by its negative depth could mirror the point into the frame, so it has to be dropped
  // before that.
  editor.preview.inference =
      nv::Inference{view().eye() + view().back() * 50, nv::InferenceKind::Endpoint, 0};
  EXPECT_TRUE(renderFrame() == plain);
}

TEST_F(RenderFrame, GuidesOnTopShowThroughSolids) {
  addBox(20, 20, 20, 20, 20);
  nv::Guide guide;
  guide.points = {{0, 30, 10}, {60, 30, 10}};  // through the middle of the box
  guide.color = {1, 0, 1, 1};
  guide.width = 3;
  // An earlier guide on top must not leave the depth test off for the next.
  nv::Guide earlier;
  earlier.points = {{-60, -60, 0}, {-40, -60, 0}};
  earlier.onTop = true;
  auto magenta = [](const Rgb& c) { return c.r > 200 && c.b > 200 && c.g < 60; };
  for (bool onTop : {false, true}) {
    SCOPED_TRACE(onTop ? "on top" : "depth tested");
    guide.onTop = onTop;
    // The order matters: `earlier` is drawn on top first, so depth testing has to be back on when
    // `guide` follows. Only the middle of the box is sampled, since the ends of the guide stick
    // out and are visible either way.
    editor.preview.guides = {earlier, guide};
    EXPECT_EQ(anyNear(renderFrame(), {30, 30, 10}, magenta), onTop);
  }
}

}  // namespace
}  // namespace nvtest
