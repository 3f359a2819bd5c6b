#include "command_fixtures.h"
#include "editor/inference.h"
#include "expect_v3.h"
#include "kernel/picking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using nv::V2;
using nv::V3;

struct Picking : nvtest::EditorTest {
  V2 px(V3 p) { return nvtest::pixelOf(editor.view, p); }
  std::optional<nv::FaceHit> face(V3 p, bool bodies = true, bool regions = true, bool used = false) {
    return editor.view.pickFace(px(p), bodies, regions, used, {});
  }
};

TEST_F(Picking, TiesGoToTheBodyVisitedFirstAndARegionOnAFaceWins) {
  nvtest::cubeAt(editor, 1, 0, 0);
  nvtest::cubeAt(editor, 3, 0, 0);  // the same cube again, as body 4
  nv::Plane top;
  top.origin = {0, 0, 10};
  editor.model.addFeature(nvtest::rectSketch(5, 0, 0, 10, 10, top));
  auto hit = face({5, 5, 10}, true, false);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->id, 2);
  EXPECT_FALSE(hit->isRegion);
  nvtest::expectNear(hit->point, {5, 5, 10}, 1e-6);
  nvtest::expectNear(hit->normal, {0, 0, 1});
  for (const bool bodies : {true, false}) {
    hit = face({5, 5, 10}, bodies);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->id, 5);
    EXPECT_TRUE(hit->isRegion);
  }
  editor.view.pickBoxes = {};
  EXPECT_EQ(editor.view.pickFace(px({5, 5, 10}), true, false, false, {2})->id, 4);
}

// A plate 0.5 thick (body 2) over a region on the ground (sketch 3), and a
// region drawn on the plate's top (sketch 4). Only the region on the face
// wins the tie; the one under it is hidden, however far the camera is and
// however thin the plate, as the tolerance for the meshes' rounding grows
// with the distance.
TEST_F(Picking, OnlyARegionOnTheHitFacesPlaneWinsOverTheFace) {
  editor.model.addFeature(nvtest::rectSketch(1, 0, 0, 60, 40));
  editor.model.addFeature(nvtest::pushPull(2, nvtest::regionRef(editor.scene(), 1), 0.5));
  editor.model.addFeature(nvtest::rectSketch(3, 5, 5, 20, 30));
  nv::Plane top;
  top.origin = {0, 0, 0.5};
  editor.model.addFeature(nvtest::rectSketch(4, 35, 5, 20, 30, top));
  ASSERT_TRUE(editor.scene().bodyAt(2));

  struct Case {
    V3 point;
    bool region;  // the region wins, else the plate's top
  };
  const Case cases[] = {{{15, 20, 0.5}, false}, {{45, 20, 0.5}, true}};
  for (const double distance : {40.0, 300.0, 1000.0, 5000.0}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "distance " << distance << " at x " << c.point.x);
      editor.view.target = c.point;
      editor.view.distance = distance;
      const auto hit = face(c.point);
      ASSERT_TRUE(hit);
      EXPECT_EQ(hit->isRegion, c.region);
      EXPECT_EQ(hit->id, c.region ? 4 : 2);
      EXPECT_NEAR(hit->point.z, 0.5, 1e-3 * distance);
    }
  }
}

TEST_F(Picking, AUsedRegionIsSkippedUnlessAskedFor) {
  editor.model.addFeature(nvtest::sketchStep(1, {nvtest::rectangle(1, 0, 0, 10, 10),
                                                 nvtest::rectangle(2, 20, 0, 10, 10)}));
  nv::ShapeRef first = nvtest::regionRef(editor.scene(), 1);
  editor.model.addFeature(nvtest::pushPull(2, first, 10));
  ASSERT_EQ(editor.scene().usedProfiles.size(), 1u);
  const V3 usedCentre = first.point;
  EXPECT_FALSE(face(usedCentre, false));
  auto hit = face(usedCentre, false, true, true);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->id, 1);
  const V3 otherCentre = usedCentre.x < 15 ? V3{25, 5, 0} : V3{5, 5, 0};
  EXPECT_TRUE(face(otherCentre, false));
}

