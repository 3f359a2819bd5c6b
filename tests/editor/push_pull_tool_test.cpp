#include "editor_fixtures.h"
#include "expect_v3.h"
#include "kernel/mesh_closure.h"
#include "model/number_text.h"
#include "solid_tool_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using nv::V3;

constexpr int kPushPullTool = 6;
constexpr char kWaiting[] = "Pick a face to push or pull. Double-click a face to repeat the last distance.";
constexpr char kSetting[] = "Move to set the distance and click, or type a distance and press Return.";
const nv::Rgba kPull{0.55f, 0.65f, 0.95f, 0.45f};
const nv::Rgba kPush{0.95f, 0.45f, 0.35f, 0.45f};

// The middle of the box's top face, and the pointer `height` above (or below) it.
const V3 kTop{20, 15, 20};
V3 above(double height) { return kTop + V3{0, 0, height}; }

struct PushPullTool : nvtest::SolidToolTest {
  void SetUp() override {
    SolidToolTest::SetUp();
    editor.setTool(kPushPullTool);
  }

  // The ghost is a closed display mesh of the box's 40 x 30 top face swept
  // from z = 20 to z = `to`.
  void expectGhostTo(double to) {
    const nv::Preview& p = editor.preview;
    ASSERT_EQ(p.ghosts.size(), 1u);
    ASSERT_TRUE(p.ghosts[0].mesh);
    const nv::BodyMesh& mesh = *p.ghosts[0].mesh;
    EXPECT_TRUE(nv::isClosedMesh(mesh));
    EXPECT_NEAR(nv::meshVolume(mesh), 40 * 30 * std::fabs(to - 20), 0.05);
    double low = 1e9, high = -1e9;
    for (size_t i = 2; i < mesh.positions.size(); i += 3) {
      low = std::min<double>(low, mesh.positions[i]);
      high = std::max<double>(high, mesh.positions[i]);
    }
    EXPECT_NEAR(low, std::min(to, 20.0), 1e-3);
    EXPECT_NEAR(high, std::max(to, 20.0), 1e-3);
  }
};

TEST_F(PushPullTool, CurvedFaceIsNotAllowedAndClickingItDoesNothing) {
  build(nvtest::boxWithCylinder);
  // The cylinder's side, on the half that faces the camera.
  const V3 side{20 + 5 * std::cos(-1.05), 15 + 5 * std::sin(-1.05), 25};
  moveTo(side);
  EXPECT_EQ(tool().cursor, 2);
  EXPECT_TRUE(editor.preview.faceHighlights.empty());
  click(side);
  EXPECT_EQ(tool().prompt, kWaiting);
  EXPECT_EQ(steps(), 4u);
  // A flat face: highlighted weakly, arrow with badge.
  moveTo(kTop + V3{-15, -10, 0});
  EXPECT_EQ(tool().cursor, 1);
  ASSERT_EQ(editor.preview.faceHighlights.size(), 1u);
  EXPECT_FALSE(editor.preview.faceHighlights[0].strong);
}

TEST_F(PushPullTool, ConsumedRegionIsSkippedForTheFaceBehindIt) {
  build(nvtest::rectangleSketch);
  const V3 inRegion{20, 15, 0};
  moveTo(inRegion);
  ASSERT_EQ(editor.preview.faceHighlights.size(), 1u);
  EXPECT_EQ(editor.preview.faceHighlights[0].owner, 1);
  EXPECT_TRUE(editor.preview.faceHighlights[0].isRegion);

  click(inRegion);
  EXPECT_EQ(tool().prompt, kSetting);
  ASSERT_TRUE(typed("-10"));
  ASSERT_EQ(steps(), 2u);
  EXPECT_EQ(lastStep().profile->owner, 1);
  EXPECT_TRUE(lastStep().profile->sketch);
  EXPECT_EQ(lastStep().distance, -10);
  ASSERT_TRUE(editor.scene().bodyAt(2));

  // The region is used now: the pointer finds the top of the new block.
  moveTo(inRegion);
  ASSERT_EQ(editor.preview.faceHighlights.size(), 1u);
  const nv::FaceHighlight top = editor.preview.faceHighlights[0];
  EXPECT_EQ(top.owner, 2);
  EXPECT_FALSE(top.isRegion);
  nv::Plane plane;
  ASSERT_TRUE(editor.scene().bodyAt(2)->facePlane(top.face, plane));
  EXPECT_NEAR(plane.origin.z, 0, 1e-6);
}

