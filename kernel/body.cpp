/*
 * Turns calls on bodies into calls on the kernel's plain functions, which take integer handles, C
 * strings and flat arrays of doubles. Each operation flattens its arguments, makes one kernel call
 * and hands the resulting handle to adopt(), where a handle becomes a Body with an owner. The
 * queries pass handle_ along and turn what comes back into strings, vectors and planes. A body
 * keeps its handle unchanged for life, so the bounds found on the first request hold for all later
 * ones.
 */
#include "kernel/body.h"

#include <algorithm>

namespace nv {
namespace {

// The names' own buffers in order, then a null; the list must outlive the call.
std::vector<const char*> toCStrings(const std::vector<std::string>& names) {
  std::vector<const char*> out;
  out.reserve(names.size() + 1);
  for (const std::string& name : names) out.push_back(name.c_str());
  out.push_back(nullptr);
  return out;
}

// Counts the names alone, without the null that toCStrings adds after them.
int countOf(const std::vector<std::string>& names) { return static_cast<int>(names.size()); }

// Copies the kernel's string; a null pointer becomes an empty string, so callers cannot tell the
// two apart.
std::string text(const char* s) { return s ? std::string(s) : std::string(); }

}  // namespace

Body::Body(Token, int handle) : handle_(handle) {}

Body::~Body() { nk_release(handle_); }

std::shared_ptr<Body> Body::adopt(int handle) {
  if (handle == 0) return nullptr;
  try {
    // If this throws, no Body exists whose destructor could release the handle, so the release in
    // the handler is the only one.
    return std::make_shared<Body>(Token{}, handle);
  } catch (...) {
    // No room for the body: its shape goes back, so no handle is left
    // without an owner.
    nk_release(handle);
    throw;
  }
}

// ---- factories ----

std::shared_ptr<Body> Body::fromSketch(const Plane& plane, const std::vector<SketchCurve>& curves,
                                       const std::string& tag) {
  // Origin, x axis, y axis, normal: the same order in which facePlane reads a frame back.
  const double frame[12] = {plane.origin.x, plane.origin.y, plane.origin.z, plane.x.x,
                            plane.x.y,      plane.x.z,      plane.y.x,      plane.y.y,
                            plane.y.z,      plane.n.x,      plane.n.y,      plane.n.z};
  return adopt(nk_sketch(frame, curves.data(), static_cast<int>(curves.size()), tag.c_str()));
}

std::shared_ptr<Body> Body::extrude(const std::string& faceName, V3 vector,
                                    const std::string& tag, const std::string& endName) const {
  const double v[3] = {vector.x, vector.y, vector.z};
  return adopt(nk_extrude(handle_, faceName.c_str(), v, tag.c_str(), endName.c_str()));
}

std::shared_ptr<Body> Body::boolean(const Body& other, int op) const {
  return adopt(nk_boolean(handle_, other.handle_, op));
}

std::shared_ptr<Body> Body::fillet(const std::vector<std::string>& edgeNames, double radius,
                                   const std::string& tag) const {
  // A named local, because the kernel reads the pointer array during the call below.
  const std::vector<const char*> names = toCStrings(edgeNames);
  return adopt(nk_fillet(handle_, names.data(), countOf(edgeNames), radius, tag.c_str()));
}

std::shared_ptr<Body> Body::bevel(const std::vector<std::string>& edgeNames, double distance,
                                  const std::string& tag) const {
  const std::vector<const char*> names = toCStrings(edgeNames);
  return adopt(nk_bevel(handle_, names.data(), countOf(edgeNames), distance, tag.c_str()));
}

std::shared_ptr<Body> Body::shell(const std::vector<std::string>& faceNames, double thickness,
                                  const std::string& tag) const {
  const std::vector<const char*> names = toCStrings(faceNames);
  return adopt(nk_shell(handle_, names.data(), countOf(faceNames), thickness, tag.c_str()));
}

std::shared_ptr<Body> Body::loft(const std::string& faceName, const Body& other,
                                 const std::string& otherFaceName, const std::string& tag) const {
  return adopt(
      nk_loft(handle_, faceName.c_str(), other.handle_, otherFaceName.c_str(), tag.c_str()));
}

std::shared_ptr<Body> Body::transformed(const Transform& t) const {
  // The rotation comes row by row with the translation last; the kernel wants
  // each row followed by its translation component.
  const double* m = t.m;
  // With no rotation and a translation of (5, 6, 7), m is 1 0 0, 0 1 0, 0 0 1, 5 6 7 and the
  // matrix becomes 1 0 0 5, 0 1 0 6, 0 0 1 7.
  const double matrix[12] = {m[0], m[1], m[2], m[9],  m[3], m[4],
                             m[5], m[10], m[6], m[7], m[8], m[11]};
  return adopt(nk_transform(handle_, matrix));
}

// ---- queries ----

std::string Body::kernelError() { return text(nk_last_error()); }

int Body::faceCount() const { return nk_face_count(handle_); }

int Body::edgeCount() const { return nk_edge_count(handle_); }

std::string Body::faceName(int i) const { return text(nk_face_name(handle_, i)); }

std::string Body::edgeName(int i) const { return text(nk_edge_name(handle_, i)); }

int Body::faceIndex(const std::string& name) const { return nk_find_face(handle_, name.c_str()); }

int Body::edgeIndex(const std::string& name) const { return nk_find_edge(handle_, name.c_str()); }

bool Body::facePlane(int i, Plane& out) const {
  double f[12] = {};
  // The frame goes into a local first, so a failure returns before `out` is touched.
  if (!nk_face_frame(handle_, i, f)) return false;
  out.origin = {f[0], f[1], f[2]};
  out.x = {f[3], f[4], f[5]};
  out.y = {f[6], f[7], f[8]};
  out.n = {f[9], f[10], f[11]};
  return true;
}

bool Body::faceCentroid(int i, V3& out) const {
  double c[3] = {};
  if (!nk_face_centroid(handle_, i, c)) return false;
  out = {c[0], c[1], c[2]};
  return true;
}

std::vector<int> Body::faceEdges(int i) const {
  std::vector<int> edges(512, 0);
  // The returned total may exceed the buffer: for a face with 700 edges it is 700 against 512
  // slots, and the list is fetched again with room for 700.
  int total = nk_face_edges(handle_, i, edges.data(), static_cast<int>(edges.size()));
  if (total > static_cast<int>(edges.size())) {
    // A face with more edges than the first buffer holds: ask again at full size.
    edges.assign(total, 0);
    total = nk_face_edges(handle_, i, edges.data(), total);
  }
  // Cuts off the unused zeros, which would otherwise read as edge index 0. A negative total gives
  // an empty list, and the upper limit keeps resize from adding zeros.
  edges.resize(std::clamp(total, 0, static_cast<int>(edges.size())));
  return edges;
}

bool Body::isSolid() const { return nk_has_solid(handle_); }

double Body::volume() const { return nk_volume(handle_); }

void Body::bounds(V3& min, V3& max) const {
  // The shape never changes, and its tight box is costly on curved faces;
  // the editor asks for it on every frame and mouse move (scene radius).
  if (!boundsCache_) {
    double b[6] = {};
    nk_bounds(handle_, b);
    // The first three numbers are the least corner, the last three the greatest.
    boundsCache_ = {V3{b[0], b[1], b[2]}, V3{b[3], b[4], b[5]}};
  }
  min = boundsCache_->first;
  max = boundsCache_->second;
}

double Body::closestPoints(const Body& other, V3& onThis, V3& onOther) const {
  double p[6] = {};
  const double d = nk_distance(handle_, other.handle_, p);
  // Only a negative distance means failure; 0 is a valid answer, for bodies that touch. Any
  // negative value is returned as -1.
  if (d < 0) {
    onThis = {};
    onOther = {};
    return -1;
  }
  // The points come in the order the handles were passed, this body's first.
  onThis = {p[0], p[1], p[2]};
  onOther = {p[3], p[4], p[5]};
  return d;
}

}  // namespace nv
