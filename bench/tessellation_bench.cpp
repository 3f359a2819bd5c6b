// Tessellation throughput of a filleted part: the kernel's mesher at a fine
// deflection, and the display mesh a fresh body builds for itself.
#include "kernel/body.h"
#include "kernel/nk.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

SketchCurve line(int id, double u0, double v0, double u1, double v1) {
  return SketchCurve{0, id, {u0, v0}, {u1, v1}, {0, 0}};
}

nv::BodyPtr require(nv::BodyPtr body, const char* step) {
  if (!body) throw std::runtime_error(std::string(step) + ": " + nv::Body::kernelError());
  return body;
}

// A 120 x 80 x 30 block with every edge rounded by 8 mm.
nv::BodyPtr buildPart() {
  const nv::BodyPtr sketch = require(
      nv::Body::fromSketch(nv::Plane{},
                           {line(1000, 0, 0, 120, 0), line(1001, 120, 0, 120, 80),
                            line(1002, 120, 80, 0, 80), line(1003, 0, 80, 0, 0)},
                           "1"),
      "sketch");
  const nv::BodyPtr block =
      require(sketch->extrude(sketch->faceName(0), {0, 0, 30}, "2", ""), "extrude");
  std::vector<std::string> edges;
  for (int e = 0; e < block->edgeCount(); ++e) edges.push_back(block->edgeName(e));
  return require(block->fillet(edges, 8, "3"), "fillet");
}

const nv::Body& part() {
  static const nv::BodyPtr body = buildPart();
  return *body;
}

// Deflections (mm, radians) that bring the part to about a million triangles.
constexpr double kFineLinear = 0.01;
constexpr double kFineAngular = 0.009;

void KernelMeshFine(benchmark::State& state) {
  const int handle = part().handle();
  int64_t triangles = 0;
  int last = 0;
  for (auto _ : state) {
    nk_mesh_data* data = nk_mesh(handle, kFineLinear, kFineAngular);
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
BENCHMARK(KernelMeshFine)->Unit(benchmark::kMillisecond);

void BodyDisplayMesh(benchmark::State& state) {
  int64_t triangles = 0;
  size_t last = 0;
  for (auto _ : state) {
    state.PauseTiming();
    nv::BodyPtr fresh = part().transformed(nv::Transform{});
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
