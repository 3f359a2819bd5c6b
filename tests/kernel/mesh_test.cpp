#include "kernel/mesh_closure.h"
#include "kernel/mesh_holes.h"
#include "kernel/nk.h"
#include "kernel/shape_record.h"
#include "tests/kernel/fixtures.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeCone.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRep_Builder.hxx>
#include <GProp_GProps.hxx>
#include <TopoDS_Compound.hxx>
#include <gp_Circ.hxx>
#include <gp_Pln.hxx>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using MeshPtr = std::unique_ptr<nk_mesh_data, decltype(&nk_mesh_free)>;

MeshPtr meshOf(int handle, double linear = 0.1, double angular = 0.5) {
  return MeshPtr(nk_mesh(handle, linear, angular), &nk_mesh_free);
}

gp_XYZ at(const float* list, int i) { return gp_XYZ(list[3 * i], list[3 * i + 1], list[3 * i + 2]); }

// The geometric normal of triangle t as its index order winds it.
gp_XYZ winding(const nk_mesh_data& m, int t) {
  const gp_XYZ a = at(m.positions, m.indices[3 * t]);
  const gp_XYZ b = at(m.positions, m.indices[3 * t + 1]);
  const gp_XYZ c = at(m.positions, m.indices[3 * t + 2]);
  return (b - a).Crossed(c - a);
}

// Every normal is unit length and every triangle with an area winds the way
// its vertex normals point (meshers leave slivers of zero area at poles).
void expectConsistent(const nk_mesh_data& m) {
  for (int v = 0; v < m.vertexCount; ++v)
    ASSERT_NEAR(at(m.normals, v).Modulus(), 1, 1e-5) << "vertex " << v;
  for (int t = 0; t < m.triangleCount; ++t) {
    const gp_XYZ w = winding(m, t);
    if (w.Modulus() < 1e-9) continue;
    for (int k = 0; k < 3; ++k)
      ASSERT_GT(w.Dot(at(m.normals, m.indices[3 * t + k])), 0) << "triangle " << t;
  }
}

TEST(Mesh, BoxHasFourVerticesAndTwoTrianglesPerFace) {
  const int box = nvtest::storeBox(0, 0, 0, 10, 20, 30);
  const MeshPtr m = meshOf(box);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->vertexCount, 24);
  ASSERT_EQ(m->triangleCount, 12);
  for (int t = 0; t < 12; ++t) EXPECT_EQ(m->triangleFace[t], t / 2);
  expectConsistent(*m);

  // Each face's vertices come in its own block and carry its outward normal.
  for (int t = 0; t < 12; ++t) {
    double frame[12];
    ASSERT_TRUE(nk_face_frame(box, m->triangleFace[t], frame));
    for (int k = 0; k < 3; ++k) {
      const int v = m->indices[3 * t + k];
      EXPECT_EQ(v / 4, m->triangleFace[t]);
      EXPECT_LT((at(m->normals, v) - gp_XYZ(frame[9], frame[10], frame[11])).Modulus(), 1e-6);
    }
  }

  ASSERT_EQ(m->edgeCount, 12);
  EXPECT_EQ(m->pointCount, 24);
  for (int j = 0; j <= 12; ++j) EXPECT_EQ(m->edgeFirstPoint[j], 2 * j);
  for (int j = 0; j < 12; ++j) {
    EXPECT_EQ(m->edgeIndex[j], j);
    const double length = (at(m->points, 2 * j) - at(m->points, 2 * j + 1)).Modulus();
    EXPECT_TRUE(std::abs(length - 10) < 1e-5 || std::abs(length - 20) < 1e-5 ||
                std::abs(length - 30) < 1e-5)
        << length;
  }
  nk_release(box);
}

TEST(Mesh, ReversedFaceFlipsNormalsAndWinding) {
  const TopoDS_Face face = BRepBuilderAPI_MakeFace(gp_Pln(gp::XOY()), 0, 4, 0, 3).Face();
  const int forward = nvtest::storeShape(face);
  const int reversed = nvtest::storeShape(face.Reversed());
  const MeshPtr f = meshOf(forward);
  const MeshPtr r = meshOf(reversed);
  ASSERT_TRUE(f && r);
  ASSERT_EQ(f->triangleCount, r->triangleCount);
  ASSERT_GT(f->triangleCount, 0);
  for (int v = 0; v < f->vertexCount; ++v) {
    EXPECT_NEAR(at(f->normals, v).Z(), 1, 1e-6);
    EXPECT_NEAR(at(r->normals, v).Z(), -1, 1e-6);
  }
  for (int t = 0; t < f->triangleCount; ++t) {
    EXPECT_EQ(r->indices[3 * t], f->indices[3 * t]);
    EXPECT_EQ(r->indices[3 * t + 1], f->indices[3 * t + 2]);
    EXPECT_EQ(r->indices[3 * t + 2], f->indices[3 * t + 1]);
  }
  expectConsistent(*f);
  expectConsistent(*r);
  nk_release(forward);
  nk_release(reversed);
}

