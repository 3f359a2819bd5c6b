// What a tool asks the renderer to draw: guide lines, ghost bodies, masked
// objects, the inferred point, tinted faces and emphasised edges. The editor
// copies the active tool's preview and adds the selection and the fit check.
#pragma once

#include "kernel/body.h"
#include "kernel/transform.h"
#include "kernel/v3.h"

#include <array>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace nv {

using Rgba = std::array<float, 4>;

// One open line strip; fewer than two points draw nothing.
struct Guide {
  std::vector<V3> points;
  Rgba color{0, 0, 0, 1};
  float width = 1;  // logical pixels
  bool dashed = false;
  bool onTop = false;  // drawn with the depth test off
};

// A translucent (or opaque) result drawn from its display mesh: a body's, or
// one made for display only, a tool's quick stand-in for what the kernel will
// build when the step is committed.
struct Ghost {
  Ghost(std::shared_ptr<Body> body, Rgba color, std::optional<Transform> transform, bool edges)
      : body(std::move(body)), color(color), transform(std::move(transform)), edges(edges) {}
  Ghost(std::shared_ptr<const BodyMesh> mesh, Rgba color, bool edges)
      : color(color), edges(edges), mesh(std::move(mesh)) {}

  // The mesh to draw: the display-only one, else the body's; null for neither.
  const BodyMesh* displayMesh() const {
    return mesh ? mesh.get() : body ? &body->mesh() : nullptr;
  }

  std::shared_ptr<Body> body;
  Rgba color{0, 0, 0, 1};
  std::optional<Transform> transform;
  bool edges = false;
  std::shared_ptr<const BodyMesh> mesh;  // drawn in place of the body's when set
};

struct FaceHighlight {
  int owner = 0;          // step id of the body or sketch
  bool isRegion = false;  // the face is on the region body of sketch `owner`
  int face = 0;
  bool strong = false;  // selected or picked, rather than hovered
};

struct EdgeHighlight {
  int owner = 0;
  bool isRegion = false;
  int edge = 0;
};

// The values are stored and compared by the renderer: keep them.
enum class InferenceKind : int {
  Endpoint = 0,
  Midpoint = 1,
  OnEdge = 2,
  OnFace = 3,
  Center = 4,
  OnAxis = 5,
  Free = 6,
  OnPlane = 7,
};

struct Inference {
  V3 point;
  InferenceKind kind = InferenceKind::Free;
  int axis = 0;  // OnAxis only: 0 X, 1 Y, 2 Z, 3 an axis of the drawing plane
};

struct Preview {
  std::vector<Guide> guides;
  std::vector<Ghost> ghosts;
  std::set<int> maskedBodies;                   // bodies drawn only through their ghost
  std::set<int> maskedRegions;                  // sketches whose region faces are left out
  std::vector<std::shared_ptr<Body>> overlaps;  // fit check, filled by the editor
  std::optional<Inference> inference;
  std::vector<FaceHighlight> faceHighlights;
  std::vector<EdgeHighlight> edgeHighlights;
  std::string tipLabel;  // tip text when the inference has no name of its own
};

}  // namespace nv
