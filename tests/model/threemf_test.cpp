/*
 * Checks the 3MF export from its XML text down to the ZIP bytes around it. build3mf turns a list
 * of meshes into a package, unzipStored takes that apart with its own reading of the ZIP headers,
 * and modelPart narrows it to the model XML that the tests compare or count in. The header checks
 * sit inside unzipStored, so each test that goes through it checks the container as well. Other
 * tests stream to a sink that fails, hand a package to outside tools, and hold the checksum and
 * the ZIP limits against values worked out here.
 */
#include "model/threemf.h"

#include "model/file_io.h"
#include "model/zip_writer.h"
#include "run_command.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

using nv::BodyMesh;

// Spelled out here rather than taken from the writer, so a changed namespace there fails the test.
const char kCore[] = "http://schemas.microsoft.com/3dmanufacturing/core/2015/02";

// `positions` holds three floats per vertex and `indices` three entries per triangle; each
// triangle is given face 0.
BodyMesh mesh(const std::vector<float>& positions, const std::vector<uint32_t>& indices) {
  BodyMesh m;
  m.positions = positions;
  m.indices = indices;
  m.triangleFace.assign(indices.size() / 3, 0);
  return m;
}

// The unit cube with each corner repeated once per face: 24 vertices, 12 triangles.
BodyMesh cube(float size = 1) {
  const float c[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  // Corners run counter-clockwise seen from outside. The first face goes 0, 3, 2 through (0,0,0),
  // (0,1,0), (1,1,0), which gives a normal along -z, out of the bottom.
  const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {3, 0, 4, 7}};
  BodyMesh m;
  for (int f = 0; f < 6; ++f) {
    const uint32_t base = static_cast<uint32_t>(m.positions.size() / 3);
    for (int k = 0; k < 4; ++k) {
      for (int a = 0; a < 3; ++a) m.positions.push_back(c[faces[f][k]][a] * size);
    }
    // Both triangles start at the quad's first corner and keep its winding. For the second face
    // `base` is 4, which gives 4, 5, 6 and 4, 6, 7.
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    m.triangleFace.insert(m.triangleFace.end(), {f, f});
  }
  return m;
}

uint32_t le(const std::string& b, size_t at, int bytes) {
  uint32_t v = 0;
  // Goes from the last byte to the first, as ZIP numbers are little-endian: the bytes 16 00 read
  // as 0x16, which is 22. The cast keeps bytes from 0x80 up from being sign-extended. Four bytes
  // are the most that fit.
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}

// The entries of a stored archive, read through its central directory.
struct Entry {
  std::string name, data;
  uint32_t method, date, crc;
};

std::vector<Entry> unzipStored(const std::string& zip) {
  std::vector<Entry> entries;
  // The end record is 22 bytes long when the archive has no comment, so it is found by counting
  // back from the end; the comment length is checked below.
  const size_t end = zip.size() - 22;
  EXPECT_EQ(le(zip, end, 4), 0x06054b50u);
  // The count for this disk and the total agree in an archive of one volume.
  EXPECT_EQ(le(zip, end + 8, 2), le(zip, end + 10, 2));
  EXPECT_EQ(le(zip, end + 20, 2), 0u);  // no comment
  size_t at = le(zip, end + 16, 4);
  // The central directory must run right up to the end record, with no gap.
  EXPECT_EQ(at + le(zip, end + 12, 4), end);
  for (uint32_t i = 0; i < le(zip, end + 10, 2); ++i) {
    EXPECT_EQ(le(zip, at, 4), 0x02014b50u);
    const size_t nameLen = le(zip, at + 28, 2);
    const size_t local = le(zip, at + 42, 4);
    const size_t size = le(zip, at + 24, 4);
    // Stored data isn't compressed, so its two sizes are equal.
    EXPECT_EQ(le(zip, at + 20, 4), size);
    EXPECT_EQ(le(zip, local, 4), 0x04034b50u);
    EXPECT_EQ(le(zip, local + 14, 4), le(zip, at + 16, 4));  // same CRC in both headers
    // The name follows 46 fixed bytes in the central header and 30 in the local one, and the data
    // follows the local name directly. This holds only while the writer adds no extra fields.
    Entry e{zip.substr(at + 46, nameLen), zip.substr(local + 30 + nameLen, size), le(zip, at + 10, 2),
            le(zip, at + 14, 2), le(zip, at + 16, 4)};
    EXPECT_EQ(zip.substr(local + 30, nameLen), e.name);
    entries.push_back(e);
    // An extra field or an entry comment would make this step fall short, and the signature check
    // of the next round would fail.
    at += 46 + nameLen;
  }
  return entries;
}

