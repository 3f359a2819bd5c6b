// Whole-file writes through a temporary file, and whole-file reads.
#include "model/file_io.h"

#include "model/bounded_read.h"
#include "model/temporary_file.h"

#include <atomic>
#include <cerrno>
#include <optional>
#include <stdexcept>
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

// A chain of symbolic links longer than this is taken for a loop, as the
// system itself does.
constexpr int kMaxLinks = 40;

std::string folderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The text of the symbolic link at `path`; nothing when it cannot be read.
std::optional<std::string> linkText(const std::string& path) {
  std::string text(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink(path.c_str(), &text[0], text.size());
    if (n < 0) return std::nullopt;
    if (static_cast<size_t>(n) < text.size()) {
      text.resize(static_cast<size_t>(n));
      return text;
    }
    text.resize(text.size() * 2);
  }
}

// The file that a write to `path` replaces: `path` itself, or the end of its
// chain of symbolic links, so that saving through a link updates the linked
// file and keeps the link. Where the chain ends at nothing, that name is
// created, if its folder exists (the temporary file beside it cannot be made
// otherwise). Nothing when the chain cannot be followed or ends at
// something other than a file.
std::optional<std::string> replacedFile(const std::string& path) {
  std::string at = path;
  for (int links = 0; links <= kMaxLinks; ++links) {
    struct stat info;
    if (::lstat(at.c_str(), &info) != 0) {
      // `path` itself: a new file, or one the write will fail on anyway.
      if (links == 0 || errno == ENOENT) return at;
      return std::nullopt;
    }
    if (!S_ISLNK(info.st_mode)) {
      // What `path` itself names is replaced as it stands (renaming over a
      // folder fails); what a link leads to only when it is a file.
      if (links == 0 || S_ISREG(info.st_mode)) return at;
      return std::nullopt;
    }
    const std::optional<std::string> text = linkText(at);
    if (!text || text->empty()) return std::nullopt;
    // A relative link is relative to the folder the link stands in.
    at = (*text)[0] == '/' ? *text : folderOf(at) + "/" + *text;
  }
  return std::nullopt;
}

struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// Reading something that is not a file: a user-facing reason.
std::runtime_error notAFile(const std::string& path) {
  return std::runtime_error("Could not read " + path + ". It is a folder, a pipe or a device, not a file.");
}

// A size in the largest binary unit that it is a whole number of: "1 GiB",
// "256 KiB", "1000 bytes".
std::string sizeText(uint64_t bytes) {
  static const struct {
    unsigned shift;
    const char* unit;
  } units[] = {{30, " GiB"}, {20, " MiB"}, {10, " KiB"}};
  for (const auto& u : units) {
    const uint64_t size = uint64_t{1} << u.shift;
    if (bytes >= size && bytes % size == 0) return std::to_string(bytes >> u.shift) + u.unit;
  }
  return std::to_string(bytes) + " bytes";
}

// Reading a file larger than any model: a user-facing reason.
std::runtime_error tooLarge(const std::string& path, uint64_t limit) {
  return std::runtime_error("Could not read " + path + ". It is larger than " + sizeText(limit) +
                            ", far more than any model holds.");
}

std::atomic<WriteStepHook> writeStepHook{nullptr};

void reached(WriteStep step) {
  if (const WriteStepHook hook = writeStepHook.load()) hook(step);
}

void syncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

// A rename is a change of the folder, which reaches the disk only when the
// folder itself is flushed.
void syncFolderOf(const std::string& path) { syncFolder(folderOf(path)); }

void setWriteStepHook(WriteStepHook hook) { writeStepHook.store(hook); }

bool streamFileAtomic(const std::string& path, const std::function<void(ByteSink&)>& write, NewFile access) {
  const std::optional<std::string> target = replacedFile(path);
  if (!target) return false;
  // Named before the rename: once the new file stands, nothing may allocate
  // and fail, or a whole file would be reported as not written.
  const std::string folder = folderOf(*target);
  struct stat old;
  const bool replacing = ::stat(target->c_str(), &old) == 0;
  // A file being replaced may be private: its new content is never readable
  // by others, not even while it is written.
  const mode_t mode = replacing || access == NewFile::Private ? 0600 : 0666;
  TemporaryFile tmp(folder, mode);
  if (!tmp.made()) return false;
  reached(WriteStep::Created);
  FileSink sink(tmp.fd());
  try {
    write(sink);
  } catch (const WriteFailed&) {
    return false;
  }
  // The replaced file's permission bits carry over. Where the file system
  // cannot set them the new file stays private, never more open.
  if (replacing) ::fchmod(tmp.fd(), old.st_mode & 0777);
  // The data reaches the disk before the rename, so after a crash the target
  // holds either its old or its new content, never a torn mix.
  if (!tmp.flush() || !tmp.name()) return false;
  reached(WriteStep::Flushed);
  if (!tmp.replace(*target)) return false;
  reached(WriteStep::Renamed);
  syncFolder(folder);
  return true;
}

bool writeFileAtomic(const std::string& path, const std::string& bytes, NewFile access) {
  return streamFileAtomic(path, [&](ByteSink& sink) { sink.append(bytes.data(), bytes.size()); }, access);
}

bool readFile(const std::string& path, std::string& out, uint64_t limit) {
  // The type is checked before the open, which for some devices already does
  // something, and again on the opened descriptor, which is what is read even
  // if the name changed meanwhile. The open does not wait for a pipe's writer.
  struct stat info;
  if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) throw notAFile(path);
  // Closed however the read ends, also when memory for the text runs out.
  const Descriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
  const int fd = file.fd;
  if (fd < 0) return false;
  if (::fstat(fd, &info) != 0) return false;
  if (!S_ISREG(info.st_mode)) throw notAFile(path);
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return false;
  if (static_cast<uint64_t>(info.st_size) > limit) throw tooLarge(path, limit);
  switch (readAtMost(fd, limit, static_cast<uint64_t>(info.st_size), out)) {
    case BoundedRead::Whole:
      return true;
    case BoundedRead::TooLarge:
      throw tooLarge(path, limit);
    case BoundedRead::Failed:
      break;
  }
  return false;
}

FILE* openUtf8(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

}  // namespace nv
