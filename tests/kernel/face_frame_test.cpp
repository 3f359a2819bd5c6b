#include "kernel/mesh_closure.h"
#include "kernel/nk.h"
#include "tests/kernel/fixtures.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <TopoDS.hxx>
#include <gp_Pln.hxx>
#include <gp_Trsf.hxx>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>

namespace {

using Frame = std::array<double, 12>;

gp_XYZ part(const Frame& f, int k) { return gp_XYZ(f[3 * k], f[3 * k + 1], f[3 * k + 2]); }

void expectNear(const gp_XYZ& actual, const gp_XYZ& expected) {
  EXPECT_NEAR(actual.X(), expected.X(), 1e-9);
  EXPECT_NEAR(actual.Y(), expected.Y(), 1e-9);
  EXPECT_NEAR(actual.Z(), expected.Z(), 1e-9);
}

// Unit axes, pairwise perpendicular, y = n x x.
void expectRightHanded(const Frame& f) {
  const gp_XYZ x = part(f, 1), y = part(f, 2), n = part(f, 3);
  EXPECT_NEAR(x.Modulus(), 1, 1e-12);
  EXPECT_NEAR(y.Modulus(), 1, 1e-12);
  EXPECT_NEAR(n.Modulus(), 1, 1e-12);
  expectNear(n.Crossed(x), y);
}

TEST(FaceFrame, BoxFacesAreCentredAndPointOutwards) {
  const int box = nvtest::storeBox(1, 2, 3, 10, 20, 30);
  const gp_XYZ middle(6, 12, 18);
  const gp_XYZ half(5, 10, 15);
  ASSERT_EQ(nk_face_count(box), 6);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    Frame f{};
    ASSERT_TRUE(nk_face_frame(box, i, f.data()));
    expectRightHanded(f);
    const gp_XYZ n = part(f, 3);
    // The face centre sits half the box's size out along the normal.
    const gp_XYZ offset = part(f, 0) - middle;
    const gp_XYZ expected(n.X() * half.X(), n.Y() * half.Y(), n.Z() * half.Z());
    expectNear(offset, expected);
    EXPECT_NEAR(std::abs(n.X()) + std::abs(n.Y()) + std::abs(n.Z()), 1, 1e-12);
  }
  nk_release(box);
}

// The normal is the way the face's parameters turn (x * y of its plane),
// turned round when the face is reversed in its shape; x stays the plane's.
TEST(FaceFrame, NormalFollowsTheSurfaceAndTheFaceOrientation) {
  // A plane whose own x direction is not a world axis, so a swapped or
  // negated axis shows; with its y axis turned round the same plane has
  // left-handed axes, as a chamfer's face has, whose main direction still
  // points along +z while its parameters turn about -z.
  const gp_Ax3 right(gp_Pnt(100, 100, 100), gp_Dir(0, 0, 1), gp_Dir(1, 1, 0));
  gp_Ax3 left = right;
  left.YReverse();
  ASSERT_FALSE(left.Direct());
  const gp_XYZ x(M_SQRT1_2, M_SQRT1_2, 0);
  const struct {
    gp_Ax3 axes;
    TopAbs_Orientation orientation;
    gp_XYZ normal;
  } cases[] = {{right, TopAbs_FORWARD, gp_XYZ(0, 0, 1)},
               {right, TopAbs_REVERSED, gp_XYZ(0, 0, -1)},
               {left, TopAbs_FORWARD, gp_XYZ(0, 0, -1)},
               {left, TopAbs_REVERSED, gp_XYZ(0, 0, 1)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.normal.Z());
    const TopoDS_Face face = BRepBuilderAPI_MakeFace(gp_Pln(c.axes), -2, 2, -1, 1).Face();
    const int h = nvtest::storeShape(face.Oriented(c.orientation));
    Frame f{};
    ASSERT_TRUE(nk_face_frame(h, 0, f.data()));
    expectNear(part(f, 0), gp_XYZ(100, 100, 100));  // the face's centre of mass
    expectNear(part(f, 1), x);
    expectNear(part(f, 3), c.normal);
    expectNear(part(f, 2), c.normal.Crossed(x));
    nk_release(h);
  }
}