// Curved faces take their normals from the surface. A sphere's poles need
// second derivatives and a cone's apex has no normal at all, so it takes the
// average of the triangles around it.
TEST(Mesh, CurvedFacesGetOutwardSurfaceNormals) {
  const gp_XYZ centre(5, -3, 2);
  const double radius = 4;
  const int sphere =
      nvtest::storeShape(BRepPrimAPI_MakeSphere(gp_Pnt(centre), radius).Shape());
  const int cylinder = nvtest::storeCylinder(1, 2, 3, 7);
  const int cone = nvtest::storeShape(BRepPrimAPI_MakeCone(3, 0, 5).Shape());
  for (int h : {sphere, cylinder, cone}) {
    SCOPED_TRACE(h);
    const MeshPtr m = meshOf(h, 0.05, 0.3);
    ASSERT_TRUE(m);
    ASSERT_GT(m->triangleCount, 0);
    expectConsistent(*m);
    for (int t = 1; t < m->triangleCount; ++t) EXPECT_LE(m->triangleFace[t - 1], m->triangleFace[t]);
  }

  const MeshPtr m = meshOf(sphere, 0.05, 0.3);
  for (int v = 0; v < m->vertexCount; ++v) {
    const gp_XYZ radial = (at(m->positions, v) - centre) / radius;
    ASSERT_LT((at(m->normals, v) - radial).Modulus(), 1e-4) << "vertex " << v;
  }
  // The cylinder's circular edges are sampled and stay on their circles.
  const MeshPtr c = meshOf(cylinder, 0.05, 0.3);
  ASSERT_EQ(c->edgeCount, 2);
  for (int j = 0; j < c->edgeCount; ++j) {
    EXPECT_GE(c->edgeFirstPoint[j + 1] - c->edgeFirstPoint[j], 3);
    for (int p = c->edgeFirstPoint[j]; p < c->edgeFirstPoint[j + 1]; ++p) {
      const gp_XYZ q = at(c->points, p);
      EXPECT_NEAR(std::hypot(q.X() - 1, q.Y() - 2), 3, 1e-5);
    }
  }
  nk_release(sphere);
  nk_release(cylinder);
  nk_release(cone);
}

TEST(Mesh, ShapeWithoutFacesGivesPolylinesOnly) {
  BRep_Builder builder;
  TopoDS_Compound lines;
  builder.MakeCompound(lines);
  builder.Add(lines, BRepBuilderAPI_MakeEdge(gp_Pnt(0, 0, 0), gp_Pnt(5, 0, 0)).Edge());
  builder.Add(lines, BRepBuilderAPI_MakeEdge(gp_Circ(gp::XOY(), 2)).Edge());
  const int h = nvtest::storeShape(lines);
  ASSERT_EQ(nk_edge_count(h), 2);
  const MeshPtr m = meshOf(h);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->vertexCount, 0);
  EXPECT_EQ(m->triangleCount, 0);
  for (const void* p : {static_cast<const void*>(m->positions), static_cast<const void*>(m->normals),
                        static_cast<const void*>(m->indices),
                        static_cast<const void*>(m->triangleFace)})
    EXPECT_NE(p, nullptr);
  ASSERT_EQ(m->edgeCount, 2);
  EXPECT_EQ(m->edgeFirstPoint[1], 2);
  EXPECT_GT(m->edgeFirstPoint[2], 4);
  EXPECT_EQ(m->edgeFirstPoint[2], m->pointCount);
  nk_release(h);
}

TEST(Mesh, OutlivesItsHandleAndRefusesUnknownOnes) {
  const int box = nvtest::storeBox(0, 0, 0, 1, 1, 1);
  const MeshPtr m = meshOf(box);
  nk_release(box);
  ASSERT_TRUE(m);
  ASSERT_EQ(m->vertexCount, 24);
  for (int i = 0; i < 3 * m->vertexCount; ++i) {
    EXPECT_GE(m->positions[i], 0);
    EXPECT_LE(m->positions[i], 1);
  }

  nk::setLastError("earlier failure");
  EXPECT_EQ(nk_mesh(box, 0.1, 0.5), nullptr);
  EXPECT_EQ(nk_mesh(0, 0.1, 0.5), nullptr);
  EXPECT_STREQ(nk_last_error(), "earlier failure");
  nk_mesh_free(nullptr);
}

