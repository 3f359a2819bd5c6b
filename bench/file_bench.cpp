// Throughput of the model file and the exports. The figures that include
// the disk (...File, ...Export) are wall-clock rates; the exports compare
// with the machine's sequential write speed, measured for instance with
//   dd if=/dev/zero of=/tmp/dd.bin bs=1M count=1024 conv=fsync
// (Google Benchmark's M/s are MiB/s; dd's MB/s are 10^6 bytes.)
#include "model/file_io.h"
#include "model/model_file.h"
#include "model/stl_writer.h"
#include "model/threemf.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const std::string kScratch = "/tmp/nv_file_bench." + std::to_string(::getpid());

nv::ShapeRef ref(int owner, const std::string& name, double t) {
  nv::ShapeRef r;
  r.owner = owner;
  r.name = name;
  r.point = {t * 0.37, -t * 1.1, 12.5 + t / 7};
  r.normal = {0, std::sin(t), std::cos(t)};
  return r;
}

// A history of 500 steps: sketches with a few shapes each, push/pulls on
// their regions, fillets and moves, with the awkward numbers real models have.
std::vector<nv::Feature> history500() {
  std::vector<nv::Feature> steps;
  for (int id = 1; id <= 500; ++id) {
    nv::Feature f;
    f.id = id;
    const double t = id * 0.731;
    switch (id % 4) {
      case 1: {
        f.kind = nv::kSketch;
        nv::Sketch s;
        s.plane.origin = {t, 0, t / 3};
        for (int k = 0; k < 3; ++k) {
          nv::Shape2D shape;
          shape.id = k + 1;
          shape.kind = k;
          shape.pts = {{t + k, -t}, {t * 1.5, k / 3.0}, {0.1 * k, t}};
          shape.w = 20.0 / 3;
          shape.h = -t;
          shape.r = t / 9;
          s.shapes.push_back(shape);
        }
        if (id > 1) s.attach = ref(id - 1, std::to_string(id - 1) + ":end", t);
        f.sketch = s;
        break;
      }
      case 2:
        f.kind = nv::kPushPull;
        f.profile = ref(id - 1, std::to_string(id - 1) + ":R:0", t);
        f.distance = t / 3;
        f.op = nv::kJoin;
        break;
      case 3:
        f.kind = nv::kFillet;
        f.distance = 0.2 + t / 1000;
        for (int k = 0; k < 4; ++k) f.refs.push_back(ref(id - 1, "e" + std::to_string(k) + "|f", t + k));
        break;
      default:
        f.kind = nv::kMove;
        f.target = id - 2;
        f.translate = {t / 7, -t / 11, 0.1};
        f.axisDir = {0, 0, 1};
        f.angle = 15;
        break;
    }
    steps.push_back(f);
  }
  return steps;
}

// A wavy surface of about one million triangles, tessellated face by face as
// the kernel delivers it: 45 x 45 faces of 16 x 16 quads, each face with its
// own vertices, shared inside it and repeated along its borders.
const nv::BodyMesh& megaMesh() {
  static const nv::BodyMesh mesh = [] {
    nv::BodyMesh m;
    const int faces = 45, quads = 16, side = quads + 1;  // 45^2 * 16^2 * 2 = 1,036,800 triangles
    const auto height = [](int i, int j) { return static_cast<float>(std::sin(i * 0.05) * std::cos(j * 0.07) * 3); };
    for (int fi = 0; fi < faces; ++fi) {
      for (int fj = 0; fj < faces; ++fj) {
        const uint32_t base = static_cast<uint32_t>(m.positions.size() / 3);
        for (int a = 0; a < side; ++a) {
          for (int b = 0; b < side; ++b) {
            const int i = fi * quads + a, j = fj * quads + b;
            m.positions.insert(m.positions.end(), {i * 0.137f, j * 0.137f, height(i, j)});
          }
        }
        for (int a = 0; a < quads; ++a) {
          for (int b = 0; b < quads; ++b) {
            const uint32_t v = base + static_cast<uint32_t>(a * side + b);
            m.indices.insert(m.indices.end(), {v, v + side, v + side + 1, v, v + side + 1, v + 1});
            m.triangleFace.insert(m.triangleFace.end(), {fi * faces + fj, fi * faces + fj});
          }
        }
      }
    }
    return m;
  }();
  return mesh;
}

void BM_ModelSave(benchmark::State& state) {
  const std::vector<nv::Feature> steps = history500();
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = nv::saveModel(501, steps, {3, 7}, {1});
    bytes += text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_ModelSave)->Unit(benchmark::kMillisecond);

void BM_ModelLoad(benchmark::State& state) {
  const std::string text = nv::saveModel(501, history500(), {3, 7}, {1});
  for (auto _ : state) {
    int nextId = 0;
    std::vector<nv::Feature> steps;
    std::set<int> bodies, sketches;
    nv::loadModel(text, nextId, steps, &bodies, &sketches);
    benchmark::DoNotOptimize(steps.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ModelLoad)->Unit(benchmark::kMillisecond);

// Saving and opening as the program does it: through the disk.
void BM_ModelWriteFile(benchmark::State& state) {
  const std::vector<nv::Feature> steps = history500();
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = nv::saveModel(501, steps, {3, 7}, {1});
    if (!nv::writeFileAtomic(kScratch, text)) state.SkipWithError("write failed");
    bytes += text.size();
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  std::remove(kScratch.c_str());
}
BENCHMARK(BM_ModelWriteFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ModelReadFile(benchmark::State& state) {
  const std::string text = nv::saveModel(501, history500(), {3, 7}, {1});
  nv::writeFileAtomic(kScratch, text);
  for (auto _ : state) {
    std::string read;
    int nextId = 0;
    std::vector<nv::Feature> steps;
    if (!nv::readFile(kScratch, read)) state.SkipWithError("read failed");
    nv::loadModel(read, nextId, steps, nullptr, nullptr);
    benchmark::DoNotOptimize(steps.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  std::remove(kScratch.c_str());
}
BENCHMARK(BM_ModelReadFile)->Unit(benchmark::kMillisecond)->UseRealTime();

template <std::string (*Build)(const std::vector<nv::BodyMesh>&)>
void BM_Build(benchmark::State& state) {
  const std::vector<nv::BodyMesh> meshes = {megaMesh()};
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string out = Build(meshes);
    bytes += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

// The whole export step after tessellation: bytes built, written, flushed.
// The previous round's file is deleted outside the timing, as dd's target is
// (freeing a large file's blocks is the file system's cost, not the export's).
template <std::string (*Build)(const std::vector<nv::BodyMesh>&)>
void BM_Export(benchmark::State& state) {
  const std::vector<nv::BodyMesh> meshes = {megaMesh()};
  size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::remove(kScratch.c_str());
    state.ResumeTiming();
    const std::string out = Build(meshes);
    if (!nv::writeFileAtomic(kScratch, out)) state.SkipWithError("write failed");
    bytes += out.size();
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  std::remove(kScratch.c_str());
}

BENCHMARK_TEMPLATE(BM_Build, nv::buildStl)->Name("BM_StlBuild_1Mtri")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Export, nv::buildStl)->Name("BM_StlExport_1Mtri")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_Build, nv::build3mf)->Name("BM_3mfBuild_1Mtri")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Export, nv::build3mf)->Name("BM_3mfExport_1Mtri")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
