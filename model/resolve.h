// Finding the faces and edges that a later step refers to: by topological
// name first, and by the stored point (and, for faces, normal) when the name
// is gone. Read-only on bodies and states.
#pragma once

#include "kernel/body.h"
#include "kernel/plane.h"
#include "model/feature.h"
#include "model/model_state.h"

#include <memory>
#include <vector>

namespace nv {

// A pushable face found for a profile reference.
struct ResolvedProfile {
  std::shared_ptr<Body> body;  // the body, or the sketch's region compound
  int face = -1;
  // Face frame: origin at the face centre (body) or region centroid (sketch);
  // the normal is the direction a positive distance pushes.
  Plane plane;
  bool valid = false;  // when false the other fields mean nothing
};

// Face index, -1 when neither the name nor a face near the point is found.
int resolveFace(const ShapeRef& ref, const Body& body);
// Edge index by name; when the name is gone, the edge the stored point lies
// on whose midpoint is within 0.5 mm of it (the nearest); -1 when none.
int resolveEdge(const ShapeRef& ref, const Body& body);
// The edges of one step's references, in their order: names first, then
// points as resolveEdge does, a point never taking an edge another reference
// has. Empty when any reference finds no edge. Two references resolve to one
// edge only when they carry that edge's name both.
std::vector<int> resolveEdges(const std::vector<ShapeRef>& refs, const Body& body);
// A sketch region along the sketch normal, or a planar body face along its outward normal.
ResolvedProfile resolveProfile(const ShapeRef& ref, const ModelState& state);

}  // namespace nv
