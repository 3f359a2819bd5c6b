// Welding the vertices of one mesh on a 1e-4 mm grid.
#include "model/mesh_weld.h"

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

// From weld key to new vertex index: open addressing with linear probing.
// A slot holds 32 bits of the key's hash and the index, eight bytes, and the
// table grows with the distinct keys, so it stays small enough for the cache
// (a tessellation repeats each vertex for every face around it).
class WeldTable {
 public:
  explicit WeldTable(size_t vertices) {
    size_t capacity = 16;
    while (capacity < vertices / 2) capacity *= 2;
    slots_.assign(capacity, 0);
    keys_.reserve(vertices / 4);
  }

  // Asks the memory for the slot a later find of hash `h` starts at.
  void prefetch(uint64_t h) const { __builtin_prefetch(&slots_[static_cast<size_t>(h) & (slots_.size() - 1)]); }

  // The index of `key`, which is the next new index when it is new.
  uint32_t find(const WeldKey& key, uint64_t h, bool& added) {
    const uint64_t tag = h & 0xFFFFFFFF00000000ull;
    const size_t mask = slots_.size() - 1;
    for (size_t i = static_cast<size_t>(h) & mask;; i = (i + 1) & mask) {
      const uint64_t slot = slots_[i];
      if (slot == 0) break;
      if ((slot & 0xFFFFFFFF00000000ull) == tag) {
        const uint32_t index = static_cast<uint32_t>(slot) - 1;
        if (keys_[index] == key) {
          added = false;
          return index;
        }
      }
    }
    const uint32_t index = static_cast<uint32_t>(keys_.size());
    keys_.push_back(key);
    if (2 * keys_.size() > slots_.size()) {
      rehash(2 * slots_.size());
    } else {
      place(h, index);
    }
    added = true;
    return index;
  }

 private:
  void place(uint64_t h, uint32_t index) {
    const size_t mask = slots_.size() - 1;
    size_t i = static_cast<size_t>(h) & mask;
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = (h & 0xFFFFFFFF00000000ull) | (uint64_t{index} + 1);
  }

  void rehash(size_t capacity) {
    slots_.assign(capacity, 0);
    for (size_t k = 0; k < keys_.size(); ++k) place(weldHash(keys_[k]), static_cast<uint32_t>(k));
  }

  std::vector<uint64_t> slots_;  // hash bits | index + 1; 0 is empty
  std::vector<WeldKey> keys_;    // key of each index
};

// llround of v * 10000: halves away from zero. The fraction r - trunc(r) is
// exact in double, so the inline rounding matches; huge and non-finite
// values go to the library.
long long gridKey(float v) {
  const double r = static_cast<double>(v) * 10000.0;
  if (!(std::fabs(r) < 4e18)) return std::llround(r);
  long long k = static_cast<long long>(r);
  const double frac = r - static_cast<double>(k);
  if (frac >= 0.5) ++k;
  if (frac <= -0.5) --k;
  return k;
}

}  // namespace

WeldedMesh weldMesh(const BodyMesh& mesh) {
  WeldedMesh out;
  const size_t vertexCount = mesh.positions.size() / 3;
  std::vector<uint32_t> remap(vertexCount);
  WeldTable table(vertexCount);
  const auto keyOf = [&](size_t i) {
    const float* p = &mesh.positions[3 * i];
    return WeldKey{gridKey(p[0]), gridKey(p[1]), gridKey(p[2])};
  };
  // Keys are made a few vertices ahead and their slots fetched then, so the
  // cache misses of a large table overlap instead of following one another.
  constexpr size_t kAhead = 16;  // a power of two: the ring below wraps by mask
  WeldKey keys[kAhead];
  uint64_t hashes[kAhead];
  for (size_t i = 0; i < kAhead && i < vertexCount; ++i) {
    keys[i] = keyOf(i);
    hashes[i] = weldHash(keys[i]);
  }
  for (size_t i = 0; i < vertexCount; ++i) {
    const size_t slot = i & (kAhead - 1);
    const WeldKey key = keys[slot];
    const uint64_t hash = hashes[slot];
    if (i + kAhead < vertexCount) {
      keys[slot] = keyOf(i + kAhead);
      hashes[slot] = weldHash(keys[slot]);
      table.prefetch(hashes[slot]);
    }
    bool added = false;
    remap[i] = table.find(key, hash, added);
    if (added) out.vertices.insert(out.vertices.end(), &mesh.positions[3 * i], &mesh.positions[3 * i] + 3);
  }
  out.triangles.reserve(3 * mesh.triangleFace.size());
  for (size_t t = 0; t < mesh.triangleFace.size(); ++t) {
    const uint32_t a = remap[mesh.indices[3 * t]];
    const uint32_t b = remap[mesh.indices[3 * t + 1]];
    const uint32_t c = remap[mesh.indices[3 * t + 2]];
    if (a == b || b == c || a == c) continue;
    out.triangles.insert(out.triangles.end(), {a, b, c});
  }
  return out;
}

}  // namespace nv
