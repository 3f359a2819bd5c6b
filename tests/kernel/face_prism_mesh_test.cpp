// The display-only prism of a flat face, checked against the kernel's own
// extrusion of the same face by the same vector.
#include "kernel/face_prism_mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "kernel/body.h"
#include "kernel/mesh_closure.h"
#include "tests/kernel/body_shapes.h"

namespace {

using nv::BodyMesh;
using nv::V3;

V3 at(const std::vector<float>& xyz, size_t i) {
  return {xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]};
}

void meshBounds(const BodyMesh& mesh, V3& min, V3& max) {
  const double inf = std::numeric_limits<double>::infinity();
  min = {inf, inf, inf};
  max = {-inf, -inf, -inf};
  for (size_t v = 0; v < mesh.positions.size() / 3; ++v) {
    const V3 p = at(mesh.positions, v);
    min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
    max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
  }
}

// The face of the body with the most edges: the holed region of a sketch.
int busiestFace(const nv::Body& body) {
  int best = 0;
  for (int f = 1; f < body.faceCount(); ++f)
    if (body.faceEdges(f).size() > body.faceEdges(best).size()) best = f;
  return best;
}

// A rectangle with `holes` circles of radius 2 along its middle.
nv::BodyPtr holedPlate(int holes) {
  std::vector<SketchCurve> curves{
      nvtest::sketchLine(1000, 0, 0, 100, 0), nvtest::sketchLine(1001, 100, 0, 100, 40),
      nvtest::sketchLine(1002, 100, 40, 0, 40), nvtest::sketchLine(1003, 0, 40, 0, 0)};
  for (int h = 0; h < holes; ++h)
    curves.push_back(SketchCurve{2, 2000 + h, {10.0 + 10 * h, 20}, {2, 0}, {0, 0}});
  return nv::Body::fromSketch(nvtest::planeAtHeight(0), curves, "1");
}

// A half disc of radius 10 over the x axis: one straight edge, one arc.
nv::BodyPtr halfDisc() {
  return nv::Body::fromSketch(
      nvtest::planeAtHeight(0),
      {nvtest::sketchLine(1000, -10, 0, 10, 0), SketchCurve{1, 1001, {10, 0}, {-10, 0}, {0, 10}}},
      "1");
}

// The prism's triangles close up outward around the kernel prism's volume
// and fill its box, for pulls and pushes, made at once or swept to its length
// after a sweep of a mere 2e-6 mm (what a pointer resting on a corner of the
// face gives).
TEST(FacePrismMesh, ClosesAroundTheKernelsExtrusionOfTheSameFace) {
  struct Case {
    std::string name;
    nv::BodyPtr body;
    int face;
    V3 vector;
    size_t outlines;  // two per boundary loop and one per corner
  };
  const nv::BodyPtr plate = holedPlate(9);
  const nv::BodyPtr rectangle = nvtest::rectangleSketch({0, 0, 0}, {30, 20, 0});
  const nv::BodyPtr half = halfDisc();
  const nv::BodyPtr block = nvtest::box({0, 0, 0}, {40, 30, 20});
  const nv::BodyPtr turned =
      nvtest::box({0, 0, 0}, {20, 10, 5})->transformed(nvtest::turnAboutZ(30, {5, 5, 5}));
  ASSERT_TRUE(plate && rectangle && half && block && turned) << nv::Body::kernelError();
  const int blockTop = block->faceIndex("2:end");
  const Case cases[] = {
      {"rectangle pulled", rectangle, 0, {0, 0, 7}, 6},
      {"rectangle pushed", rectangle, 0, {0, 0, -7}, 6},
      {"face with holes", plate, busiestFace(*plate), {0, 0, 12}, 2 + 9 * 2 + 4},
      {"arc and line", half, 0, {0, 0, 4}, 4},
      {"top of a solid pushed in", block, blockTop, {0, 0, -5}, 6},
      {"side of a turned solid", turned, 0, {}, 6},  // 30 out along its normal
  };
  for (Case c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GE(c.face, 0);
    if (length(c.vector) == 0) {
      nv::Plane frame;
      ASSERT_TRUE(c.body->facePlane(c.face, frame));
      c.vector = frame.n * 30;
    }
    const nv::BodyPtr kernel = c.body->extrude(c.body->faceName(c.face), c.vector, "0", "");
    ASSERT_TRUE(kernel) << nv::Body::kernelError();
    V3 kernelMin, kernelMax;
    kernel->bounds(kernelMin, kernelMax);
    const BodyMesh& face = c.body->mesh();

    const BodyMesh direct = nv::facePrismMesh(face, c.face, c.vector);
    const nv::FacePrism kept(face, c.face, normalizedOrSame(c.vector));
    ASSERT_FALSE(kept.sweep(2e-6).indices.empty());
    const BodyMesh swept = kept.sweep(length(c.vector));
    for (const BodyMesh* prism : {&direct, &swept}) {
      SCOPED_TRACE(prism == &direct ? "made" : "swept again");
      EXPECT_TRUE(nv::isClosedMesh(*prism));
      EXPECT_NEAR(nv::meshVolume(*prism), kernel->volume(), 0.005 * kernel->volume());
      V3 min, max;
      meshBounds(*prism, min, max);
      // Curves are cut by chords, so the mesh may fall short of the box by
      // the display deflection, never beyond it.
      const double slack = 0.2;
      for (auto [mesh, kernelValue] :
           {std::pair{min.x, kernelMin.x}, {min.y, kernelMin.y}, {min.z, kernelMin.z}}) {
        EXPECT_GE(mesh, kernelValue - 1e-4);
        EXPECT_LE(mesh, kernelValue + slack);
      }
      for (auto [mesh, kernelValue] :
           {std::pair{max.x, kernelMax.x}, {max.y, kernelMax.y}, {max.z, kernelMax.z}}) {
        EXPECT_LE(mesh, kernelValue + 1e-4);
        EXPECT_GE(mesh, kernelValue - slack);
      }
      EXPECT_EQ(prism->edges.size(), c.outlines);
      EXPECT_EQ(prism->faceRanges.size(), 3u);
      EXPECT_EQ(prism->edgeRanges.size(), prism->edges.size());
    }
  }
}

