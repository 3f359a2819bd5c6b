// Whole-file writes through a temporary file, and whole-file reads.
#include "model/file_io.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace nv {
namespace {

bool writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool writeFileAtomic(const std::string& path, const std::string& bytes) {
  const std::string tmp = path + ".tmp";
  // A stale temporary file, or a symlink planted under its name, is removed
  // first; O_EXCL then refuses anything that appears there meanwhile, so the
  // write never follows a link to some other file.
  ::unlink(tmp.c_str());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  // The data reaches the disk before the rename, so after a crash the target
  // holds either its old or its new content, never a torn mix.
  bool ok = writeAll(fd, bytes.data(), bytes.size());
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (!ok) {
    ::unlink(tmp.c_str());
    return false;
  }
  return ::rename(tmp.c_str(), path.c_str()) == 0;
}

bool readFile(const std::string& path, std::string& out) {
  FILE* f = openUtf8(path, "rb");
  if (!f) return false;
  std::string content;
  char chunk[65536];
  size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) content.append(chunk, n);
  // A read error must not pass for the end of the file: the caller would
  // take the truncated text for the whole and might write it back.
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return false;
  out = std::move(content);
  return true;
}

FILE* openUtf8(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

}  // namespace nv
