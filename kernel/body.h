// nv::Body: the shared, unchangeable owner of one kernel shape handle and its
// display mesh. Every operation is a factory that returns a new body, or an
// empty pointer when the kernel refused (the reason is in kernelError()).
// Memory running out is no refusal: any call throws std::bad_alloc then.
// The last owner to let go releases the kernel handle.
#pragma once

#include "kernel/body_mesh.h"
#include "kernel/nk.h"
#include "kernel/plane.h"
#include "kernel/transform.h"
#include "kernel/v3.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nv {

class Body {
  struct Token {};

 public:
  // Only the factories make bodies; the token keeps the constructor theirs.
  Body(Token, int handle);
  ~Body();
  Body(const Body&) = delete;
  Body& operator=(const Body&) = delete;

  // ---- factories ----
  static std::shared_ptr<Body> fromSketch(const Plane& plane,
                                          const std::vector<SketchCurve>& curves,
                                          const std::string& tag);
  std::shared_ptr<Body> extrude(const std::string& faceName, V3 vector, const std::string& tag,
                                const std::string& endName) const;
  // op 0 fuse, 1 cut (this minus other), 2 common.
  std::shared_ptr<Body> boolean(const Body& other, int op) const;
  std::shared_ptr<Body> fillet(const std::vector<std::string>& edgeNames, double radius,
                               const std::string& tag) const;
  std::shared_ptr<Body> bevel(const std::vector<std::string>& edgeNames, double distance,
                              const std::string& tag) const;
  std::shared_ptr<Body> shell(const std::vector<std::string>& faceNames, double thickness,
                              const std::string& tag) const;
  std::shared_ptr<Body> loft(const std::string& faceName, const Body& other,
                             const std::string& otherFaceName, const std::string& tag) const;
  std::shared_ptr<Body> transformed(const Transform& transform) const;

  // ---- queries ----
  static std::string kernelError();
  int handle() const { return handle_; }
  int faceCount() const;
  int edgeCount() const;
  std::string faceName(int i) const;
  std::string edgeName(int i) const;
  int faceIndex(const std::string& name) const;
  int edgeIndex(const std::string& name) const;
  // The frame of a planar face (origin at its centre, normal out of the
  // solid); false leaves `out` alone.
  bool facePlane(int i, Plane& out) const;
  // The centre of area of face i, from the face itself and not its mesh;
  // false, leaving `out` alone, for a face without area.
  bool faceCentroid(int i, V3& out) const;
  std::vector<int> faceEdges(int i) const;
  bool isSolid() const;
  double volume() const;
  void bounds(V3& min, V3& max) const;
  // Least distance and the closest points; -1 and zero points on failure.
  double closestPoints(const Body& other, V3& onThis, V3& onOther) const;

  // The display mesh with face and edge ranges, built on first use and kept.
  // Running out of memory keeps no mesh; a body the kernel cannot mesh gets
  // an empty one.
  const BodyMesh& mesh() const;
  // A fresh mesh without ranges at the given deflections (mm, radians), for
  // export: meshed in parallel, with the same triangles as a serial run.
  // Empty when the kernel cannot mesh the body.
  std::unique_ptr<BodyMesh> tessellate(double linearDeflection, double angularDeflection) const;
  bool edgeMidpoint(int i, V3& out) const;
  // Smallest distance from the point to face i's triangles; +inf when none.
  double distanceToFace(V3 point, int i) const;

 private:
  static std::shared_ptr<Body> adopt(int handle);

  int handle_;
  mutable std::unique_ptr<BodyMesh> meshCache_;
  mutable std::optional<std::pair<V3, V3>> boundsCache_;  // min, max
};

using BodyPtr = std::shared_ptr<Body>;

}  // namespace nv