void expectSameMesh(const BodyMesh& got, const BodyMesh& want) {
  EXPECT_EQ(got.positions, want.positions);
  EXPECT_EQ(got.normals, want.normals);
  EXPECT_EQ(got.indices, want.indices);
  EXPECT_EQ(got.triangleFace, want.triangleFace);
  EXPECT_EQ(got.lineVertices, want.lineVertices);
  ASSERT_EQ(got.edges.size(), want.edges.size());
  for (size_t k = 0; k < got.edges.size(); ++k) {
    EXPECT_EQ(got.edges[k].edge, want.edges[k].edge);
    ASSERT_EQ(got.edges[k].points.size(), want.edges[k].points.size());
    for (size_t i = 0; i < got.edges[k].points.size(); ++i)
      EXPECT_TRUE(got.edges[k].points[i] == want.edges[k].points[i]) << "edge " << k << " point " << i;
  }
  ASSERT_EQ(got.faceRanges.size(), want.faceRanges.size());
  for (size_t f = 0; f < got.faceRanges.size(); ++f) {
    EXPECT_EQ(got.faceRanges[f].first, want.faceRanges[f].first);
    EXPECT_EQ(got.faceRanges[f].count, want.faceRanges[f].count);
  }
  ASSERT_EQ(got.edgeRanges.size(), want.edgeRanges.size());
  for (size_t e = 0; e < got.edgeRanges.size(); ++e) {
    EXPECT_EQ(got.edgeRanges[e].first, want.edgeRanges[e].first);
    EXPECT_EQ(got.edgeRanges[e].count, want.edgeRanges[e].count);
  }
}

// A prism kept and swept to length after length, as the ghost follows the
// pointer, gives bit for bit the prism made afresh for each length: random
// faces of holed, curved and turned bodies, both sides, lengths from 1e-7 to
// 1e3 mm in a random order.
TEST(FacePrismMesh, SweepingAKeptPrismGivesExactlyAFreshOne) {
  const nv::BodyPtr turned =
      nvtest::box({100, 60, 0}, {160, 100, 30})->transformed(nvtest::turnAboutZ(30, {5, 5, 5}));
  const nv::BodyPtr bodies[] = {holedPlate(4), halfDisc(), turned};
  std::mt19937 random(20261217);
  for (int round = 0; round < 12; ++round) {
    const nv::BodyPtr& body = bodies[random() % 3];
    ASSERT_TRUE(body) << nv::Body::kernelError();
    const int face = static_cast<int>(random() % static_cast<unsigned>(body->faceCount()));
    nv::Plane frame;
    ASSERT_TRUE(body->facePlane(face, frame));
    const V3 direction = random() % 2 ? frame.n : -frame.n;
    SCOPED_TRACE(testing::Message() << "round " << round << " face " << face);
    const nv::FacePrism kept(body->mesh(), face, direction);
    std::uniform_real_distribution<double> exponent(-7, 3);
    for (int move = 0; move < 8; ++move) {
      const double reach = move == 0 ? 2e-6 : std::pow(10.0, exponent(random));
      SCOPED_TRACE(reach);
      expectSameMesh(kept.sweep(reach), nv::FacePrism(body->mesh(), face, direction).sweep(reach));
    }
  }
}

// Along the arc the wall's normals point away from the disc's centre, so the
// wall shades as a curve; along the straight edge they are flat, and the
// corner between them stays sharp.
TEST(FacePrismMesh, WallsAreSmoothAlongCurvesAndSharpAtCorners) {
  const nv::BodyPtr half = halfDisc();
  ASSERT_TRUE(half) << nv::Body::kernelError();
  const BodyMesh prism = nv::facePrismMesh(half->mesh(), 0, {0, 0, 4});
  ASSERT_EQ(prism.faceRanges.size(), 3u);
  const BodyMesh::Range walls = prism.faceRanges[2];
  ASSERT_GT(walls.count, 0);
  for (int i = walls.first; i < walls.first + walls.count; i += 3) {
    bool straight = true;
    for (int k = 0; k < 3; ++k)
      straight = straight && std::fabs(at(prism.positions, prism.indices[i + k]).y) < 1e-6;
    for (int k = 0; k < 3; ++k) {
      const uint32_t v = prism.indices[i + k];
      const V3 p = at(prism.positions, v), n = at(prism.normals, v);
      const V3 expected = straight ? V3{0, -1, 0} : normalizedOrSame(V3{p.x, p.y, 0});
      EXPECT_GT(dot(n, expected), straight ? 0.99999 : 0.999) << "triangle " << i / 3;
    }
  }
}

TEST(FacePrismMesh, NothingForAFaceWithoutTrianglesOrAZeroVector) {
  const nv::BodyPtr rectangle = nvtest::rectangleSketch({0, 0, 0}, {30, 20, 0});
  ASSERT_TRUE(rectangle) << nv::Body::kernelError();
  EXPECT_TRUE(nv::facePrismMesh(rectangle->mesh(), 5, {0, 0, 1}).indices.empty());
  EXPECT_TRUE(nv::facePrismMesh(rectangle->mesh(), -1, {0, 0, 1}).indices.empty());
  EXPECT_TRUE(nv::facePrismMesh(rectangle->mesh(), 0, {0, 0, 0}).indices.empty());
}

}  // namespace
