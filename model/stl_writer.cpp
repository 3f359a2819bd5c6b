// The binary STL writer.
#include "model/stl_writer.h"

#include "model/file_io.h"
#include "model/mesh_check.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace nv {
namespace {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "STL numbers are written in host order");

// One triangle record as it stands in the file.
struct Record {
  float normal[3];
  float corners[9];
};

// Records are made in a small buffer that stays in the cache and handed to
// the sink a batch at a time.
constexpr size_t kBatch = 1024;
constexpr size_t kRecordBytes = 50;
constexpr size_t kCountAt = 80;

bool samePoint(const float* a, const float* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

// False, with `r` unfinished, when two corners are the same point.
bool makeRecord(const float* pos, const uint32_t* tri, Record& r) {
  for (int k = 0; k < 3; ++k) std::memcpy(r.corners + 3 * k, pos + 3 * size_t{tri[k]}, 12);
  const float* c = r.corners;
  if (samePoint(c, c + 3) || samePoint(c + 3, c + 6) || samePoint(c, c + 6)) return false;
  const float e1[3] = {c[3] - c[0], c[4] - c[1], c[5] - c[2]};
  const float e2[3] = {c[6] - c[0], c[7] - c[1], c[8] - c[2]};
  float* n = r.normal;
  n[0] = e1[1] * e2[2] - e1[2] * e2[1];
  n[1] = e1[2] * e2[0] - e1[0] * e2[2];
  n[2] = e1[0] * e2[1] - e1[1] * e2[0];
  const float len2 = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
  if (len2 > 0) {
    const float len = std::sqrt(len2);
    n[0] /= len;
    n[1] /= len;
    n[2] /= len;
  } else {
    n[0] = n[1] = n[2] = 0;
  }
  return true;
}

}  // namespace

void writeStl(const std::vector<BodyMesh>& meshes, ByteSink& out) {
  requireFiniteMeshes(meshes);
  // The count is known once the records are made; it is completed in place.
  char header[kCountAt + 4] = {};
  out.append(header, sizeof header);

  char batch[kBatch * kRecordBytes] = {};  // the attribute bytes stay zero
  size_t filled = 0;
  uint32_t count = 0;
  for (const BodyMesh& m : meshes) {
    const float* pos = m.positions.data();
    const uint32_t* idx = m.indices.data();
    const size_t triangles = m.triangleFace.size();
    for (size_t i = 0; i < triangles; ++i) {
      Record r;
      if (!makeRecord(pos, idx + 3 * i, r)) continue;
      std::memcpy(batch + filled * kRecordBytes, &r, sizeof r);
      ++count;
      if (++filled == kBatch) {
        out.append(batch, sizeof batch);
        filled = 0;
      }
    }
  }
  out.append(batch, filled * kRecordBytes);
  out.patch(kCountAt, reinterpret_cast<const char*>(&count), 4);
}

std::string buildStl(const std::vector<BodyMesh>& meshes) {
  size_t triangles = 0;
  for (const BodyMesh& m : meshes) triangles += m.triangleFace.size();
  std::string bytes;
  bytes.reserve(kCountAt + 4 + kRecordBytes * triangles);
  StringSink sink(bytes);
  writeStl(meshes, sink);
  return bytes;
}

bool writeStlFile(const std::string& path, const std::vector<BodyMesh>& meshes) {
  return streamFileAtomic(path, [&](ByteSink& sink) { writeStl(meshes, sink); });
}

}  // namespace nv
