#include "kernel/fixtures.h"

#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRep_Builder.hxx>
#include <TopExp.hxx>
#include <TopoDS.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Compound.hxx>
#include <gp_Circ.hxx>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

TEST(Naming, LeadingInteger) {
  EXPECT_EQ(nk::leadingInteger("12:f3"), 12);
  EXPECT_EQ(nk::leadingInteger(" -5x"), -5);
  EXPECT_EQ(nk::leadingInteger("0:f1"), 0);
  EXPECT_EQ(nk::leadingInteger("abc"), 1LL << 40);
  EXPECT_EQ(nk::leadingInteger(""), 1LL << 40);
}

TEST(Naming, SetNameKeepsTheOlderOrSmallerName) {
  struct Case {
    const char* bound;
    const char* incoming;
    const char* result;
  };
  const Case cases[] = {
      {"12:f3", "3:side:2:E:1000", "3:side:2:E:1000"},  // smaller leading integer wins
      {"5:start", "0:f1", "0:f1"},                      // tag 0 beats every step
      {"4:side:x", "4:end", "4:end"},                   // same step: text order decides
      {"4:end", "4:side:x", "4:end"},
      {"abc", "99:f1", "99:f1"},  // a name without a number loses
      {"3:f1", "3:f1", "3:f1"},
      {"2:f1", "7:f1", "2:f1"},
  };
  const TopoDS_Shape shape = BRepBuilderAPI_MakeVertex(gp_Pnt(0, 0, 0)).Shape();
  for (const Case& c : cases) {
    nk::NameMap map;
    nk::setName(map, shape, c.bound);
    nk::setName(map, shape, c.incoming);
    EXPECT_EQ(map.Find(shape), c.result) << c.bound << " vs " << c.incoming;
  }
}

TEST(Naming, BoxWithoutNamesGetsFallbackFaceAndEdgeNames) {
  const int h = nvtest::storeBox(0, 0, 0, 1, 1, 1, "7");
  ASSERT_EQ(nk_face_count(h), 6);
  std::set<std::string> faces;
  for (int i = 0; i < 6; ++i) faces.insert(nk_face_name(h, i));
  EXPECT_EQ(faces, (std::set<std::string>{"7:f1", "7:f2", "7:f3", "7:f4", "7:f5", "7:f6"}));
  ASSERT_EQ(nk_edge_count(h), 12);
  std::set<std::string> edges;
  for (int i = 0; i < 12; ++i) {
    const std::string name = nk_edge_name(h, i);
    const auto bar = name.find('|');
    ASSERT_NE(bar, std::string::npos) << name;
    const std::string a = name.substr(0, bar), b = name.substr(bar + 1);
    EXPECT_TRUE(faces.count(a) && faces.count(b)) << name;
    EXPECT_LT(a, b) << name;
    edges.insert(name);
  }
  EXPECT_EQ(edges.size(), 12u);
  nk_release(h);
}

TEST(Naming, EdgeNamesJoinFaceNamesInTextOrder) {
  const TopoDS_Shape box = BRepPrimAPI_MakeBox(1, 1, 1).Shape();
  TopTools_IndexedMapOfShape faces;
  TopExp::MapShapes(box, TopAbs_FACE, faces);
  nk::NameMap names;
  names.Bind(faces(1), "2:f3");  // x = 0
  names.Bind(faces(3), "10:f1");  // y = 0
  const int h = nk::storeRecord(nk::buildShapeRecord(box, names, "5"));
  EXPECT_GE(nk_find_edge(h, "10:f1|2:f3"), 0);
  EXPECT_EQ(nk_find_edge(h, "2:f3|10:f1"), -1);
  nk_release(h);
}

TEST(Naming, CylinderRimsAreNamedFromCapAndSide) {
  const TopoDS_Shape cylinder = BRepPrimAPI_MakeCylinder(2, 5).Shape();
  const int h = nk::storeRecord(nk::buildShapeRecord(cylinder, nk::NameMap(), "3"));
  ASSERT_EQ(nk_edge_count(h), 2);
  std::set<std::string> faces;
  for (int i = 0; i < 3; ++i) faces.insert(nk_face_name(h, i));
  for (int i = 0; i < 2; ++i) {
    const std::string name = nk_edge_name(h, i);
    const auto bar = name.find('|');
    ASSERT_NE(bar, std::string::npos);
    EXPECT_TRUE(faces.count(name.substr(0, bar)) && faces.count(name.substr(bar + 1))) << name;
  }
  nk_release(h);
}

