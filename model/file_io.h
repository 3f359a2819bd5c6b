// Whole-file writes and reads on UTF-8 paths.
#pragma once

#include "model/byte_sink.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace nv {

// Who may read a file that a write creates: everyone the user's umask lets
// (a model, an export), or its owner only (a list of what the user worked
// on). A file that is replaced keeps its own permission bits either way.
enum class NewFile { Shared, Private };

// Writes `bytes` to a temporary file of its own beside the target, flushes
// it to disk and renames it over `path`, so the file at `path` is always
// either the old or the new content in full. The temporary file
// (model/temporary_file.h) has no name while it is written where the file
// system allows that, and a short name of its own otherwise (".nv-" and
// sixteen random hex digits, then ".tmp"), which fits beside a target whose
// name has the longest length a folder allows. It is created exclusively:
// two writers of one file at once never share it, and each publishes only
// bytes it wrote itself (the last rename wins). A file that is replaced
// keeps its permission bits, and the folder is flushed after the rename so
// that the rename too survives a power cut. True when the bytes stand in the
// file. A failed write, including a failed final rename, removes the
// temporary file and leaves the target as it was. A write cut short by a
// crash or a kill leaves at most a temporary file that the next write in
// that folder removes (while its bytes are written, none at all where
// unnamed files exist); a live writer's temporary file is never removed, as
// its writer holds a lock on it.
//
// When `path` is a symbolic link (or a chain of them), the file it leads to
// is the one replaced, in its own folder, and the link stays. A link whose
// file does not exist yet gets it created where the link points, provided
// that folder exists (no folder is ever made). A link that loops, or leads
// to a folder, a device or a pipe (a list turned off by a link to /dev/null),
// is left alone and the write fails.
bool writeFileAtomic(const std::string& path, const std::string& bytes, NewFile access = NewFile::Shared);

// The same, with the bytes streamed into the temporary file as `write` gives
// them to its sink, so a large file is never held in memory. An exception
// from `write` removes the temporary file, leaves the target alone and
// passes on.
bool streamFileAtomic(const std::string& path, const std::function<void(ByteSink&)>& write,
                      NewFile access = NewFile::Shared);

// Flushes the folder holding `path`, so that a rename in it survives a power
// cut. Not every file system can flush a folder; then it does nothing.
void syncFolderOf(const std::string& path);

// The points of an atomic write at which a test may hold one writer while
// another runs: the temporary file created, its bytes written and flushed
// under the name it is renamed from (the rename next), the rename done. A hook, when set, is called at each
// of them on the writing thread; none is set in the program.
enum class WriteStep { Created, Flushed, Renamed };
using WriteStepHook = void (*)(WriteStep);
void setWriteStepHook(WriteStepHook hook);

// The largest file readFile takes unless told otherwise: 1 GiB. A model of
// 20,000 steps, far more than a person builds, is some 22 MB of text and
// needs some 300 MB to open; a file of the limit would need more memory than
// most machines have.
constexpr uint64_t kLargestReadFile = uint64_t{1} << 30;

// The whole content of the file at `path` (a link to a file is fine) into
// `out`. False, with `out` untouched, when the file cannot be opened or a
// read fails part-way; std::bad_alloc, with the file closed, when the text
// does not fit in memory. Something that is not a file (a folder, a pipe, a
// device such as /dev/zero) is refused before a byte is read, with a
// std::runtime_error whose text tells the user why: a pipe would keep the
// reader waiting for a writer, a device might never end. So is a file
// larger than `limit` bytes, by its size or, when the size it reports is
// wrong (a file that grows while it is read, /proc/self/pagemap, which says
// 0 and never ends), as soon as more than that has been read; the text names
// the limit ("larger than 1 GiB").
bool readFile(const std::string& path, std::string& out, uint64_t limit = kLargestReadFile);

// The file opened with the C library; null on failure. `mode` is plain ASCII
// ("wb", "rb").
FILE* openUtf8(const std::string& path, const char* mode);

}  // namespace nv
