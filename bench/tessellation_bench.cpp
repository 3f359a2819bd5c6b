// Tessellation throughput of a rounded part: the kernel's mesher at a fine
// deflection and at the export deflections, serial and parallel, the two
// taken in turns for their ratio, and the display mesh a fresh body builds
// for itself. Run it also under `taskset -c 0`, `taskset -c 0,1` and with
// every core busy: the parallel mesher must not fall behind the serial one.
#include "bench/rounded_part.h"
#include "kernel/body.h"
#include "kernel/nk.h"
#include "kernel/usable_cpus.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <time.h>

namespace {

using nvbench::roundedPart;

using Mesher = nk_mesh_data* (*)(int, double, double);

bool sameMesh(const nk_mesh_data& a, const nk_mesh_data& b) {
  return a.vertexCount == b.vertexCount && a.triangleCount == b.triangleCount &&
         std::memcmp(a.positions, b.positions, 12 * size_t(a.vertexCount)) == 0 &&
         std::memcmp(a.indices, b.indices, 12 * size_t(a.triangleCount)) == 0;
}

// Meshing at the given deflections. The parallel mesher is first checked
// against the serial one on the very same mesh, as the tests do on a
// smaller part, so its figure is for a mesh that export may use.
void KernelMesh(benchmark::State& state, Mesher mesher, double linear, double angular) {
  const int handle = roundedPart().handle();
  if (mesher == nk_mesh_parallel) {
    nk_mesh_data* serial = nk_mesh(handle, linear, angular);
    nk_mesh_data* parallel = nk_mesh_parallel(handle, linear, angular);
    const bool same = serial && parallel && sameMesh(*serial, *parallel);
    nk_mesh_free(serial);
    nk_mesh_free(parallel);
    if (!same) {
      state.SkipWithError("the parallel mesh differs from the serial one");
      return;
    }
  }
  int64_t triangles = 0;
  int last = 0;
  for (auto _ : state) {
    nk_mesh_data* data = mesher(handle, linear, angular);
    if (!data) {
      state.SkipWithError(nv::Body::kernelError().c_str());
      break;
    }
    last = data->triangleCount;
    triangles += last;
    benchmark::DoNotOptimize(data->indices);
    nk_mesh_free(data);
  }
  state.counters["triangles"] = last;
  state.counters["triangles_per_second"] =
      benchmark::Counter(static_cast<double>(triangles), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(KernelMesh, FineSerial, nk_mesh, nvbench::kFineLinear, nvbench::kFineAngular)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(KernelMesh, FineParallel, nk_mesh_parallel, nvbench::kFineLinear, nvbench::kFineAngular)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(KernelMesh, ExportSerial, nk_mesh, nvbench::kExportLinear, nvbench::kExportAngular)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(KernelMesh, ExportParallel, nk_mesh_parallel, nvbench::kExportLinear, nvbench::kExportAngular)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

double seconds(clockid_t clock) {
  timespec t;
  ::clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The parallel mesher against its floor, the serial one, taken in turns so
// that both see the same load: wall-clock and whole-process CPU time of
// each. "speedup" is serial time over parallel time (never below 1 is the
// goal, on an idle machine, within `taskset` and with every core busy);
// "cpus" is what the parallel mesher counted.
void ParallelAgainstSerial(benchmark::State& state, double linear, double angular) {
  const int handle = roundedPart().handle();
  double wall[2] = {0, 0}, cpu[2] = {0, 0};
  const Mesher meshers[2] = {nk_mesh, nk_mesh_parallel};
  for (auto _ : state) {
    for (int k = 0; k < 2; ++k) {
      const double wall0 = seconds(CLOCK_MONOTONIC), cpu0 = seconds(CLOCK_PROCESS_CPUTIME_ID);
      nk_mesh_data* data = meshers[k](handle, linear, angular);
      wall[k] += seconds(CLOCK_MONOTONIC) - wall0;
      cpu[k] += seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
      if (!data) {
        state.SkipWithError(nv::Body::kernelError().c_str());
        return;
      }
      nk_mesh_free(data);
    }
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["serial_ms"] = 1e3 * wall[0] / runs;
  state.counters["parallel_ms"] = 1e3 * wall[1] / runs;
  state.counters["speedup"] = wall[0] / wall[1];
  state.counters["cpu_ratio"] = cpu[1] / cpu[0];
  state.counters["cpus"] = nk::usableCpus();
}
BENCHMARK_CAPTURE(ParallelAgainstSerial, Export, nvbench::kExportLinear, nvbench::kExportAngular)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ParallelAgainstSerial, Medium, nvbench::kExportLinear, 0.03)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

// What an export waits for: the body's export mesh, copied out of the kernel.
void BodyExportMesh(benchmark::State& state) {
  size_t last = 0;
  for (auto _ : state) {
    last = roundedPart().tessellate(nvbench::kExportLinear, nvbench::kExportAngular)->triangleFace.size();
  }
  state.counters["triangles"] = static_cast<double>(last);
}
BENCHMARK(BodyExportMesh)->Unit(benchmark::kMillisecond)->UseRealTime();

void BodyDisplayMesh(benchmark::State& state) {
  int64_t triangles = 0;
  size_t last = 0;
  for (auto _ : state) {
    state.PauseTiming();
    nv::BodyPtr fresh = roundedPart().transformed(nv::Transform{});
    if (!fresh) {
      state.SkipWithError(nv::Body::kernelError().c_str());
      break;
    }
    state.ResumeTiming();
    last = fresh->mesh().triangleFace.size();
    triangles += static_cast<int64_t>(last);
    state.PauseTiming();
    fresh.reset();
    state.ResumeTiming();
  }
  state.counters["triangles"] = static_cast<double>(last);
  state.counters["triangles_per_second"] =
      benchmark::Counter(static_cast<double>(triangles), benchmark::Counter::kIsRate);
}
BENCHMARK(BodyDisplayMesh)->Unit(benchmark::kMillisecond);

}  // namespace
