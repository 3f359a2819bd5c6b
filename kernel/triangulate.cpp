// The mesher's parallel loops run in a TBB arena of their own, sized to the
// CPUs the process may use rather than the machine's cores.
#include "kernel/triangulate.h"

#include "kernel/usable_cpus.h"

#include <BRepMesh_IncrementalMesh.hxx>
#include <tbb/task_arena.h>

namespace nk {

void triangulate(const TopoDS_Shape& shape, double linear, double angular, bool parallel) {
  const auto mesh = [&](bool inParallel) {
    const BRepMesh_IncrementalMesh mesher(shape, linear, Standard_False, angular, inParallel);
  };
  const unsigned cpus = parallel ? usableCpus() : 1;
  if (cpus < 2) {
    mesh(false);
    return;
  }
  tbb::task_arena arena(static_cast<int>(cpus));
  arena.execute([&] { mesh(true); });
}

}  // namespace nk
