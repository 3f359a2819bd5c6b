// Refusing meshes that no export file can hold.
#include "model/mesh_check.h"

#include <cmath>
#include <stdexcept>

namespace nv {

void requireFiniteMeshes(const std::vector<BodyMesh>& meshes) {
  for (const BodyMesh& mesh : meshes) {
    // One flag over the whole list keeps the loop free of branches.
    bool finite = true;
    for (const float v : mesh.positions) finite &= std::isfinite(v);
    if (!finite) {
      throw std::runtime_error(
          "A solid has a point at a position that is not a finite number, so it cannot be exported.");
    }
  }
}

}  // namespace nv
