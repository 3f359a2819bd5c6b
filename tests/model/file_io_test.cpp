#include "model/file_io.h"

#include "model/bounded_read.h"
#include "model/temporary_file.h"

#include "model/stl_writer.h"
#include "model/threemf.h"
#include "run_command.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <set>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using nvtest::namesIn;

bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

std::string contents(const std::string& path) {
  std::string text = "<unread>";
  nv::readFile(path, text);
  return text;
}

void put(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// A fresh folder per test, removed with everything in it afterwards.
class FileIo : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/nv_file_io_XXXXXX";
    ASSERT_NE(::mkdtemp(templ), nullptr);
    dir = templ;
  }
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
  std::string dir;
};

// The write tests run in both ways a temporary file is made: unnamed, where
// the file system has unnamed files (as the test folder's does here), and
// named, as on file systems without them.
class FileWrite : public FileIo, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    FileIo::SetUp();
    nv::setUnnamedTemporaryFiles(GetParam());
  }
  void TearDown() override {
    nv::setUnnamedTemporaryFiles(true);
    FileIo::TearDown();
  }
  // Whether this write's temporary file really has no name while written.
  bool unnamed() const {
    const int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
    return GetParam() && fd >= 0;
  }
};

INSTANTIATE_TEST_SUITE_P(TemporaryFiles, FileWrite, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Unnamed" : "Named"; });

TEST_P(FileWrite, WritesReplacesAndLeavesNoTemporaryFile) {
  const std::string path = dir + "/part.norvale";
  EXPECT_TRUE(nv::writeFileAtomic(path, ""));
  EXPECT_EQ(contents(path), "");
  EXPECT_TRUE(nv::writeFileAtomic(path, "first, longer content"));
  EXPECT_TRUE(nv::writeFileAtomic(path, std::string("se\0cond", 7)));
  EXPECT_EQ(contents(path), std::string("se\0cond", 7));
  EXPECT_EQ(namesIn(dir), std::set<std::string>{"part.norvale"});
}

TEST_P(FileWrite, WritesUnderNonAsciiNames) {
  const std::string folder = dir + "/Ma\xC3\x9F" "e";
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  const std::string path = folder + "/\xE2\x82\xAC.norvale";
  EXPECT_TRUE(nv::writeFileAtomic(path, "bytes"));
  EXPECT_EQ(contents(path), "bytes");
}

TEST_P(FileWrite, FailedWritesLeaveTheTargetAlone) {
  // A missing folder: nothing is created.
  EXPECT_FALSE(nv::writeFileAtomic(dir + "/missing/part.norvale", "x"));
  EXPECT_FALSE(exists(dir + "/missing"));

  // A target the rename cannot replace (a folder that is not empty): the
  // target stays, and so does nothing of the new content.
  const std::string target = dir + "/busy";
  ASSERT_EQ(::mkdir(target.c_str(), 0755), 0);
  put(target + "/inside", "old");
  EXPECT_FALSE(nv::writeFileAtomic(target, "new content"));
  EXPECT_EQ(contents(target + "/inside"), "old");
  EXPECT_EQ(namesIn(dir), std::set<std::string>{"busy"});
}

// Files and links beside the target under the names a person or another
// program might choose for a temporary file are neither used nor removed:
// names near the form of a write's own, and, under that form, what no
// write of this program leaves (a link and what it leads to, a folder, a
// pipe, a file with a second name, another user's file). Only a file that
// a write cut short left is removed.
TEST_P(FileWrite, LeavesOtherFilesBesideTheTargetAlone) {
  const std::string path = dir + "/part.norvale";
  const std::string victim = dir + "/victim";
  put(victim, "precious");
  ASSERT_EQ(::symlink(victim.c_str(), (path + ".tmp").c_str()), 0);
  put(path + "~", "a backup");
  std::set<std::string> kept = {"part.norvale", "part.norvale.tmp", "part.norvale~", "victim"};
  for (const char* name : {".nv-0123456789ABCDEF.tmp", ".nv-0123456789abcde.tmp", ".nv-0123456789abcdef0.tmp",
                           ".nv-0123456789abcdeg.tmp", ".nv-0123456789abcdef.tmp~", "nv-0123456789abcdef.tmp",
                           ".nv-0123456789abcdef.TMP", ".nv_0123456789abcdef.tmp", ".nv-0123456789abcdef.tmp.tmp"}) {
    put(dir + "/" + name, "a user's");
    kept.insert(name);
  }
  const auto form = [&](char digit) { return "/.nv-" + std::string(16, digit) + ".tmp"; };
  ASSERT_EQ(::symlink(victim.c_str(), (dir + form('1')).c_str()), 0);
  ASSERT_EQ(::mkdir((dir + form('2')).c_str(), 0700), 0);
  ASSERT_EQ(::mkfifo((dir + form('3')).c_str(), 0600), 0);
  ASSERT_EQ(::link((path + "~").c_str(), (dir + form('4')).c_str()), 0);
  std::string others = "1234";
  if (::geteuid() == 0) {
    put(dir + form('5'), "another user's");
    ASSERT_EQ(::chown((dir + form('5')).c_str(), 65534, 65534), 0);
    others += '5';
  }
  for (const char digit : others) kept.insert(form(digit).substr(1));
  put(dir + form('f'), "left by a write cut short");

  EXPECT_TRUE(nv::writeFileAtomic(path, "model"));
  EXPECT_EQ(contents(victim), "precious");
  EXPECT_EQ(contents(path + "~"), "a backup");
  EXPECT_EQ(contents(dir + "/.nv-0123456789abcdef.tmp~"), "a user's");
  EXPECT_EQ(contents(path), "model");
  EXPECT_EQ(namesIn(dir), kept);
}

// The writer in a forked child: at `stopStep` it says so through `stopSignal`
// and waits to be killed.
nv::WriteStep stopStep;
int stopSignal = -1;

void reportAndWait(nv::WriteStep step) {
  if (step != stopStep) return;
  const char stopped = 's';
  if (::write(stopSignal, &stopped, 1) != 1) ::_exit(2);
  for (;;) ::pause();
}

// A write killed part-way (kill -9, as a crash ends it) leaves at most its
// temporary file, and the next write in the folder, of any file, removes
// it; the target keeps its old content throughout. While the bytes are
// written an unnamed file has no name to leave; once whole it has one, for
// the rename.
TEST_P(FileWrite, AWriteKilledPartWayLeavesNothingTheNextWriteKeeps) {
  const std::string path = dir + "/part.3mf";
  ASSERT_TRUE(nv::writeFileAtomic(path, "old"));
  const std::string bytes(1 << 20, 'n');
  struct Case {
    nv::WriteStep step;
    size_t left;
  };
  for (const Case& c : {Case{nv::WriteStep::Created, unnamed() ? 0u : 1u}, Case{nv::WriteStep::Flushed, 1u}}) {
    SCOPED_TRACE(static_cast<int>(c.step));
    int stop[2];
    ASSERT_EQ(::pipe2(stop, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      stopStep = c.step;
      stopSignal = stop[1];
      nv::setWriteStepHook(reportAndWait);
      nv::writeFileAtomic(path, bytes);
      ::_exit(1);
    }
    ::close(stop[1]);
    // A child that never gets there (or ends) fails the test, not the run.
    pollfd ready{stop[0], POLLIN, 0};
    char stopped = 0;
    const bool reached = ::poll(&ready, 1, 60000) == 1 && ::read(stop[0], &stopped, 1) == 1;
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(stop[0]);
    ASSERT_TRUE(reached) << "the killed writer did not reach its step";
    EXPECT_EQ(contents(path), "old");
    EXPECT_EQ(namesIn(dir).size(), 1 + c.left);
    EXPECT_TRUE(nv::writeFileAtomic(dir + "/other.stl", "other"));
    EXPECT_EQ(namesIn(dir), (std::set<std::string>{"part.3mf", "other.stl"}));
    ::unlink((dir + "/other.stl").c_str());
  }
}

// One writer held at a step of its write by another thread of the test.
struct Hold {
  nv::WriteStep at;
  std::mutex mutex;
  std::condition_variable changed;
  bool reached = false;
  bool released = false;
};
Hold* hold = nullptr;
thread_local bool heldWriter = false;

void holdAtStep(nv::WriteStep step) {
  if (!heldWriter || step != hold->at) return;
  std::unique_lock<std::mutex> lock(hold->mutex);
  hold->reached = true;
  hold->changed.notify_all();
  hold->changed.wait(lock, [] { return hold->released; });
}

// A live writer's temporary file is its own until its rename: a write of
// another file in the folder meanwhile, which clears leftovers, leaves it
// alone at every step, and the held writer then puts its bytes in place.
TEST_P(FileWrite, AnotherWriteLeavesALiveWritersTemporaryFileAlone) {
  const std::string path = dir + "/part.norvale";
  nv::setWriteStepHook(holdAtStep);
  for (const nv::WriteStep step : {nv::WriteStep::Created, nv::WriteStep::Flushed}) {
    SCOPED_TRACE(static_cast<int>(step));
    Hold local;
    local.at = step;
    hold = &local;
    const std::string bytes = "saved at step " + std::to_string(static_cast<int>(step));
    bool written = false;
    std::thread writer([&] {
      heldWriter = true;
      written = nv::writeFileAtomic(path, bytes);
    });
    std::set<std::string> during;
    {
      std::unique_lock<std::mutex> lock(local.mutex);
      local.changed.wait(lock, [&] { return local.reached; });
      during = namesIn(dir);
    }
    EXPECT_TRUE(nv::writeFileAtomic(dir + "/other.stl", "other"));
    during.insert("other.stl");
    EXPECT_EQ(namesIn(dir), during);
    {
      std::lock_guard<std::mutex> lock(local.mutex);
      local.released = true;
      local.changed.notify_all();
    }
    writer.join();
    EXPECT_TRUE(written);
    EXPECT_EQ(contents(path), bytes);
    EXPECT_EQ(namesIn(dir), (std::set<std::string>{"part.norvale", "other.stl"}));
  }
  nv::setWriteStepHook(nullptr);
}

mode_t modeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A user who made a model private keeps it private across saves.
TEST_P(FileWrite, ReplacedFilesKeepTheirPermissions) {
  const std::string path = dir + "/part.norvale";
  for (const mode_t mode : {0600, 0640, 0755, 0444}) {
    SCOPED_TRACE(mode);
    ASSERT_TRUE(nv::writeFileAtomic(path, "old"));
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    EXPECT_TRUE(nv::writeFileAtomic(path, "new"));
    EXPECT_EQ(modeOf(path), mode);
    EXPECT_EQ(contents(path), "new");
  }
  // A new file gets the usual mode for the user's umask, or is the owner's
  // alone when it is private, whatever the umask.
  const mode_t umask = ::umask(0);
  EXPECT_TRUE(nv::writeFileAtomic(dir + "/private.xbel", "x", nv::NewFile::Private));
  ::umask(umask);
  EXPECT_EQ(modeOf(dir + "/private.xbel"), 0600u);
  EXPECT_TRUE(nv::writeFileAtomic(dir + "/new.norvale", "x"));
  EXPECT_EQ(modeOf(dir + "/new.norvale"), 0666 & ~umask);
}

TEST_P(FileWrite, StreamsPiecesAndPatchesWrittenBytes) {
  const std::string path = dir + "/part.stl";
  EXPECT_TRUE(nv::streamFileAtomic(path, [](nv::ByteSink& sink) {
    sink.append("hello ", 6);
    sink.append("world", 5);
    EXPECT_EQ(sink.size(), 11u);
    sink.patch(0, "J", 1);
  }));
  EXPECT_EQ(contents(path), "Jello world");

  // A writer that gives up part-way leaves the old file and no trace.
  EXPECT_THROW(nv::streamFileAtomic(path,
                                    [](nv::ByteSink& sink) {
                                      sink.append("partial", 7);
                                      throw std::runtime_error("cannot go on");
                                    }),
               std::runtime_error);
  EXPECT_EQ(contents(path), "Jello world");
  EXPECT_EQ(namesIn(dir), std::set<std::string>{"part.stl"});
}

// A disk that fills up part-way (here a file size limit): the writer stops at
// the first write that fails instead of formatting the rest, the save fails,
// and the old file stays with no trace of the new one.
TEST_P(FileWrite, AWriteThatFailsStopsTheWriterAndKeepsTheOldFile) {
  const std::string path = dir + "/part.stl";
  ASSERT_TRUE(nv::writeFileAtomic(path, "old"));
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  rlimit limit = old;
  limit.rlim_cur = 1 << 20;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  const std::string chunk(64 << 10, 'x');
  int pieces = 0;
  const bool saved = nv::streamFileAtomic(path, [&](nv::ByteSink& sink) {
    for (; pieces < 1000; ++pieces) sink.append(chunk.data(), chunk.size());
  });
  ::setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_FALSE(saved);
  EXPECT_LE(pieces, 17);
  EXPECT_EQ(contents(path), "old");
  EXPECT_EQ(namesIn(dir), std::set<std::string>{"part.stl"});
}

TEST_F(FileIo, ReadsWholeFiles) {
  std::string big(65537, 'a');
  big[65536] = 'z';
  big[100] = '\0';
  put(dir + "/big", big);
  put(dir + "/empty", "");
  std::string out = "previous";
  EXPECT_TRUE(nv::readFile(dir + "/big", out));
  EXPECT_EQ(out, big);
  EXPECT_TRUE(nv::readFile(dir + "/empty", out));
  EXPECT_EQ(out, "");
}

TEST_F(FileIo, FailedReadsLeaveTheCallersTextAlone) {
  std::string out = "previous";
  EXPECT_FALSE(nv::readFile(dir + "/missing", out));
  EXPECT_EQ(out, "previous");
}

// A pipe would keep the reader waiting for a writer for good, /dev/zero
// never ends, and a folder has no text: each is refused with a reason before
// anything is read, also behind a link. A link to a file reads the file.
TEST_F(FileIo, ReadsFilesOnlyAndSaysWhyOtherwise) {
  const std::string fifo = dir + "/pipe.norvale";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string linkToFifo = dir + "/linked.norvale";
  ASSERT_EQ(::symlink("pipe.norvale", linkToFifo.c_str()), 0);
  for (const std::string& path : {fifo, linkToFifo, std::string("/dev/zero"), dir}) {
    SCOPED_TRACE(path);
    std::string out = "previous";
    try {
      nv::readFile(path, out);
      ADD_FAILURE() << "read";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()),
                "Could not read " + path + ". It is a folder, a pipe or a device, not a file.");
    }
    EXPECT_EQ(out, "previous");
  }
  put(dir + "/part.norvale", "model");
  ASSERT_EQ(::symlink((dir + "/part.norvale").c_str(), (dir + "/link.norvale").c_str()), 0);
  EXPECT_EQ(contents(dir + "/link.norvale"), "model");
}

