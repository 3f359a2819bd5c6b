// The 3MF package writer.
#include "model/threemf.h"

#include "model/zip_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <unordered_map>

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

struct WeldHash {
  size_t operator()(const WeldKey& k) const {
    const uint64_t h = (static_cast<uint64_t>(k.x) * 73856093u) ^
                       (static_cast<uint64_t>(k.y) * 19349663u) ^
                       (static_cast<uint64_t>(k.z) * 83492791u);
    return static_cast<size_t>(h);
  }
};

// One mesh after welding: the representative vertex of each new index and
// the triangles that did not collapse, as new indices.
struct WeldedMesh {
  std::vector<float> vertices;  // x, y, z per new index
  std::vector<uint32_t> triangles;
};

long long gridKey(float v) { return std::llround(static_cast<double>(v) * 10000.0); }

WeldedMesh weld(const BodyMesh& mesh) {
  WeldedMesh out;
  const size_t vertexCount = mesh.positions.size() / 3;
  std::vector<uint32_t> remap(vertexCount);
  std::unordered_map<WeldKey, uint32_t, WeldHash> index;
  index.max_load_factor(1);
  index.reserve(vertexCount);
  for (size_t i = 0; i < vertexCount; ++i) {
    const float* p = &mesh.positions[3 * i];
    const uint32_t next = static_cast<uint32_t>(index.size());
    auto [it, added] = index.try_emplace(WeldKey{gridKey(p[0]), gridKey(p[1]), gridKey(p[2])}, next);
    if (added) out.vertices.insert(out.vertices.end(), p, p + 3);
    remap[i] = it->second;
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

// Numbers go through std::to_chars, which ignores the locale: a decimal
// comma would make the XML unreadable to slicers.
void appendCoord(std::string& out, float v) {
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, static_cast<double>(v), std::chars_format::general, 9);
  out.append(buf, res.ptr);
}

void appendIndex(std::string& out, uint64_t v) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, res.ptr);
}

void appendObject(std::string& out, size_t id, const WeldedMesh& mesh) {
  out += "<object id=\"";
  appendIndex(out, id);
  out += "\" type=\"model\"><mesh><vertices>";
  for (size_t i = 0; i < mesh.vertices.size(); i += 3) {
    out += "<vertex x=\"";
    appendCoord(out, mesh.vertices[i]);
    out += "\" y=\"";
    appendCoord(out, mesh.vertices[i + 1]);
    out += "\" z=\"";
    appendCoord(out, mesh.vertices[i + 2]);
    out += "\"/>";
  }
  out += "</vertices><triangles>";
  for (size_t i = 0; i < mesh.triangles.size(); i += 3) {
    out += "<triangle v1=\"";
    appendIndex(out, mesh.triangles[i]);
    out += "\" v2=\"";
    appendIndex(out, mesh.triangles[i + 1]);
    out += "\" v3=\"";
    appendIndex(out, mesh.triangles[i + 2]);
    out += "\"/>";
  }
  out += "</triangles></mesh></object>";
}

}  // namespace

std::string build3mf(const std::vector<BodyMesh>& meshes) {
  std::string model = kModelHead;
  size_t written = 0;
  for (const BodyMesh& mesh : meshes) {
    const WeldedMesh welded = weld(mesh);
    if (welded.triangles.empty()) continue;
    const size_t needed = model.size() + welded.vertices.size() * 20 + welded.triangles.size() * 16 + 64;
    if (needed > model.capacity()) model.reserve(std::max(needed, 2 * model.capacity()));
    appendObject(model, ++written, welded);
  }
  model += "</resources><build>";
  for (size_t id = 1; id <= written; ++id) {
    model += "<item objectid=\"";
    appendIndex(model, id);
    model += "\"/>";
  }
  model += "</build></model>";
  return zipStored({{"[Content_Types].xml", kContentTypes},
                    {"_rels/.rels", kRelationships},
                    {"3D/3dmodel.model", model}});
}

}  // namespace nv