TEST(Naming, EqualNamesAreNumberedByCentre) {
  std::vector<std::string> names = {"5:start", "5:start", "5:start"};
  const std::vector<gp_Pnt> centres = {gp_Pnt(10, 0, 0), gp_Pnt(0, 0, 0), gp_Pnt(5, 0, 0)};
  nk::makeNamesUnique(names, [&](int i) { return centres[i]; });
  EXPECT_EQ(names, (std::vector<std::string>{"5:start#2", "5:start", "5:start#1"}));
}

TEST(Naming, NumberingSkipsNamesAlreadyTaken) {
  // Two faces named 5:f1 beside one already named 5:f1#1 must not end up
  // with two faces called 5:f1#1.
  std::vector<std::string> names = {"5:f1", "5:f1", "5:f1#1"};
  const std::vector<gp_Pnt> centres = {gp_Pnt(0, 0, 0), gp_Pnt(1, 0, 0), gp_Pnt(2, 0, 0)};
  nk::makeNamesUnique(names, [&](int i) { return centres[i]; });
  EXPECT_EQ(names, (std::vector<std::string>{"5:f1", "5:f1#2", "5:f1#1"}));
}

TEST(Naming, NumberingIsSafeAndDeterministicForChainedCentres) {
  // Centres 0.6e-4 apart: each is "equal" to its neighbours but not to the
  // ones two steps away, so the comparison is not a strict weak ordering.
  std::vector<gp_Pnt> centres;
  for (int i = 0; i < 200; ++i) centres.emplace_back(((i * 37) % 200) * 0.6e-4, (i % 3) * 1e-5, 0);
  std::vector<std::string> first(200, "9:corner");
  std::vector<std::string> second = first;
  nk::makeNamesUnique(first, [&](int i) { return centres[i]; });
  nk::makeNamesUnique(second, [&](int i) { return centres[i]; });
  EXPECT_EQ(first, second);
  EXPECT_EQ(std::set<std::string>(first.begin(), first.end()).size(), 200u);
}

TEST(Naming, FreeEdgeOfACompoundIsNumberedInEdgeOrder) {
  TopoDS_Compound compound;
  BRep_Builder builder;
  builder.MakeCompound(compound);
  for (int i = 0; i < 7; ++i)
    builder.Add(compound, BRepBuilderAPI_MakeEdge(gp_Pnt(i * 10, 0, 0), gp_Pnt(i * 10 + 5, 0, 0)));
  const int h = nk::storeRecord(nk::buildShapeRecord(compound, nk::NameMap(), "3"));
  ASSERT_EQ(nk_edge_count(h), 7);
  EXPECT_STREQ(nk_edge_name(h, 6), "3:e7");
  EXPECT_EQ(nk_face_count(h), 0);
  nk_release(h);
}

TEST(Naming, EdgeNameMapWinsOverFaceBasedNames) {
  const TopoDS_Shape edge = BRepBuilderAPI_MakeEdge(gp_Pnt(0, 0, 0), gp_Pnt(1, 0, 0)).Shape();
  nk::NameMap edgeNames;
  edgeNames.Bind(edge, "4:E:1000");
  const int h = nk::storeRecord(nk::buildShapeRecord(edge, nk::NameMap(), "4", &edgeNames));
  EXPECT_STREQ(nk_edge_name(h, 0), "4:E:1000");
  nk_release(h);
}

// A compound of the shapes in the given order.
TopoDS_Compound compoundOf(const std::vector<TopoDS_Shape>& shapes) {
  TopoDS_Compound compound;
  BRep_Builder builder;
  builder.MakeCompound(compound);
  for (const TopoDS_Shape& shape : shapes) builder.Add(compound, shape);
  return compound;
}

// Each face's and each edge's name by where the face or edge is.
std::map<std::string, std::string> namesByPlace(const nk::ShapeRecord& record) {
  std::map<std::string, std::string> names;
  const auto place = [](const TopoDS_Shape& shape) {
    const gp_Pnt p = nk::centreOf(shape);
    return std::to_string(p.X()) + " " + std::to_string(p.Y()) + " " + std::to_string(p.Z());
  };
  for (size_t i = 0; i < record.faces.size(); ++i)
    names["face " + place(record.faces[i])] = record.faceNames[i];
  for (size_t i = 0; i < record.edges.size(); ++i)
    names["edge " + place(record.edges[i])] = record.edgeNames[i];
  return names;
}

