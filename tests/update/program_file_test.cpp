#include "update/program_file.h"

#include "update/install_lock.h"

#include "program_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sstream>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using nvtest::contents;
using nvtest::exists;

const std::string kNewProgram = nvtest::markedProgram(nv::kNorvaleBuild + 1);
// The end of a new file's name as an install makes it beside the program.
const std::string kNewFile = ".new.nv-0123456789ab";

std::string notNewerThanInstalled(int build, int installed) {
  return "the download (build " + std::to_string(build) + ") is not newer than the installed Norvale (build " +
         std::to_string(installed) + "), so it was not installed";
}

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

// While one install holds the lock, another is refused and changes nothing,
// not even the new file the holder is writing.
TEST_F(InstallProgram, SecondInstallWhileOneHoldsTheLockIsRefused) {
  const int held = ::open((program + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  nvtest::put(program + kNewFile, "half a program");
  EXPECT_EQ(nv::installProgramFile(program, kNewProgram), "another update of Norvale is being installed");
  EXPECT_EQ(contents(program), original);
  EXPECT_EQ(nvtest::entries(folder), (std::vector<std::string>{"norvale", "norvale.lock", "norvale" + kNewFile}));
  ::close(held);
}

// The file in place decides as much as the running build: another copy may
// have installed a newer build since this one started, and a file whose
// build cannot be read is not replaced.
TEST_F(InstallProgram, ReplacesOnlyAnOlderBuildInPlace) {
  const std::string unknown = "the installed Norvale's build could not be read, so the download was not installed";
  struct Case {
    const char* name;
    std::string installed;
    std::string error;  // empty: installed
  };
  const Case cases[] = {
      {"older build", nvtest::markedProgram(nv::kNorvaleBuild - 1), ""},
      {"the same build", kNewProgram, notNewerThanInstalled(nv::kNorvaleBuild + 1, nv::kNorvaleBuild + 1)},
      {"a newer build", nvtest::markedProgram(nv::kNorvaleBuild + 2),
       notNewerThanInstalled(nv::kNorvaleBuild + 1, nv::kNorvaleBuild + 2)},
      {"no marker", "#!/bin/sh\necho norvale 0.3.2\n", unknown},
      {"two markers", nvtest::elfWithNotes(nvtest::bytesOf(nvtest::markerNote(1, nv::kNorvalePlatform)) +
                                           nvtest::bytesOf(nvtest::markerNote(2, nv::kNorvalePlatform))),
       unknown},
      {"another platform", nvtest::markedProgram(nv::kNorvaleBuild - 1, "linux-riscv64"), unknown},
      {"empty", "", unknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::system(("rm -f '" + program + "'*").c_str());
    nvtest::put(program, c.installed);
    ::chmod(program.c_str(), 0750);
    EXPECT_EQ(nv::installProgramFile(program, kNewProgram), c.error);
    if (c.error.empty()) {
      EXPECT_EQ(contents(program), kNewProgram);
      EXPECT_EQ(contents(program + ".old"), c.installed);
    } else {
      EXPECT_EQ(contents(program), c.installed);
      EXPECT_EQ(nvtest::entries(folder), std::vector<std::string>{"norvale"});
    }
  }
}

// Installs one after another, as copies of the same build each make theirs:
// the same build again is refused, and ".old" always holds the file that the
// last install replaced.
TEST_F(InstallProgram, OldFileIsAlwaysTheOneReplaced) {
  const std::string later = nvtest::markedProgram(nv::kNorvaleBuild + 2);
  EXPECT_EQ(nv::installProgramFile(program, kNewProgram), "");
  EXPECT_EQ(nv::installProgramFile(program, kNewProgram),
            notNewerThanInstalled(nv::kNorvaleBuild + 1, nv::kNorvaleBuild + 1));
  EXPECT_EQ(contents(program + ".old"), original);
  EXPECT_EQ(nv::installProgramFile(program, later), "");
  EXPECT_EQ(contents(program), later);
  EXPECT_EQ(contents(program + ".old"), kNewProgram);
  EXPECT_EQ(nvtest::entries(folder), (std::vector<std::string>{"norvale", "norvale.old"}));
}

// An install stopped part-way leaves its new file behind; the next one
// removes such files of this user, and nothing else: no name of another
// form (a user's own "new" files among them), no second name of a file, no
// link (nor what it points to), no folder, no file of another user.
TEST_F(InstallProgram, RemovesTheNewFilesOfStoppedInstalls) {
  const std::vector<std::string> stale = {"norvale" + kNewFile, "norvale.new.nv-fedcba987654"};
  for (const std::string& name : stale) nvtest::put(folder + "/" + name, std::string(1000, 'x'));
  std::vector<std::string> kept = {"norvale.new",
                                   "norvale.new.backup",
                                   "norvale.new.beta01",
                                   "norvale.new.a1B2c3",
                                   "norvale.new.nv-0123456789AB",
                                   "norvale.new.nv-0123456789a",
                                   "norvale.new.nv-0123456789abc",
                                   "norvale.new.nv-0123456789a ",
                                   "other" + kNewFile,
                                   "victim"};
  for (const std::string& name : kept) nvtest::put(folder + "/" + name, "keep");
  ASSERT_EQ(::link((folder + "/norvale.new.backup").c_str(), (program + ".new.nv-111111111111").c_str()), 0);
  ASSERT_EQ(::symlink((folder + "/victim").c_str(), (program + ".new.nv-222222222222").c_str()), 0);
  ASSERT_EQ(::mkdir((program + ".new.nv-333333333333").c_str(), 0700), 0);
  kept.insert(kept.end(),
              {"norvale.new.nv-111111111111", "norvale.new.nv-222222222222", "norvale.new.nv-333333333333"});
  if (::geteuid() == 0) {
    nvtest::put(program + ".new.nv-444444444444", "another user's");
    ASSERT_EQ(::chown((program + ".new.nv-444444444444").c_str(), 65534, 65534), 0);
    kept.push_back("norvale.new.nv-444444444444");
  }
  EXPECT_EQ(nv::installProgramFile(program, kNewProgram), "");
  kept.insert(kept.end(), {"norvale", "norvale.old"});
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(nvtest::entries(folder), kept);
  EXPECT_EQ(contents(folder + "/victim"), "keep");
  EXPECT_EQ(contents(folder + "/norvale.new.backup"), "keep");
  EXPECT_EQ(contents(program), kNewProgram);
}

// A file that does not start here is removed before anything is put in
// place; the headers alone cannot tell.
TEST_F(InstallProgram, ProgramThatDoesNotStartHereChangesNothing) {
  nvtest::ElfShape absentLoader;
  absentLoader.interpreter = "/lib64/ld-norvale-absent.so.1";
  const std::pair<const char*, std::string> cases[] = {
      {"absent loader", nvtest::markedProgram(nv::kNorvaleBuild + 1, nv::kNorvalePlatform, absentLoader)},
      {"crash at start", nvtest::markedProgram(nv::kNorvaleBuild + 1, nvtest::Behaviour{"", true})},
      {"segment smaller in memory than in the file",
       nvtest::withSegments(kNewProgram, PT_LOAD, [](Elf64_Phdr& p) { p.p_memsz = p.p_filesz - 1; })},
      {"another build printed",
       nvtest::markedProgram(nv::kNorvaleBuild + 1,
                             nvtest::Behaviour{nv::markerLine(nv::kNorvaleBuild + 2, nv::kNorvalePlatform)})},
  };
  for (const auto& [name, file] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(nv::installProgramFile(program, file),
              "the download cannot run on this system, so it was not installed");
    expectUntouched();
  }
}

// Start-up removes ".old" only while no install may still need it: not
// while the lock is held, nor while an install is under way.
TEST_F(InstallProgram, OldFileStaysWhileTheLockIsHeld) {
  nvtest::put(program + ".old", "previous");
  {
    nv::InstallLock held(program);
    ASSERT_EQ(held.take(), "");
    nv::removeOldProgramFile(program);
    EXPECT_EQ(contents(program + ".old"), "previous");
  }
  nv::removeOldProgramFile(program);
  EXPECT_EQ(nvtest::entries(folder), std::vector<std::string>{"norvale"});
}

// pid of a child of this process in `state` (as /proc shows it) whose
// process group is `group` (any when 0) and whose program file's name starts
// with `program`, or 0.
pid_t childOfThisProcess(char state, pid_t group, const std::string& program) {
  for (const std::string& name : nvtest::entries("/proc")) {
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string stat = contents("/proc/" + name + "/stat");
    const size_t end = stat.rfind(')');
    if (end == std::string::npos) continue;
    std::istringstream fields(stat.substr(end + 2));
    char seen = 0;
    pid_t parent = 0;
    pid_t itsGroup = 0;
    if (!(fields >> seen >> parent >> itsGroup) || seen != state || parent != ::getpid()) continue;
    if (group != 0 && itsGroup != group) continue;
    char file[4096];
    const ssize_t length = ::readlink(("/proc/" + name + "/exe").c_str(), file, sizeof file);
    if (length > 0 && std::string(file, static_cast<size_t>(length)).rfind(program, 0) == 0) return std::stoi(name);
  }
  return 0;
}

pid_t stoppedChild() { return childOfThisProcess('T', 0, ""); }

TEST_F(InstallProgram, OldFileStaysWhileAnInstallRuns) {
  nvtest::put(program + ".old", "previous");
  // The new program stops itself when the install starts it, before it
  // answers; the install waits for it, holding the lock.
  const std::string stopping = nvtest::markedProgram(
      nv::kNorvaleBuild + 1, nvtest::Behaviour{nv::markerLine(nv::kNorvaleBuild + 1, nv::kNorvalePlatform), false, true});
  std::string error = "not finished";
  std::thread install([&] { error = nv::installProgramFile(program, stopping); });
  pid_t started = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while ((started = stoppedChild()) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_NE(started, 0) << "the install did not start the new program";
  nv::removeOldProgramFile(program);
  EXPECT_EQ(contents(program + ".old"), "previous");
  if (started != 0) ::kill(started, SIGCONT);
  install.join();
  EXPECT_EQ(error, "");
  EXPECT_EQ(contents(program), stopping);
  EXPECT_EQ(contents(program + ".old"), original);
}

// A program that leaves the process group the install gave it and hangs is
// killed all the same at the time limit: the install refuses it as any
// program that does not start, and gives the lock back.
TEST_F(InstallProgram, ProgramThatLeavesItsGroupAndHangsIsKilled) {
  nvtest::Behaviour leaving;
  leaving.leavesGroupAndHangs = true;
  const std::string hanging = nvtest::markedProgram(nv::kNorvaleBuild + 1, leaving);
  const std::string newFile = program + ".new.nv-";
  // The limit is doubled until the program got as far as leaving its group
  // (seen in /proc: it hangs in this process's group) before it ran out,
  // which a busy machine may take a while to do.
  bool left = false;
  for (std::chrono::milliseconds limit(250); !left; limit *= 2) {
    ASSERT_LT(limit.count(), 60000);
    std::atomic<bool> done{false};
    std::string error;
    std::thread install([&] {
      error = nv::installProgramFile(program, hanging, limit);
      done = true;
    });
    pid_t moved = 0;
    auto giveUp = std::chrono::steady_clock::time_point::max();
    while (!done && std::chrono::steady_clock::now() < giveUp) {
      if (moved == 0 && (moved = childOfThisProcess('S', ::getpgrp(), newFile)) != 0)
        giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const bool hung = !done;
    if (hung) ::kill(moved, SIGKILL);  // lets the install go on, so the test ends
    install.join();
    ASSERT_FALSE(hung) << "the install waited for ever for a program outside its group";
    left = moved != 0;
    EXPECT_EQ(error, "the download cannot run on this system, so it was not installed");
    expectUntouched();
  }
  EXPECT_EQ(nv::installProgramFile(program, kNewProgram), "");
}

// A launcher may start the program with SIGCHLD ignored (or with
// SA_NOCLDWAIT), so that the system reaps children unasked: a good program
// still passes its trial and is installed.
TEST_F(InstallProgram, InstallsWhenChildSignalsWereIgnoredAtStart) {
  struct sigaction before {};
  ASSERT_EQ(::sigaction(SIGCHLD, nullptr, &before), 0);
  struct Case {
    const char* name;
    void (*handler)(int);
    int flags;
  };
  for (const Case& c : {Case{"ignored", SIG_IGN, 0}, Case{"no zombies", SIG_DFL, SA_NOCLDWAIT}}) {
    SCOPED_TRACE(c.name);
    std::system(("rm -f '" + program + "'*").c_str());
    nvtest::put(program, original);
    ::chmod(program.c_str(), 0750);
    struct sigaction inherited {};
    inherited.sa_handler = c.handler;
    inherited.sa_flags = c.flags;
    ASSERT_EQ(::sigaction(SIGCHLD, &inherited, nullptr), 0);
    EXPECT_EQ(nv::installProgramFile(program, kNewProgram), "");
    EXPECT_EQ(contents(program), kNewProgram);
  }
  ::sigaction(SIGCHLD, &before, nullptr);
}

// Installs started together, each with its own large file of the same
// build: every one either installs completely or is refused, and the
// program file ends up as exactly one of them with the original's
// permission bits, and ".old" as the original.
TEST_F(InstallProgram, InstallsStartedTogetherNeverMixTheirFiles) {
  constexpr int kInstalls = 4;
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    std::vector<std::string> files;
    for (int i = 0; i < kInstalls; ++i) files.push_back(kNewProgram + std::string(4 << 20, static_cast<char>('a' + i)));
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

    // One build is offered, so one install puts it in place; any that
    // comes after finds it there.
    const std::string refusals[] = {"another update of Norvale is being installed",
                                    notNewerThanInstalled(nv::kNorvaleBuild + 1, nv::kNorvaleBuild + 1)};
    int installed = 0;
    for (const std::string& error : errors) {
      if (error.empty()) {
        ++installed;
      } else {
        EXPECT_TRUE(error == refusals[0] || error == refusals[1]) << error;
      }
    }
    EXPECT_EQ(installed, 1);
    const std::string now = contents(program);
    EXPECT_NE(std::find(files.begin(), files.end(), now), files.end());
    EXPECT_EQ(nvtest::permissions(program), 0750u);
    EXPECT_EQ(contents(program + ".old"), original);
    EXPECT_EQ(nvtest::entries(folder), (std::vector<std::string>{"norvale", "norvale.old"}));
    nvtest::put(program, original);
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
