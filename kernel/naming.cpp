// Topological naming: how faces and edges get the names that later steps use
// to find them again after the history is rebuilt.
#include "kernel/naming.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepBndLib.hxx>
#include <BRepGProp.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <gp_Lin.hxx>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <unordered_set>
#include <utility>

namespace nk {
namespace {

// Orders keys value by value; values within 1e-4 compare equal. This is not
// a strict weak ordering (values chain: a and b equal, b and c equal, a
// before c), so it only meets the insertion sort below, whose result then
// follows the order the keys come in: fine where that order is itself a
// function of the input (Fallback::byPosition).
bool nearKeyBefore(const OrderKey& a, const OrderKey& b) {
  const size_t count = std::min(a.values.size(), b.values.size());
  for (size_t i = 0; i < count; ++i) {
    if (std::abs(a.values[i] - b.values[i]) > 1e-4) return a.values[i] < b.values[i];
  }
  return false;
}

// Insertion sort of (position, key) pairs by nearKeyBefore: deterministic
// for one input order, and never leaves the range whatever the comparator
// answers. The groups sorted here are small.
void sortByNearKey(std::vector<std::pair<int, OrderKey>>& group) {
  for (size_t i = 1; i < group.size(); ++i) {
    for (size_t j = i; j > 0 && nearKeyBefore(group[j].second, group[j - 1].second); --j)
      std::swap(group[j], group[j - 1]);
  }
}

// The cell of a value on a fixed grid of 1e-4, rounded to the nearest. Cell
// edges lie at odd multiples of 0.5e-4, so every value with up to four
// decimals (typed lengths, grid points, midpoints of values with three) sits
// in the middle of its cell, where rounding noise cannot move it. A value
// that is not a number goes after every other.
double gridCell(double value) {
  return std::isnan(value) ? HUGE_VAL : std::round(value * 1e4);
}

// A value as an exact order: not-a-number after every number.
double orderable(double value) { return std::isnan(value) ? HUGE_VAL : value; }

// A strict weak ordering of keys, so that a sort gives the same result in
// whatever order the keys come: the cells of the values, one after another,
// and for keys in the same cells throughout, the exact values. Two values a
// hair apart on either side of a cell edge are ordered by that hair, as
// exact values would be; same cells throughout means shapes within 1e-4 of
// each other in centre, size and box, the only place where rounding noise
// can decide.
bool gridKeyBefore(const OrderKey& a, const OrderKey& b) {
  const size_t count = std::min(a.values.size(), b.values.size());
  for (size_t i = 0; i < count; ++i) {
    const double ca = gridCell(a.values[i]), cb = gridCell(b.values[i]);
    if (ca != cb) return ca < cb;
  }
  for (size_t i = 0; i < count; ++i) {
    const double va = orderable(a.values[i]), vb = orderable(b.values[i]);
    if (va != vb) return va < vb;
  }
  return false;
}

// Sorts (position, key) pairs by key; pairs whose keys compare equal keep
// their order (rising position).
void sortByKey(std::vector<std::pair<int, OrderKey>>& group, Fallback fallback) {
  if (fallback == Fallback::byPosition) {
    sortByNearKey(group);
    return;
  }
  std::stable_sort(group.begin(), group.end(), [](const auto& a, const auto& b) {
    return gridKeyBefore(a.second, b.second);
  });
}

// Names the shapes at `positions` prefix + 1, prefix + 2, ... in the order
// of their geometry.
template <typename Shapes>
void numberByGeometry(const std::vector<int>& positions, const Shapes& shapes,
                      const std::string& prefix, std::vector<std::string>& names) {
  std::vector<std::pair<int, OrderKey>> ordered;
  for (int position : positions) ordered.emplace_back(position, geometricKey(shapes[position]));
  sortByKey(ordered, Fallback::byGeometry);
  for (size_t k = 0; k < ordered.size(); ++k)
    names[ordered[k].first] = prefix + std::to_string(k + 1);
}

// Area of a face, length of anything else, with the centre of either.
GProp_GProps measure(const TopoDS_Shape& shape) {
  GProp_GProps props;
  if (shape.ShapeType() == TopAbs_FACE)
    BRepGProp::SurfaceProperties(shape, props, Standard_False, Standard_False);
  else
    BRepGProp::LinearProperties(shape, props, Standard_False, Standard_False);
  return props;
}

void fillIndex(const std::vector<std::string>& names, std::unordered_map<std::string, int>& index) {
  for (size_t i = 0; i < names.size(); ++i) index[names[i]] = static_cast<int>(i);
}

// Whether name a is an earlier one of a group of equal names than b: "X"
// before "X#1" before "X#2" before "X#10".
bool earlierInGroup(const std::string& a, const std::string& b) {
  return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// A name without the "#k" marks that made it distinct from equal ones (in
// this record or in one it was carried from).
std::string withoutMarks(const std::string& name) {
  size_t end = name.size();
  for (;;) {
    size_t k = end;
    while (k > 0 && name[k - 1] >= '0' && name[k - 1] <= '9') --k;
    if (k == end || k == 0 || name[k - 1] != '#') break;
    end = k - 1;
  }
  return name.substr(0, end);
}

// Lengths and angles within which two faces lie on one surface. The pieces
// of a split face share their surface, or a copy of it turned about its own
// axis; these only absorb the rounding of such a copy.
constexpr double kSameLength = 1e-6;
constexpr double kSameAngle = 1e-9;

bool sameAxis(const gp_Ax1& a, const gp_Ax1& b) {
  return a.IsParallel(b, kSameAngle) && gp_Lin(a).Distance(b.Location()) < kSameLength;
}

// Whether the two faces lie on one surface: the same surface object, or
// planes, cylinders, cones, spheres or tori of the same place and size.
bool onOneSurface(const TopoDS_Face& a, const TopoDS_Face& b) {
  TopLoc_Location la, lb;
  if (BRep_Tool::Surface(a, la) == BRep_Tool::Surface(b, lb) && la.IsEqual(lb)) return true;
  const BRepAdaptor_Surface sa(a, Standard_False), sb(b, Standard_False);
  if (sa.GetType() != sb.GetType()) return false;
  switch (sa.GetType()) {
    case GeomAbs_Plane: {
      const gp_Pln pa = sa.Plane(), pb = sb.Plane();
      return pa.Axis().IsParallel(pb.Axis(), kSameAngle) &&
             pa.Distance(pb.Location()) < kSameLength;
    }
    case GeomAbs_Cylinder:
      return sameAxis(sa.Cylinder().Axis(), sb.Cylinder().Axis()) &&
             std::abs(sa.Cylinder().Radius() - sb.Cylinder().Radius()) < kSameLength;
    case GeomAbs_Cone:
      return sameAxis(sa.Cone().Axis(), sb.Cone().Axis()) &&
             sa.Cone().Apex().Distance(sb.Cone().Apex()) < kSameLength &&
             std::abs(std::abs(sa.Cone().SemiAngle()) - std::abs(sb.Cone().SemiAngle())) <
                 kSameAngle;
    case GeomAbs_Sphere:
      return sa.Sphere().Location().Distance(sb.Sphere().Location()) < kSameLength &&
             std::abs(sa.Sphere().Radius() - sb.Sphere().Radius()) < kSameLength;
    case GeomAbs_Torus:
      return sameAxis(sa.Torus().Axis(), sb.Torus().Axis()) &&
             sa.Torus().Location().Distance(sb.Torus().Location()) < kSameLength &&
             std::abs(sa.Torus().MajorRadius() - sb.Torus().MajorRadius()) < kSameLength &&
             std::abs(sa.Torus().MinorRadius() - sb.Torus().MinorRadius()) < kSameLength;
    default:
      return false;
  }
}

// The name each face lends the edges along it. Faces whose names differ only
// in their "#k" marks, that lie on one surface and meet along an edge are
// pieces of one face, split where nothing asks for it: a face on a turned
// surface cut across the end of its turn, a split the merge of faces could
// not undo. Whether such a split happens changes with the sizes of earlier
// steps, so the edges round those pieces are named after the whole: each
// piece lends the earliest name of the pieces it is joined to. Faces apart
// from each other keep their own.
std::vector<std::string> namesLentToEdges(const std::vector<std::string>& unique,
                                          const TopTools_IndexedMapOfShape& faceMap,
                                          const TopTools_IndexedDataMapOfShapeListOfShape& edgeFaces) {
  std::vector<std::string> given(unique.size());
  for (size_t i = 0; i < given.size(); ++i) given[i] = withoutMarks(unique[i]);
  std::vector<int> root(unique.size());
  for (size_t i = 0; i < root.size(); ++i) root[i] = static_cast<int>(i);
  const auto find = [&](int i) {
    while (root[i] != i) i = root[i] = root[root[i]];
    return i;
  };
  const auto join = [&](int i, int j) {
    const int a = find(i), b = find(j);
    if (a == b) return;
    // The root holds the earliest name of its pieces.
    if (earlierInGroup(unique[a], unique[b]))
      root[b] = a;
    else
      root[a] = b;
  };
  std::vector<int> along;
  for (int e = 1; e <= edgeFaces.Extent(); ++e) {
    along.clear();
    for (TopTools_ListOfShape::Iterator it(edgeFaces(e)); it.More(); it.Next()) {
      const int face = faceMap.FindIndex(it.Value()) - 1;
      if (face < 0) continue;
      for (int other : along)
        if (other != face && given[other] == given[face] &&
            onOneSurface(TopoDS::Face(faceMap(other + 1)), TopoDS::Face(faceMap(face + 1))))
          join(other, face);
      along.push_back(face);
    }
  }
  std::vector<std::string> lent(unique.size());
  for (size_t i = 0; i < lent.size(); ++i) lent[i] = unique[find(static_cast<int>(i))];
  return lent;
}

}  // namespace

long long leadingInteger(const std::string& name) {
  const char* start = name.c_str();
  char* end = nullptr;
  const long long value = std::strtoll(start, &end, 10);
  return end == start ? (1LL << 40) : value;
}

void setName(NameMap& map, const TopoDS_Shape& shape, const std::string& name) {
  std::string* bound = map.ChangeSeek(shape);
  if (!bound) {
    map.Bind(shape, name);
    return;
  }
  const long long incoming = leadingInteger(name);
  const long long existing = leadingInteger(*bound);
  const bool wins = incoming != existing ? incoming < existing : name < *bound;
  if (wins) *bound = name;
}

void carryNames(const ShapeRecord& record, const Handle(BRepTools_History) & history,
                NameMap& map) {
  for (size_t i = 0; i < record.faces.size(); ++i) {
    const TopoDS_Face& face = record.faces[i];
    const std::string& name = record.faceNames[i];
    if (history.IsNull()) {
      setName(map, face, name);
      continue;
    }
    if (history->IsRemoved(face)) continue;
    const TopTools_ListOfShape& modified = history->Modified(face);
    if (modified.IsEmpty()) {
      setName(map, face, name);
      continue;
    }
    for (TopTools_ListOfShape::Iterator it(modified); it.More(); it.Next()) {
      if (it.Value().ShapeType() == TopAbs_FACE) setName(map, it.Value(), name);
    }
  }
}

void makeNamesUnique(std::vector<std::string>& names, const std::function<OrderKey(int)>& keyAt,
                     Fallback fallback) {
  std::map<std::string, std::vector<int>> groups;
  for (size_t i = 0; i < names.size(); ++i) groups[names[i]].push_back(static_cast<int>(i));

  // A "#k" name must not collide with a name already in the list (two faces
  // named alike would make a reference resolve to the wrong one).
  std::unordered_set<std::string> taken(names.begin(), names.end());
  for (auto& [name, positions] : groups) {
    if (positions.size() < 2) continue;
    // Keys cost a surface or length integral each; only equal names need them.
    std::vector<std::pair<int, OrderKey>> ordered;
    for (int position : positions) ordered.emplace_back(position, keyAt(position));
    sortByKey(ordered, fallback);
    int k = 0;
    for (size_t place = 1; place < ordered.size(); ++place) {
      std::string candidate;
      do {
        candidate = name + "#" + std::to_string(++k);
      } while (taken.count(candidate));
      taken.insert(candidate);
      names[ordered[place].first] = candidate;
    }
  }
}

gp_Pnt centreOf(const TopoDS_Shape& shape) {
  const GProp_GProps props = measure(shape);
  return props.Mass() > 0 ? props.CentreOfMass() : gp_Pnt(0, 0, 0);
}

OrderKey geometricKey(const TopoDS_Shape& shape) {
  const GProp_GProps props = measure(shape);
  const gp_Pnt centre = props.Mass() > 0 ? props.CentreOfMass() : gp_Pnt(0, 0, 0);
  std::vector<double> values = {centre.X(), centre.Y(), centre.Z(), props.Mass(), 0, 0, 0, 0, 0, 0};
  Bnd_Box box;
  BRepBndLib::AddOptimal(shape, box, Standard_False, Standard_False);
  if (!box.IsVoid()) box.Get(values[4], values[5], values[6], values[7], values[8], values[9]);
  return OrderKey(std::move(values));
}

Fallback fallbackFor(std::initializer_list<const ShapeRecord*> inputs) {
  for (const ShapeRecord* input : inputs) {
    if (input && input->namedByGeometry) return Fallback::byGeometry;
  }
  return Fallback::byPosition;
}

std::unique_ptr<ShapeRecord> buildShapeRecord(const TopoDS_Shape& shape, const NameMap& faceNames,
                                              const std::string& tag, const NameMap* edgeNames,
                                              Fallback fallback) {
  auto record = std::make_unique<ShapeRecord>();
  record->shape = shape;
  const bool byGeometry = fallback == Fallback::byGeometry;
  record->namedByGeometry = byGeometry;

  TopExp::MapShapes(shape, TopAbs_FACE, record->faceMap);
  std::vector<int> unnamedFaces;
  for (int i = 1; i <= record->faceMap.Extent(); ++i) {
    const TopoDS_Face& face = TopoDS::Face(record->faceMap(i));
    record->faces.push_back(face);
    const std::string* known = faceNames.Seek(face);
    record->faceNames.push_back(known ? *known : tag + ":f" + std::to_string(i));
    if (!known) unnamedFaces.push_back(i - 1);
  }
  if (byGeometry) numberByGeometry(unnamedFaces, record->faces, tag + ":f", record->faceNames);
  const auto faceKey = [&](int i) {
    return byGeometry ? geometricKey(record->faces[i]) : OrderKey(centreOf(record->faces[i]));
  };
  makeNamesUnique(record->faceNames, faceKey, fallback);
  fillIndex(record->faceNames, record->faceIndex);

  TopTools_IndexedDataMapOfShapeListOfShape edgeFaces;
  TopExp::MapShapesAndAncestors(shape, TopAbs_EDGE, TopAbs_FACE, edgeFaces);
  TopTools_IndexedMapOfShape allEdges;
  TopExp::MapShapes(shape, TopAbs_EDGE, allEdges);
  const std::vector<std::string> lentNames =
      namesLentToEdges(record->faceNames, record->faceMap, edgeFaces);
  std::vector<int> freeEdges;
  for (int n = 1; n <= allEdges.Extent(); ++n) {
    const TopoDS_Edge& edge = TopoDS::Edge(allEdges(n));
    if (BRep_Tool::Degenerated(edge)) continue;

    std::string name;
    const std::string* known = edgeNames ? edgeNames->Seek(edge) : nullptr;
    if (known) {
      name = *known;
    } else {
      std::set<std::string> adjacent, lent;
      bool seam = false;
      if (const TopTools_ListOfShape* faces = edgeFaces.Seek(edge)) {
        for (TopTools_ListOfShape::Iterator it(*faces); it.More(); it.Next()) {
          const TopoDS_Face& face = TopoDS::Face(it.Value());
          const int position = record->faceMap.FindIndex(face);
          if (position >= 1) {
            adjacent.insert(record->faceNames[position - 1]);
            lent.insert(lentNames[position - 1]);
          }
          if (BRep_Tool::IsClosed(edge, face)) seam = true;
        }
      }
      if (seam && adjacent.size() < 2) continue;  // a lone seam is no edge to the user
      // An edge between pieces of one face keeps the pieces' own names; any
      // other takes the names its faces lend.
      if (lent.size() >= 2) adjacent = lent;
      if (adjacent.size() >= 2) {
        auto it = adjacent.begin();
        const std::string& a = *it++;
        name = a + "|" + *it;
      } else if (adjacent.size() == 1) {
        name = *adjacent.begin() + "|";
      } else {
        name = tag + ":e" + std::to_string(n);
        freeEdges.push_back(static_cast<int>(record->edges.size()));
      }
    }
    record->edges.push_back(edge);
    record->edgeNames.push_back(name);
  }
  if (byGeometry) numberByGeometry(freeEdges, record->edges, tag + ":e", record->edgeNames);
  const auto edgeKey = [&](int i) {
    return byGeometry ? geometricKey(record->edges[i]) : OrderKey(centreOf(record->edges[i]));
  };
  makeNamesUnique(record->edgeNames, edgeKey, fallback);
  fillIndex(record->edgeNames, record->edgeIndex);
  for (const TopoDS_Edge& edge : record->edges) record->edgeMap.Add(edge);
  return record;
}

}  // namespace nk
