// The display mesh of a body and the measures taken on it.
#include "kernel/body.h"
#include "kernel/mesh_closure.h"
#include "kernel/mesh_geometry.h"

#include <algorithm>
#include <memory>

namespace nv {

namespace {

// A copy of the kernel's mesh, which is freed on every way out, also when a
// copy runs out of memory. An empty mesh when the kernel gave none.
std::unique_ptr<BodyMesh> adoptMesh(nk_mesh_data* kernelMesh) {
  const std::unique_ptr<nk_mesh_data, void (*)(nk_mesh_data*)> owned(kernelMesh, nk_mesh_free);
  auto mesh = std::make_unique<BodyMesh>();
  const nk_mesh_data* data = owned.get();
  if (!data) return mesh;

  mesh->positions.assign(data->positions, data->positions + 3 * data->vertexCount);
  mesh->normals.assign(data->normals, data->normals + 3 * data->vertexCount);
  mesh->indices.assign(data->indices, data->indices + 3 * data->triangleCount);
  mesh->triangleFace.assign(data->triangleFace, data->triangleFace + data->triangleCount);
  mesh->edges.resize(data->edgeCount);
  for (int e = 0; e < data->edgeCount; ++e) {
    BodyMesh::Edge& edge = mesh->edges[e];
    edge.edge = data->edgeIndex[e];
    for (int p = data->edgeFirstPoint[e]; p < data->edgeFirstPoint[e + 1]; ++p) {
      const float* q = data->points + 3 * p;
      edge.points.push_back({q[0], q[1], q[2]});
    }
  }
  return mesh;
}

}  // namespace

// Export meshes are fine enough that meshing takes seconds; the parallel
// mesher gives the same triangles (each face is meshed on its own from the
// same edge discretisation), only sooner.
std::unique_ptr<BodyMesh> Body::tessellate(double linearDeflection,
                                           double angularDeflection) const {
  return adoptMesh(nk_mesh_parallel(handle_, linearDeflection, angularDeflection));
}

const BodyMesh& Body::mesh() const {
  if (meshCache_) return *meshCache_;
  V3 min, max;
  bounds(min, max);
  // 0.06 % of the box diagonal, never finer than 5 micrometres.
  const double linear = std::max(0.005, 6e-4 * std::max(1.0, length(max - min)));
  // Kept only when whole: running out of memory half way leaves no mesh
  // without its ranges behind, and the next call tries again.
  std::unique_ptr<BodyMesh> built = adoptMesh(nk_mesh(handle_, linear, 0.25));
  addMeshRanges(*built);
  built->closed = isSolid() && isClosedMesh(*built);
  meshCache_ = std::move(built);
  return *meshCache_;
}

bool Body::edgeMidpoint(int i, V3& out) const { return meshEdgeMidpoint(mesh(), i, out); }

double Body::distanceToFace(V3 point, int i) const {
  return meshDistanceToFace(mesh(), point, i);
}

}  // namespace nv
