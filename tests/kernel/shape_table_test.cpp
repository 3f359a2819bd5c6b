/*
 * Exercises the handle-based C interface to stored shapes: taking, copying and releasing handles,
 * and what the queries answer for good, stale and unknown ones. Tests store small shapes through
 * the nvtest helpers, query them by handle and release them afterwards. Expected new handles are
 * stated relative to one just taken, so no test relies on how many were given out before it.
 */
#include "kernel/fixtures.h"

#include <BRep_Builder.hxx>
#include <TopoDS_Compound.hxx>
#include <gtest/gtest.h>

#include <string>

namespace {

using nvtest::storeBox;
using nvtest::storeCylinder;

TEST(ShapeTable, HandlesAreNeverReused) {
  const int first = storeBox(0, 0, 0, 1, 1, 1);
  ASSERT_GT(first, 0);
  nk_release(first);
  nk_release(first);  // a second release is harmless
  // Zero and negative numbers must be ignored too, without moving the counter that the next handle
  // comes from.
  nk_release(0);
  nk_release(-7);
  const int second = storeBox(0, 0, 0, 1, 1, 1);
  // Had release given the number back, this would equal first; a stale handle could then reach a
  // newer shape.
  EXPECT_EQ(second, first + 1);
  EXPECT_EQ(nk_face_count(first), 0);
  nk_release(second);
}

TEST(ShapeTable, CopyOfUnknownHandleUsesNoHandleAndKeepsLastError) {
  nk::setLastError("earlier failure");
  const int before = storeBox(0, 0, 0, 1, 1, 1);
  EXPECT_EQ(nk_copy(before + 1000), 0);
  EXPECT_STREQ(nk_last_error(), "earlier failure");
  const int after = storeBox(0, 0, 0, 1, 1, 1);
  EXPECT_EQ(after, before + 1);
  nk_release(before);
  nk_release(after);
}

TEST(ShapeTable, UnknownHandleGivesNeutralValuesWithoutError) {
  nk::setLastError("untouched");
  const int unknown = 987654;
  // The 9s and -5s differ from the neutral answers, so they tell a write from none: nk_bounds must
  // overwrite with zeros, nk_face_edges must leave its buffer alone.
  double box[6] = {9, 9, 9, 9, 9, 9};
  int edges[4] = {-5, -5, -5, -5};
  EXPECT_FALSE(nk_has_solid(unknown));
  EXPECT_EQ(nk_volume(unknown), 0.0);
  nk_bounds(unknown, box);
  for (double v : box) EXPECT_EQ(v, 0.0);
  EXPECT_EQ(nk_face_count(unknown), 0);
  EXPECT_EQ(nk_edge_count(unknown), 0);
  EXPECT_STREQ(nk_face_name(unknown, 0), "");
  EXPECT_STREQ(nk_edge_name(unknown, 0), "");
  EXPECT_EQ(nk_find_face(unknown, "1:f1"), -1);
  EXPECT_EQ(nk_find_edge(unknown, "1:f1|1:f3"), -1);
  EXPECT_EQ(nk_face_edges(unknown, 0, edges, 4), 0);
  EXPECT_EQ(edges[0], -5);
  EXPECT_STREQ(nk_last_error(), "untouched");
}

TEST(ShapeTable, BoxAnswersItsQueries) {
  const int h = storeBox(1, 2, 3, 2, 3, 4, "9");
  EXPECT_TRUE(nk_has_solid(h));
  EXPECT_NEAR(nk_volume(h), 24.0, 1e-9);
  double box[6];
  nk_bounds(h, box);
  // Low corner, then low corner plus size: 1+2, 2+3, 3+4.
  const double expected[6] = {1, 2, 3, 3, 5, 7};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(box[i], expected[i], 1e-6) << i;

  ASSERT_EQ(nk_face_count(h), 6);
  EXPECT_EQ(nk_edge_count(h), 12);
  for (int i = 0; i < 6; ++i) {
    // Names count from 1 and indices from 0, so index 5 is "9:f6" and "9:f7" matches nothing.
    const std::string name = "9:f" + std::to_string(i + 1);
    EXPECT_EQ(nk_face_name(h, i), name);
    EXPECT_EQ(nk_find_face(h, name.c_str()), i);
  }
  EXPECT_STREQ(nk_face_name(h, -1), "");
  EXPECT_STREQ(nk_face_name(h, 6), "");
  EXPECT_EQ(nk_find_face(h, "9:f7"), -1);
  EXPECT_EQ(nk_find_face(h, nullptr), -1);
  // The round trip also needs distinct edge names: two edges sharing one could not both find their
  // own index.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(nk_find_edge(h, nk_edge_name(h, i)), i);
  nk_release(h);
}

TEST(ShapeTable, CopyAnswersLikeItsSource) {
  const int h = storeCylinder(0, 0, 2, 5, "4");
  const int c = nk_copy(h);
  ASSERT_GT(c, h);
  EXPECT_EQ(nk_volume(c), nk_volume(h));
  ASSERT_EQ(nk_face_count(c), nk_face_count(h));
  ASSERT_EQ(nk_edge_count(c), nk_edge_count(h));
  for (int i = 0; i < nk_face_count(h); ++i) EXPECT_STREQ(nk_face_name(c, i), nk_face_name(h, i));
  for (int i = 0; i < nk_edge_count(h); ++i) EXPECT_STREQ(nk_edge_name(c, i), nk_edge_name(h, i));
  nk_release(h);
  EXPECT_EQ(nk_face_count(c), 3);  // the copy outlives its source
  nk_release(c);
}

TEST(ShapeTable, EmptyCompoundHasZeroBounds) {
  TopoDS_Compound empty;
  BRep_Builder().MakeCompound(empty);
  const int h = nvtest::storeShape(empty);
  double box[6] = {1, 1, 1, 1, 1, 1};
  nk_bounds(h, box);
  for (double v : box) EXPECT_EQ(v, 0.0);
  EXPECT_FALSE(nk_has_solid(h));
  EXPECT_EQ(nk_face_count(h), 0);
  nk_release(h);
}

TEST(ShapeTable, FaceEdgesCountsAllAndWritesOnlyCapacity) {
  const int box = storeBox(0, 0, 0, 1, 1, 1);
  int out[4] = {-1, -1, -1, -1};
  // The return value is the full count, whatever the capacity: 4 edges with room for 2 fills
  // out[0] and out[1] and leaves out[2] at -1. A caller can therefore ask for the size with a null
  // buffer first.
  EXPECT_EQ(nk_face_edges(box, 0, out, 2), 4);
  EXPECT_GE(out[0], 0);
  EXPECT_GE(out[1], 0);
  EXPECT_EQ(out[2], -1);
  EXPECT_EQ(nk_face_edges(box, 0, nullptr, 0), 4);
  EXPECT_EQ(nk_face_edges(box, 6, out, 4), 0);
  nk_release(box);
}

TEST(ShapeTable, CylinderSideFaceListsNoSeam) {
  const int h = storeCylinder(0, 0, 3, 10);
  ASSERT_EQ(nk_face_count(h), 3);
  EXPECT_EQ(nk_edge_count(h), 2);  // the two rims; the seam is no edge to the user
  int side = -1;
  for (int i = 0; i < 3; ++i) {
    int out[8];
    // Only the side meets both rims; each cap has one. A listed seam would raise the side's count
    // above 2 and leave side at -1.
    if (nk_face_edges(h, i, out, 8) == 2) side = i;
  }
  EXPECT_GE(side, 0);
  nk_release(h);
}

}  // namespace
