#include "editor/export_file.h"
#include "model/file_io.h"
#include "run_command.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>

namespace {

// Memory running out while the export meshes are made or while the file is
// streamed: the export fails as a whole with the usual warning, and leaves
// neither the file nor its temporary one.
TEST(ExportFile, RunningOutOfMemoryWarnsAndLeavesNoFile) {
  nvtest::TempFolder folder;
  const std::string target = folder.path() + "/parts.stl";
  using Write = std::function<bool(const std::string&)>;
  const Write writes[] = {
      // while the meshes are made, before the file is begun
      [](const std::string&) -> bool { throw std::bad_alloc(); },
      // part-way through the file
      [](const std::string& file) {
        return nv::streamFileAtomic(file, [](nv::ByteSink& sink) {
          sink.append("solid", 5);
          throw std::bad_alloc();
        });
      },
  };
  for (const Write& write : writes) {
    EXPECT_EQ(nv::writeExport(target, write), "Could not write " + target);
    std::string bytes;
    EXPECT_FALSE(nv::readFile(target, bytes));
    EXPECT_FALSE(nv::readFile(target + ".tmp", bytes));
  }
}

}  // namespace