// A crescent prism: a disc of radius `outer` with a disc of radius `inner`
// that touches it from inside at `touchDegrees` cut away, both pushed 6 mm
// off the plane (origin, x axis, normal; y = normal x x), as a disc with a
// touching circle drawn on it and the crescent pushed gives.
int crescentPrism(double outer, double inner, double touchDegrees, const gp_Ax2& plane) {
  const gp_Dir n = plane.Direction(), x = plane.XDirection();
  const double frame[12] = {plane.Location().X(), plane.Location().Y(), plane.Location().Z(),
                            x.X(), x.Y(), x.Z(), 0, 0, 0, n.X(), n.Y(), n.Z()};
  const double angle = touchDegrees * M_PI / 180;
  const double offset = outer - inner;
  const SketchCurve disc{2, 1000, {0.25, -0.5}, {outer, 0}, {0, 0}};
  const SketchCurve cut{2, 2000, {0.25 + offset * std::cos(angle), -0.5 + offset * std::sin(angle)}, {inner, 0}, {0, 0}};
  const double push[3] = {6 * n.X(), 6 * n.Y(), 6 * n.Z()};
  const int discSketch = nk_sketch(frame, &disc, 1, "1"), cutSketch = nk_sketch(frame, &cut, 1, "3");
  const int discPrism = nk_extrude(discSketch, nk_face_name(discSketch, 0), push, "2", "");
  const int cutPrism = nk_extrude(cutSketch, nk_face_name(cutSketch, 0), push, "4", "");
  const int crescent = nk_boolean(discPrism, cutPrism, 1);
  for (const int h : {discSketch, cutSketch, discPrism, cutPrism}) nk_release(h);
  return crescent;
}

nv::BodyMesh bodyMeshOf(const nk_mesh_data& m) {
  nv::BodyMesh mesh;
  mesh.positions.assign(m.positions, m.positions + 3 * m.vertexCount);
  mesh.indices.assign(m.indices, m.indices + 3 * m.triangleCount);
  mesh.triangleFace.assign(m.triangleFace, m.triangleFace + m.triangleCount);
  return mesh;
}

// Where the crescent ends in a cusp, the mesher drops the sliver triangle
// between the two circles' first segments or gives up on the whole end
// face; the kernel closes such holes. At export and at display deflections,
// on the ground and on slanted planes, every face has triangles, in face
// order, and they close up around the volume.
TEST(Mesh, CrescentPrismsMeshClosed) {
  const struct {
    double outer, inner;
  } radii[] = {{7, 4}, {5, 2}};
  const gp_Ax2 planes[] = {
      gp_Ax2(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1), gp_Dir(1, 0, 0)),
      gp_Ax2(gp_Pnt(3, -2, 5), gp_Dir(0.2955, 0, 0.9553), gp_Dir(0, 1, 0)),
      gp_Ax2(gp_Pnt(-46.5, 39.3, 4.9), gp_Dir(-0.2148, -0.4469, 0.8684), gp_Dir(0.9767, -0.0983, 0.1910)),
  };
  const struct {
    double linear, angular;
  } deflections[] = {{0.01, 0.12}, {0.006, 0.25}};
  for (const auto& r : radii) {
    for (double touch = 0; touch < 360; touch += 15) {
      for (size_t p = 0; p < std::size(planes); ++p) {
        SCOPED_TRACE(std::to_string(r.outer) + "/" + std::to_string(r.inner) + " touching at " +
                     std::to_string(touch) + " degrees, plane " + std::to_string(p));
        const int crescent = crescentPrism(r.outer, r.inner, touch, planes[p]);
        ASSERT_NE(crescent, 0) << nk_last_error();
        const double volume = nk_volume(crescent);
        ASSERT_NEAR(volume, 6 * M_PI * (r.outer * r.outer - r.inner * r.inner), 1e-6 * volume);
        for (const auto& d : deflections) {
          const MeshPtr m = meshOf(crescent, d.linear, d.angular);
          ASSERT_TRUE(m);
          std::vector<int> perFace(static_cast<size_t>(nk_face_count(crescent)));
          for (int t = 0; t < m->triangleCount; ++t) {
            ++perFace.at(static_cast<size_t>(m->triangleFace[t]));
            if (t > 0) {
              ASSERT_LE(m->triangleFace[t - 1], m->triangleFace[t]);
            }
          }
          for (const int count : perFace) EXPECT_GT(count, 0);
          const nv::BodyMesh mesh = bodyMeshOf(*m);
          EXPECT_TRUE(nv::isClosedMesh(mesh)) << d.linear << " mm, " << d.angular << " rad";
          EXPECT_NEAR(nv::meshVolume(mesh), volume, 2e-3 * volume);
        }
        nk_release(crescent);
      }
    }
  }
}