TEST_F(Picking, EdgesAreFoundJustInsideTheTolerance) {
  nvtest::box(editor);
  // The vertical edge through the camera's target is upright on the screen.
  const V2 edge = px({0, 0, 10});
  ASSERT_NEAR(edge.x, px({0, 0, 0}).x, 1e-9);
  auto hit = editor.view.pickEdge({edge.x - 4.9, edge.y}, 5, true, true, std::nullopt);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->pixelDistance, 4.9, 1e-9);
  EXPECT_NEAR(hit->point.x, 0, 1e-9);
  EXPECT_NEAR(hit->point.y, 0, 1e-9);
  EXPECT_FALSE(editor.view.pickEdge({edge.x - 5.0, edge.y}, 5, true, true, std::nullopt));
  // An edge on the face under the cursor is not hidden by it.
  hit = editor.view.pickEdge(px({20, 0, 20}), 5, true, false, std::nullopt);
  ASSERT_TRUE(hit);
  // The point under the cursor, though the edge recedes from the eye.
  nvtest::expectNear(hit->point, {20, 0, 20}, 1e-6);
}

// A straight edge of a body, from `from` to `to`, seen from the default camera
// after Zoom Extents and zoomed in about its middle, in perspective and in
// parallel projection. The pixels along the middle 80% of the edge pick that
// edge, and the point picked is the edge's point seen nearest the cursor.
struct EdgeAlong {
  const char* name;
  void (*build)(nv::Editor&);
  V3 from, to;
};

void PrintTo(const EdgeAlong& c, std::ostream* os) { *os << c.name; }

// A plate 80 x 40 x 5 with a wall 80 x 5 x 30 along its back edge (body 2);
// the inner edge runs from (0, 35, 5) to (80, 35, 5).
void bracket(nv::Editor& editor) {
  editor.model.addFeature(nvtest::rectSketch(1, 0, 0, 80, 40));
  editor.model.addFeature(nvtest::pushPull(2, nvtest::regionRef(editor.scene(), 1), 5));
  nv::Plane top;
  top.origin = {0, 0, 5};
  const nv::ShapeRef plate = nvtest::faceRef(editor.scene(), 2, {0, 0, 1});
  editor.model.addFeature(nvtest::rectSketch(3, 0, 35, 80, 5, top, plate));
  editor.model.addFeature(nvtest::pushPull(4, nvtest::regionRef(editor.scene(), 3), 30));
}

// A box 60 x 40 x 30 (body 2) hollowed out from its top with 2 mm walls.
void shelledBox(nv::Editor& editor) {
  editor.model.addFeature(nvtest::rectSketch(1, 0, 0, 60, 40));
  editor.model.addFeature(nvtest::pushPull(2, nvtest::regionRef(editor.scene(), 1), 30));
  const nv::ShapeRef top = nvtest::faceRef(editor.scene(), 2, {0, 0, 1});
  editor.model.addFeature(nvtest::blend(3, nv::kShell, {top}, 2));
}

// The index of the body's edge whose middle is `middle`.
int edgeAt(const nv::Body& body, V3 middle) {
  for (int i = 0; i < body.edgeCount(); ++i) {
    V3 m;
    if (body.edgeMidpoint(i, m) && nv::length(m - middle) < 1e-6) return i;
  }
  return -1;
}

class EdgesAlongTheirLength : public Picking,
                              public testing::WithParamInterface<EdgeAlong> {};

