#include "update/program_file.h"

#include "program_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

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
  EXPECT_EQ(nvtest::entries(folder), (std::vector<std::string>{"norvale", "norvale.old"}));

  nv::removeOldProgramFile(program);
  EXPECT_FALSE(exists(program + ".old"));
  EXPECT_EQ(contents(program), kNewProgram);
}

// Links planted beside the program file are never written through: one at
// the old fixed ".new" name is not used at all, one as the lock file stops
// the install.
TEST_F(InstallProgram, DoesNotWriteThroughPlantedLinks) {
  const std::string victim = folder + "/victim";
  struct Case {
    const char* suffix;
    std::string error;
    std::string result;
  };
  for (const Case& c : {Case{".new", "", kNewProgram},
                        Case{".lock", "Norvale's folder cannot be written to", original}}) {
    SCOPED_TRACE(c.suffix);
    nvtest::put(program, original);
    nvtest::put(victim, "precious");
    ASSERT_EQ(::symlink(victim.c_str(), (program + c.suffix).c_str()), 0);
    EXPECT_EQ(nv::installProgramFile(program, kNewProgram), c.error);
    EXPECT_EQ(contents(victim), "precious");
    EXPECT_EQ(contents(program), c.result);
    ::unlink((program + c.suffix).c_str());
  }
}

// Holding a file in the way with a non-empty folder works even for root,
// which no permission bit stops.
TEST_F(InstallProgram, LockFileThatCannotBeMadeChangesNothing) {
  ASSERT_EQ(::mkdir((program + ".lock").c_str(), 0755), 0);
  nvtest::put(program + ".lock/x", "");
  EXPECT_EQ(nv::installProgramFile(program, kNewProgram), "Norvale's folder cannot be written to");
  EXPECT_EQ(contents(program), original);
  EXPECT_EQ(nvtest::entries(folder), (std::vector<std::string>{"norvale", "norvale.lock"}));
}

// A file size limit makes the write fail even for root; what was written goes.
TEST_F(InstallProgram, NewFileThatCannotBeWrittenChangesNothing) {
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit tight = before;
  tight.rlim_cur = 8;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
  const std::string error = nv::installProgramFile(program, kNewProgram);
  ::setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_EQ(error, "Norvale's folder cannot be written to");
  expectUntouched();
}

// While one install holds the lock, another is refused and changes nothing.
TEST_F(InstallProgram, SecondInstallWhileOneHoldsTheLockIsRefused) {
  const int held = ::open((program + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  EXPECT_EQ(nv::installProgramFile(program, kNewProgram), "another update of Norvale is being installed");
  EXPECT_EQ(contents(program), original);
  EXPECT_EQ(nvtest::entries(folder), (std::vector<std::string>{"norvale", "norvale.lock"}));
  ::close(held);
}

// Installs started together, each with its own large file: every one either
// installs completely or is refused, and the program file ends up as exactly
// one of them with the original's permission bits.
TEST_F(InstallProgram, InstallsStartedTogetherNeverMixTheirFiles) {
  constexpr int kInstalls = 4;
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    std::vector<std::string> files;
    for (int i = 0; i < kInstalls; ++i) files.push_back(std::string(4 << 20, static_cast<char>('a' + i)) + "end");
    std::vector<std::string> errors(kInstalls);
    std::mutex mutex;
    std::condition_variable ready;
    int waiting = 0;
    std::vector<std::thread> installs;
    for (int i = 0; i < kInstalls; ++i) {
      installs.emplace_back([&, i] {
        {
          std::unique_lock<std::mutex> lock(mutex);
          if (++waiting == kInstalls) ready.notify_all();
          ready.wait(lock, [&] { return waiting == kInstalls; });
        }
        errors[i] = nv::installProgramFile(program, files[i]);
      });
    }
    for (std::thread& install : installs) install.join();

    int installed = 0;
    for (const std::string& error : errors) {
      if (error.empty()) ++installed;
      else EXPECT_EQ(error, "another update of Norvale is being installed");
    }
    EXPECT_GE(installed, 1);
    const std::string now = contents(program);
    EXPECT_NE(std::find(files.begin(), files.end(), now), files.end());
    EXPECT_EQ(nvtest::permissions(program), 0750u);
    EXPECT_EQ(nvtest::entries(folder), (std::vector<std::string>{"norvale", "norvale.old"}));
  }
}

// A ".old" that cannot be removed stops the link and the fallback rename
// alike: the program stays, and the new file goes.
TEST_F(InstallProgram, ProgramThatCannotBeMovedAsideStaysInPlace) {
  ASSERT_EQ(::mkdir((program + ".old").c_str(), 0755), 0);
  nvtest::put(program + ".old/x", "");
  EXPECT_EQ(nv::installProgramFile(program, kNewProgram), "the running Norvale could not be moved aside");
  EXPECT_EQ(contents(program), original);
  EXPECT_EQ(nvtest::permissions(program), 0750u);
  EXPECT_EQ(nvtest::entries(folder), (std::vector<std::string>{"norvale", "norvale.old"}));
}

TEST_F(InstallProgram, MissingProgramFileWritesNothing) {
  ASSERT_EQ(::unlink(program.c_str()), 0);
  EXPECT_EQ(nv::installProgramFile(program, kNewProgram), "the running Norvale could not be moved aside");
  EXPECT_EQ(nvtest::entries(folder), std::vector<std::string>{});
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