TEST_F(PushPullTool, PointerSetsTheDistanceWithABlueOrRedGhostOfTheFace) {
  build(nvtest::box);
  click(kTop);
  EXPECT_EQ(tool().prompt, kSetting);
  moveTo(above(15));
  const nv::Preview& p = editor.preview;
  EXPECT_NEAR(std::stod(tool().valueText), 15, 1e-3);
  ASSERT_EQ(p.faceHighlights.size(), 1u);
  EXPECT_TRUE(p.faceHighlights[0].strong);
  ASSERT_EQ(p.ghosts.size(), 1u);
  EXPECT_EQ(p.ghosts[0].color, kPull);
  EXPECT_TRUE(p.ghosts[0].edges);
  expectGhostTo(35);
  ASSERT_EQ(p.guides.size(), 1u);
  EXPECT_TRUE(p.guides[0].dashed && p.guides[0].onTop);
  nvtest::expectNear(p.guides[0].points[1], above(15), 1e-3);
  EXPECT_FALSE(p.inference);

  // Within 9 pixels of the bottom corner: exactly that point's height.
  const nv::V2 corner = at({40, 0, 0});
  moveToPixel({corner.x + 4, corner.y - 3});
  EXPECT_EQ(tool().valueText, "-20");
  ASSERT_TRUE(p.inference);
  EXPECT_EQ(p.inference->kind, nv::InferenceKind::Endpoint);
  nvtest::expectNear(p.inference->point, {40, 0, 0});
  ASSERT_EQ(p.ghosts.size(), 1u);
  EXPECT_EQ(p.ghosts[0].color, kPush);
  expectGhostTo(0);

  // The same face again on either side, kept or made anew as the side changes.
  for (double height : {25.0, 4.0, -7.0, -12.0}) {
    SCOPED_TRACE(height);
    moveTo(above(height));
    EXPECT_EQ(p.ghosts.at(0).color, height > 0 ? kPull : kPush);
    EXPECT_NEAR(std::stod(tool().valueText), height, 1e-3);
    expectGhostTo(20 + std::stod(tool().valueText));
  }
}

// A 60 x 40 x 30 box away from the origin (body 2), where float rounding is
// larger, turned about its upright middle line by step 3.
template <int kDegrees>
void turnedBox(nv::Editor& editor) {
  editor.model.addFeature(nvtest::rectSketch(1, 100, 60, 60, 40));
  editor.model.addFeature(nvtest::pushPull(2, nvtest::regionRef(editor.scene(), 1), 30));
  editor.model.addFeature(nvtest::move(3, 2, {}, kDegrees, {0, 0, 1}, {130, 80, 0}));
  editor.view.target = {130, 80, 15};
}

// Resting on a corner of the picked face, the pointer snaps to it: a distance
// of the meshes' rounding alone (a few 1e-6 mm, often just enough for a
// ghost). Dragged out from there, the ghost must still be the kernel's prism
// of the face by the distance the guide shows: on a turned box, for each
// side face the camera sees, picked near each corner and resting on each.
TEST_F(PushPullTool, TheGhostDraggedOutFromAFaceCornerIsTheKernelsPrism) {
  int tries = 0;
  for (auto fixture : {&turnedBox<30>, &turnedBox<45>}) {
    restart(fixture);
    const std::shared_ptr<nv::Body> body = editor.scene().bodyAt(2);
    ASSERT_TRUE(body);
    for (int face = 0; face < body->faceCount(); ++face) {
      nv::Plane plane;
      ASSERT_TRUE(body->facePlane(face, plane));
      if (std::fabs(plane.n.z) > 0.1 || dot(plane.n, editor.view.back()) < 0.3) continue;
      std::vector<V3> corners;
      const std::vector<int> edges = body->faceEdges(face);
      for (const nv::BodyMesh::Edge& edge : body->mesh().edges) {
        if (std::find(edges.begin(), edges.end(), edge.edge) != edges.end())
          corners.push_back(edge.points.front());
      }
      ASSERT_EQ(corners.size(), 4u);
      for (const V3& near : corners) {
        for (const V3& corner : corners) {
          SCOPED_TRACE(testing::Message() << "face " << face << " near " << near.x << ", " << near.y
                                          << ", " << near.z << " corner " << corner.x << ", "
                                          << corner.y << ", " << corner.z);
          ++tries;
          click(plane.origin + (near - plane.origin) * 0.7);
          ASSERT_EQ(tool().prompt, kSetting);
          moveTo(corner);
          ASSERT_TRUE(editor.preview.inference);
          const nv::Preview& p = editor.preview;
          moveTo(p.guides.at(0).points[0] + plane.n * 30);
          ASSERT_EQ(p.ghosts.size(), 1u);
          ASSERT_EQ(p.guides.size(), 1u);
          const double distance = dot(p.guides[0].points[1] - p.guides[0].points[0], plane.n);
          EXPECT_NEAR(distance, 30, 0.5);
          const nv::BodyPtr kernel =
              body->extrude(body->faceName(face), plane.n * distance, "0", "");
          ASSERT_TRUE(kernel) << nv::Body::kernelError();
          V3 kernelMin, kernelMax, min{1e9, 1e9, 1e9}, max{-1e9, -1e9, -1e9};
          kernel->bounds(kernelMin, kernelMax);
          const std::vector<float>& xyz = p.ghosts[0].mesh->positions;
          for (size_t i = 0; i + 2 < xyz.size(); i += 3) {
            min = {std::min<double>(min.x, xyz[i]), std::min<double>(min.y, xyz[i + 1]),
                   std::min<double>(min.z, xyz[i + 2])};
            max = {std::max<double>(max.x, xyz[i]), std::max<double>(max.y, xyz[i + 1]),
                   std::max<double>(max.z, xyz[i + 2])};
          }
          nvtest::expectNear(min, kernelMin, 1e-3);
          nvtest::expectNear(max, kernelMax, 1e-3);
          key(nv::KeyEvent::kEscape);
        }
      }
    }
  }
  EXPECT_GE(tries, 32);
}

