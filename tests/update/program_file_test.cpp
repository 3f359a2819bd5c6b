#include "update/program_file.h"

#include "program_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using nvtest::contents;
using nvtest::exists;

const std::string kNewProgram = "#!/bin/sh\necho norvale 0.4.0\n";

ino_t inode(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_ino;
}

using InstallProgram = nvtest::ProgramFolder;

// The original file becomes ".old" as a second name of the same file, so the
// program path named a complete program at every moment.
TEST_F(InstallProgram, KeepsThePreviousFileUnderASecondName) {
  const ino_t before = inode(program);
  nvtest::put(program + ".old", "an older install");
  EXPECT_EQ(nv::installProgramFile(program, kNewProgram), "");
  EXPECT_EQ(contents(program), kNewProgram);
  EXPECT_EQ(nvtest::permissions(program), 0750u);
  EXPECT_EQ(inode(program + ".old"), before);
  EXPECT_EQ(contents(program + ".old"), original);
  EXPECT_FALSE(exists(program + ".new"));

  nv::removeOldProgramFile(program);
  EXPECT_FALSE(exists(program + ".old"));
  EXPECT_EQ(contents(program), kNewProgram);
}

TEST_F(InstallProgram, DoesNotWriteThroughALinkPlantedAsTheNewFile) {
  const std::string victim = folder + "/victim";
  nvtest::put(victim, "precious");
  ASSERT_EQ(::symlink(victim.c_str(), (program + ".new").c_str()), 0);
  EXPECT_EQ(nv::installProgramFile(program, kNewProgram), "");
  EXPECT_EQ(contents(victim), "precious");
  EXPECT_EQ(contents(program), kNewProgram);
}

// Holding a file in the way with a non-empty folder works even for root,
// which no permission bit stops.
TEST_F(InstallProgram, FolderThatCannotTakeTheNewFileChangesNothing) {
  ASSERT_EQ(::mkdir((program + ".new").c_str(), 0755), 0);
  nvtest::put(program + ".new/x", "");
  EXPECT_EQ(nv::installProgramFile(program, kNewProgram), "Norvale's folder cannot be written to");
  EXPECT_EQ(contents(program), original);
  EXPECT_FALSE(exists(program + ".old"));
}

// A ".old" that cannot be removed stops the link and the fallback rename
// alike: the program stays, and the new file goes.
TEST_F(InstallProgram, ProgramThatCannotBeMovedAsideStaysInPlace) {
  ASSERT_EQ(::mkdir((program + ".old").c_str(), 0755), 0);
  nvtest::put(program + ".old/x", "");
  EXPECT_EQ(nv::installProgramFile(program, kNewProgram), "the running Norvale could not be moved aside");
  EXPECT_EQ(contents(program), original);
  EXPECT_EQ(nvtest::permissions(program), 0750u);
  EXPECT_FALSE(exists(program + ".new"));
}

TEST_F(InstallProgram, MissingProgramFileWritesNothing) {
  ASSERT_EQ(::unlink(program.c_str()), 0);
  EXPECT_EQ(nv::installProgramFile(program, kNewProgram), "the running Norvale could not be moved aside");
  EXPECT_FALSE(exists(program));
  EXPECT_FALSE(exists(program + ".new"));
  EXPECT_FALSE(exists(program + ".old"));
}

// A program path that could not be read must not turn into a ".old" in the
// working folder.
TEST_F(InstallProgram, UnknownProgramPathRemovesNothing) {
  char* const workingFolder = ::getcwd(nullptr, 0);
  ASSERT_EQ(::chdir(folder.c_str()), 0);
  nvtest::put(".old", "a file of the user's");
  nv::removeOldProgramFile("");
  EXPECT_EQ(contents(folder + "/.old"), "a file of the user's");
  EXPECT_EQ(::chdir(workingFolder), 0);
  std::free(workingFolder);
}

// The restarted program gets no arguments (no document) and none of this
// process's descriptors beyond the standard three.
TEST_F(InstallProgram, RestartStartsTheProgramWithNoArgumentsOrDescriptors) {
  const int inherited = ::open(program.c_str(), O_RDONLY);  // no O_CLOEXEC
  ASSERT_GE(::dup2(inherited, 50), 0);
  const std::string report = folder + "/started";
  nvtest::put(program, "#!/bin/sh\n[ -e /proc/$$/fd/50 ] && fd=open || fd=closed\necho \"$# $fd\" > '" + report +
                           ".part'\nmv '" + report + ".part' '" + report + "'\n");
  nv::restartProgram(program);
  ::close(50);
  ::close(inherited);
  // The report appears once the started script has run; a busy machine may take a while.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!exists(report) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(contents(report), "0 closed\n");
}

}  // namespace
