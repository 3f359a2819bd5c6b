// The binary STL writer.
#include "model/stl_writer.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace nv {
namespace {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "STL numbers are written in host order");

char* putFloats(char* at, const float* v, size_t n) {
  std::memcpy(at, v, n * sizeof(float));
  return at + n * sizeof(float);
}

}  // namespace

std::string buildStl(const std::vector<BodyMesh>& meshes) {
  uint64_t count = 0;
  for (const BodyMesh& m : meshes) count += m.triangleFace.size();
  std::string out(84 + 50 * count, '\0');
  const uint32_t count32 = static_cast<uint32_t>(count);
  std::memcpy(&out[80], &count32, 4);
  char* at = &out[84];
  for (const BodyMesh& m : meshes) {
    const float* pos = m.positions.data();
    for (size_t i = 0; i < m.triangleFace.size(); ++i) {
      float corners[9];
      for (int k = 0; k < 3; ++k) std::memcpy(corners + 3 * k, pos + 3 * size_t{m.indices[3 * i + k]}, 12);
      const float e1[3] = {corners[3] - corners[0], corners[4] - corners[1], corners[5] - corners[2]};
      const float e2[3] = {corners[6] - corners[0], corners[7] - corners[1], corners[8] - corners[2]};
      float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                    e1[0] * e2[1] - e1[1] * e2[0]};
      const float len2 = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
      if (len2 > 0) {
        const float len = std::sqrt(len2);
        for (float& c : n) c /= len;
      } else {
        n[0] = n[1] = n[2] = 0;
      }
      at = putFloats(at, n, 3);
      at = putFloats(at, corners, 9);
      at += 2;  // attribute byte count, already zero
    }
  }
  return out;
}

}  // namespace nv