// Typed values take the side the pointer is on, unless they are negative.
TEST_F(PushPullTool, TypedDistanceSignRule) {
  struct Case {
    double pointer, typed, committed;
  };
  // Pointer 0: still resting on the picked point, where rounding must not pick a side.
  const Case cases[] = {{12.5, 20, 20},   {-12.5, 20, -20}, {12.5, -20, -20},
                        {-12.5, -20, -20}, {0, 20, 20},     {0, -20, -20}};
  for (const Case& c : cases) {
    restart(nvtest::box);
    click(kTop);
    moveTo(above(c.pointer));
    ASSERT_TRUE(typed(nv::formatNumber(c.typed)));
    ASSERT_EQ(steps(), 3u) << c.pointer << " " << c.typed;
    EXPECT_EQ(lastStep().kind, nv::kPushPull);
    EXPECT_EQ(lastStep().distance, c.committed) << c.pointer << " " << c.typed;
    EXPECT_EQ(*editor.lastDistance, c.committed);
    EXPECT_EQ(tool().prompt, kWaiting);
    EXPECT_EQ(tool().valueText, nv::formatNumber(c.committed));
  }
}

TEST_F(PushPullTool, TypedWithNothingPickedChangesTheLastPushPullKeepingItsSign) {
  build(nvtest::box);
  EXPECT_FALSE(typed("20"));  // no step of this tool yet
  click(kTop);
  moveTo(above(-3));
  ASSERT_TRUE(typed("5"));
  ASSERT_EQ(lastStep().distance, -5);
  ASSERT_TRUE(typed("8"));
  EXPECT_EQ(steps(), 3u);
  EXPECT_EQ(lastStep().distance, -8);
  EXPECT_EQ(*editor.lastDistance, -8);
  EXPECT_EQ(tool().valueText, "-8");
  EXPECT_FALSE(typed("nan"));
  EXPECT_FALSE(typed("abc"));
  EXPECT_EQ(lastStep().distance, -8);
}

TEST_F(PushPullTool, DoubleClickRepeatsTheLastDistanceOrAddsNothingWithoutOne) {
  build(nvtest::box);
  const V3 front{20, 0, 10};
  // No remembered distance: the second press commits the pointer's 0.
  click(front, 1);
  EXPECT_EQ(tool().prompt, kSetting);
  click(front, 2);
  EXPECT_EQ(steps(), 2u);
  EXPECT_EQ(tool().prompt, kWaiting);

  click(kTop);
  ASSERT_TRUE(typed("20"));
  click(front, 1);
  EXPECT_EQ(tool().prompt, kSetting);
  click(front, 2);
  ASSERT_EQ(steps(), 4u);
  EXPECT_EQ(lastStep().distance, 20);
  V3 min, max;
  editor.scene().bodyAt(2)->bounds(min, max);
  nvtest::expectNear(min, {0, -20, 0}, 1e-4);
  nvtest::expectNear(max, {40, 30, 40}, 1e-4);
}

TEST_F(PushPullTool, ClickingThePickedFaceAgainWithoutMovingAddsNothing) {
  build(nvtest::box);
  click(kTop);
  EXPECT_TRUE(editor.preview.ghosts.empty());  // distance 0: no ghost, the guide still drawn
  EXPECT_EQ(editor.preview.guides.size(), 1u);
  click(kTop);
  EXPECT_EQ(steps(), 2u);
  EXPECT_EQ(tool().prompt, kWaiting);
  EXPECT_FALSE(editor.lastDistance);
  // Escape goes back to waiting, prompt included.
  click(kTop);
  key(nv::KeyEvent::kEscape);
  EXPECT_EQ(tool().prompt, kWaiting);
  EXPECT_TRUE(editor.preview.faceHighlights.empty());
}

