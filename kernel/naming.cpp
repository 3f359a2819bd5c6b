// Topological naming: how faces and edges get the names that later steps use
// to find them again after the history is rebuilt.
#include "kernel/naming.h"

#include <BRepGProp.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <unordered_set>
#include <utility>

namespace nk {
namespace {

// Orders positions by their centres; centres within 1e-4 compare equal. This
// is not a strict weak ordering, so it must only meet a sort that is safe
// with any comparator.
bool centreBefore(const gp_Pnt& a, const gp_Pnt& b) {
  if (std::abs(a.X() - b.X()) > 1e-4) return a.X() < b.X();
  if (std::abs(a.Y() - b.Y()) > 1e-4) return a.Y() < b.Y();
  return a.Z() < b.Z() - 1e-4;
}

// Insertion sort of (position, centre) pairs by centre: deterministic, and
// never leaves the range whatever the comparator answers. Groups of equal
// names are small.
void sortByCentre(std::vector<std::pair<int, gp_Pnt>>& group) {
  for (size_t i = 1; i < group.size(); ++i) {
    for (size_t j = i; j > 0 && centreBefore(group[j].second, group[j - 1].second); --j)
      std::swap(group[j], group[j - 1]);
  }
}

void fillIndex(const std::vector<std::string>& names, std::unordered_map<std::string, int>& index) {
  for (size_t i = 0; i < names.size(); ++i) index[names[i]] = static_cast<int>(i);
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

void makeNamesUnique(std::vector<std::string>& names,
                     const std::function<gp_Pnt(int)>& centreAt) {
  std::map<std::string, std::vector<int>> groups;
  for (size_t i = 0; i < names.size(); ++i) groups[names[i]].push_back(static_cast<int>(i));

  // A "#k" name must not collide with a name already in the list (two faces
  // named alike would make a reference resolve to the wrong one).
  std::unordered_set<std::string> taken(names.begin(), names.end());
  for (auto& [name, positions] : groups) {
    if (positions.size() < 2) continue;
    // Centres cost a surface or length integral each; only equal names need them.
    std::vector<std::pair<int, gp_Pnt>> ordered;
    for (int position : positions) ordered.emplace_back(position, centreAt(position));
    sortByCentre(ordered);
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
  GProp_GProps props;
  if (shape.ShapeType() == TopAbs_FACE)
    BRepGProp::SurfaceProperties(shape, props, Standard_False, Standard_False);
  else
    BRepGProp::LinearProperties(shape, props, Standard_False, Standard_False);
  return props.Mass() > 0 ? props.CentreOfMass() : gp_Pnt(0, 0, 0);
}

std::unique_ptr<ShapeRecord> buildShapeRecord(const TopoDS_Shape& shape, const NameMap& faceNames,
                                              const std::string& tag, const NameMap* edgeNames) {
  auto record = std::make_unique<ShapeRecord>();
  record->shape = shape;

  TopExp::MapShapes(shape, TopAbs_FACE, record->faceMap);
  for (int i = 1; i <= record->faceMap.Extent(); ++i) {
    const TopoDS_Face& face = TopoDS::Face(record->faceMap(i));
    record->faces.push_back(face);
    const std::string* known = faceNames.Seek(face);
    record->faceNames.push_back(known ? *known : tag + ":f" + std::to_string(i));
  }
  makeNamesUnique(record->faceNames, [&](int i) { return centreOf(record->faces[i]); });
  fillIndex(record->faceNames, record->faceIndex);

  TopTools_IndexedDataMapOfShapeListOfShape edgeFaces;
  TopExp::MapShapesAndAncestors(shape, TopAbs_EDGE, TopAbs_FACE, edgeFaces);
  TopTools_IndexedMapOfShape allEdges;
  TopExp::MapShapes(shape, TopAbs_EDGE, allEdges);
  for (int n = 1; n <= allEdges.Extent(); ++n) {
    const TopoDS_Edge& edge = TopoDS::Edge(allEdges(n));
    if (BRep_Tool::Degenerated(edge)) continue;

    std::string name;
    const std::string* known = edgeNames ? edgeNames->Seek(edge) : nullptr;
    if (known) {
      name = *known;
    } else {
      std::set<std::string> adjacent;
      bool seam = false;
      if (const TopTools_ListOfShape* faces = edgeFaces.Seek(edge)) {
        for (TopTools_ListOfShape::Iterator it(*faces); it.More(); it.Next()) {
          const TopoDS_Face& face = TopoDS::Face(it.Value());
          const int position = record->faceMap.FindIndex(face);
          if (position >= 1) adjacent.insert(record->faceNames[position - 1]);
          if (BRep_Tool::IsClosed(edge, face)) seam = true;
        }
      }
      if (seam && adjacent.size() < 2) continue;  // a lone seam is no edge to the user
      if (adjacent.size() >= 2) {
        auto it = adjacent.begin();
        const std::string& a = *it++;
        name = a + "|" + *it;
      } else if (adjacent.size() == 1) {
        name = *adjacent.begin() + "|";
      } else {
        name = tag + ":e" + std::to_string(n);
      }
    }
    record->edges.push_back(edge);
    record->edgeNames.push_back(name);
  }
  makeNamesUnique(record->edgeNames, [&](int i) { return centreOf(record->edges[i]); });
  fillIndex(record->edgeNames, record->edgeIndex);
  for (const TopoDS_Edge& edge : record->edges) record->edgeMap.Add(edge);
  return record;
}

}  // namespace nk
