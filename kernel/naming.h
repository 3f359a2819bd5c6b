// Inside the kernel: topological naming of faces and edges. Operations fill a
// NameMap with the names they know; buildShapeRecord names the rest by fixed
// fallback rules and makes every name in the record unique.
#pragma once

#include "kernel/shape_record.h"

#include <BRepTools_History.hxx>
#include <NCollection_DataMap.hxx>
#include <TopTools_ShapeMapHasher.hxx>
#include <gp_Pnt.hxx>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nk {

// Shape (face or edge) to name; orientation is ignored in the key.
using NameMap = NCollection_DataMap<TopoDS_Shape, std::string, TopTools_ShapeMapHasher>;

// A new, complete record of the shape: faces named from faceNames or
// tag + ":f" + N, edges from edgeNames (may be null) or from their faces.
std::unique_ptr<ShapeRecord> buildShapeRecord(const TopoDS_Shape& shape, const NameMap& faceNames,
                                              const std::string& tag,
                                              const NameMap* edgeNames = nullptr);

// Binds the name unless the shape already holds a name that wins: the smaller
// leading integer wins, then the smaller text; equal texts keep the bound one.
void setName(NameMap& map, const TopoDS_Shape& shape, const std::string& name);

// Carries the record's face names onto the result faces through the history
// (removed faces dropped, modified ones named after their source); without a
// history every face keeps its name.
void carryNames(const ShapeRecord& record, const Handle(BRepTools_History) & history,
                NameMap& map);

// Makes equal names distinct in place: each group is ordered by the centres
// of its members (centreAt of a name's position, asked only for names that
// occur more than once) and its later members get "#k", skipping any k whose
// name is already taken.
void makeNamesUnique(std::vector<std::string>& names, const std::function<gp_Pnt(int)>& centreAt);

// Centre of mass of a face (by area) or of any other shape (by length);
// the origin when the measure is not positive.
gp_Pnt centreOf(const TopoDS_Shape& shape);

// The leading integer of a name (strtoll), or 2^40 when it has none.
long long leadingInteger(const std::string& name);

}  // namespace nk
