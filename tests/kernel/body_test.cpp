#include "kernel/body.h"
#include "kernel/mesh_geometry.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

using nv::BodyMesh;
using nv::V3;

struct Triangle {
  int face;
  V3 a, b, c;
};

// A mesh with its own three vertices per triangle, in the given order.
BodyMesh meshOf(const std::vector<Triangle>& triangles) {
  BodyMesh mesh;
  for (const Triangle& t : triangles) {
    for (V3 p : {t.a, t.b, t.c}) {
      mesh.indices.push_back(static_cast<uint32_t>(mesh.positions.size() / 3));
      mesh.positions.insert(mesh.positions.end(), {float(p.x), float(p.y), float(p.z)});
      mesh.normals.insert(mesh.normals.end(), {0.f, 0.f, 1.f});
    }
    mesh.triangleFace.push_back(t.face);
  }
  return mesh;
}

void expectNear(V3 got, V3 want, double tolerance = 1e-6) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
}

TEST(MeshRanges, FaceRangesFollowRunsOfTriangles) {
  const V3 o{0, 0, 0}, x{1, 0, 0}, y{0, 1, 0};
  BodyMesh mesh = meshOf({{0, o, x, y}, {0, o, x, y}, {2, o, x, y}, {2, o, x, y}, {2, o, x, y}});
  nv::addMeshRanges(mesh);
  ASSERT_EQ(mesh.faceRanges.size(), 3u);
  const int want[3][2] = {{0, 6}, {0, 0}, {6, 9}};
  for (int f = 0; f < 3; ++f) {
    EXPECT_EQ(mesh.faceRanges[f].first, want[f][0]) << f;
    EXPECT_EQ(mesh.faceRanges[f].count, want[f][1]) << f;
  }

  BodyMesh empty;
  nv::addMeshRanges(empty);
  EXPECT_TRUE(empty.faceRanges.empty());
  EXPECT_TRUE(empty.edgeRanges.empty());
}

TEST(MeshRanges, EdgeRangesPackPolylinesInOrder) {
  BodyMesh mesh;
  mesh.edges.push_back({4, {{0, 0, 0}, {1, 0, 0}}});
  mesh.edges.push_back({1, {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {3, 0, 1}, {4, 0.5, 1}}});
  nv::addMeshRanges(mesh);
  ASSERT_EQ(mesh.edgeRanges.size(), 2u);
  EXPECT_EQ(mesh.edgeRanges[0].first, 0);
  EXPECT_EQ(mesh.edgeRanges[0].count, 2);
  EXPECT_EQ(mesh.edgeRanges[1].first, 2);
  EXPECT_EQ(mesh.edgeRanges[1].count, 5);
  ASSERT_EQ(mesh.lineVertices.size(), 21u);
  EXPECT_FLOAT_EQ(mesh.lineVertices[3], 1);    // second point of the first edge
  EXPECT_FLOAT_EQ(mesh.lineVertices[19], 0.5);  // last point of the second edge
}

TEST(MeshEdgeMidpoint, HalfwayAlongThePolyline) {
  struct Case {
    const char* name;
    std::vector<V3> points;
    V3 mid;
  };
  const Case cases[] = {
      {"straight edge", {{0, 0, 0}, {4, 2, 0}}, {2, 1, 0}},
      {"corner at half length", {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}, {2, 0, 0}},
      {"uneven segments", {{0, 0, 0}, {1, 0, 0}, {4, 0, 0}}, {2, 0, 0}},
      {"zero-length segment first", {{1, 1, 1}, {1, 1, 1}, {3, 1, 1}}, {2, 1, 1}},
      {"one point", {{5, 6, 7}}, {5, 6, 7}},
      {"all points equal", {{5, 6, 7}, {5, 6, 7}}, {5, 6, 7}},
  };
  for (const Case& c : cases) {
    BodyMesh mesh;
    mesh.edges.push_back({3, c.points});
    V3 mid{-1, -1, -1};
    EXPECT_TRUE(nv::meshEdgeMidpoint(mesh, 3, mid)) << c.name;
    expectNear(mid, c.mid);
  }
}

TEST(MeshEdgeMidpoint, TakesTheFirstNonEmptyPolylineOfTheEdge) {
  BodyMesh mesh;
  mesh.edges.push_back({0, {{0, 0, 0}, {2, 0, 0}}});
  mesh.edges.push_back({1, {}});
  mesh.edges.push_back({1, {{0, 4, 0}, {0, 6, 0}}});
  mesh.edges.push_back({1, {{9, 9, 9}, {9, 9, 11}}});
  V3 mid;
  ASSERT_TRUE(nv::meshEdgeMidpoint(mesh, 1, mid));
  expectNear(mid, {0, 5, 0});

  const V3 untouched{7, 7, 7};
  mid = untouched;
  EXPECT_FALSE(nv::meshEdgeMidpoint(mesh, 2, mid));
  EXPECT_EQ(mid, untouched);
}

TEST(MeshFaceCentroid, WeightsTrianglesByArea) {
  // Face 1: a triangle of area 2 at (2/3, 2/3) and one of area 0.5 at
  // (31/3, 1/3); face 0 lies far away and must not count.
  const BodyMesh mesh = meshOf({
      {0, {100, 0, 0}, {101, 0, 0}, {100, 1, 0}},
      {1, {0, 0, 0}, {2, 0, 0}, {0, 2, 0}},
      {1, {10, 0, 0}, {11, 0, 0}, {10, 1, 0}},
      {2, {0, 0, 0}, {1, 1, 1}, {2, 2, 2}},  // zero area
  });
  V3 c;
  ASSERT_TRUE(nv::meshFaceCentroid(mesh, 1, c));
  expectNear(c, {2.6, 0.6, 0});

  const V3 untouched{7, 7, 7};
  for (int face : {2, 3, -1}) {  // only degenerate triangles; none; none
    c = untouched;
    EXPECT_FALSE(nv::meshFaceCentroid(mesh, face, c)) << face;
    EXPECT_EQ(c, untouched);
  }
}

TEST(MeshDistanceToFace, NearestTriangleOfThatFaceOnly) {
  const BodyMesh mesh = meshOf({
      {0, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
      {1, {0, 0, 5}, {1, 0, 5}, {0, 1, 5}},
      {1, {0, 0, 2}, {1, 0, 2}, {0, 1, 2}},
  });
  EXPECT_NEAR(nv::meshDistanceToFace(mesh, {0.2, 0.2, 3}, 1), 1, 1e-6);
  EXPECT_NEAR(nv::meshDistanceToFace(mesh, {0.2, 0.2, 3}, 0), 3, 1e-6);
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(nv::meshDistanceToFace(mesh, {0, 0, 0}, 2), inf);
  EXPECT_EQ(nv::meshDistanceToFace(BodyMesh{}, {0, 0, 0}, 0), inf);
}

}  // namespace
