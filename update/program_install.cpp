// Replacing the program file. One install at a time holds the lock beside
// the program file; the verified bytes go to a file of this install's own,
// which only this user can touch until it is complete and which is started
// once before it is put in place, so what ends up in place is exactly what
// was checked, a program that starts here, and only over an older build.
#include "update/program_file.h"

#include "model/file_io.h"
#include "update/install_lock.h"
#include "update/program_marker.h"
#include "update/program_trial.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace nv {
namespace {

constexpr const char* kCannotWrite = "Norvale's folder cannot be written to";
constexpr const char* kCannotMoveAside = "the running Norvale could not be moved aside";
constexpr const char* kCannotPutInPlace = "the new Norvale could not be put in place";
constexpr const char* kCannotRun = "the download cannot run on this system, so it was not installed";

// The new file's name beside the program file: the program's name, then
// kNewFileMark and kNewFileDigits lowercase hexadecimal digits drawn at
// random. It is a form a person does not give a file, so that the sweep of
// stopped installs' files removes only what an install wrote.
constexpr const char* kNewFileMark = ".new.nv-";
constexpr size_t kNewFileDigits = 12;

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// A fresh new file's name for `path`, or empty when no random bytes came.
std::string newFileName(const std::string& path) {
  unsigned char random[kNewFileDigits / 2];
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return {};
  std::string name = path + kNewFileMark;
  for (const unsigned char byte : random) {
    name += "0123456789abcdef"[byte >> 4];
    name += "0123456789abcdef"[byte & 15];
  }
  return name;
}

// Writes `bytes` to a new file of a fresh name for `path` (created
// exclusively, never through a link, mode 0600 while it is written), then
// gives it `mode` and flushes it to disk. Its path, or empty on failure,
// which removes what was written.
std::string writeNewFile(const std::string& path, const std::string& bytes, mode_t mode) {
  std::string name;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 8; ++attempt) {
    name = newFileName(path);
    if (name.empty()) return {};
    fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) return {};
  }
  if (fd < 0) return {};
  FILE* file = ::fdopen(fd, "wb");
  if (!file) {
    ::close(fd);
    ::unlink(name.c_str());
    return {};
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0 &&
            ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  ok = std::fclose(file) == 0 && ok;
  if (ok) return name;
  ::unlink(name.c_str());
  return {};
}

// Whether `name` is one that newFileName gives for a program named `program`.
bool isNewFileName(const std::string& name, const std::string& program) {
  const std::string prefix = program + kNewFileMark;
  return name.size() == prefix.size() + kNewFileDigits && name.compare(0, prefix.size(), prefix) == 0 &&
         std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(), isHexDigit);
}

// Removes the new files of earlier installs that were stopped part-way:
// files named as newFileName names them beside `path` that are regular files
// of this user with no other name, never following a link. Only under the
// lock, when no install is writing one.
void removeStaleNewFiles(const std::string& path) {
  const std::filesystem::path program(path);
  const std::string folder = program.has_parent_path() ? program.parent_path().string() : ".";
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const int fd = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    if (!isNewFileName(entry->d_name, program.filename().string())) continue;
    struct stat st {};
    if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
        st.st_uid == ::geteuid())
      ::unlinkat(fd, entry->d_name, 0);
  }
  ::closedir(dir);
}

std::string replaceProgramFile(const std::string& path, const std::string& bytes,
                               std::chrono::milliseconds trialLimit) {
  const std::string old = path + ".old";
  struct stat current {};
  if (::stat(path.c_str(), &current) != 0) return kCannotMoveAside;
  // Another copy may have put a newer build in place since this one started.
  const int installed = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  const std::string refused = checkNewerThanInstalled(bytes, installed);
  if (installed >= 0) ::close(installed);
  if (!refused.empty()) return refused;
  const std::string fresh = writeNewFile(path, bytes, current.st_mode & 0777);
  if (fresh.empty()) return kCannotWrite;
  if (!startsAndPrints(fresh, markerLineOf(bytes), trialLimit)) {
    ::unlink(fresh.c_str());
    return kCannotRun;
  }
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

std::string installProgramFile(const std::string& path, const std::string& bytes,
                               std::chrono::milliseconds trialLimit) {
  InstallLock lock(path);
  std::string error = lock.take();
  if (!error.empty()) return error;
  removeStaleNewFiles(path);
  error = replaceProgramFile(path, bytes, trialLimit);
  syncFolderOf(path);
  return error;
}

}  // namespace nv
