// The 3MF package writer.
#include "model/threemf.h"

#include "model/file_io.h"
#include "model/float_text.h"
#include "model/mesh_check.h"
#include "model/mesh_weld.h"
#include "model/zip_writer.h"

#include <charconv>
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

// The model part is formatted into a small buffer that stays in the cache and
// is handed to the archive's open entry whenever it fills, so the text is
// written once and copied once, and never held whole.
class TextBuffer {
 public:
  explicit TextBuffer(ZipWriter& sink) : sink_(sink) {}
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
  // Hands what is buffered to the sink; call once more at the end.
  void flush() {
    sink_.write(chunk_, static_cast<size_t>(at_ - chunk_));
    at_ = chunk_;
  }

 private:
  ZipWriter& sink_;
  char chunk_[1 << 16];
  char* at_ = chunk_;
  char* const end_ = chunk_ + sizeof chunk_;
};

// Bytes at most of one element: a vertex with three coordinates of up to 24
// bytes, a triangle with three indices of up to 20.
constexpr size_t kVertexBytes = 24 + 3 * 24;
constexpr size_t kTriangleBytes = 29 + 3 * 20;

void appendObject(TextBuffer& out, size_t id, const BodyMesh& mesh, const MeshWeld& weld) {
  out.put("<object id=\"");
  out.reserve(20);
  out.putIndex(id);
  out.put("\" type=\"model\"><mesh><vertices>");
  // The vertex that first reached each new index stands for it.
  uint32_t written = 0;
  for (size_t i = 0; i < weld.remap.size(); ++i) {
    if (weld.remap[i] != written) continue;
    ++written;
    const float* p = &mesh.positions[3 * i];
    out.reserve(kVertexBytes);
    out.put("<vertex x=\"");
    out.putCoord(p[0]);
    out.put("\" y=\"");
    out.putCoord(p[1]);
    out.put("\" z=\"");
    out.putCoord(p[2]);
    out.put("\"/>");
  }
  out.put("</vertices><triangles>");
  for (size_t t = 0; t < mesh.triangleFace.size(); ++t) {
    uint32_t v[3];
    if (!weldedTriangle(mesh, weld, t, v)) continue;
    out.reserve(kTriangleBytes);
    out.put("<triangle v1=\"");
    out.putIndex(v[0]);
    out.put("\" v2=\"");
    out.putIndex(v[1]);
    out.put("\" v3=\"");
    out.putIndex(v[2]);
    out.put("\"/>");
  }
  out.put("</triangles></mesh></object>");
}

bool keepsATriangle(const BodyMesh& mesh, const MeshWeld& weld) {
  uint32_t v[3];
  for (size_t t = 0; t < mesh.triangleFace.size(); ++t) {
    if (weldedTriangle(mesh, weld, t, v)) return true;
  }
  return false;
}

}  // namespace

void write3mf(const std::vector<BodyMesh>& meshes, ByteSink& out) {
  requireFiniteMeshes(meshes);
  ZipWriter zip(out);
  zip.add("[Content_Types].xml", kContentTypes);
  zip.add("_rels/.rels", kRelationships);
  zip.beginEntry("3D/3dmodel.model");
  {
    TextBuffer model(zip);
    model.put(kModelHead);
    // One mesh is welded at a time and written straight away, so only its
    // weld is held besides the meshes themselves.
    size_t objects = 0;
    for (const BodyMesh& mesh : meshes) {
      const MeshWeld weld = weldMesh(mesh);
      if (!keepsATriangle(mesh, weld)) continue;
      appendObject(model, ++objects, mesh, weld);
    }
    model.put("</resources><build>");
    for (size_t k = 1; k <= objects; ++k) {
      model.put("<item objectid=\"");
      model.reserve(20);
      model.putIndex(k);
      model.put("\"/>");
    }
    model.put("</build></model>");
    model.flush();
  }
  zip.endEntry();
  zip.finish();
}

std::string build3mf(const std::vector<BodyMesh>& meshes) {
  // A typical size, not a bound: only a reservation.
  size_t bytes = 1024;
  for (const BodyMesh& mesh : meshes) bytes += 128 + mesh.positions.size() / 3 * 40 + mesh.triangleFace.size() * 60;
  std::string package;
  package.reserve(bytes);
  StringSink sink(package);
  write3mf(meshes, sink);
  return package;
}

bool write3mfFile(const std::string& path, const std::vector<BodyMesh>& meshes) {
  return streamFileAtomic(path, [&](ByteSink& sink) { write3mf(meshes, sink); });
}

}  // namespace nv