TEST(Naming, ByGeometryTheShapesOrderDoesNotChangeAName) {
  const TopoDS_Shape boxA = BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), 1, 1, 1).Shape();
  const TopoDS_Shape boxB = BRepPrimAPI_MakeBox(gp_Pnt(5, 0, 0), 2, 1, 1).Shape();
  const TopoDS_Shape edgeA = BRepBuilderAPI_MakeEdge(gp_Pnt(0, 9, 0), gp_Pnt(1, 9, 0)).Shape();
  const TopoDS_Shape edgeB = BRepBuilderAPI_MakeEdge(gp_Pnt(3, 9, 0), gp_Pnt(4, 9, 0)).Shape();
  // One face has a name of its own; only the others are numbered.
  TopTools_IndexedMapOfShape facesOfA;
  TopExp::MapShapes(boxA, TopAbs_FACE, facesOfA);
  nk::NameMap names;
  names.Bind(facesOfA(1), "2:end");

  const std::vector<std::vector<TopoDS_Shape>> orders = {{boxA, boxB, edgeA, edgeB},
                                                         {edgeB, boxB, edgeA, boxA}};
  std::vector<std::map<std::string, std::string>> named;
  for (const auto& order : orders) {
    const auto record = nk::buildShapeRecord(compoundOf(order), names, "4", nullptr,
                                             nk::Fallback::byGeometry);
    std::set<std::string> faces(record->faceNames.begin(), record->faceNames.end());
    std::set<std::string> expected = {"2:end"};
    for (int n = 1; n <= 11; ++n) expected.insert("4:f" + std::to_string(n));
    EXPECT_EQ(faces, expected);
    named.push_back(namesByPlace(*record));
  }
  EXPECT_EQ(named[0], named[1]);
  // Numbers follow the centres: x first.
  EXPECT_EQ(named[0]["face 0.500000 0.000000 0.500000"], "4:f1");
  EXPECT_EQ(named[0]["face 7.000000 0.500000 0.500000"], "4:f11");
  EXPECT_EQ(named[0]["edge 0.500000 9.000000 0.000000"], "4:e1");
  EXPECT_EQ(named[0]["edge 3.500000 9.000000 0.000000"], "4:e2");
}

TEST(Naming, ByGeometryEqualNamesAroundOneCentreAreOrderedBySize) {
  // A disc and a ring around it, both carrying one name: the same centre, so
  // the smaller area comes first whichever order the shape lists them in.
  const gp_Ax2 axis(gp_Pnt(3, 4, 0), gp_Dir(0, 0, 1));
  const TopoDS_Shape disc = BRepBuilderAPI_MakeFace(
      BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(gp_Circ(axis, 1))).Wire()).Shape();
  BRepBuilderAPI_MakeFace ringMaker(
      BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(gp_Circ(axis, 3))).Wire());
  ringMaker.Add(TopoDS::Wire(
      BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(gp_Circ(axis, 2))).Wire().Reversed()));
  const TopoDS_Shape ring = ringMaker.Shape();
  nk::NameMap names;
  names.Bind(disc, "3:f1");
  names.Bind(ring, "3:f1");
  for (const auto& order : {std::vector<TopoDS_Shape>{disc, ring}, {ring, disc}}) {
    const auto record =
        nk::buildShapeRecord(compoundOf(order), names, "5", nullptr, nk::Fallback::byGeometry);
    EXPECT_EQ(record->faceNames[record->faceMap.FindIndex(disc) - 1], "3:f1");
    EXPECT_EQ(record->faceNames[record->faceMap.FindIndex(ring) - 1], "3:f1#1");
  }
}

// A unit square on the ground with its lower left corner at (x, y).
TopoDS_Shape squareAt(double x, double y) {
  BRepBuilderAPI_MakeWire wire;
  const gp_Pnt corners[] = {gp_Pnt(x, y, 0), gp_Pnt(x + 1, y, 0), gp_Pnt(x + 1, y + 1, 0),
                            gp_Pnt(x, y + 1, 0)};
  for (int i = 0; i < 4; ++i) wire.Add(BRepBuilderAPI_MakeEdge(corners[i], corners[(i + 1) % 4]));
  return BRepBuilderAPI_MakeFace(wire.Wire()).Shape();
}

