// Inside the kernel: the stored record of one shape, the process-wide shape
// table and the entry-point conventions every nk_ function follows.
#pragma once

#include <Standard_ErrorHandler.hxx>
#include <Standard_Failure.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_MapOfShape.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>

#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace nk {

// One stored shape with its faces and registered edges in a fixed order, their
// names and the name-to-index maps. Complete when stored; never changed after.
struct ShapeRecord {
  TopoDS_Shape shape;
  std::vector<TopoDS_Face> faces;
  std::vector<std::string> faceNames;
  std::vector<TopoDS_Edge> edges;
  std::vector<std::string> edgeNames;
  std::unordered_map<std::string, int> faceIndex;
  std::unordered_map<std::string, int> edgeIndex;
  TopTools_IndexedMapOfShape faceMap;  // index (from 1) = face index + 1
  TopTools_IndexedMapOfShape edgeMap;  // registered edges only
  // The order of the faces and edges follows memory addresses (the shape is
  // a shell's result or was built from one), so what no operation names is
  // numbered by geometry, here and in every shape built from this one.
  bool namedByGeometry = false;
  // Faces whose copies Open CASCADE's analysis refused when the shape was
  // made or moved (a sketch region whose boundary passes itself within
  // rounding): a prism of one never skips the full test.
  TopTools_MapOfShape unsoundFaces;
};

// The record stored under a handle, or null when the handle is unknown.
ShapeRecord* findRecord(int handle);
// The same for an operation's input: an unknown handle sets "missing body".
ShapeRecord* requireRecord(int handle);
// Stores a complete record under the next handle and returns that handle;
// std::bad_alloc, storing nothing, once the call has run out of memory.
int storeRecord(std::unique_ptr<ShapeRecord> record);

// Replaces the last-error text; std::bad_alloc, leaving it, once the call
// has run out of memory.
void setLastError(const std::string& text);

// The record's face of that name, or null with "missing body" (null record)
// or "face not found: " + name as the last error.
const TopoDS_Face* findFace(const ShapeRecord* record, const std::string& name);

// Passes the result of an operation that makes a solid: true when it is a
// valid solid whose volume is a real number above zero and whose box is
// bounded and within the range of a mesh's single-precision coordinates.
// Open CASCADE can report an operation as done and still hand back a
// self-overlapping, inside-out, empty or unbounded solid; for such a result
// this sets `failure` as the last error and returns false.
bool requireSoundSolid(const TopoDS_Shape& shape, const char* failure);

// The volume of a shape that passes that test; nothing for any other shape.
// Sets no last error.
std::optional<double> soundSolidVolume(const TopoDS_Shape& shape);

// The volume of the shape's solids, as Open CASCADE measures it: negative
// for an inside-out solid.
double volumeOf(const TopoDS_Shape& shape);

// The same test for a result that a sound input cannot make broken: a prism
// of a flat face whose boundary never meets itself, a rigid move of a sound
// solid. Near the origin (within 1 km) the topology is not analysed again:
// `volume` is the result's volume as the operation measured it, or empty for
// a rigid move, which keeps its input's. Further out, where coordinates lose
// the precision the topology relies on, this is the full test.
bool requireSolidInRange(const TopoDS_Shape& shape, std::optional<double> volume,
                         const char* failure);

// Whether a copy of the face passes Open CASCADE's full analysis. A face
// whose boundary passes itself within rounding can pass it while its copy,
// which is what a prism sweeps, fails it; shapes that hold such faces list
// them as unsoundFaces.
bool copyPassesAnalysis(const TopoDS_Face& face);

// Whether an Open CASCADE failure is memory running out: Open CASCADE's
// allocator's own failure, or memory running out on worker threads of
// Open CASCADE's pool, which hands it to the caller as a
// Standard_ProgramError named after the original ("St9bad_alloc: ...",
// "Standard_OutOfMemory: ..."), or, from two workers or more, as
// "Multiple exceptions:" with one such line for each. Only a failure the
// caller receives tells it this way; one that Open CASCADE caught itself
// is found by the refused allocations (KernelCall).
bool isOutOfMemory(const Standard_Failure& failure);

// One kernel call on this thread, from its start to its end: guarded and
// quietly make one around their body. A call during which the C library
// refused an allocation charged to this thread's account (its own, and
// those of the workers it runs; heap/refusals.h) ran out of memory,
// whatever Open CASCADE made of the refusal; the refusals of calls nested
// in it count for the outermost. While it runs, those refusals are served
// from the reserve, so that it comes to its end.
class KernelCall {
 public:
  KernelCall();
  ~KernelCall();
  KernelCall(const KernelCall&) = delete;
  KernelCall& operator=(const KernelCall&) = delete;

 private:
  bool outermost_;
};

// Throws std::bad_alloc when an allocation was refused since the kernel
// call running on this thread began; nothing outside a call. storeRecord
// and setLastError call it first, so a call that ran out of memory stores
// nothing and leaves the last error as it was.
void throwIfRefused();

// Runs an entry point's body under the two standard handlers: an Open
// CASCADE failure becomes "kernel: " + its message, anything else "kernel:
// unexpected failure"; either way the failure value is returned. Memory
// running out is no failure of the operation: from operator new, from Open
// CASCADE's own allocator (Standard_OutOfMemory), or any allocation the C
// library refused during the call, however the body ended, it leaves as
// std::bad_alloc with the last error as it was, so that whoever started the
// operation gives it up as a whole. A result that owns memory (R a smart
// pointer) is freed then. After nk_init, a fault signal inside the body
// arrives here as a Standard_Failure.
template <typename R, typename F>
R guarded(R failure, F&& body) {
  const KernelCall call;
  try {
    OCC_CATCH_SIGNALS
    R result = body();
    throwIfRefused();
    return result;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const Standard_Failure& e) {
    if (isOutOfMemory(e)) throw std::bad_alloc();
    setLastError(std::string("kernel: ") + e.GetMessageString());
  } catch (...) {
    setLastError("kernel: unexpected failure");
  }
  return failure;
}

// Runs a query under a handler that keeps Open CASCADE from ending the
// program: any exception gives the neutral value and leaves the last error,
// except running out of memory (as for guarded), which leaves as
// std::bad_alloc.
template <typename R, typename F>
R quietly(R neutral, F&& body) {
  const KernelCall call;
  try {
    OCC_CATCH_SIGNALS
    R result = body();
    throwIfRefused();
    return result;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const Standard_Failure& e) {
    if (isOutOfMemory(e)) throw std::bad_alloc();
  } catch (...) {
  }
  throwIfRefused();
  return neutral;
}

}  // namespace nk
