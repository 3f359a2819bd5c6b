#include "model/stl_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using nv::BodyMesh;

BodyMesh triangles(const std::vector<float>& corners) {
  BodyMesh m;
  m.positions = corners;
  for (uint32_t i = 0; i < corners.size() / 3; ++i) m.indices.push_back(i);
  m.triangleFace.assign(corners.size() / 9, 0);
  return m;
}

// The unit cube with each corner repeated once per face, wound outward.
BodyMesh cube() {
  const float c[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {3, 0, 4, 7}};
  BodyMesh m;
  for (int f = 0; f < 6; ++f) {
    const uint32_t base = static_cast<uint32_t>(m.positions.size() / 3);
    for (int k = 0; k < 4; ++k) m.positions.insert(m.positions.end(), c[faces[f][k]], c[faces[f][k]] + 3);
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    m.triangleFace.insert(m.triangleFace.end(), {f, f});
  }
  return m;
}

// Reads the file back independently of the writer.
struct StlFile {
  uint32_t count = 0;
  struct Record {
    float normal[3], corners[9];
    uint16_t attributes;
  };
  std::vector<Record> records;
};

StlFile readStl(const std::string& bytes) {
  StlFile f;
  std::memcpy(&f.count, bytes.data() + 80, 4);
  for (size_t at = 84; at + 50 <= bytes.size(); at += 50) {
    StlFile::Record r;
    std::memcpy(r.normal, bytes.data() + at, 12);
    std::memcpy(r.corners, bytes.data() + at + 12, 36);
    std::memcpy(&r.attributes, bytes.data() + at + 48, 2);
    f.records.push_back(r);
  }
  return f;
}

TEST(Stl, EmptyListIsAHeaderAndACountOfZero) {
  EXPECT_EQ(nv::buildStl({}), std::string(84, '\0'));
}

TEST(Stl, WritesMeshAfterMeshWithCornersUnchanged) {
  BodyMesh second = cube();
  for (float& v : second.positions) v = v * 2.5f + 0.1f;
  const std::vector<BodyMesh> meshes = {cube(), second, cube()};
  const std::string bytes = nv::buildStl(meshes);
  ASSERT_EQ(bytes.size(), 84u + 36 * 50);
  EXPECT_EQ(bytes.substr(0, 80), std::string(80, '\0'));
  const StlFile f = readStl(bytes);
  EXPECT_EQ(f.count, 36u);
  size_t record = 0;
  for (const BodyMesh& m : meshes) {
    for (size_t t = 0; t < m.triangleFace.size(); ++t, ++record) {
      const StlFile::Record& r = f.records[record];
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(std::memcmp(r.corners + 3 * k, &m.positions[3 * m.indices[3 * t + k]], 12), 0);
      }
      EXPECT_EQ(r.attributes, 0);
    }
  }
}

TEST(Stl, NormalsFollowTheWinding) {
  const struct {
    const char* what;
    std::vector<float> corners;
    float normal[3];
  } cases[] = {
      {"counter-clockwise", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 0, 1}},
      {"clockwise", {0, 0, 0, 0, 1, 0, 1, 0, 0}, {0, 0, -1}},
      {"large", {0, 0, 5, 0, 2, 5, 0, 0, 7}, {1, 0, 0}},
      {"collinear", {0, 0, 0, 1, 1, 1, 2, 2, 2}, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const StlFile f = readStl(nv::buildStl({triangles(c.corners)}));
    ASSERT_EQ(f.records.size(), 1u);
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(f.records[0].normal[k], c.normal[k]);
  }

  // On a closed, outward-wound solid every normal is a unit vector that
  // agrees with its corners' winding and points away from the centre.
  const StlFile f = readStl(nv::buildStl({cube()}));
  for (const auto& r : f.records) {
    const float* p = r.corners;
    const float e1[3] = {p[3] - p[0], p[4] - p[1], p[5] - p[2]};
    const float e2[3] = {p[6] - p[0], p[7] - p[1], p[8] - p[2]};
    const float cross[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                            e1[0] * e2[1] - e1[1] * e2[0]};
    float dotCross = 0, dotOut = 0, len2 = 0;
    for (int k = 0; k < 3; ++k) {
      const float centre = (p[k] + p[3 + k] + p[6 + k]) / 3;
      dotCross += r.normal[k] * cross[k];
      dotOut += r.normal[k] * (centre - 0.5f);
      len2 += r.normal[k] * r.normal[k];
    }
    EXPECT_GT(dotCross, 0);
    EXPECT_GT(dotOut, 0);
    EXPECT_NEAR(len2, 1, 1e-6);
  }
}

// Where three fillets meet, the mesher leaves triangles with two corners on
// one point (under different vertex numbers); slicers would have to repair
// the file. Collinear corners are a different matter and stay (see above).
TEST(Stl, LeavesOutTrianglesWithTwoIdenticalCorners) {
  BodyMesh m = triangles({0, 0, 0, 1, 0, 0, 0, 1, 0,     // kept
                          3, 3, 3, 3, 3, 3, 0, 1, 0,     // first and second corner
                          0, 1, 0, 2, 2, 2, 2, 2, 2,     // second and third
                          -0.f, 5, 5, 1, 0, 0, 0, 5, 5,  // first and third (-0 is 0)
                          1, 1, 1, 2, 2, 2, 3, 3, 3});   // collinear: kept
  m.indices.insert(m.indices.end(), {0, 0, 1});  // one vertex used twice
  m.triangleFace.push_back(0);
  const std::string bytes = nv::buildStl({m, m});
  ASSERT_EQ(bytes.size(), 84u + 4 * 50);
  const StlFile f = readStl(bytes);
  EXPECT_EQ(f.count, 4u);
  EXPECT_EQ(f.records[0].corners[3], 1);
  EXPECT_EQ(f.records[1].corners[8], 3);
  EXPECT_EQ(f.records[2].corners[3], 1);
}

}  // namespace
