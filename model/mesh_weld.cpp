// Welding the vertices of one mesh on a 1e-4 mm grid.
#include "model/mesh_weld.h"

#include <algorithm>
#include <cmath>

namespace nv {
namespace {

struct WeldKey {
  long long x, y, z;
  bool operator==(const WeldKey& o) const { return x == o.x && y == o.y && z == o.z; }
};

// Grid keys are highly regular (neighbouring integers), so every component
// is spread over all bits and the sum mixed again before it picks a slot.
uint64_t weldHash(const WeldKey& k) {
  uint64_t h = static_cast<uint64_t>(k.x) * 0x9E3779B97F4A7C15ull ^
               static_cast<uint64_t>(k.y) * 0xC2B2AE3D27D4EB4Full ^
               static_cast<uint64_t>(k.z) * 0x165667B19E3779F9ull;
  h ^= h >> 32;
  h *= 0xD6E8FEB86659FD93ull;
  h ^= h >> 32;
  return h;
}

// llround of v * 10000: halves away from zero. The fraction r - trunc(r) is
// exact in double, so the inline rounding matches; huge values go to the
// library.
long long gridKey(float v) {
  const double r = static_cast<double>(v) * 10000.0;
  if (!(std::fabs(r) < 4e18)) return std::llround(r);
  long long k = static_cast<long long>(r);
  const double frac = r - static_cast<double>(k);
  if (frac >= 0.5) ++k;
  if (frac <= -0.5) --k;
  return k;
}

WeldKey keyOf(const float* positions, size_t vertex) {
  const float* p = positions + 3 * vertex;
  return WeldKey{gridKey(p[0]), gridKey(p[1]), gridKey(p[2])};
}

// From grid point to the first vertex seen there: open addressing with
// linear probing. A slot is 32 bits: the vertex's number + 1 in the low
// bits, as many as the mesh's vertex count needs, and high bits of the
// key's hash above them, so a probe reads the positions to compare keys
// only when those bits agree. The table stays a small fraction of the file
// being exported: it is sized once to half as many slots again as there are
// vertices, for every vertex being distinct, as in kernel meshes nearly all
// are, so it never fills past two thirds.
class WeldTable {
 public:
  WeldTable(const float* positions, size_t vertices) : positions_(positions) {
    slots_.assign(std::max<size_t>(16, vertices + vertices / 2), 0);
    int indexBits = 1;
    while (indexBits < 32 && (uint64_t{1} << indexBits) <= vertices) ++indexBits;
    indexMask_ = indexBits == 32 ? 0xFFFFFFFFu : (1u << indexBits) - 1;
  }

  // The slot a probe for hash `h` starts at: the table's size times a
  // fraction made from the hash's low half (the slot's tag is taken from the
  // high half), so the size need not be a power of two.
  size_t home(uint64_t h) const {
    const uint64_t fraction = h << 32 | h >> 32;
    return static_cast<size_t>((static_cast<unsigned __int128>(fraction) * slots_.size()) >> 64);
  }

  // Asks the memory for the slot a later find of hash `h` starts at.
  void prefetchSlot(uint64_t h) const { __builtin_prefetch(&slots_[home(h)]); }

  // Asks the memory for the positions that find will compare with first.
  void prefetchCandidate(uint64_t h) const {
    const uint32_t slot = slots_[home(h)];
    if (slot != 0) __builtin_prefetch(positions_ + 3 * size_t{(slot & indexMask_) - 1});
  }

  // The first vertex with `key`, which is `vertex` itself when it is new.
  uint32_t find(const WeldKey& key, uint64_t h, uint32_t vertex) {
    const uint32_t tag = static_cast<uint32_t>(h >> 32) & ~indexMask_;
    for (size_t i = home(h);; i = i + 1 == slots_.size() ? 0 : i + 1) {
      const uint32_t slot = slots_[i];
      if (slot == 0) {
        slots_[i] = tag | (vertex + 1);
        return vertex;
      }
      if ((slot & ~indexMask_) != tag) continue;
      const uint32_t first = (slot & indexMask_) - 1;
      if (keyOf(positions_, first) == key) return first;
    }
  }

 private:
  const float* positions_;
  std::vector<uint32_t> slots_;  // hash bits | first vertex + 1; 0 is empty
  uint32_t indexMask_;
};

}  // namespace

MeshWeld weldMesh(const BodyMesh& mesh) {
  MeshWeld out;
  const size_t vertexCount = mesh.positions.size() / 3;
  const float* positions = mesh.positions.data();
  out.remap.resize(vertexCount);
  WeldTable table(positions, vertexCount);
  // Keys are made a few vertices ahead and their slots fetched then, and
  // half-way there the positions of the vertex the slot names, so the cache
  // misses of a large table overlap instead of following one another.
  constexpr size_t kAhead = 16;  // a power of two: the ring below wraps by mask
  WeldKey keys[kAhead];
  uint64_t hashes[kAhead];
  for (size_t i = 0; i < kAhead && i < vertexCount; ++i) {
    keys[i] = keyOf(positions, i);
    hashes[i] = weldHash(keys[i]);
  }
  for (size_t i = 0; i < vertexCount; ++i) {
    const size_t slot = i & (kAhead - 1);
    const WeldKey key = keys[slot];
    const uint64_t hash = hashes[slot];
    if (i + kAhead < vertexCount) {
      keys[slot] = keyOf(positions, i + kAhead);
      hashes[slot] = weldHash(keys[slot]);
      table.prefetchSlot(hashes[slot]);
    }
    if (i + kAhead / 2 < vertexCount) table.prefetchCandidate(hashes[(i + kAhead / 2) & (kAhead - 1)]);
    const uint32_t first = table.find(key, hash, static_cast<uint32_t>(i));
    out.remap[i] = first == i ? out.vertexCount++ : out.remap[first];
  }
  return out;
}

}  // namespace nv
