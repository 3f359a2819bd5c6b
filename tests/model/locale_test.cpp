// Files must not change with the user's locale: a desktop toolkit sets
// LC_NUMERIC from the environment, and many locales use a decimal comma.
#include "model/file_io.h"
#include "model/json.h"
#include "model/model_file.h"
#include "model/threemf.h"
#include "model/zip_writer.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

// Checks that numbers in JSON text, model files and 3MF packages keep their decimal point while
// the process runs under a locale that uses a comma. The fixture installs such a locale before a
// test body runs and puts "C" back afterwards, because setlocale acts on the whole process and
// later tests would inherit the comma. Where no such locale is found the tests are skipped, since
// they could prove nothing.
class CommaLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8", "ru_RU.UTF-8"}) {
      if (std::setlocale(LC_ALL, name) && std::localeconv()->decimal_point == std::string(",")) return;
    }
    // A listed name may have been installed without giving a comma, so reset before skipping.
    std::setlocale(LC_ALL, "C");
    GTEST_SKIP() << "no locale with a decimal comma is installed (Debian: locales-all)";
  }
  void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_F(CommaLocale, JsonNumbersKeepTheirPoint) {
  const nv::JsonValue v = nv::parseJson("[0.5, -2.25e3, 1e-7, 0.30000000000000004]");
  ASSERT_EQ(v.items.size(), 4u);
  EXPECT_EQ(v.items[0].num, 0.5);
  EXPECT_EQ(v.items[1].num, -2250);
  EXPECT_EQ(v.items[2].num, 1e-7);
  EXPECT_EQ(v.items[3].num, 0.30000000000000004);
  EXPECT_EQ(nv::writeJson(v), "[\n  0.5,\n  -2250,\n  1e-07,\n  0.30000000000000004\n]");
}

TEST_F(CommaLocale, ModelFilesReadAndWriteTheSameBytes) {
  std::string path = __FILE__;
  path = path.substr(0, path.find_last_of('/') + 1) + "data/every_field.norvale";
  std::string golden;
  ASSERT_TRUE(nv::readFile(path, golden));
  int nextId = 0;
  std::vector<nv::Feature> features;
  std::set<int> bodies, sketches;
  nv::loadModel(golden, nextId, features, &bodies, &sketches);
  EXPECT_EQ(nv::saveModel(nextId, features, bodies, sketches), golden);
}

TEST_F(CommaLocale, PackageCoordinatesKeepTheirPoint) {
  nv::BodyMesh m;
  m.positions = {0.1f, 2.5f, 0, 1, 0, 0, 0, 1, 0};
  m.indices = {0, 1, 2};
  m.triangleFace = {0};
  const std::string package = nv::build3mf({m});
  // The float nearest 0.1 needs nine significant digits to read back unchanged, hence 0.100000001.
  // The search runs over raw package bytes, so the entry must be stored uncompressed.
  EXPECT_NE(package.find("<vertex x=\"0.100000001\" y=\"2.5\" z=\"0\"/>"), std::string::npos);
}

}  // namespace