std::string modelPart(const std::vector<BodyMesh>& meshes) {
  const std::vector<Entry> entries = unzipStored(nv::build3mf(meshes));
  // With a wrong number of entries the empty string makes the caller's comparison fail instead of
  // indexing past the end.
  return entries.size() == 3 ? entries[2].data : "";
}

// Callers end the tag with a space, so that "<triangle " doesn't also count "<triangles>".
size_t countOf(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(ThreeMf, WritesTheModelPartInItsFixedForm) {
  // The values show the number format: nine significant digits, enough to restore a float exactly,
  // so 0.1f becomes 0.100000001, while 10 and -2.5 get no trailing zeros.
  const std::string part = modelPart({mesh({0.1f, 10, -2.5f, 1, 0, 0, 0, 1e-7f, 3}, {0, 1, 2})});
  EXPECT_EQ(part, std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<model unit=\"millimeter\" xml:lang=\"en-US\" xmlns=\"") +
                      kCore +
                      "\"><resources><object id=\"1\" type=\"model\"><mesh><vertices>"
                      "<vertex x=\"0.100000001\" y=\"10\" z=\"-2.5\"/>"
                      "<vertex x=\"1\" y=\"0\" z=\"0\"/>"
                      "<vertex x=\"0\" y=\"1.00000001e-07\" z=\"3\"/>"
                      "</vertices><triangles><triangle v1=\"0\" v2=\"1\" v3=\"2\"/></triangles>"
                      "</mesh></object></resources><build><item objectid=\"1\"/></build></model>");
}

TEST(ThreeMf, WeldsEachMeshOnItsOwnGrid) {
  const std::string cubes = modelPart({cube(), cube(2)});
  // Each cube goes from 24 vertices to 8. Both have a corner at the origin, yet the count is 16,
  // not 15, because welding doesn't reach across meshes.
  EXPECT_EQ(countOf(cubes, "<vertex "), 16u);
  EXPECT_EQ(countOf(cubes, "<triangle "), 24u);
  EXPECT_NE(cubes.find("<object id=\"1\""), std::string::npos);
  EXPECT_NE(cubes.find("</object><object id=\"2\" type=\"model\"><mesh><vertices><vertex x=\"0\" y=\"0\" z=\"0\"/>"),
            std::string::npos);
  EXPECT_NE(cubes.find("<item objectid=\"1\"/><item objectid=\"2\"/></build>"), std::string::npos);

  const struct {
    float a, b;
    size_t vertices;
  } grid[] = {{1.00001f, 1.00004f, 3}, {1.00004f, 1.00006f, 4}, {-1.00001f, -1.00004f, 3}};
  // Welding goes by grid cell, not by distance. 1.00001 and 1.00004 both round to 1.0000 and join;
  // 1.00004 and 1.00006 are closer together but round to 1.0000 and 1.0001, so they stay apart.
  for (const auto& g : grid) {
    SCOPED_TRACE(g.b);
    // One triangle uses the first vertex and the other the second, so neither collapses when the
    // two weld, and only the vertex count changes.
    const std::string part = modelPart({mesh({g.a, 0, 0, g.b, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 2, 3, 1, 3, 2})});
    EXPECT_EQ(countOf(part, "<vertex "), g.vertices);
  }
}

