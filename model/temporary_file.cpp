#include "model/temporary_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace nv {
namespace {

constexpr char kPrefix[] = ".nv-";
constexpr char kSuffix[] = ".tmp";
constexpr size_t kPrefixLength = sizeof kPrefix - 1;
constexpr size_t kDigits = 16;
constexpr size_t kNameLength = kPrefixLength + kDigits + sizeof kSuffix - 1;

// A name drawn twice (or taken by a file of another kind) is drawn again.
constexpr int kDraws = 100;

std::atomic<bool> unnamedAllowed{true};

bool isDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

bool isTemporaryName(const char* name) {
  return std::strlen(name) == kNameLength && std::memcmp(name, kPrefix, kPrefixLength) == 0 &&
         std::memcmp(name + kPrefixLength + kDigits, kSuffix, sizeof kSuffix - 1) == 0 &&
         std::all_of(name + kPrefixLength, name + kPrefixLength + kDigits, isDigit);
}

// Sixteen hex digits at `out` that no other writer is likely to draw: from
// the system's random source, or, where that fails, from the process, the
// clock and a count of the names made.
void drawDigits(char* out) {
  uint64_t value = 0;
  if (::getrandom(&value, sizeof value, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof value)) {
    static std::atomic<uint64_t> made{0};
    value = (static_cast<uint64_t>(::getpid()) << 40) ^
            static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
            (++made * 0x9E3779B97F4A7C15ull);
  }
  for (size_t i = 0; i < kDigits; ++i, value >>= 4) out[i] = "0123456789abcdef"[value & 15];
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// What a temporary file of this program is: a regular file of this user
// with a single name. A second name would be a person's own link to it.
bool mayBeOurs(const struct stat& info) {
  return S_ISREG(info.st_mode) && info.st_nlink == 1 && info.st_uid == ::geteuid();
}

// Whether the open refused an unnamed file because the file system (or the
// kernel) has none, rather than because the folder takes no new file.
bool unnamedUnsupported(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

}  // namespace

void setUnnamedTemporaryFiles(bool allowed) { unnamedAllowed.store(allowed); }

void removeLeftoverTemporaries(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const int at = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    if (!isTemporaryName(entry->d_name)) continue;
    // Only a regular file is opened: opening a device or a pipe may do
    // something of its own.
    struct stat named;
    if (::fstatat(at, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !mayBeOurs(named)) continue;
    const int fd = ::openat(at, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    // Its writer holds the lock until the file is renamed away; where the
    // lock cannot be taken (also on a file system without locks) it stays.
    // Once locked, the name must still be the file that was locked.
    struct stat opened;
    if (::fstat(fd, &opened) == 0 && sameFile(opened, named) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(at, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(opened, named) && mayBeOurs(named)) {
      ::unlinkat(at, entry->d_name, 0);
    }
    ::close(fd);
  }
  ::closedir(dir);
}

TemporaryFile::TemporaryFile(const std::string& folder, mode_t mode) {
  removeLeftoverTemporaries(folder);
  path_ = folder + "/" + kPrefix + std::string(kDigits, '0') + kSuffix;
  const Made unnamed = unnamedAllowed.load() ? makeUnnamed(folder, mode) : Made::Unsupported;
  if (unnamed == Made::Unsupported) makeNamed(mode);
}

TemporaryFile::~TemporaryFile() {
  // Removed while still locked, so no sweep takes a file being removed.
  if (named_ && !placed_) ::unlink(path_.c_str());
  if (fd_ >= 0) ::close(fd_);
  if (held_ >= 0) ::close(held_);
}

void TemporaryFile::drawName() { drawDigits(&path_[path_.size() - kNameLength + kPrefixLength]); }

TemporaryFile::Made TemporaryFile::makeUnnamed(const std::string& folder, mode_t mode) {
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (fd < 0) return unnamedUnsupported(errno) ? Made::Unsupported : Made::Refused;
  // The name is given through /proc/self/fd; without /proc it could not be.
  struct stat own;
  struct stat shown;
  std::snprintf(viaProc_, sizeof viaProc_, "/proc/self/fd/%d", fd);
  if (::fstat(fd, &own) != 0 || ::stat(viaProc_, &shown) != 0 || !sameFile(own, shown)) {
    ::close(fd);
    return Made::Unsupported;
  }
  // Nobody can reach the file yet; the lock guards it once it has a name.
  ::flock(fd, LOCK_EX | LOCK_NB);
  fd_ = fd;
  unnamed_ = true;
  return Made::Yes;
}

void TemporaryFile::makeNamed(mode_t mode) {
  for (int draw = 0; draw < kDraws; ++draw) {
    drawName();
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return;
    }
    // Another write's sweep may have taken the file for a leftover between
    // its creation and the lock: then it holds the lock, or has removed the
    // name, and the file is left to it. A file system without locks has
    // none to take, for the sweeps either.
    struct stat own;
    struct stat named;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
    if (locked && ::fstat(fd, &own) == 0 && ::lstat(path_.c_str(), &named) == 0 && sameFile(own, named)) {
      fd_ = fd;
      named_ = true;
      return;
    }
    ::close(fd);
  }
}

bool TemporaryFile::flush() {
  bool ok = ::fsync(fd_) == 0;
  held_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  ok = held_ >= 0 && ok;
  ok = ::close(fd_) == 0 && ok;
  fd_ = -1;
  if (unnamed_ && held_ >= 0) std::snprintf(viaProc_, sizeof viaProc_, "/proc/self/fd/%d", held_);
  return ok;
}

bool TemporaryFile::name() {
  if (named_ || !unnamed_ || held_ < 0) return named_;
  // A link cannot replace a file, so the file gets a fresh name of its own
  // and the rename puts it in place.
  for (int draw = 0; draw < kDraws; ++draw) {
    drawName();
    if (::linkat(AT_FDCWD, viaProc_, AT_FDCWD, path_.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      named_ = true;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

bool TemporaryFile::replace(const std::string& target) {
  placed_ = named_ && ::rename(path_.c_str(), target.c_str()) == 0;
  return placed_;
}

}  // namespace nv
