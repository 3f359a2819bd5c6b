#include "kernel/nk.h"
#include "tests/kernel/fixtures.h"

#include <BRepBuilderAPI_MakeFace.hxx>
#include <TopoDS.hxx>
#include <gp_Pln.hxx>
#include <gtest/gtest.h>

#include <array>
#include <cmath>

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

TEST(FaceFrame, ReversedFaceNegatesOnlyTheNormal) {
  // A plane whose own x direction is not a world axis, so a swapped or
  // negated axis shows.
  const gp_Ax3 axes(gp_Pnt(100, 100, 100), gp_Dir(0, 0, 1), gp_Dir(1, 1, 0));
  const TopoDS_Face forward = BRepBuilderAPI_MakeFace(gp_Pln(axes), -2, 2, -1, 1).Face();
  const TopoDS_Face reversed = TopoDS::Face(forward.Reversed());
  const gp_XYZ x(M_SQRT1_2, M_SQRT1_2, 0);
  const struct {
    TopoDS_Face face;
    gp_XYZ normal;
  } cases[] = {{forward, gp_XYZ(0, 0, 1)}, {reversed, gp_XYZ(0, 0, -1)}};
  for (const auto& c : cases) {
    const int h = nvtest::storeShape(c.face);
    Frame f{};
    ASSERT_TRUE(nk_face_frame(h, 0, f.data()));
    expectNear(part(f, 0), gp_XYZ(100, 100, 100));  // the face's centre of mass
    expectNear(part(f, 1), x);
    expectNear(part(f, 3), c.normal);
    expectNear(part(f, 2), c.normal.Crossed(x));
    nk_release(h);
  }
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