TEST_P(EdgesAlongTheirLength, PickTheEdgeUnderEveryPixel) {
  const EdgeAlong& c = GetParam();
  c.build(editor);
  ASSERT_TRUE(editor.model.errors.empty());
  const int edge = edgeAt(*editor.scene().bodyAt(2), (c.from + c.to) * 0.5);
  ASSERT_GE(edge, 0);
  nv::View& view = editor.view;
  for (const bool ortho : {false, true}) {
    for (const double zoom : {1.0, 0.5}) {
      SCOPED_TRACE(testing::Message() << (ortho ? "parallel" : "perspective") << ", zoom " << zoom);
      nvtest::fixCamera(view);
      view.ortho = ortho;
      view.zoomExtents();
      view.zoomAt(zoom, px((c.from + c.to) * 0.5));
      const V2 a = px(c.from + (c.to - c.from) * 0.1), b = px(c.from + (c.to - c.from) * 0.9);
      const int steps = static_cast<int>(std::ceil(std::hypot(b.x - a.x, b.y - a.y)));
      ASSERT_GT(steps, 100);
      int missed = 0;
      // Pixels between the point picked and the edge's point seen nearest the cursor.
      double worstPoint = 0;
      for (int k = 0; k <= steps; ++k) {
        const double f = static_cast<double>(k) / steps;
        const V2 cursor{std::round(a.x + f * (b.x - a.x)), std::round(a.y + f * (b.y - a.y))};
        ASSERT_TRUE(cursor.x >= 0 && cursor.x <= view.width && cursor.y >= 0 && cursor.y <= view.height);
        const auto hit = view.pickEdge(cursor, 7, true, false, std::nullopt);
        if (!hit || hit->id != 2 || hit->edge != edge) {
          ++missed;
          continue;
        }
        ASSERT_LT(hit->pixelDistance, 1);
        const V2 seen = px(hit->point);
        const double off = std::hypot(seen.x - cursor.x, seen.y - cursor.y) - hit->pixelDistance;
        worstPoint = std::max(worstPoint, off);
      }
      EXPECT_EQ(missed, 0) << "of " << steps + 1 << " pixels";
      EXPECT_LT(worstPoint, 1e-6);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Picking, EdgesAlongTheirLength,
    testing::Values(EdgeAlong{"BracketInnerEdge", bracket, {0, 35, 5}, {80, 35, 5}},
                    EdgeAlong{"ShellBackRim", shelledBox, {2, 38, 30}, {58, 38, 30}},
                    EdgeAlong{"ShellLeftRim", shelledBox, {2, 2, 30}, {2, 38, 30}}),
    [](const testing::TestParamInfo<EdgeAlong>& info) { return std::string(info.param.name); });

// A box 60 x 40 x 25 (body 2), an enclosure whose edges a user rounds.
void enclosure(nv::Editor& editor) {
  editor.model.addFeature(nvtest::rectSketch(1, 0, 0, 60, 40));
  editor.model.addFeature(nvtest::pushPull(2, nvtest::regionRef(editor.scene(), 1), 25));
}

// A flat face of the box, seen from the eye's side of its plane.
bool facesTheEye(const nv::Body& body, int face, const nv::View& view) {
  nv::Plane plane;
  EXPECT_TRUE(body.facePlane(face, plane));
  return view.ortho ? nv::dot(plane.n, view.back()) > 0 : nv::dot(plane.n, view.eye() - plane.origin) > 0;
}

// Seen steeply, a face lies millimetres nearer the eye along the cursor ray
// than its own edge a few pixels away; it must not hide that edge. From
// several steep angles, in perspective and parallel, every pixel within the
// pick distance of a visible edge's line, on either side and on it, picks
// the edge, and every corner within the snap distance snaps to it. A
// hidden edge is not picked even with the cursor on its line.
TEST_F(Picking, EveryPixelNearABoxsEdgePicksItWhereTheEdgeShows) {
  enclosure(editor);
  const nv::Body& body = *editor.scene().bodyAt(2);
  nv::View& view = editor.view;
  struct Camera {
    double azimuth, elevation;
  };
  const Camera cameras[] = {{-1.05, 0.55}, {-1.4, 0.3}, {-0.2, 0.2}, {2.0, 0.15}, {0.8, -0.25}};
  constexpr double kEdgeTolerance = 7, kPointTolerance = 9;

  // Each straight edge's ends, and the faces on either side of it.
  struct Edge {
    V3 from, to;
    std::vector<int> faces;
  };
  std::vector<Edge> edges(static_cast<size_t>(body.edgeCount()));
  for (const nv::BodyMesh::Edge& e : body.mesh().edges) {
    edges.at(static_cast<size_t>(e.edge)).from = e.points.front();
    edges.at(static_cast<size_t>(e.edge)).to = e.points.back();
  }
  for (int f = 0; f < body.faceCount(); ++f) {
    for (int e : body.faceEdges(f)) edges.at(static_cast<size_t>(e)).faces.push_back(f);
  }

  for (const bool ortho : {false, true}) {
    for (const Camera& camera : cameras) {
      SCOPED_TRACE(testing::Message() << (ortho ? "parallel" : "perspective") << ", azimuth "
                                      << camera.azimuth << ", elevation " << camera.elevation);
      nvtest::fixCamera(view);
      view.ortho = ortho;
      view.setViewAngles(camera.azimuth, camera.elevation);
      // Pixels from the cursor to the nearest drawn edge other than `skip`.
      auto otherEdgeAt = [&](V2 cursor, size_t skip) {
        double nearest = INFINITY;
        for (size_t i = 0; i < edges.size(); ++i) {
          if (i == skip) continue;
          const V2 a = px(edges[i].from), b = px(edges[i].to);
          double u;
          nearest = std::min(nearest, nv::pointSegmentDistance2d(cursor.x, cursor.y, a.x, a.y, b.x, b.y, u));
        }
        return nearest;
      };
      // Pixels from the cursor to the nearest edge end or middle other than `skip`.
      auto otherPointAt = [&](V2 cursor, V3 skip) {
        double nearest = INFINITY;
        for (const Edge& e : edges) {
          for (const V3 p : {e.from, e.to, (e.from + e.to) * 0.5}) {
            if (nv::length(p - skip) < 1e-6) continue;
            const V2 q = px(p);
            nearest = std::min(nearest, std::hypot(q.x - cursor.x, q.y - cursor.y));
          }
        }
        return nearest;
      };
      int edgePixels = 0, missed = 0, cornerPixels = 0, missedCorners = 0;
      for (size_t i = 0; i < edges.size(); ++i) {
        const Edge& edge = edges[i];
        ASSERT_EQ(edge.faces.size(), 2u);
        const bool shows = facesTheEye(body, edge.faces[0], view) || facesTheEye(body, edge.faces[1], view);
        const V2 a = px(edge.from), b = px(edge.to);
        const double len = std::hypot(b.x - a.x, b.y - a.y);
        const V2 across{(a.y - b.y) / len, (b.x - a.x) / len};
        for (const double along : {0.2, 0.35, 0.5, 0.65, 0.8}) {
          const V2 on{a.x + along * (b.x - a.x), a.y + along * (b.y - a.y)};
          if (!shows) {
            const auto hit = view.pickEdge(on, kEdgeTolerance, true, false, std::nullopt);
            EXPECT_FALSE(hit && hit->edge == static_cast<int>(i)) << "hidden edge " << i;
            continue;
          }
          for (double off = -6.5; off <= 6.5; off += 0.5) {
            const V2 cursor{on.x + off * across.x, on.y + off * across.y};
            // Only where this edge is the one nearest the cursor.
            if (otherEdgeAt(cursor, i) < kEdgeTolerance + 1) continue;
            ++edgePixels;
            const auto hit = view.pickEdge(cursor, kEdgeTolerance, true, false, std::nullopt);
            if (!hit || hit->id != 2 || hit->edge != static_cast<int>(i)) ++missed;
          }
        }
        if (!shows) continue;
        // The edge's ends, snapped to from all round.
        for (const V3 corner : {edge.from, edge.to}) {
          const V2 c = px(corner);
          for (int k = 0; k < 16; ++k) {
            const double angle = k * M_PI / 8, reach = 1 + (k % 8);
            const V2 cursor{c.x + reach * std::cos(angle), c.y + reach * std::sin(angle)};
            if (otherPointAt(cursor, corner) < kPointTolerance + 1) continue;
            const auto hit = view.pickPoint(cursor, kPointTolerance);
            ++cornerPixels;
            if (!hit || nv::length(hit->point - corner) > 1e-6) ++missedCorners;
          }
        }
      }
      EXPECT_GT(edgePixels, 300);
      EXPECT_GT(cornerPixels, 50);
      EXPECT_EQ(missed, 0) << "of " << edgePixels << " pixels near the visible edges";
      EXPECT_EQ(missedCorners, 0) << "of " << cornerPixels << " pixels round the visible corners";
    }
  }
}

// A cylinder of radius 10 and height 30 standing on the ground (body 2),
// seen from above: its round side face covers the back half of its own
// bottom rim, and still hides it, while the front half picks from the side
// face as from the background.
TEST_F(Picking, ARoundFaceHidesItsOwnRimWhereItCoversIt) {
  editor.model.addFeature(nvtest::sketchStep(1, {nvtest::circle(1, 0, 0, 10)}));
  editor.model.addFeature(nvtest::pushPull(2, nvtest::regionRef(editor.scene(), 1), 30));
  const nv::Body& body = *editor.scene().bodyAt(2);
  int rim = -1;
  for (const nv::BodyMesh::Edge& e : body.mesh().edges) {
    if (e.points.size() > 2 && std::fabs(e.points.front().z) < 1e-6) rim = e.edge;
  }
  ASSERT_GE(rim, 0);
  nv::View& view = editor.view;
  for (const bool ortho : {false, true}) {
    SCOPED_TRACE(ortho ? "parallel" : "perspective");
    nvtest::fixCamera(view);
    view.ortho = ortho;
    view.zoomExtents();
    const V3 towardsEye = nv::normalizedOrSame(V3{view.back().x, view.back().y, 0});
    const V3 front = towardsEye * 10, back = towardsEye * -10;
    // The back of the rim lies behind the side face, which bounds the rim.
    const auto covering = view.pickFace(px(back), true, false, false, {});
    ASSERT_TRUE(covering);
    const std::vector<int> bounding = body.faceEdges(covering->face);
    ASSERT_NE(std::find(bounding.begin(), bounding.end(), rim), bounding.end());
    for (const double up : {-3.0, 0.0, 3.0}) {
      const V2 f = px(front), b = px(back);
      const auto atFront = view.pickEdge({f.x, f.y + up}, 7, true, false, std::nullopt);
      EXPECT_TRUE(atFront && atFront->edge == rim) << up << " px above the front";
      const auto atBack = view.pickEdge({b.x, b.y + up}, 7, true, false, std::nullopt);
      EXPECT_FALSE(atBack && atBack->edge == rim) << up << " px above the back";
    }
  }
}

// Box A in front of a small cube B that lies wholly behind it on the screen.
TEST_F(Picking, SolidFacesHideWhatLiesBehindThemUnlessHidden) {
  nvtest::box(editor);
  nv::Plane low;
  low.origin = {0, 0, -35};
  editor.model.addFeature(nvtest::rectSketch(3, -17, 71, 6, 6, low));
  editor.model.addFeature(nvtest::pushPull(4, nvtest::regionRef(editor.scene(), 3), 6, nv::kNewBody));
  const V3 corner{-11, 71, -29}, edgeMiddle{-11, 71, -32}, faceCentre{-14, 71, -32};
  nv::View& view = editor.view;
  for (bool hideA : {false, true}) {
    SCOPED_TRACE(hideA ? "A hidden" : "A shown");
    editor.hiddenBodies = hideA ? std::set<int>{2} : std::set<int>{};
    auto f = view.pickFace(px(faceCentre), true, true, false, {});
    ASSERT_TRUE(f);
    EXPECT_EQ(f->id, hideA ? 4 : 2);
    auto e = view.pickEdge(px(edgeMiddle), 5, true, true, std::nullopt);
    EXPECT_EQ(e && e->id == 4, hideA);
    auto p = view.pickPoint(px(corner), 9);
    EXPECT_EQ(p && nv::length(p->point - corner) < 1e-6, hideA);
  }
}

TEST_F(Picking, OnlyIdLeavesSketchEdgesOut) {
  nvtest::box(editor);
  editor.model.addFeature(nvtest::rectSketch(3, 60, 0, 10, 10));
  const V2 cursor = px({65, 0, 0});
  auto hit = editor.view.pickEdge(cursor, 5, true, true, std::nullopt);
  ASSERT_TRUE(hit);
  EXPECT_TRUE(hit->isRegion);
  EXPECT_FALSE(editor.view.pickEdge(cursor, 5, true, true, 2));
}

TEST_F(Picking, PointsAreEdgeEndsOpenEdgeMiddlesAndTheOrigin) {
  auto origin = editor.view.pickPoint(px({0, 0, 0}), 9);
  ASSERT_TRUE(origin);
  EXPECT_EQ(origin->kind, nv::InferenceKind::Endpoint);

  nvtest::boxWithCylinder(editor);
  auto middle = editor.view.pickPoint(px({20, 0, 20}), 9);
  ASSERT_TRUE(middle);
  EXPECT_EQ(middle->kind, nv::InferenceKind::Midpoint);
  nvtest::expectNear(middle->point, {20, 0, 20}, 1e-6);

  // The circle on top of the cylinder is closed: its far side is no middle.
  const nv::Body& body = *editor.scene().bodyAt(2);
  for (const nv::BodyMesh::Edge& edge : body.mesh().edges) {
    if (edge.points.size() < 3 || nv::length(edge.points.front() - edge.points.back()) > 1e-6) continue;
    if (std::fabs(edge.points.front().z - 30) > 1e-6) continue;
    const V3 farSide = edge.points[edge.points.size() / 2];
    auto p = editor.view.pickPoint(px(farSide), 3);
    EXPECT_FALSE(p && p->kind == nv::InferenceKind::Midpoint);
  }
}

TEST_F(Picking, TheTipNamesTheInferenceOrShowsTheToolsLabel) {
  using K = nv::InferenceKind;
  struct Case {
    const char* name;
    std::optional<nv::Inference> inference;
    const char* label;
    bool mouse;
    const char* text;  // null: no tip
    bool atInference;
  };
  const Case cases[] = {
      {"nothing", std::nullopt, "", true, nullptr, false},
      {"endpoint", nv::Inference{{10, 0, 0}, K::Endpoint, 0}, "Length", true, "Endpoint", true},
      {"green axis", nv::Inference{{10, 0, 0}, K::OnAxis, 1}, "", false, "On Green Axis", true},
      {"plane axis", nv::Inference{{10, 0, 0}, K::OnAxis, 3}, "Length", false, "Length", true},
      {"free point", nv::Inference{{10, 0, 0}, K::Free, 0}, "", true, nullptr, false},
      {"label at the mouse", std::nullopt, "Radius", true, "Radius", false},
      {"label without a mouse", std::nullopt, "Radius", false, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    editor.preview.inference = c.inference;
    editor.preview.tipLabel = c.label;
    editor.view.mousePoint = c.mouse ? std::optional<V2>(V2{12, 34}) : std::nullopt;
    std::string text;
    V2 anchor;
    ASSERT_EQ(editor.view.tipText(text, anchor), c.text != nullptr);
    if (!c.text) continue;
    EXPECT_EQ(text, c.text);
    const V2 want = c.atInference ? px(c.inference->point) : V2{12, 34};
    EXPECT_NEAR(anchor.x, want.x, 1e-9);
    EXPECT_NEAR(anchor.y, want.y, 1e-9);
  }
}

}  // namespace