TEST(ThreeMf, DropsCollapsedTrianglesAndEmptyMeshes) {
  // Vertices 0 and 1 weld together: the middle triangle collapses.
  const BodyMesh m = mesh({0, 0, 0, 0, 0, 0.00001f, 1, 0, 0, 0, 1, 0},
                          {0, 2, 3, 1, 0, 2, 3, 2, 1});
  const std::string part = modelPart({m});
  // Input vertices 0 and 1 become 0, 2 becomes 1 and 3 becomes 2. The triangles then read 0 1 2, 0
  // 0 1 and 2 1 0, and the middle one is dropped.
  EXPECT_NE(part.find("<triangles><triangle v1=\"0\" v2=\"1\" v3=\"2\"/><triangle v1=\"2\" v2=\"1\" v3=\"0\"/>"
                      "</triangles>"),
            std::string::npos);

  // A mesh object needs a triangle: meshes without one are left out and the
  // others numbered on.
  const BodyMesh collapsed = mesh({5, 5, 5, 5, 5, 5, 5, 5, 5.00001f}, {0, 1, 2});
  // Two floats don't even make one vertex.
  const BodyMesh tooShort = mesh({1, 2}, {});
  const std::string mixed = modelPart({BodyMesh{}, cube(), collapsed, tooShort, cube(3)});
  // Only the two cubes are left of five meshes. They are numbered 1 and 2, not by their places in
  // the list.
  EXPECT_EQ(countOf(mixed, "<object "), 2u);
  EXPECT_EQ(countOf(mixed, "<vertex "), 16u);
  EXPECT_NE(mixed.find("<item objectid=\"1\"/><item objectid=\"2\"/></build>"), std::string::npos);

  EXPECT_NE(modelPart({BodyMesh{}}).find("<resources></resources><build></build>"), std::string::npos);
}

TEST(ThreeMf, PackagesThreeStoredEntries) {
  const std::vector<Entry> entries = unzipStored(nv::build3mf({cube()}));
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "[Content_Types].xml");
  EXPECT_EQ(entries[1].name, "_rels/.rels");
  EXPECT_EQ(entries[2].name, "3D/3dmodel.model");
  // The exact lengths guard the text of the two small parts: an edit that changes either length
  // has to be made here too.
  EXPECT_EQ(entries[0].data.size(), 317u);
  EXPECT_EQ(entries[1].data.size(), 258u);
  for (const Entry& e : entries) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(e.method, 0u);
    // A constant rather than the clock's date, so the package doesn't differ from one day to the
    // next.
    EXPECT_EQ(e.date, 0x21u);
    EXPECT_EQ(e.crc, nv::crc32(e.data));
    EXPECT_EQ(countOf(e.data, "\n"), e.name == "3D/3dmodel.model" ? 1u : 0u);
  }
}

// A sink that fails part-way (a full disk) while pieces of a large package
// are being formatted on other threads: the failure passes on at once and
// nothing more is written.
TEST(ThreeMf, AFailingSinkStopsTheWriter) {
  class FailingSink final : public nv::ByteSink {
   public:
    void append(const char*, size_t size) override {
      // The test comes before the addition, so the piece that crosses 100000 bytes is still taken
      // and the next append throws.
      if (size_ > 100000) throw std::runtime_error("disk full");
      size_ += size;
    }
    void patch(uint64_t, const char*, size_t) override {}
    uint64_t size() const override { return size_; }
    uint64_t size_ = 0;
  };
  // A cube takes about 700 bytes of XML, so 4000 of them come to more than 2.8 million bytes, well
  // above the limit checked at the end. A writer that went on after the failure would exceed it.
  const std::vector<BodyMesh> cubes(4000, cube());
  FailingSink sink;
  try {
    nv::write3mf(cubes, sink);
    ADD_FAILURE() << "accepted";
  } catch (const std::runtime_error& e) {
    // The sink's own exception has to reach the caller with its message intact.
    EXPECT_STREQ(e.what(), "disk full");
  }
  // Leaves room for the one piece that was accepted while crossing the mark.
  EXPECT_LT(sink.size_, 100000u + 2 * 1024 * 1024);
}

TEST(ThreeMf, StandardReadersAcceptThePackage) {
  if (!nvtest::haveTool("unzip") || !nvtest::haveTool("python3")) GTEST_SKIP() << "unzip and python3 are needed";
  const nvtest::TempFolder dir;
  const std::string path = dir.path() + "/parts.3mf";
  // The empty mesh in the middle makes the outside reader confirm that the second cube is object
  // 2.
  ASSERT_TRUE(nv::writeFileAtomic(path, nv::build3mf({cube(), BodyMesh{}, cube(20)})));

  EXPECT_EQ(nvtest::run("unzip -tq '" + path + "' 2>&1"), "No errors detected in compressed data of " + path + ".\n");
  std::string script = __FILE__;
  // The script is looked for beside this source file. Without a slash in the path, npos + 1 wraps
  // to 0 and the bare script name remains.
  script = script.substr(0, script.find_last_of('/') + 1) + "check_3mf.py";
  EXPECT_EQ(nvtest::run("python3 '" + script + "' '" + path + "' 2>&1"),
            "object 1 vertices 8 triangles 12\n"
            "object 2 vertices 8 triangles 12\n"
            "items 1 2\n");
}