// Every face's triangles add up to the face's own area, within the mesh's
// deflection along the face's boundary: a face left bare falls short, a hole
// covered twice (by the fill of the face around it and by a reversed fill of
// its own) comes out over.
void expectEachFaceCoveredOnce(int solid, const nk_mesh_data& m, double linear) {
  const nk::ShapeRecord* record = nk::findRecord(solid);
  ASSERT_NE(record, nullptr);
  std::vector<double> covered(record->faces.size());
  for (int t = 0; t < m.triangleCount; ++t) covered.at(static_cast<size_t>(m.triangleFace[t])) += winding(m, t).Modulus() / 2;
  for (size_t f = 0; f < covered.size(); ++f) {
    GProp_GProps surface, boundary;
    BRepGProp::SurfaceProperties(record->faces[f], surface);
    BRepGProp::LinearProperties(record->faces[f], boundary);
    EXPECT_NEAR(covered[f], surface.Mass(), linear * boundary.Mass()) << "face " << f;
  }
}

// The crescent between a circle and one touching it from inside, cut off by
// an arc so that its ends meet at the cusp only, and the region that is the
// crescent: a prism of it has flat faces the mesher leaves bare.
const SketchCurve kCutCrescent[] = {
    {2, 1000, {6, 8}, {3, 0}, {0, 0}},    {0, 2000, {8, 4}, {8, 6}, {0, 0}},
    {0, 3000, {4, 1}, {-3, -8}, {0, 0}},  {2, 4000, {8, -6}, {7, 0}, {0, 0}},
    {0, 5000, {-1, 5}, {-5, -6}, {0, 0}}, {1, 6000, {-5, -6}, {7, -1}, {-2, -5}},
    {2, 7000, {8, -3}, {4, 0}, {0, 0}}};
const char* const kCutCrescentRegion = "1:R:+4000,+6000,-7000";

