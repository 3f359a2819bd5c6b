#include "model/file_io.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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

TEST_F(FileIo, WritesReplacesAndLeavesNoTemporaryFile) {
  const std::string path = dir + "/part.norvale";
  EXPECT_TRUE(nv::writeFileAtomic(path, ""));
  EXPECT_EQ(contents(path), "");
  EXPECT_TRUE(nv::writeFileAtomic(path, "first, longer content"));
  EXPECT_TRUE(nv::writeFileAtomic(path, std::string("se\0cond", 7)));
  EXPECT_EQ(contents(path), std::string("se\0cond", 7));
  EXPECT_FALSE(exists(path + ".tmp"));
}

TEST_F(FileIo, WritesUnderNonAsciiNames) {
  const std::string folder = dir + "/Ma\xC3\x9F" "e";
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  const std::string path = folder + "/\xE2\x82\xAC.norvale";
  EXPECT_TRUE(nv::writeFileAtomic(path, "bytes"));
  EXPECT_EQ(contents(path), "bytes");
}

TEST_F(FileIo, FailedWritesLeaveTheTargetAlone) {
  // A missing folder: nothing is created.
  EXPECT_FALSE(nv::writeFileAtomic(dir + "/missing/part.norvale", "x"));
  EXPECT_FALSE(exists(dir + "/missing"));

  // A target the rename cannot replace (a folder that is not empty): the
  // target stays, and the complete new content waits in the ".tmp" file.
  const std::string target = dir + "/busy";
  ASSERT_EQ(::mkdir(target.c_str(), 0755), 0);
  put(target + "/inside", "old");
  EXPECT_FALSE(nv::writeFileAtomic(target, "new content"));
  EXPECT_EQ(contents(target + "/inside"), "old");
  EXPECT_EQ(contents(target + ".tmp"), "new content");
}

TEST_F(FileIo, NeverWritesThroughAPlantedTemporaryLink) {
  const std::string path = dir + "/part.norvale";
  const std::string victim = dir + "/victim";
  put(victim, "precious");
  ASSERT_EQ(::symlink(victim.c_str(), (path + ".tmp").c_str()), 0);
  EXPECT_TRUE(nv::writeFileAtomic(path, "model"));
  EXPECT_EQ(contents(victim), "precious");
  EXPECT_EQ(contents(path), "model");
  struct stat st;
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));

  // A dangling link is no better a target.
  ASSERT_EQ(::symlink((dir + "/elsewhere").c_str(), (path + ".tmp").c_str()), 0);
  EXPECT_TRUE(nv::writeFileAtomic(path, "again"));
  EXPECT_FALSE(exists(dir + "/elsewhere"));
  EXPECT_EQ(contents(path), "again");

  // A stale temporary file from an interrupted save is simply replaced.
  put(path + ".tmp", "stale and much longer than the new content");
  EXPECT_TRUE(nv::writeFileAtomic(path, "fresh"));
  EXPECT_EQ(contents(path), "fresh");
}

mode_t modeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A user who made a model private keeps it private across saves.
TEST_F(FileIo, ReplacedFilesKeepTheirPermissions) {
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

TEST_F(FileIo, StreamsPiecesAndPatchesWrittenBytes) {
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
  EXPECT_FALSE(exists(path + ".tmp"));
}

// A disk that fills up part-way (here a file size limit): the writer stops at
// the first write that fails instead of formatting the rest, the save fails,
// and the old file stays with no trace of the new one.
TEST_F(FileIo, AWriteThatFailsStopsTheWriterAndKeepsTheOldFile) {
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
  EXPECT_FALSE(exists(path + ".tmp"));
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
TEST_F(FileIo, WritesThroughLinksIntoTheLinkedFile) {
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
    for (const std::string& name : {real, link, outer}) EXPECT_FALSE(exists(name + ".tmp")) << name;
  }
}

// A link that leads to no file yet gets the file made where it points, as
// writing through the link would, but only in a folder that exists; a link
// to something that is not a file, or one that loops, is never replaced.
TEST_F(FileIo, LinksToNothingOrToWhatIsNotAFile) {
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
    EXPECT_FALSE(exists(path + ".tmp"));
    EXPECT_FALSE(exists(target + ".tmp"));
  }
  struct stat st;
  ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_FALSE(exists(dir + "/missing"));
}

}  // namespace
