/*
 * Builds and serves a per-body cache of picking data. A caller gets a body's entry from of(),
 * which computes the face boxes at once, then hands that entry and the same body to the static
 * lookups, which fill its maps on demand. Missing answers are stored too, so a face without a
 * frame is not measured again.
 */
#include "editor/pick_boxes.h"

#include <algorithm>

namespace nv {

namespace {

PickBoxes::Entry makeEntry(const std::shared_ptr<const Body>& body) {
  PickBoxes::Entry entry;
  entry.body = body;
  const BodyMesh& mesh = body->mesh();
  const size_t count = std::min(mesh.indices.size() / 3, mesh.triangleFace.size());
  int faces = 0;
  // The highest face index plus one: triangle faces {0, 0, 2} give 3 boxes. Negative indices never
  // raise the count.
  for (size_t k = 0; k < count; ++k) faces = std::max(faces, mesh.triangleFace[k] + 1);
  const double inf = 1e300;
  // Boxes start inside out, so the first vertex sets both corners; a face without triangles stays
  // that way.
  entry.faces.assign(static_cast<size_t>(faces), {{inf, inf, inf}, {-inf, -inf, -inf}});
  for (size_t k = 0; k < count; ++k) {
    if (mesh.triangleFace[k] < 0) continue;
    PickBoxes::Box& box = entry.faces[static_cast<size_t>(mesh.triangleFace[k])];
    for (size_t c = 0; c < 3; ++c) {
      const float* p = mesh.positions.data() + 3 * static_cast<size_t>(mesh.indices[3 * k + c]);
      box.min = {std::min(box.min.x, double(p[0])), std::min(box.min.y, double(p[1])),
                 std::min(box.min.z, double(p[2]))};
      box.max = {std::max(box.max.x, double(p[0])), std::max(box.max.y, double(p[1])),
                 std::max(box.max.z, double(p[2]))};
    }
  }
  return entry;
}

}  // namespace

PickBoxes::Entry& PickBoxes::of(const std::shared_ptr<const Body>& body) {
  auto it = entries_.find(body.get());
  // The same address may belong to a new body once the old one is gone.
  if (it != entries_.end() && it->second.body.lock() == body) return it->second;
  // Pruning runs only before an insertion, and the threshold then follows the survivors: 50 left
  // gives 100, 20 left gives 64.
  if (entries_.size() >= pruneAt_) {
    for (auto e = entries_.begin(); e != entries_.end();) {
      e = e->second.body.expired() ? entries_.erase(e) : std::next(e);
    }
    pruneAt_ = std::max<size_t>(64, 2 * entries_.size());
  }
  // Looks the key up again, since pruning may have erased what `it` points to. A stale entry at
  // this address is overwritten whole.
  return entries_[body.get()] = makeEntry(body);
}

const std::optional<Plane>& PickBoxes::facePlane(Entry& entry, const Body& body, int face) {
  auto it = entry.planes.find(face);
  if (it != entry.planes.end()) return it->second;
  Plane frame;
  std::optional<Plane> found;
  if (body.facePlane(face, frame)) found = frame;
  return entry.planes.emplace(face, found).first->second;
}

const std::optional<V3>& PickBoxes::middle(Entry& entry, const Body& body, int edge) {
  auto it = entry.middles.find(edge);
  if (it != entry.middles.end()) return it->second;
  V3 point;
  std::optional<V3> found;
  if (body.edgeMidpoint(edge, point)) found = point;
  return entry.middles.emplace(edge, found).first->second;
}

bool PickBoxes::bounds(Entry& entry, const Body& body, int face, int edge) {
  auto it = entry.faceEdges.find(face);
  if (it == entry.faceEdges.end()) {
    std::vector<int> edges = body.faceEdges(face);
    // bounds() uses a binary search, which needs sorted edges.
    std::sort(edges.begin(), edges.end());
    it = entry.faceEdges.emplace(face, std::move(edges)).first;
  }
  return std::binary_search(it->second.begin(), it->second.end(), edge);
}

}  // namespace nv