std::string linkText(const std::string& path) {
  char text[4096];
  const ssize_t n = ::readlink(path.c_str(), text, sizeof text);
  return n < 0 ? "<no link>" : std::string(text, static_cast<size_t>(n));
}

// A file saved through a symbolic link (or a chain of them, relative or
// absolute) is replaced in its own folder, with its permission bits, and
// every link stays as it was.
TEST_P(FileWrite, WritesThroughLinksIntoTheLinkedFile) {
  ASSERT_EQ(::mkdir((dir + "/models").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((dir + "/desk").c_str(), 0755), 0);
  const std::string real = dir + "/models/real.norvale";
  put(real, "old");
  ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
  const std::string link = dir + "/desk/part.norvale";
  ASSERT_EQ(::symlink("../models/real.norvale", link.c_str()), 0);
  const std::string outer = dir + "/outer.norvale";
  ASSERT_EQ(::symlink(link.c_str(), outer.c_str()), 0);

  for (const std::string& path : {link, outer}) {
    SCOPED_TRACE(path);
    EXPECT_TRUE(nv::writeFileAtomic(path, "new through " + path));
    EXPECT_EQ(contents(real), "new through " + path);
    EXPECT_EQ(modeOf(real), 0640u);
    EXPECT_EQ(linkText(link), "../models/real.norvale");
    EXPECT_EQ(linkText(outer), link);
    EXPECT_EQ(namesIn(dir + "/models"), std::set<std::string>{"real.norvale"});
    EXPECT_EQ(namesIn(dir + "/desk"), std::set<std::string>{"part.norvale"});
  }
}

// A link that leads to no file yet gets the file made where it points, as
// writing through the link would, but only in a folder that exists; a link
// to something that is not a file, or one that loops, is never replaced.
TEST_P(FileWrite, LinksToNothingOrToWhatIsNotAFile) {
  const std::string fresh = dir + "/fresh.xbel";
  ASSERT_EQ(::symlink("fresh-target.xbel", fresh.c_str()), 0);
  EXPECT_TRUE(nv::writeFileAtomic(fresh, "list", nv::NewFile::Private));
  EXPECT_EQ(contents(dir + "/fresh-target.xbel"), "list");
  EXPECT_EQ(modeOf(dir + "/fresh-target.xbel"), 0600u);
  EXPECT_EQ(linkText(fresh), "fresh-target.xbel");

  const std::string fifo = dir + "/pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(::mkdir((dir + "/folder").c_str(), 0755), 0);
  ASSERT_EQ(::symlink("loop-b", (dir + "/loop-a").c_str()), 0);
  ASSERT_EQ(::symlink("loop-a", (dir + "/loop-b").c_str()), 0);
  for (const std::string& target : {std::string("/dev/null"), fifo, dir + "/folder", dir + "/missing/file",
                                    std::string("loop-a")}) {
    SCOPED_TRACE(target);
    const std::string path = dir + "/list.xbel";
    ::unlink(path.c_str());
    ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
    EXPECT_FALSE(nv::writeFileAtomic(path, "list"));
    EXPECT_EQ(linkText(path), target);
    EXPECT_EQ(namesIn(dir), (std::set<std::string>{"fresh.xbel", "fresh-target.xbel", "pipe", "folder", "loop-a",
                                                   "loop-b", "list.xbel"}));
  }
  struct stat st;
  ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_FALSE(exists(dir + "/missing"));
}

// Two writers of one file, run one at a time by turns: each stops at every
// step of its write (and half-way through its bytes) and waits there until
// the test hands it the next turn, so that the test can run them in any
// order it likes.
class Turns {
 public:
  // Lets writer `who` run to its next stop or to its end.
  void run(int who) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (ended_[who]) return;
    turn_ = who;
    changed_.notify_all();
    changed_.wait(lock, [&] { return turn_ == kNobody; });
  }
  // In writer `who`'s thread: gives the turn back and waits for the next.
  void stop(int who) {
    std::unique_lock<std::mutex> lock(mutex_);
    turn_ = kNobody;
    changed_.notify_all();
    changed_.wait(lock, [&] { return turn_ == who; });
  }
  void begin(int who) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return turn_ == who; });
  }
  void end(int who) {
    std::lock_guard<std::mutex> lock(mutex_);
    ended_[who] = true;
    turn_ = kNobody;
    changed_.notify_all();
  }

 private:
  static constexpr int kNobody = -1;
  std::mutex mutex_;
  std::condition_variable changed_;
  int turn_ = kNobody;
  bool ended_[2] = {false, false};
};

