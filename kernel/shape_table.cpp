// The process-wide shape table, the handle counter, the last-error text, and
// the read-only queries on a stored shape.
#include "kernel/nk.h"
#include "heap/refusals.h"
#include "kernel/shape_record.h"

#include <BRepBndLib.hxx>
#include <BRepGProp.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <Standard_OutOfMemory.hxx>
#include <Standard_ProgramError.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

#include <cstdint>
#include <cstring>

namespace nk {
namespace {

std::unordered_map<int, std::unique_ptr<ShapeRecord>>& shapeTable() {
  static std::unordered_map<int, std::unique_ptr<ShapeRecord>> table;
  return table;
}

int32_t nextHandle = 1;

std::string& lastError() {
  static std::string text;
  return text;
}

bool validFace(const ShapeRecord* r, int i) {
  return r && i >= 0 && i < static_cast<int>(r->faces.size());
}

bool validEdge(const ShapeRecord* r, int i) {
  return r && i >= 0 && i < static_cast<int>(r->edges.size());
}

int findName(const std::unordered_map<std::string, int>& index, const char* name) {
  if (!name) return -1;
  auto it = index.find(name);
  return it == index.end() ? -1 : it->second;
}

}  // namespace

ShapeRecord* findRecord(int handle) {
  auto& table = shapeTable();
  auto it = table.find(handle);
  return it == table.end() ? nullptr : it->second.get();
}

ShapeRecord* requireRecord(int handle) {
  ShapeRecord* record = findRecord(handle);
  if (!record) setLastError("missing body");
  return record;
}

int storeRecord(std::unique_ptr<ShapeRecord> record) {
  throwIfRefused();
  // The handle is taken only once the record stands in the table: an insert
  // that runs out of memory stores nothing and uses up no handle.
  shapeTable().emplace(nextHandle, std::move(record));
  return nextHandle++;
}

bool isOutOfMemory(const Standard_Failure& failure) {
  // Open CASCADE makes a type's descriptor when it is first asked for; no
  // memory for that is memory running out too.
  try {
    if (failure.IsKind(STANDARD_TYPE(Standard_OutOfMemory))) return true;
    if (!failure.IsKind(STANDARD_TYPE(Standard_ProgramError))) return false;
  } catch (...) {
    return true;
  }
  const char* text = failure.GetMessageString();
  if (!text) return false;
  // One worker's failure is the message itself; those of several follow
  // "Multiple exceptions:", a line each. One of them out of memory is
  // enough: the call as a whole ran out.
  const char* several = "Multiple exceptions:";
  const bool multiple = std::strncmp(text, several, std::strlen(several)) == 0;
  for (const char* line = text; line;) {
    for (const char* wrapped : {"St9bad_alloc:", "St20bad_array_new_length:", "Standard_OutOfMemory:"}) {
      if (std::strncmp(line, wrapped, std::strlen(wrapped)) == 0) return true;
    }
    if (!multiple) break;
    line = std::strchr(line, '\n');
    if (line) ++line;
  }
  return false;
}

namespace {

// The refusals charged to this thread's account when the outermost kernel
// call running on this thread began, and whether one is running.
thread_local unsigned long refusalsAtStart = 0;
thread_local bool callRunning = false;

}  // namespace

KernelCall::KernelCall() : outermost_(!callRunning) {
  if (!outermost_) return;
  refusalsAtStart = heap::refusals();
  callRunning = true;
  heap::openReserve();
}

KernelCall::~KernelCall() {
  if (!outermost_) return;
  heap::closeReserve();
  callRunning = false;
}

void throwIfRefused() {
  if (callRunning && heap::refusals() != refusalsAtStart) throw std::bad_alloc();
}

void setLastError(const std::string& text) {
  throwIfRefused();
  lastError() = text;
}

const TopoDS_Face* findFace(const ShapeRecord* record, const std::string& name) {
  if (!record) {
    setLastError("missing body");
    return nullptr;
  }
  auto it = record->faceIndex.find(name);
  if (it == record->faceIndex.end()) {
    setLastError("face not found: " + name);
    return nullptr;
  }
  return &record->faces[it->second];
}

}  // namespace nk

using namespace nk;

void nk_release(int handle) { shapeTable().erase(handle); }

const char* nk_last_error(void) { return lastError().c_str(); }

int nk_copy(int handle) {
  const ShapeRecord* source = findRecord(handle);
  if (!source) return 0;
  return quietly(0, [&] { return storeRecord(std::make_unique<ShapeRecord>(*source)); });
}

bool nk_has_solid(int handle) {
  const ShapeRecord* r = findRecord(handle);
  if (!r) return false;
  return quietly(false, [&] { return TopExp_Explorer(r->shape, TopAbs_SOLID).More(); });
}

double nk_volume(int handle) {
  const ShapeRecord* r = findRecord(handle);
  if (!r) return 0.0;
  return quietly(0.0, [&] {
    GProp_GProps props;
    BRepGProp::VolumeProperties(r->shape, props, Standard_False, Standard_False, Standard_False);
    return props.Mass();
  });
}

void nk_bounds(int handle, double out[6]) {
  for (int i = 0; i < 6; ++i) out[i] = 0.0;
  const ShapeRecord* r = findRecord(handle);
  if (!r) return;
  quietly(0, [&] {
    Bnd_Box box;
    BRepBndLib::AddOptimal(r->shape, box, Standard_False, Standard_False);
    if (box.IsVoid()) return 0;
    double b[6];
    box.Get(b[0], b[1], b[2], b[3], b[4], b[5]);
    for (int i = 0; i < 6; ++i) out[i] = b[i];
    return 0;
  });
}

int nk_face_count(int handle) {
  const ShapeRecord* r = findRecord(handle);
  return r ? static_cast<int>(r->faces.size()) : 0;
}

const char* nk_face_name(int handle, int faceIndex) {
  const ShapeRecord* r = findRecord(handle);
  return validFace(r, faceIndex) ? r->faceNames[faceIndex].c_str() : "";
}

int nk_find_face(int handle, const char* name) {
  const ShapeRecord* r = findRecord(handle);
  return r ? findName(r->faceIndex, name) : -1;
}

int nk_edge_count(int handle) {
  const ShapeRecord* r = findRecord(handle);
  return r ? static_cast<int>(r->edges.size()) : 0;
}

const char* nk_edge_name(int handle, int edgeIndex) {
  const ShapeRecord* r = findRecord(handle);
  return validEdge(r, edgeIndex) ? r->edgeNames[edgeIndex].c_str() : "";
}

int nk_find_edge(int handle, const char* name) {
  const ShapeRecord* r = findRecord(handle);
  return r ? findName(r->edgeIndex, name) : -1;
}

int nk_face_edges(int handle, int faceIndex, int* out, int capacity) {
  const ShapeRecord* r = findRecord(handle);
  if (!validFace(r, faceIndex)) return 0;
  return quietly(0, [&] {
    TopTools_IndexedMapOfShape faceEdges;
    TopExp::MapShapes(r->faces[faceIndex], TopAbs_EDGE, faceEdges);
    int count = 0;
    for (int k = 1; k <= faceEdges.Extent(); ++k) {
      const int position = r->edgeMap.FindIndex(faceEdges(k));
      if (position < 1) continue;  // degenerate edge or lone seam
      if (out && count < capacity) out[count] = position - 1;
      ++count;
    }
    return count;
  });
}
