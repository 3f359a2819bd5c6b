// The temporary file of an atomic write: made in the target's folder, it
// holds the new bytes until they are whole and on the disk, then takes the
// target's place by a rename.
//
// A write cut short by a crash or a kill must not leave files behind that
// pile up. Where the file system allows it (Linux's O_TMPFILE), the file
// has no name at all while it is written, so that nothing of it outlives its
// writer; it is given a name only once it is whole and flushed, just before
// the rename. Elsewhere it is made under a name of its own from the start.
// Either name has the form ".nv-" + sixteen lowercase hexadecimal digits +
// ".tmp", and the writer holds an exclusive lock (flock) on the file from
// its creation until after the rename: a file of that name that nobody
// holds is a leftover, which the next write in the folder removes.
#pragma once

#include <sys/types.h>

#include <string>

namespace nv {

class TemporaryFile {
 public:
  // First removes the leftovers in `folder` (removeLeftoverTemporaries), so
  // that a folder filled by them has room again, then makes a temporary
  // file there with `mode` (less the umask), created exclusively: never an
  // existing file, nor one through a link planted under its name, so that
  // no other writer can open, truncate or rename it. Check made().
  TemporaryFile(const std::string& folder, mode_t mode);
  // A file not put in place is removed, with its name if it has one.
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  bool made() const { return fd_ >= 0; }
  // Where the bytes are written, until flush.
  int fd() const { return fd_; }
  // Flushes the bytes to the disk and closes the file for writing; the lock
  // is kept. True when both worked.
  bool flush();
  // Gives a flushed file that has no name yet one of its own in its folder.
  // True when it has a name.
  bool name();
  // Renames the named file over `target`, a path in the same folder. True
  // when it stands there; the lock is given up when this object ends.
  bool replace(const std::string& target);

 private:
  // Made, or not made because the file system has no unnamed files (a
  // named one is made instead), or refused as any new file in the folder.
  enum class Made { Yes, Unsupported, Refused };
  Made makeUnnamed(const std::string& folder, mode_t mode);
  void makeNamed(mode_t mode);
  void drawName();

  std::string path_;    // the folder + "/" + the file's name, once drawn
  char viaProc_[40]{};  // the unnamed file as /proc/self/fd shows it
  int fd_ = -1;         // open for writing, until flush
  int held_ = -1;       // after flush: keeps the file and its lock
  bool unnamed_ = false;
  bool named_ = false;
  bool placed_ = false;
};

// Removes from `folder` the temporary files that writes cut short left
// there: entries of exactly the name form above that are regular files of
// this user with no other name and whose lock can be taken, so no live
// writer holds them. Nothing else is touched; a folder that cannot be
// listed is left as it is.
void removeLeftoverTemporaries(const std::string& folder);

// Whether temporary files are made without a name where the file system
// allows it: true unless a test turns it off to take the named way on a
// file system that has both.
void setUnnamedTemporaryFiles(bool allowed);

}  // namespace nv
