// The triangle and edge-polyline mesh of a body, read by the renderer,
// picking, snapping and export.
#pragma once

#include "kernel/v3.h"

#include <cstdint>
#include <vector>

namespace nv {

struct BodyMesh {
  struct Edge {
    int edge = 0;  // the body's edge index
    std::vector<V3> points;
  };
  struct Range {
    int first = 0;
    int count = 0;
  };

  std::vector<float> positions;      // x, y, z per vertex
  std::vector<float> normals;        // x, y, z per vertex
  std::vector<uint32_t> indices;     // three per triangle
  std::vector<int> triangleFace;     // face index per triangle
  std::vector<Edge> edges;           // one polyline per tessellated edge

  // Filled only for a body's display mesh (Body::mesh), not by tessellate.
  std::vector<Range> faceRanges;     // by face index: span in indices
  std::vector<float> lineVertices;   // all polylines, x, y, z per point
  std::vector<Range> edgeRanges;     // per entry of edges: span in points
  // The triangles close up around the volume, wound outward (isClosedMesh),
  // so their back faces never show while the eye is outside.
  bool closed = false;
};

}  // namespace nv
