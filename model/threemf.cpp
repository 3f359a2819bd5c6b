// The 3MF package writer.
#include "model/threemf.h"

#include "kernel/usable_cpus.h"
#include "model/file_io.h"
#include "model/float_text.h"
#include "model/mesh_check.h"
#include "model/mesh_weld.h"
#include "model/ordered_chunks.h"
#include "model/zip_writer.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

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

// Bytes at most of one element, with the room its numbers are written in: a
// vertex with three coordinates of 24 bytes, a triangle with three indices of
// 10.
constexpr size_t kVertexBytes = 24 + 3 * 24;
constexpr size_t kTriangleBytes = 29 + 3 * 10;

// The model part is formatted in pieces on worker threads when the meshes
// are large, and written in order as each piece is ready. The pieces in
// flight share buffers of this many bytes in all, so what the export holds
// beyond the meshes and the weld of the one being written stays a small
// fraction of a large file. Two workers keep up with the disk; more would
// only add to the memory.
constexpr size_t kPipelineBytes = 1 << 20;
constexpr unsigned kMostWorkers = 2;
// Room in a piece for an object's opening or closing text besides its elements.
constexpr size_t kObjectText = 128;
// A build item with an id of up to 20 digits.
constexpr size_t kItemBytes = 19 + 20;

// How many elements of each kind one piece holds.
struct PieceSize {
  size_t vertices, triangles, items;
  explicit PieceSize(size_t bytes)
      : vertices((bytes - kObjectText) / kVertexBytes),
        triangles((bytes - kObjectText) / kTriangleBytes),
        items((bytes - kObjectText) / kItemBytes) {}
};

void putText(PieceText& out, std::string_view text) { out.append(text); }

template <size_t N>
char* put(char* at, const char (&text)[N]) {
  std::memcpy(at, text, N - 1);
  return at + N - 1;
}

// Formats `count` elements of at most `most` bytes each straight into the
// text's spare room.
template <typename PutOne>
void putElements(PieceText& out, size_t count, size_t most, PutOne putOne) {
  char* end = out.room(count * most);
  for (size_t i = 0; i < count; ++i) end = putOne(end, i);
  out.setEnd(end);
}

// The vertices of [from, to) that first reached a new index; `written` is
// the number of new indices before `from`. Coordinates never depend on the
// locale: a decimal comma would make the XML unreadable to slicers.
void putVertices(PieceText& out, const BodyMesh& mesh, const MeshWeld& weld, size_t from, size_t to,
                 uint32_t written) {
  uint32_t next = written;
  putElements(out, to - from, kVertexBytes, [&](char* at, size_t k) {
    const size_t i = from + k;
    if (weld.remap[i] != next) return at;
    ++next;
    const float* p = &mesh.positions[3 * i];
    at = put(at, "<vertex x=\"");
    at = formatFloat9(at, p[0]);
    at = put(at, "\" y=\"");
    at = formatFloat9(at, p[1]);
    at = put(at, "\" z=\"");
    at = formatFloat9(at, p[2]);
    return put(at, "\"/>");
  });
}

void putTriangles(PieceText& out, const BodyMesh& mesh, const MeshWeld& weld, size_t from, size_t to) {
  putElements(out, to - from, kTriangleBytes, [&](char* at, size_t k) {
    uint32_t v[3];
    if (!weldedTriangle(mesh, weld, from + k, v)) return at;
    at = put(at, "<triangle v1=\"");
    at = formatIndex(at, v[0]);
    at = put(at, "\" v2=\"");
    at = formatIndex(at, v[1]);
    at = put(at, "\" v3=\"");
    at = formatIndex(at, v[2]);
    return put(at, "\"/>");
  });
}