Turns* turns = nullptr;
thread_local int writer = -1;
std::string interleavedTarget;
std::string writerBytes[2];
// Whether the target held the writer's own bytes, whole, right after its
// rename; -1 while it has not renamed.
int publishedOwn[2];

void stopAtStep(nv::WriteStep step) {
  if (step == nv::WriteStep::Renamed) publishedOwn[writer] = contents(interleavedTarget) == writerBytes[writer];
  turns->stop(writer);
}

// Every order of the turns of two writers with `first` and `second` turns:
// 0 for a turn of the first writer, 1 for one of the second.
void ordersOf(int first, int second, std::vector<int>& order, std::vector<std::vector<int>>& out) {
  if (first == 0 && second == 0) out.push_back(order);
  for (int who = 0; who < 2; ++who) {
    if ((who == 0 ? first : second) == 0) continue;
    order.push_back(who);
    ordersOf(first - (who == 0), second - (who == 1), order, out);
    order.pop_back();
  }
}

// Two programs saving one file at the same moment (two windows, or two
// openings rewriting the desktop's recent list): whatever the order of
// their steps, each publishes only the bytes it wrote itself, whole, and
// both succeed; the file ends with the bytes of the last rename, and no
// temporary file is left.
TEST_P(FileWrite, TwoWritersOfOneFileEachPublishOnlyTheirOwnBytes) {
  interleavedTarget = dir + "/part.norvale";
  writerBytes[0] = std::string(100000, 'a') + "end of the first";
  writerBytes[1] = std::string(150000, 'b') + "end of the second";
  nv::setWriteStepHook(stopAtStep);
  // Started, created, half written, flushed, renamed: five turns each.
  std::vector<int> order;
  std::vector<std::vector<int>> orders;
  ordersOf(5, 5, order, orders);
  ASSERT_EQ(orders.size(), 252u);
  for (const std::vector<int>& o : orders) {
    std::string trace;
    for (const int who : o) trace += static_cast<char>('A' + who);
    SCOPED_TRACE(trace);
    Turns local;
    turns = &local;
    bool written[2] = {false, false};
    std::vector<std::thread> threads;
    for (int who = 0; who < 2; ++who) {
      publishedOwn[who] = -1;
      threads.emplace_back([&, who] {
        writer = who;
        turns->begin(who);
        written[who] = nv::streamFileAtomic(interleavedTarget, [&](nv::ByteSink& sink) {
          const std::string& bytes = writerBytes[who];
          sink.append(bytes.data(), bytes.size() / 2);
          turns->stop(who);
          sink.append(bytes.data() + bytes.size() / 2, bytes.size() - bytes.size() / 2);
        });
        turns->end(who);
      });
    }
    for (const int who : o) turns->run(who);
    for (std::thread& t : threads) t.join();
    EXPECT_TRUE(written[0] && written[1]);
    EXPECT_EQ(publishedOwn[0], 1);
    EXPECT_EQ(publishedOwn[1], 1);
    // Its fourth turn ends with the rename: the writer whose fourth turn
    // came later renamed last.
    int lastRenamer = 0, turnsSeen[2] = {0, 0};
    for (const int who : o)
      if (++turnsSeen[who] == 4) lastRenamer = who;
    EXPECT_TRUE(contents(interleavedTarget) == writerBytes[lastRenamer]);
    EXPECT_EQ(namesIn(dir), std::set<std::string>{"part.norvale"});
    if (HasFailure()) break;
  }
  nv::setWriteStepHook(nullptr);
}