// Flat faces the mesher gives up on where their boundary ends in a cusp are
// filled by the kernel: once each, and also when the cusp is no vertex where
// the boundary touches itself. The crescent between a circle and one touching
// it from inside, cut off by an arc, so that its ends meet at the cusp only;
// and crescents with one and two round holes through them. On the ground,
// across and slanted planes, turned and moved, at export and display
// deflections: every face's triangles cover it once and close up around the
// volume.
TEST(Mesh, CuspFacesAreFilledOnceEach) {
  const SketchCurve holedCrescent[] = {
      {2, 1000, {0.25, -0.5}, {7, 0}, {0, 0}}, {2, 2000, {3.25, -0.5}, {4, 0}, {0, 0}},
      {2, 3000, {-4.95, -0.5}, {1, 0}, {0, 0}}};
  const SketchCurve twiceHoledCrescent[] = {
      {2, 1000, {0.25, -0.5}, {7, 0}, {0, 0}}, {2, 2000, {3.25, -0.5}, {4, 0}, {0, 0}},
      {2, 3000, {-3, 3.5}, {0.8, 0}, {0, 0}},  {2, 4000, {-3.1, -4.4}, {0.7, 0}, {0, 0}}};
  const struct {
    const char* name;
    const SketchCurve* curves;
    int count;
    const char* region;
    double height;
  } sketches[] = {
      {"cut crescent", kCutCrescent, 7, kCutCrescentRegion, 7},
      {"crescent with a hole", holedCrescent, 3, "1:R:+1000,-2000,-3000", 6},
      {"crescent with two holes", twiceHoledCrescent, 4, "1:R:+1000,-2000,-3000,-4000", 6},
  };
  const struct {
    gp_Pnt origin;
    gp_Dir normal;
  } planes[] = {
      {gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)},
      {gp_Pnt(13.37, -9.36, 4.01), gp_Dir(0, 0, 1)},
      {gp_Pnt(-2, 5, 1), gp_Dir(1, 0, 0)},
      {gp_Pnt(3, -2, 5), gp_Dir(0.2955, 0, 0.9553)},
      {gp_Pnt(-46.5, 39.3, 4.9), gp_Dir(-0.2148, -0.4469, 0.8684)},
  };
  const struct {
    double linear, angular;
  } deflections[] = {{0.01, 0.12}, {0.05, 0.25}};
  for (const auto& sketch : sketches) {
    for (const auto& p : planes) {
      for (double turn = 0; turn < 360; turn += 30) {
        SCOPED_TRACE(std::string(sketch.name) + " turned " + std::to_string(turn) + " degrees on the plane through (" +
                     std::to_string(p.origin.X()) + ", " + std::to_string(p.origin.Y()) + ", " +
                     std::to_string(p.origin.Z()) + ")");
        const gp_Dir n = p.normal, x = gp_Ax2(p.origin, n).XDirection();
        const double frame[12] = {p.origin.X(), p.origin.Y(), p.origin.Z(), x.X(), x.Y(), x.Z(), 0, 0, 0,
                                  n.X(), n.Y(), n.Z()};
        const double push[3] = {sketch.height * n.X(), sketch.height * n.Y(), sketch.height * n.Z()};
        // The curves turned in the sketch about a point off its origin.
        const double c = std::cos(turn * M_PI / 180), s = std::sin(turn * M_PI / 180);
        const auto turned = [&](const double q[2], double out[2]) {
          out[0] = 0.25 + c * (q[0] - 0.25) - s * (q[1] + 0.5);
          out[1] = -0.5 + s * (q[0] - 0.25) + c * (q[1] + 0.5);
        };
        std::vector<SketchCurve> curves(sketch.curves, sketch.curves + sketch.count);
        for (size_t i = 0; i < curves.size(); ++i) {
          turned(sketch.curves[i].a, curves[i].a);
          turned(sketch.curves[i].c, curves[i].c);
          if (curves[i].type != 2) turned(sketch.curves[i].b, curves[i].b);  // a circle's b is its radius
        }
        const int regions = nk_sketch(frame, curves.data(), sketch.count, "1");
        const int solid = nk_extrude(regions, sketch.region, push, "2", "");
        nk_release(regions);
        ASSERT_NE(solid, 0) << nk_last_error();
        for (const auto& d : deflections) {
          SCOPED_TRACE(std::to_string(d.linear) + " mm, " + std::to_string(d.angular) + " rad");
          const MeshPtr m = meshOf(solid, d.linear, d.angular);
          ASSERT_TRUE(m);
          expectEachFaceCoveredOnce(solid, *m, d.linear);
          const nv::BodyMesh mesh = bodyMeshOf(*m);
          EXPECT_TRUE(nv::isClosedMesh(mesh));
        }
        nk_release(solid);
      }
    }
  }
}

