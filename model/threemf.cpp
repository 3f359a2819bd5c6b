// The 3MF package writer.
#include "model/threemf.h"

#include "model/float_text.h"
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
// is appended to the archive whenever it fills, so the text is written once
// and copied once, never moved while it grows.
class TextBuffer {
 public:
  explicit TextBuffer(std::string& sink) : sink_(sink) {}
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
    WeldedMesh w = weldMesh(mesh);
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
    model.flush();
  }
  zip.endEntry();
  return zip.finish();
}

}  // namespace nv
