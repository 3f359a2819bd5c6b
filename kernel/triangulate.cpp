// The mesher's parallel loops run on Open CASCADE's own thread pool, with no
// more threads at work than the CPUs the process may use. Not on TBB: when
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
    OSD_ThreadPool::DefaultPool()->SetNbDefaultThreadsToLaunch(static_cast<int>(cpus));
  }
  const BRepMesh_IncrementalMesh mesher(shape, linear, Standard_False, angular, cpus >= 2);
}

}  // namespace nk
