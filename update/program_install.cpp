// Replacing the program file. One install at a time holds the lock beside
// the program file; the verified bytes go to a file of this install's own,
// which only this user can touch until it is complete, so what ends up in
// place is exactly what was checked, and only over an older build.
#include "update/program_file.h"

#include "model/file_io.h"
#include "update/program_marker.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace nv {
namespace {

constexpr const char* kCannotWrite = "Norvale's folder cannot be written to";
constexpr const char* kCannotMoveAside = "the running Norvale could not be moved aside";
constexpr const char* kCannotPutInPlace = "the new Norvale could not be put in place";
constexpr const char* kBusy = "another update of Norvale is being installed";

// The exclusive lock of one install on path + ".lock". The lock file is
// removed while still locked, so a waiting installer that locks the removed
// file afterwards sees that it is no longer the one at the path and stops.
class InstallLock {
 public:
  explicit InstallLock(std::string path) : path_(std::move(path)) {}
  InstallLock(const InstallLock&) = delete;
  InstallLock& operator=(const InstallLock&) = delete;
  ~InstallLock() {
    if (held_) ::unlink(path_.c_str());
    if (fd_ >= 0) ::close(fd_);
  }

  // Empty when the lock is held now, else the failure text.
  std::string take() {
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    struct stat opened {};
    if (fd_ < 0 || ::fstat(fd_, &opened) != 0 || !S_ISREG(opened.st_mode)) return kCannotWrite;
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) return kBusy;
    struct stat named {};
    if (::lstat(path_.c_str(), &named) != 0 || named.st_dev != opened.st_dev || named.st_ino != opened.st_ino) {
      return kBusy;
    }
    held_ = true;
    return {};
  }

 private:
  std::string path_;
  int fd_ = -1;
  bool held_ = false;
};

// Writes `bytes` to a new file of a unique name beginning with `prefix`
// (created exclusively, mode 0600 while it is written), then gives it `mode`
// and flushes it to disk. Its path, or empty on failure, which removes what
// was written.
std::string writeNewFile(const std::string& prefix, const std::string& bytes, mode_t mode) {
  std::vector<char> name(prefix.begin(), prefix.end());
  const std::string suffix = ".XXXXXX";
  name.insert(name.end(), suffix.begin(), suffix.end());
  name.push_back('\0');
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return {};
  const std::string path = name.data();
  FILE* file = ::fdopen(fd, "wb");
  if (!file) {
    ::close(fd);
    ::unlink(path.c_str());
    return {};
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0 &&
            ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  ok = std::fclose(file) == 0 && ok;
  if (ok) return path;
  ::unlink(path.c_str());
  return {};
}

// The characters mkostemp puts in place of "XXXXXX", whatever the locale.
bool isNameCharacter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// Removes the new files of earlier installs that were stopped part-way:
// regular files of this user named as writeNewFile names them beside
// `path`, never following a link. Only under the lock, when no install is
// writing one.
void removeStaleNewFiles(const std::string& path) {
  const std::filesystem::path program(path);
  const std::string prefix = program.filename().string() + ".new.";
  const std::string folder = program.has_parent_path() ? program.parent_path().string() : ".";
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const int fd = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0 ||
        !std::all_of(name.begin() + prefix.size(), name.end(), isNameCharacter)) {
      continue;
    }
    struct stat st {};
    if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
      ::unlinkat(fd, name.c_str(), 0);
  }
  ::closedir(dir);
}

std::string replaceProgramFile(const std::string& path, const std::string& bytes) {
  const std::string old = path + ".old";
  struct stat current {};
  if (::stat(path.c_str(), &current) != 0) return kCannotMoveAside;
  // Another copy may have put a newer build in place since this one started.
  const int installed = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  const std::string refused = checkNewerThanInstalled(bytes, installed);
  if (installed >= 0) ::close(installed);
  if (!refused.empty()) return refused;
  const std::string fresh = writeNewFile(path + ".new", bytes, current.st_mode & 0777);
  if (fresh.empty()) return kCannotWrite;
  ::unlink(old.c_str());
  if (::link(path.c_str(), old.c_str()) == 0) {
    if (::rename(fresh.c_str(), path.c_str()) == 0) return {};
    ::unlink(old.c_str());
    return kCannotPutInPlace;
  }
  // No hard links here: the program file is briefly missing between the two renames.
  if (::rename(path.c_str(), old.c_str()) != 0) {
    ::unlink(fresh.c_str());
    return kCannotMoveAside;
  }
  if (::rename(fresh.c_str(), path.c_str()) != 0) {
    ::rename(old.c_str(), path.c_str());
    return kCannotPutInPlace;
  }
  return {};
}

}  // namespace

std::string installProgramFile(const std::string& path, const std::string& bytes) {
  InstallLock lock(path + ".lock");
  std::string error = lock.take();
  if (!error.empty()) return error;
  removeStaleNewFiles(path);
  error = replaceProgramFile(path, bytes);
  syncFolderOf(path);
  return error;
}

}  // namespace nv