// The box with its top front edge bevelled by 10 (step 3): a face of
// 40 x 10 * sqrt(2) leaning towards the camera.
void bevelledBox(nv::Editor& editor) {
  nvtest::box(editor);
  const nv::ShapeRef edge = nvtest::edgeRef(editor.scene(), 2, {20, 0, 20});
  editor.model.addFeature(nvtest::blend(3, nv::kBevel, {edge}, 10));
}

// A pointer moved out of the bevel face shows a pull and a typed 2 pulls the
// face out; moved into the body, a push. The face's prism is 2 x its area.
TEST_F(PushPullTool, ABevelFacePullsOutwardsAndPushesInwards) {
  const V3 centre{20, 5, 15};
  const V3 outward{0, -M_SQRT1_2, M_SQRT1_2};
  const double solid = 40 * 30 * 20 - 40 * 10 * 10 / 2, prism = 2 * 40 * 10 * std::sqrt(2.0);
  for (const double side : {1.0, -1.0}) {
    SCOPED_TRACE(side);
    restart(bevelledBox);
    ASSERT_NEAR(editor.scene().bodyAt(2)->volume(), solid, 1e-6);
    click(centre);
    ASSERT_EQ(tool().prompt, kSetting);
    moveTo(centre + outward * (4 * side));
    EXPECT_NEAR(std::stod(tool().valueText), 4 * side, 1e-3);
    ASSERT_EQ(editor.preview.ghosts.size(), 1u);
    EXPECT_EQ(editor.preview.ghosts[0].color, side > 0 ? kPull : kPush);
    ASSERT_TRUE(typed("2"));
    ASSERT_EQ(steps(), 4u);
    EXPECT_EQ(lastStep().distance, 2 * side);
    nvtest::expectNear(lastStep().profile->normal, outward, 1e-9);
    EXPECT_TRUE(editor.model.errors.empty());
    EXPECT_NEAR(editor.scene().bodyAt(2)->volume(), solid + side * prism, 1e-6);
  }
}

// A 60 x 40 plate 8 thick (steps 1, 2) with a 10 x 8 rectangle drawn on its
// top face by the user (step 3).
struct RegionOnAFace : PushPullTool {
  static constexpr double kTopZ = 8;
  static constexpr double kLow[2] = {25, 16}, kHigh[2] = {35, 24};

  void SetUp() override {
    PushPullTool::SetUp();
    editor.model.addFeature(nvtest::rectSketch(1, 0, 0, 60, 40));
    editor.model.addFeature(nvtest::pushPull(2, nvtest::regionRef(editor.scene(), 1), kTopZ));
    editor.model.nextId = 3;
    editor.setTool(4);
    click({kLow[0], kLow[1], kTopZ});
    click({kHigh[0], kHigh[1], kTopZ});
    ASSERT_EQ(steps(), 3u);
    editor.setTool(kPushPullTool);
  }

  // The points of a 1 mm grid over the plate's top, at least 0.5 mm from the
  // rectangle's sides and the plate's edges; inside or outside the rectangle.
  std::vector<V3> grid(bool inside) const {
    std::vector<V3> points;
    for (double x = 0.5; x < 60; x += 1) {
      for (double y = 0.5; y < 40; y += 1) {
        const bool in = x > kLow[0] && x < kHigh[0] && y > kLow[1] && y < kHigh[1];
        if (in == inside) points.push_back({x, y, kTopZ});
      }
    }
    return points;
  }

  // What the tool lights up under the pointer at `p`: "region 3", "face of 2"
  // or "nothing".
  std::string litAt(V3 p) {
    moveTo(p);
    if (editor.preview.faceHighlights.empty()) return "nothing";
    const nv::FaceHighlight& lit = editor.preview.faceHighlights[0];
    return (lit.isRegion ? "region " : "face of ") + std::to_string(lit.owner);
  }

  // Every grid point inside the rectangle lights `inside`, every one outside `outside`.
  void expectLit(const std::string& inside, const std::string& outside) {
    for (const bool in : {true, false}) {
      for (const V3& p : grid(in)) {
        ASSERT_EQ(litAt(p), in ? inside : outside) << p.x << ", " << p.y << " elevation " << editor.view.elevation;
      }
    }
  }
};

// The region lies on the face, so rounding alone would decide between them;
// the region the user drew there wins, seen from above or at a grazing angle.
TEST_F(RegionOnAFace, TheRegionIsFoundInsideItAndTheFaceEverywhereElse) {
  for (const double elevation : {0.55, 0.12}) {
    editor.view.elevation = elevation;
    expectLit("region 3", "face of 2");
  }
  // Pushed into the plate, the region is used up: the pocket's floor is found
  // inside it again, and the top face around it.
  editor.view.elevation = 0.55;
  click({30, 20, kTopZ});
  ASSERT_TRUE(typed("-3"));
  ASSERT_EQ(steps(), 4u);
  EXPECT_EQ(lastStep().profile->owner, 3);
  expectLit("face of 2", "face of 2");
}

}  // namespace