// A chamfer makes its face on a plane with left-handed axes; every face's
// frame still points out of the solid.
TEST(FaceFrame, ChamferFacesPointOutOfTheSolid) {
  const int box = nvtest::storeBox(0, 0, 0, 30, 30, 20);
  const nk::ShapeRecord& record = *nk::findRecord(box);
  std::string topFront;
  for (size_t i = 0; i < record.edges.size(); ++i) {
    if (nk::centreOf(record.edges[i]).Distance(gp_Pnt(15, 0, 20)) < 1e-9) topFront = record.edgeNames[i];
  }
  const char* names[] = {topFront.c_str()};
  const int bevelled = nk_bevel(box, names, 1, 10, "2");
  ASSERT_NE(bevelled, 0) << nk_last_error();
  const TopoDS_Shape& solid = nk::findRecord(bevelled)->shape;
  int chamfers = 0;
  for (int i = 0; i < nk_face_count(bevelled); ++i) {
    SCOPED_TRACE(nk_face_name(bevelled, i));
    Frame f{};
    ASSERT_TRUE(nk_face_frame(bevelled, i, f.data()));
    expectRightHanded(f);
    const gp_Pnt centre(part(f, 0));
    const gp_Vec step = 0.01 * gp_Vec(part(f, 3));
    EXPECT_EQ(BRepClass3d_SolidClassifier(solid, centre.Translated(step), 1e-7).State(), TopAbs_OUT);
    EXPECT_EQ(BRepClass3d_SolidClassifier(solid, centre.Translated(-step), 1e-7).State(), TopAbs_IN);
    if (std::string(nk_face_name(bevelled, i)).find(":bevel:") == std::string::npos) continue;
    ++chamfers;
    expectNear(part(f, 3), gp_XYZ(0, -M_SQRT1_2, M_SQRT1_2));
  }
  EXPECT_EQ(chamfers, 1);
  nk_release(bevelled);
  nk_release(box);
}

// Mirrored, a crescent prism keeps its faces on planes with left-handed
// axes. The flat end faces end in a cusp, which the mesher leaves bare and
// the kernel fills along the face's normal: the fill must be wound out of
// the solid like the rest, so that the mesh closes around the volume.
TEST(FaceFrame, MirroredCuspFacesMeshClosedAndOutward) {
  const double plane[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  const SketchCurve circles[] = {{2, 1000, {0.25, -0.5}, {7, 0}, {0, 0}},
                                 {2, 2000, {3.25, -0.5}, {4, 0}, {0, 0}}};
  const int regions = nk_sketch(plane, circles, 2, "1");
  const double push[3] = {0, 0, 6};
  const int prism = nk_extrude(regions, "1:R:+1000,-2000", push, "2", "");
  ASSERT_NE(prism, 0) << nk_last_error();
  gp_Trsf mirror;
  mirror.SetMirror(gp_Ax2(gp_Pnt(0, 0, 0), gp_Dir(1, 2, 0)));
  const int mirrored =
      nvtest::storeShape(BRepBuilderAPI_Transform(nk::findRecord(prism)->shape, mirror, true).Shape());
  const double volume = 6 * M_PI * (49 - 16);
  ASSERT_NEAR(nk_volume(mirrored), volume, 1e-6 * volume);
  int leftHanded = 0;
  for (const TopoDS_Face& face : nk::findRecord(mirrored)->faces) {
    const BRepAdaptor_Surface surface(face);
    if (surface.GetType() == GeomAbs_Plane && !surface.Plane().Position().Direct()) ++leftHanded;
  }
  EXPECT_EQ(leftHanded, 2) << "both ends";
  std::unique_ptr<nk_mesh_data, decltype(&nk_mesh_free)> m(nk_mesh(mirrored, 0.01, 0.12), &nk_mesh_free);
  ASSERT_TRUE(m);
  nv::BodyMesh mesh;
  mesh.positions.assign(m->positions, m->positions + 3 * m->vertexCount);
  mesh.indices.assign(m->indices, m->indices + 3 * m->triangleCount);
  mesh.triangleFace.assign(m->triangleFace, m->triangleFace + m->triangleCount);
  EXPECT_TRUE(nv::isClosedMesh(mesh));
  EXPECT_NEAR(nv::meshVolume(mesh), volume, 2e-3 * volume);
  for (const int h : {regions, prism, mirrored}) nk_release(h);
}

TEST(FaceFrame, RefusesSilentlyWhatIsNotAFlatFace) {
  const int cylinder = nvtest::storeCylinder(0, 0, 5, 10);
  int side = -1;
  for (int i = 0; i < nk_face_count(cylinder); ++i) {
    Frame f{};
    if (!nk_face_frame(cylinder, i, f.data())) side = i;
  }
  ASSERT_GE(side, 0);

  const struct {
    int handle;
    int face;
  } cases[] = {{cylinder, side}, {cylinder, -1}, {cylinder, nk_face_count(cylinder)},
               {0, 0}, {987654, 0}};
  for (const auto& c : cases) {
    nk::setLastError("earlier failure");
    Frame f{};
    EXPECT_FALSE(nk_face_frame(c.handle, c.face, f.data())) << c.handle << " " << c.face;
    EXPECT_STREQ(nk_last_error(), "earlier failure");
  }
  nk_release(cylinder);
}

}  // namespace
