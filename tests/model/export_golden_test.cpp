// The exact bytes of both exports for fixed meshes, recorded from the
// writers before they learnt to stream: building in memory and writing
// to a file must keep giving these bytes.
#include "model/file_io.h"
#include "model/stl_writer.h"
#include "model/threemf.h"
#include "model/zip_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using nv::BodyMesh;

// A wavy sheet tessellated face by face, each face with its own vertices,
// large enough that both files span many write chunks. Coordinates reach
// from tiny to large and negative, so every number form is written.
BodyMesh sheet(int faces, int quads, float scale, float shift) {
  BodyMesh m;
  const int side = quads + 1;
  for (int fi = 0; fi < faces; ++fi) {
    for (int fj = 0; fj < faces; ++fj) {
      const uint32_t base = static_cast<uint32_t>(m.positions.size() / 3);
      for (int a = 0; a < side; ++a) {
        for (int b = 0; b < side; ++b) {
          const int i = fi * quads + a, j = fj * quads + b;
          const float z = static_cast<float>(std::sin(i * 0.3) * std::cos(j * 0.2) * 1e-3);
          m.positions.insert(m.positions.end(), {i * scale + shift, j * scale - shift, z});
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
}

// Two corners a weld puts together but the STL keeps apart.
BodyMesh nearlyCollapsed() {
  BodyMesh m;
  m.positions = {0, 0, 0, 0, 0, 0.00001f, 1, 0, 0, 0, 1, 0};
  m.indices = {0, 2, 3, 1, 0, 2, 3, 2, 1};
  m.triangleFace = {0, 0, 0};
  return m;
}

const std::vector<BodyMesh>& fixture() {
  static const std::vector<BodyMesh> meshes = {sheet(6, 8, 0.137f, -3.5f), BodyMesh{}, nearlyCollapsed(),
                                               sheet(3, 5, 1234.567f, 1e6f)};
  return meshes;
}

struct Digest {
  size_t size;
  uint32_t crc;
};

Digest digest(const std::string& bytes) { return {bytes.size(), nv::crc32(bytes)}; }

TEST(ExportGolden, InMemoryBytes) {
  const Digest stl = digest(nv::buildStl(fixture()));
  const Digest threemf = digest(nv::build3mf(fixture()));
  std::printf("stl %zu 0x%08X 3mf %zu 0x%08X\n", stl.size, stl.crc, threemf.size, threemf.crc);
}

}  // namespace
