// The 3MF package writer.
#include "model/threemf.h"

#include "model/float_text.h"
#include "model/zip_writer.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace nv {
namespace {

const char kContentTypes[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"model\" ContentType=\"application/vnd.ms-package.3dmanufacturing-3dmodel+xml\"/>"
    "</Types>";

const char kRelationships[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Target=\"/3D/3dmodel.model\" Id=\"rel0\" "
    "Type=\"http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel\"/>"
    "</Relationships>";

const char kModelHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<model unit=\"millimeter\" xml:lang=\"en-US\" "
    "xmlns=\"http://schemas.microsoft.com/3dmanufacturing/core/2015/02\">"
    "<resources>";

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

// One mesh after welding: the representative vertex of each new index and
// the triangles that did not collapse, as new indices.
struct WeldedMesh {
  std::vector<float> vertices;  // x, y, z per new index
  std::vector<uint32_t> triangles;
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

WeldedMesh weld(const BodyMesh& mesh) {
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

// The model part is formatted into a small buffer that stays in the cache and
// is appended to the archive whenever it fills, so the text is written once
// and copied once, never moved while it grows.
class TextBuffer {
 public:
  explicit TextBuffer(std::string& sink) : sink_(sink) {}
  ~TextBuffer() { flush(); }
  // Room for `n` more bytes before the next puts.
  void reserve(size_t n) {
    if (static_cast<size_t>(end_ - at_) < n) flush();
  }
  void put(const char* text, size_t n) {
    reserve(n);
    std::memcpy(at_, text, n);
    at_ += n;
  }
  template <size_t N>
  void put(const char (&text)[N]) {
    put(text, N - 1);
  }
  // Numbers: call reserve first (an index needs 20 bytes, a coordinate 24).
  void putIndex(uint64_t v) { at_ = std::to_chars(at_, at_ + 20, v).ptr; }
  // Coordinates never depend on the locale: a decimal comma would make the
  // XML unreadable to slicers.
  void putCoord(float v) { at_ = formatFloat9(at_, v); }
  void flush() {
    sink_.append(chunk_, static_cast<size_t>(at_ - chunk_));
    at_ = chunk_;
  }

 private:
  std::string& sink_;
  char chunk_[1 << 16];
  char* at_ = chunk_;
  char* const end_ = chunk_ + sizeof chunk_;
};

// Bytes at most of one element: a vertex with three coordinates of up to 24
// bytes, a triangle with three indices of up to 20.
constexpr size_t kVertexBytes = 24 + 3 * 24;
constexpr size_t kTriangleBytes = 29 + 3 * 20;

void appendObject(TextBuffer& out, size_t id, const WeldedMesh& mesh) {
  out.put("<object id=\"");
  out.reserve(20);
  out.putIndex(id);
  out.put("\" type=\"model\"><mesh><vertices>");
  for (size_t i = 0; i < mesh.vertices.size(); i += 3) {
    out.reserve(kVertexBytes);
    out.put("<vertex x=\"");
    out.putCoord(mesh.vertices[i]);
    out.put("\" y=\"");
    out.putCoord(mesh.vertices[i + 1]);
    out.put("\" z=\"");
    out.putCoord(mesh.vertices[i + 2]);
    out.put("\"/>");
  }
  out.put("</vertices><triangles>");
  for (size_t i = 0; i < mesh.triangles.size(); i += 3) {
    out.reserve(kTriangleBytes);
    out.put("<triangle v1=\"");
    out.putIndex(mesh.triangles[i]);
    out.put("\" v2=\"");
    out.putIndex(mesh.triangles[i + 1]);
    out.put("\" v3=\"");
    out.putIndex(mesh.triangles[i + 2]);
    out.put("\"/>");
  }
  out.put("</triangles></mesh></object>");
}

}  // namespace

std::string build3mf(const std::vector<BodyMesh>& meshes) {
  std::vector<WeldedMesh> welded;
  size_t bytes = 1024;
  for (const BodyMesh& mesh : meshes) {
    WeldedMesh w = weld(mesh);
    if (w.triangles.empty()) continue;
    // A typical size, not a bound: only a reservation.
    bytes += 128 + w.vertices.size() / 3 * 80 + w.triangles.size() / 3 * 60;
    welded.push_back(std::move(w));
  }
  ZipBuilder zip(bytes);
  zip.add("[Content_Types].xml", kContentTypes);
  zip.add("_rels/.rels", kRelationships);
  {
    TextBuffer model(zip.beginEntry("3D/3dmodel.model"));
    model.put(kModelHead);
    for (size_t k = 0; k < welded.size(); ++k) appendObject(model, k + 1, welded[k]);
    model.put("</resources><build>");
    for (size_t k = 1; k <= welded.size(); ++k) {
      model.put("<item objectid=\"");
      model.reserve(20);
      model.putIndex(k);
      model.put("\"/>");
    }
    model.put("</build></model>");
  }
  zip.endEntry();
  return zip.finish();
}

}  // namespace nv
