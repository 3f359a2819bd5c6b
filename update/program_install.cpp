// Replacing the program file. The verified bytes are written to a file only
// this user can touch until it is complete, so what ends up in place is
// exactly what was checked.
#include "update/program_file.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nv {
namespace {

constexpr const char* kCannotWrite = "Norvale's folder cannot be written to";
constexpr const char* kCannotMoveAside = "the running Norvale could not be moved aside";
constexpr const char* kCannotPutInPlace = "the new Norvale could not be put in place";

// Writes `bytes` to a new file at `path` with `mode`, flushed to disk; a
// stale file or a link at `path` is removed first and O_EXCL refuses any that
// appears meanwhile. A failure removes what was written.
bool writeNewFile(const std::string& path, const std::string& bytes, mode_t mode) {
  ::unlink(path.c_str());
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  FILE* file = ::fdopen(fd, "wb");
  if (!file) {
    ::close(fd);
    ::unlink(path.c_str());
    return false;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0 &&
            ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  ok = std::fclose(file) == 0 && ok;
  if (!ok) ::unlink(path.c_str());
  return ok;
}

}  // namespace

std::string installProgramFile(const std::string& path, const std::string& bytes) {
  const std::string fresh = path + ".new";
  const std::string old = path + ".old";
  struct stat current {};
  if (::stat(path.c_str(), &current) != 0) return kCannotMoveAside;
  if (!writeNewFile(fresh, bytes, current.st_mode & 0777)) return kCannotWrite;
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

}  // namespace nv