// The longest name a folder allows (255 bytes) is saved and exported, new
// or replaced: the temporary file beside it has a short name of its own.
TEST_P(FileWrite, WritesUnderTheLongestNameAFolderAllows) {
  const std::string stem(251, 'n');
  nv::BodyMesh triangle;
  triangle.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  triangle.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1};
  triangle.indices = {0, 1, 2};
  const std::string model = dir + "/" + stem + ".nvm", threemf = dir + "/" + stem + ".3mf",
                    stl = dir + "/" + stem + ".stl";
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_TRUE(nv::writeFileAtomic(model, "model " + std::to_string(round)));
    EXPECT_EQ(contents(model), "model " + std::to_string(round));
    EXPECT_TRUE(nv::write3mfFile(threemf, {triangle}));
    EXPECT_EQ(contents(threemf), nv::build3mf({triangle}));
    EXPECT_TRUE(nv::writeStlFile(stl, {triangle}));
    EXPECT_EQ(contents(stl), nv::buildStl({triangle}));
  }
  EXPECT_EQ(namesIn(dir), (std::set<std::string>{stem + ".nvm", stem + ".3mf", stem + ".stl"}));
}

std::string readFailure(const std::string& path, std::string& out, uint64_t limit = nv::kLargestReadFile) {
  try {
    nv::readFile(path, out, limit);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "<read>";
}

std::string tooLarge(const std::string& path, const std::string& limit) {
  return "Could not read " + path + ". It is larger than " + limit + ", far more than any model holds.";
}

// A file larger than the limit is refused with a reason that names the
// limit, and nothing is kept of it: at once when its size says so, and after
// reading up to the limit when its size is wrong, as for /proc/self/pagemap,
// which says 0 and never ends. A file of the limit itself is read whole.
// The limits are small, so nothing near a gibibyte is read; the default one,
// 1 GiB, is shown refusing a file one byte over it by its size. (The files
// are sparse: they take no room on the disk.)
TEST_F(FileIo, RefusesFilesLargerThanTheLimitWhateverTheirSizeSays) {
  const std::string path = dir + "/huge.norvale";
  put(path, "");
  const struct {
    uint64_t size;
    uint64_t limit;
    const char* limitText;  // null: read whole
  } files[] = {
      {(256 << 10) + 1, 256 << 10, "256 KiB"}, {256 << 10, 256 << 10, nullptr},
      {(3 << 20) + 1, 3 << 20, "3 MiB"},       {3 << 20, 3 << 20, nullptr},
      {1000, 999, "999 bytes"},                {999, 999, nullptr},
      {nv::kLargestReadFile + 1, nv::kLargestReadFile, "1 GiB"},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(std::to_string(f.size) + " bytes, limit " + std::to_string(f.limit));
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(f.size)), 0);
    std::string out = "previous";
    if (f.limitText) {
      const std::string failure =
          f.limit == nv::kLargestReadFile ? readFailure(path, out) : readFailure(path, out, f.limit);
      EXPECT_EQ(failure, tooLarge(path, f.limitText));
      EXPECT_EQ(out, "previous");
    } else {
      EXPECT_TRUE(nv::readFile(path, out, f.limit));
      EXPECT_EQ(out, std::string(f.size, '\0'));
    }
  }
  ASSERT_EQ(::unlink(path.c_str()), 0);

  const std::string pagemap = "/proc/self/pagemap";
  struct stat info;
  ASSERT_EQ(::stat(pagemap.c_str(), &info), 0);
  ASSERT_TRUE(S_ISREG(info.st_mode));
  ASSERT_EQ(info.st_size, 0);
  for (const auto& [limit, limitText] : {std::pair<uint64_t, const char*>{3 << 20, "3 MiB"}, {999, "999 bytes"}}) {
    SCOPED_TRACE(limit);
    std::string out = "previous";
    EXPECT_EQ(readFailure(pagemap, out, limit), tooLarge(pagemap, limitText));
    EXPECT_EQ(out, "previous");
  }
}

