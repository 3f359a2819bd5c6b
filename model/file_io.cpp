// Whole-file writes through a temporary file, and whole-file reads.
#include "model/file_io.h"

#include <cerrno>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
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

bool writeAllAt(int fd, uint64_t offset, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::pwrite(fd, data, size, static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    offset += static_cast<uint64_t>(n);
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Thrown through the caller's writer at the first failed write (a full disk,
// say), so that it stops instead of formatting the rest of a file that is
// discarded anyway.
struct WriteFailed {};

// The temporary file being written. Every few megabytes the disk is asked to start writing what has come so
// far, so it works while the writer formats the rest and the final fsync
// has little left to wait for.
class FileSink final : public ByteSink {
 public:
  explicit FileSink(int fd) : fd_(fd) {}
  void append(const char* data, size_t size) override {
    if (!writeAll(fd_, data, size)) throw WriteFailed{};
    size_ += size;
    if (size_ - startedTo_ >= kWritebackStep) {
      ::sync_file_range(fd_, static_cast<off_t>(startedTo_), static_cast<off_t>(size_ - startedTo_),
                        SYNC_FILE_RANGE_WRITE);
      startedTo_ = size_;
    }
  }
  void patch(uint64_t offset, const char* data, size_t size) override {
    if (!writeAllAt(fd_, offset, data, size)) throw WriteFailed{};
  }
  uint64_t size() const override { return size_; }

 private:
  static constexpr uint64_t kWritebackStep = 8 << 20;

  int fd_;
  uint64_t size_ = 0;
  uint64_t startedTo_ = 0;  // writeback has been started up to here
};

}  // namespace

// A rename is a change of the folder, which reaches the disk only when the
// folder itself is flushed.
void syncFolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool streamFileAtomic(const std::string& path, const std::function<void(ByteSink&)>& write) {
  const std::string tmp = path + ".tmp";
  struct stat old;
  const bool replacing = ::stat(path.c_str(), &old) == 0;
  // A stale temporary file, or a symlink planted under its name, is removed
  // first; O_EXCL then refuses anything that appears there meanwhile, so the
  // write never follows a link to some other file. A file being replaced
  // may be private: its new content is never readable by others, not even
  // while it is written.
  ::unlink(tmp.c_str());
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        replacing ? 0600 : 0666);
  if (fd < 0) return false;
  FileSink sink(fd);
  try {
    write(sink);
  } catch (const WriteFailed&) {
    ::close(fd);
    ::unlink(tmp.c_str());
    return false;
  } catch (...) {
    ::close(fd);
    ::unlink(tmp.c_str());
    throw;
  }
  // The replaced file's permission bits carry over. Where the file system
  // cannot set them the new file stays private, never more open.
  if (replacing) ::fchmod(fd, old.st_mode & 0777);
  // The data reaches the disk before the rename, so after a crash the target
  // holds either its old or its new content, never a torn mix.
  bool ok = ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (!ok) {
    ::unlink(tmp.c_str());
    return false;
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) return false;
  syncFolderOf(path);
  return true;
}

bool writeFileAtomic(const std::string& path, const std::string& bytes) {
  return streamFileAtomic(path, [&](ByteSink& sink) { sink.append(bytes.data(), bytes.size()); });
}

bool readFile(const std::string& path, std::string& out) {
  // Closed however the read ends, also when memory for the text runs out.
  const std::unique_ptr<FILE, int (*)(FILE*)> f(openUtf8(path, "rb"), std::fclose);
  if (!f) return false;
  std::string content;
  char chunk[65536];
  size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, f.get())) > 0) content.append(chunk, n);
  // A read error must not pass for the end of the file: the caller would
  // take the truncated text for the whole and might write it back.
  if (std::ferror(f.get()) != 0) return false;
  out = std::move(content);
  return true;
}

FILE* openUtf8(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

}  // namespace nv