// Every solid's mesh is first checked face by face for holes, matching by
// position only the edges along face boundaries; the check must give what
// welding every vertex and matching every edge gives. Random solids at
// sizes, angles and planes off any grid, meshed, then left whole or damaged
// as the mesher can: triangles dropped, one turned over, one doubled, a
// corner nudged by a few units in the last place, or one begun at another
// corner (still closed).
TEST(Mesh, FaceByFaceClosureCheckAgreesWithMatchingEveryEdge) {
  std::mt19937 random(36);
  std::uniform_real_distribution<double> unit(0, 1);
  int open = 0, closed = 0;
  for (int n = 0; n < 60; ++n) {
    const double outer = 1 + 40 * unit(random), inner = outer * (0.1 + 0.85 * unit(random));
    const gp_Dir normal(unit(random) - 0.5, unit(random) - 0.5, 0.2 + unit(random));
    const gp_Ax2 plane(gp_Pnt(100 * unit(random) - 50, 100 * unit(random) - 50, 20 * unit(random)), normal);
    // Every third solid a sphere or a cone: poles and apexes, where a face's
    // nodes coincide and triangles collapse.
    const int solid =
        n % 6 == 0   ? nvtest::storeShape(BRepPrimAPI_MakeSphere(plane.Location(), outer).Shape())
        : n % 6 == 3 ? nvtest::storeShape(BRepPrimAPI_MakeCone(plane, outer, 0, inner).Shape())
                     : crescentPrism(outer, inner, 360 * unit(random), plane);
    // The Boolean refuses the odd touching pair; there is no mesh to check.
    if (solid == 0) continue;
    const MeshPtr m = meshOf(solid, 0.02 * outer, 0.3);
    nk_release(solid);
    ASSERT_TRUE(m);
    const nv::BodyMesh whole = bodyMeshOf(*m);
    for (int damage = 0; damage < 6; ++damage) {
      SCOPED_TRACE("solid " + std::to_string(n) + ", damage " + std::to_string(damage));
      nv::BodyMesh mesh = whole;
      const size_t triangles = mesh.triangleFace.size();
      const size_t t = static_cast<size_t>(unit(random) * triangles) % triangles;
      switch (damage) {
        case 1:  // triangles dropped from the end of a face's run
          for (int k = 0; k < 1 + static_cast<int>(3 * unit(random)) && !mesh.triangleFace.empty(); ++k) {
            const size_t drop = static_cast<size_t>(unit(random) * mesh.triangleFace.size()) % mesh.triangleFace.size();
            mesh.indices.erase(mesh.indices.begin() + 3 * static_cast<std::ptrdiff_t>(drop),
                               mesh.indices.begin() + 3 * static_cast<std::ptrdiff_t>(drop + 1));
            mesh.triangleFace.erase(mesh.triangleFace.begin() + static_cast<std::ptrdiff_t>(drop));
          }
          break;
        case 2:
          std::swap(mesh.indices[3 * t + 1], mesh.indices[3 * t + 2]);
          break;
        case 3:
          mesh.indices.insert(mesh.indices.begin() + 3 * static_cast<std::ptrdiff_t>(t),
                              mesh.indices.begin() + 3 * static_cast<std::ptrdiff_t>(t),
                              mesh.indices.begin() + 3 * static_cast<std::ptrdiff_t>(t + 1));
          mesh.triangleFace.insert(mesh.triangleFace.begin() + static_cast<std::ptrdiff_t>(t), mesh.triangleFace[t]);
          break;
        case 4:
          mesh.positions[3 * mesh.indices[3 * t] + static_cast<size_t>(3 * unit(random)) % 3] *= 1 + 3e-7f;
          break;
        case 5:  // the same triangle begun at its next corner
          std::rotate(mesh.indices.begin() + 3 * static_cast<std::ptrdiff_t>(t),
                      mesh.indices.begin() + 3 * static_cast<std::ptrdiff_t>(t) + 1,
                      mesh.indices.begin() + 3 * static_cast<std::ptrdiff_t>(t + 1));
          break;
        default:
          break;
      }
      std::vector<int> indices(mesh.indices.begin(), mesh.indices.end());
      const bool byFace = nk::meshClosesUp(mesh.positions, indices, mesh.triangleFace);
      ASSERT_GT(nv::meshVolume(mesh), 0);
      ASSERT_EQ(byFace, nv::isClosedMesh(mesh));
      ++(byFace ? closed : open);
    }
  }
  // Both answers came up often.
  EXPECT_GT(open, 100);
  EXPECT_GT(closed, 100);
}

// A mirrored solid's flat faces lie on planes whose axes are left-handed, so
// that their boundaries turn about x * y, against the planes' main
// direction. The cut crescent's prism mirrored in each of the three axis
// planes: its cusp faces are filled too, each once, and the mesh closes up.
TEST(Mesh, CuspFacesOfAMirroredSolidAreFilled) {
  const double frame[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  const double push[3] = {0, 0, 7};
  const int regions = nk_sketch(frame, kCutCrescent, 7, "1");
  const int solid = nk_extrude(regions, kCutCrescentRegion, push, "2", "");
  nk_release(regions);
  ASSERT_NE(solid, 0) << nk_last_error();
  for (int axis = 0; axis < 3; ++axis) {
    SCOPED_TRACE("mirrored along axis " + std::to_string(axis));
    double mirror[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    mirror[5 * axis] = -1;
    const int mirrored = nk_transform(solid, mirror);
    ASSERT_NE(mirrored, 0) << nk_last_error();
    EXPECT_NEAR(nk_volume(mirrored), nk_volume(solid), 1e-9 * nk_volume(solid));
    for (const auto& d : {std::pair<double, double>{0.01, 0.12}, {0.05, 0.25}}) {
      const MeshPtr m = meshOf(mirrored, d.first, d.second);
      ASSERT_TRUE(m);
      expectEachFaceCoveredOnce(mirrored, *m, d.first);
      EXPECT_TRUE(nv::isClosedMesh(bodyMeshOf(*m)));
    }
    nk_release(mirrored);
  }
  nk_release(solid);
}

}  // namespace
