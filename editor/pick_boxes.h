// What picking keeps about each body it has visited, computed on first use:
// the box of each face's triangles (a ray that misses it misses all of them),
// the frames of flat faces (the kernel measures the whole face for its
// frame), the edges bounding each face it was asked about and the middles of
// open edges (each found by a search of the edge list). Bodies never change,
// so an entry stays valid as long as its body lives; entries of released
// bodies are dropped as the table grows.
#pragma once

#include "kernel/body.h"
#include "kernel/plane.h"
#include "kernel/v3.h"

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace nv {

class PickBoxes {
 public:
  struct Box {
    V3 min, max;
  };
  struct Entry {
    std::weak_ptr<const Body> body;
    std::vector<Box> faces;   // by face index, over the display mesh's triangles
    std::map<int, std::optional<Plane>> planes;  // Body::facePlane by face index
    std::map<int, std::optional<V3>> middles;  // Body::edgeMidpoint by edge index
    std::map<int, std::vector<int>> faceEdges;  // Body::faceEdges by face index, sorted
  };

  // The entry of a body, made on first use.
  Entry& of(const std::shared_ptr<const Body>& body);
  // The frame of a flat face, asked once per face; none when curved.
  static const std::optional<Plane>& facePlane(Entry& entry, const Body& body, int face);
  // Body::edgeMidpoint, asked once per edge.
  static const std::optional<V3>& middle(Entry& entry, const Body& body, int edge);
  // Whether `edge` bounds `face`; the face's edges are asked once.
  static bool bounds(Entry& entry, const Body& body, int face, int edge);

 private:
  std::map<const Body*, Entry> entries_;
  size_t pruneAt_ = 64;
};

}  // namespace nv