TEST(Naming, ByGeometryFacesWhoseKeysChainGetTheSameNamesInEveryOrder) {
  // Each face within 1e-4 of the next in x and apart in y the other way
  // round, so taking values within 1e-4 as equal orders them in a circle;
  // the last centre lies a hair inside an edge of its grid cell.
  const double places[][2] = {{10, 3}, {10.00006, 2}, {10.00012, 1}, {10.000149, 0}};
  std::vector<TopoDS_Shape> faces;
  for (const auto& p : places) faces.push_back(squareAt(p[0], p[1]));
  nk::NameMap alike;  // every face named alike, for the "#k" numbering
  for (const TopoDS_Shape& face : faces) alike.Bind(face, "3:f1");

  for (bool named : {true, false}) {
    SCOPED_TRACE(named ? "named alike" : "unnamed");
    const nk::NameMap names = named ? alike : nk::NameMap();
    std::vector<int> order = {0, 1, 2, 3};
    std::map<std::string, std::string> first;
    do {
      std::vector<TopoDS_Shape> given;
      for (int i : order) given.push_back(faces[i]);
      const auto record = nk::buildShapeRecord(compoundOf(given), names, "5", nullptr,
                                               nk::Fallback::byGeometry);
      const std::map<std::string, std::string> named = namesByPlace(*record);
      if (first.empty()) first = named;
      EXPECT_EQ(named, first) << "order " << order[0] << order[1] << order[2] << order[3];
    } while (std::next_permutation(order.begin(), order.end()));
    // By cell of x first (10.5 alone in its own), then by y.
    const std::vector<std::string> expected =
        named ? std::vector<std::string>{"3:f1", "3:f1#1", "3:f1#2", "3:f1#3"}
              : std::vector<std::string>{"5:f1", "5:f2", "5:f3", "5:f4"};
    EXPECT_EQ(first["face 10.500000 3.500000 0.000000"], expected[0]);
    EXPECT_EQ(first["face 10.500149 0.500000 0.000000"], expected[1]);
    EXPECT_EQ(first["face 10.500120 1.500000 0.000000"], expected[2]);
    EXPECT_EQ(first["face 10.500060 2.500000 0.000000"], expected[3]);
  }
}

// Two unit cubes side by side along x, fused without merging faces: the top,
// bottom, front and back are each two pieces on one plane, meeting at x = 1.
TopoDS_Shape twoCubes() {
  const TopoDS_Shape a = BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), 1, 1, 1).Shape();
  const TopoDS_Shape b = BRepPrimAPI_MakeBox(gp_Pnt(1, 0, 0), 1, 1, 1).Shape();
  return BRepAlgoAPI_Fuse(a, b).Shape();
}

TEST(Naming, EdgesRoundPiecesOfOneFaceTakeTheWholeFacesName) {
  const TopoDS_Shape shape = twoCubes();
  TopTools_IndexedMapOfShape faces;
  TopExp::MapShapes(shape, TopAbs_FACE, faces);
  // Faces by their centres, named as the cases say; the rest by fallback.
  const auto at = [&](double x, double y, double z) {
    for (int i = 1; i <= faces.Extent(); ++i)
      if (nk::centreOf(faces(i)).Distance(gp_Pnt(x, y, z)) < 1e-9) return faces(i);
    throw std::runtime_error("no face there");
  };
  const TopoDS_Shape topLeft = at(0.5, 0.5, 1), topRight = at(1.5, 0.5, 1);
  const TopoDS_Shape bottomLeft = at(0.5, 0.5, 0), rightEnd = at(2, 0.5, 0.5);
  struct Case {
    const char* what;
    std::vector<std::pair<TopoDS_Shape, const char*>> named;
    const char* edgePlace;  // centre of the edge looked at
    const char* otherFace;  // centre of the face it bounds beside the named one
    const char* pieceName;  // the name that edge takes from the named face
  } cases[] = {
      {"pieces of one plane meeting at an edge",
       {{topLeft, "7:top"}, {topRight, "7:top"}}, "edge 2.000000 0.500000 1.000000",
       "face 2.000000 0.500000 0.500000", "7:top"},
      {"the pieces' own edge keeps their own names",
       {{topLeft, "7:top"}, {topRight, "7:top"}}, "edge 1.000000 0.500000 1.000000", nullptr,
       nullptr},
      {"faces of one name on two planes that meet",
       {{topRight, "7:cap"}, {rightEnd, "7:cap"}}, "edge 2.000000 0.500000 0.000000",
       "face 1.500000 0.500000 0.000000", "7:cap#1"},
      {"faces of one name on one plane's parallel that never meet",
       {{topLeft, "7:flat"}, {bottomLeft, "7:flat"}}, "edge 0.500000 0.000000 1.000000",
       "face 0.500000 0.000000 0.500000", "7:flat#1"},
  };
  for (const Case& c : cases) {
    nk::NameMap names;
    for (const auto& [face, name] : c.named) names.Bind(face, name);
    const auto record = nk::buildShapeRecord(shape, names, "7");
    std::map<std::string, std::string> byPlace = namesByPlace(*record);
    std::string expected;
    if (c.otherFace) {
      const std::string other = byPlace.at(c.otherFace);
      expected = std::min<std::string>(other, c.pieceName) + "|" +
                 std::max<std::string>(other, c.pieceName);
    } else {
      expected = "7:top|7:top#1";
    }
    EXPECT_EQ(byPlace[c.edgePlace], expected) << c.what;
  }
}

}  // namespace