TEST(Crc32, MatchesTheBytewiseDefinition) {
  EXPECT_EQ(nv::crc32("abc"), 0x352441C2u);
  EXPECT_EQ(nv::crc32(""), 0u);
  // This is the published check value of CRC-32 for these nine digits.
  EXPECT_EQ(nv::crc32("123456789"), 0xCBF43926u);
  std::string bytes;
  for (int i = 0; i < 300; ++i) bytes += static_cast<char>(i * 7 + 3);
  // Nine starting offsets and lengths in steps of 13 cover the unaligned heads and odd tails that
  // a checksum working on several bytes at a time has to handle.
  for (size_t start = 0; start < 9; ++start) {
    for (size_t len = 0; start + len <= bytes.size(); len += 13) {
      // The reference works bit by bit: start with all ones, mix each byte into the low end, shift
      // eight times with the reflected polynomial, and invert at the end.
      uint32_t c = 0xFFFFFFFFu;
      for (size_t i = start; i < start + len; ++i) {
        c ^= static_cast<unsigned char>(bytes[i]);
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      }
      ASSERT_EQ(nv::crc32(std::string_view(bytes).substr(start, len)), ~c) << start << " " << len;
    }
  }
  // A long run, as the model part of a large export is.
  std::string big(1 << 20, '\0');
  uint32_t seed = 1;
  // A fixed seed and wrapping unsigned arithmetic give the same bytes on every run; the top byte
  // is taken because the low bits of such a generator repeat quickly.
  for (char& ch : big) ch = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char ch : big) {
    c ^= ch;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  EXPECT_EQ(nv::crc32(big), ~c);
}

// Pieces checksummed apart, as the threads that format them do, join into
// the checksum of the whole, for empty, odd and long second pieces.
TEST(Crc32, CombinesPiecesIntoTheWhole) {
  std::string bytes(100000, '\0');
  uint32_t seed = 7;
  for (char& ch : bytes) ch = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
  const std::string_view all(bytes);
  for (size_t cut : {size_t{0}, size_t{1}, size_t{13}, size_t{4096}, size_t{99999}, all.size()}) {
    const std::string_view first = all.substr(0, cut), second = all.substr(cut);
    // The length of the second piece is needed because the first checksum has to be carried
    // forward over that many bytes. Cuts at 0 and at the full size leave one piece empty, with
    // checksum 0.
    EXPECT_EQ(nv::crc32Combine(nv::crc32(first), nv::crc32(second), second.size()), nv::crc32(all)) << cut;
  }
}

TEST(ZipStored, RefusesArchivesBeyondTheClassicLimits) {
  std::vector<std::string> names;
  // One name more than the limit, kept for the entry that goes over it.
  for (size_t i = 0; i <= nv::kZipMaxEntries; ++i) names.push_back(std::to_string(i));
  std::vector<nv::ZipEntry> entries;
  for (size_t i = 0; i < nv::kZipMaxEntries; ++i) entries.push_back({names[i], ""});
  const std::string full = nv::zipStored(entries);
  // Exactly at the limit the archive is still written. Twelve bytes before the end is offset 10 of
  // the 22-byte end record, the total entry count.
  EXPECT_EQ(le(full, full.size() - 12, 2), nv::kZipMaxEntries);

  entries.push_back({names.back(), ""});
  EXPECT_THROW(
      try { nv::zipStored(entries); } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "The package has too many parts for a ZIP file (more than 65534).");
        // Thrown again so that EXPECT_THROW sees it after the message has been compared.
        throw;
      },
      std::runtime_error);

  // Four gibibytes of untouched zero pages: the size is refused before a
  // byte of it is read.
  const size_t huge = size_t{1} << 32;
  void* pages = ::mmap(nullptr, huge, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (pages == MAP_FAILED) GTEST_SKIP() << "cannot map 4 GiB of address space";
  try {
    // The data alone is 100 bytes short of 4 GiB. The headers, the name written twice and the end
    // record add 30 + 16 + 46 + 16 + 22 = 130 bytes, so only a check of the whole archive's size
    // refuses it.
    nv::zipStored({{"3D/3dmodel.model", std::string_view(static_cast<const char*>(pages), huge - 100)}});
    ADD_FAILURE() << "accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "The package is too large for a ZIP file (4 GiB or more).");
  }
  ::munmap(pages, huge);
}

}  // namespace