// A stream that keeps coming (a file that grows while it is read, a system
// file that never ends) is cut off once it passes the limit, however long
// its writer goes on; one that ends at the limit is read whole. The stream is
// a socket, so the reader really waits for each byte the writer sends and the
// cases do not depend on which thread runs first.
TEST(BoundedRead, StopsAStreamThatPassesTheLimitAndReadsOneThatEndsAtIt) {
  constexpr uint64_t limit = 3u << 20;
  const struct {
    uint64_t sent;  // bytes the writer sends before it closes; 0 for never
    nv::BoundedRead expected;
  } cases[] = {
      {limit, nv::BoundedRead::Whole},
      {limit + 1, nv::BoundedRead::TooLarge},
      {0, nv::BoundedRead::TooLarge},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sent);
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    std::thread writer([&, fd = ends[1]] {
      const std::vector<char> block(1 << 16, 'x');
      for (uint64_t sent = 0; c.sent == 0 || sent < c.sent;) {
        const size_t want = c.sent == 0 ? block.size() : std::min<uint64_t>(block.size(), c.sent - sent);
        const ssize_t n = ::send(fd, block.data(), want, MSG_NOSIGNAL);
        if (n <= 0) break;  // the reader has gone
        sent += static_cast<uint64_t>(n);
      }
      ::shutdown(fd, SHUT_WR);
    });
    std::string out = "previous";
    const nv::BoundedRead result = nv::readAtMost(ends[0], limit, 0, out);
    ::shutdown(ends[0], SHUT_RDWR);
    writer.join();
    ::close(ends[0]);
    ::close(ends[1]);
    EXPECT_EQ(result, c.expected);
    if (result == nv::BoundedRead::Whole) {
      EXPECT_EQ(out, std::string(limit, 'x'));
    } else {
      EXPECT_EQ(out, "previous");
    }
  }
}

}  // namespace
