// The mesher's parallel loops run on Open CASCADE's own thread pool, with as
// many threads at work as the CPUs the process may use. Not on TBB: when
// copying the mesher's work iterator runs out of memory inside TBB's
// parallel_for_each, the call never returns; the pool reports the failure.
#include "kernel/triangulate.h"

#include "kernel/usable_cpus.h"

#include <BRepMesh_IncrementalMesh.hxx>
#include <OSD_Parallel.hxx>
#include <OSD_ThreadPool.hxx>

namespace nk {

void triangulate(const TopoDS_Shape& shape, double linear, double angular, bool parallel) {
  const unsigned cpus = parallel ? usableCpus() : 1;
  if (cpus >= 2) {
    OSD_Parallel::SetUseOcctThreads(Standard_True);
    // The parallel loops take every thread of the pool, whatever it is told
    // to launch by default, so the pool itself is sized: the calling thread
    // and cpus - 1 others. Resizing needs the pool idle, and it is: only the
    // kernel's one thread meshes.
    const Handle(OSD_ThreadPool)& pool = OSD_ThreadPool::DefaultPool();
    if (pool->NbThreads() != static_cast<int>(cpus)) pool->Init(static_cast<int>(cpus));
  }
  const BRepMesh_IncrementalMesh mesher(shape, linear, Standard_False, angular, cpus >= 2);
}

}  // namespace nk