// One mesh object as pieces: its head with the first vertices, the rest of
// the vertices, then the triangles, the last piece closing the object. The
// weld is shared by the pieces and let go with the last of them.
void addObject(OrderedChunks& model, const PieceSize& piece, size_t id, const BodyMesh& mesh,
               std::shared_ptr<const MeshWeld> weld) {
  const size_t vertices = weld->remap.size();
  uint32_t written = 0;
  for (size_t from = 0; from < vertices; from += piece.vertices) {
    const size_t to = std::min(vertices, from + piece.vertices);
    std::string head;
    if (from == 0) head = "<object id=\"" + std::to_string(id) + "\" type=\"model\"><mesh><vertices>";
    model.add([head, &mesh, weld, from, to, written](PieceText& out) {
      putText(out, head);
      putVertices(out, mesh, *weld, from, to, written);
    });
    for (size_t i = from; i < to; ++i) written += weld->remap[i] == written;
  }
  const size_t triangles = mesh.triangleFace.size();
  for (size_t from = 0; from < triangles; from += piece.triangles) {
    const size_t to = std::min(triangles, from + piece.triangles);
    model.add([&mesh, weld, from, to, triangles](PieceText& out) {
      if (from == 0) putText(out, "</vertices><triangles>");
      putTriangles(out, mesh, *weld, from, to);
      if (to == triangles) putText(out, "</triangles></mesh></object>");
    });
  }
}

bool keepsATriangle(const BodyMesh& mesh, const MeshWeld& weld) {
  uint32_t v[3];
  for (size_t t = 0; t < mesh.triangleFace.size(); ++t) {
    if (weldedTriangle(mesh, weld, t, v)) return true;
  }
  return false;
}

// Worker threads for meshes worth many pieces, within the CPUs the process
// may use, one of them left for welding and writing; none for small meshes,
// where starting threads costs more.
unsigned formatWorkers(const std::vector<BodyMesh>& meshes) {
  size_t triangles = 0;
  for (const BodyMesh& mesh : meshes) triangles += mesh.triangleFace.size();
  if (triangles < 32768) return 0;
  return std::min(nk::usableCpus() - 1, kMostWorkers);
}

}  // namespace

void write3mf(const std::vector<BodyMesh>& meshes, ByteSink& out) {
  requireFiniteMeshes(meshes);
  ZipWriter zip(out);
  zip.add("[Content_Types].xml", kContentTypes);
  zip.add("_rels/.rels", kRelationships);
  zip.beginEntry("3D/3dmodel.model");
  {
    const unsigned workers = formatWorkers(meshes);
    const size_t buffers = 2 * workers + 2;
    const PieceSize piece(kPipelineBytes / buffers);
    OrderedChunks model(workers, buffers, kPipelineBytes / buffers,
                        [&zip](std::string_view text, uint32_t crc) { zip.write(text.data(), text.size(), crc); });
    model.add([](PieceText& out) { putText(out, kModelHead); });
    // Meshes are welded one at a time on this thread while the pieces of the
    // one before are formatted, so only the welds of the pieces in flight
    // are held besides the meshes themselves.
    size_t objects = 0;
    for (const BodyMesh& mesh : meshes) {
      auto weld = std::make_shared<const MeshWeld>(weldMesh(mesh));
      if (!keepsATriangle(mesh, *weld)) continue;
      addObject(model, piece, ++objects, mesh, std::move(weld));
    }
    // The build items close the part, in pieces of their own however many
    // objects there are.
    size_t from = 1;
    do {
      const size_t to = std::min(objects + 1, from + piece.items);
      model.add([from, to, objects](PieceText& out) {
        if (from == 1) putText(out, "</resources><build>");
        for (size_t k = from; k < to; ++k) {
          putText(out, "<item objectid=\"");
          putText(out, std::to_string(k));
          putText(out, "\"/>");
        }
        if (to == objects + 1) putText(out, "</build></model>");
      });
      from = to;
    } while (from <= objects);
    model.finish();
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
  try {
    return streamFileAtomic(path, [&](ByteSink& sink) { write3mf(meshes, sink); });
  } catch (const std::system_error&) {
    // The system refused a worker thread; the temporary file is gone.
    return false;
  }
}

}  // namespace nv
