// Export meshes are made by the parallel mesher; they must be the very mesh
// a serial run gives, or an export would depend on thread timing.
#include "kernel/body.h"
#include "kernel/nk.h"
#include "tests/kernel/body_shapes.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <filesystem>
#include <iterator>
#include <memory>
#include <vector>

namespace {

TEST(MeshParallel, RoundedPartMeshesLikeTheSerialMesher) {
  // Export deflections on a block whose rounded edges meet in corners.
  const nv::BodyPtr part = nvtest::filletedBox({0, 0, 0}, {40, 30, 12}, 4);
  ASSERT_TRUE(part) << nv::Body::kernelError();
  const std::unique_ptr<nk_mesh_data, decltype(&nk_mesh_free)> serial(nk_mesh(part->handle(), 0.01, 0.12),
                                                                      &nk_mesh_free);
  ASSERT_TRUE(serial);
  ASSERT_GT(serial->triangleCount, 5000);
  const std::vector<float> positions(serial->positions, serial->positions + 3 * serial->vertexCount);
  const std::vector<float> normals(serial->normals, serial->normals + 3 * serial->vertexCount);
  const std::vector<uint32_t> indices(serial->indices, serial->indices + 3 * serial->triangleCount);
  const std::vector<int> faces(serial->triangleFace, serial->triangleFace + serial->triangleCount);
  // On every CPU the process has (three times, as thread timing varies), on
  // two and on one: the mesher's threads follow the affinity mask.
  cpu_set_t all;
  ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
  const int cpuCounts[] = {CPU_COUNT(&all), CPU_COUNT(&all), CPU_COUNT(&all), 2, 1};
  for (const int cpus : cpuCounts) {
    SCOPED_TRACE(cpus);
    cpu_set_t some;
    CPU_ZERO(&some);
    for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE && kept < cpus; ++cpu) {
      if (CPU_ISSET(cpu, &all)) {
        CPU_SET(cpu, &some);
        ++kept;
      }
    }
    ASSERT_EQ(::sched_setaffinity(0, sizeof some, &some), 0);
    const std::unique_ptr<nv::BodyMesh> parallel = part->tessellate(0.01, 0.12);
    ASSERT_EQ(::sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(parallel->positions, positions);
    EXPECT_EQ(parallel->normals, normals);
    EXPECT_EQ(parallel->indices, indices);
    EXPECT_EQ(parallel->triangleFace, faces);
  }
}

// The threads of this process.
long threadCount() {
  const std::filesystem::directory_iterator tasks("/proc/self/task");
  return std::distance(begin(tasks), end(tasks));
}

// The mesher starts no more threads than the CPUs the process may use: its
// pool shrinks with the affinity mask, and grows back with it.
TEST(MeshParallel, KeepsAsManyThreadsAsTheCpusItMayUse) {
  cpu_set_t all;
  ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
  const int cpus = CPU_COUNT(&all);
  if (cpus < 3) GTEST_SKIP() << "needs 3 CPUs or more";
  const nv::BodyPtr part = nvtest::filletedBox({0, 0, 0}, {40, 30, 12}, 4);
  ASSERT_TRUE(part) << nv::Body::kernelError();
  ASSERT_GT(part->tessellate(0.01, 0.12)->indices.size(), 0u);
  const long onAll = threadCount();
  cpu_set_t two;
  CPU_ZERO(&two);
  for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE && kept < 2; ++cpu) {
    if (CPU_ISSET(cpu, &all)) {
      CPU_SET(cpu, &two);
      ++kept;
    }
  }
  ASSERT_EQ(::sched_setaffinity(0, sizeof two, &two), 0);
  ASSERT_GT(part->tessellate(0.01, 0.12)->indices.size(), 0u);
  const long onTwo = threadCount();
  ASSERT_EQ(::sched_setaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(onAll - onTwo, cpus - 2);
  ASSERT_GT(part->tessellate(0.01, 0.12)->indices.size(), 0u);
  EXPECT_EQ(threadCount(), onAll);
}

}  // namespace
