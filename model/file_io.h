// Whole-file writes and reads on UTF-8 paths.
#pragma once

#include "model/byte_sink.h"

#include <cstdio>
#include <functional>
#include <string>

namespace nv {

// Who may read a file that a write creates: everyone the user's umask lets
// (a model, an export), or its owner only (a list of what the user worked
// on). A file that is replaced keeps its own permission bits either way.
enum class NewFile { Shared, Private };

// Writes `bytes` to path + ".tmp", flushes it to disk and renames it over
// `path`, so the file at `path` is always either the old or the new content
// in full. A file that is replaced keeps its permission bits, and the folder
// is flushed after the rename so that the rename too survives a power cut.
// True when the bytes stand in the file. A failed write removes the
// temporary file; a failed final rename leaves it, complete, beside the
// target.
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

// The whole content of the file at `path` (a link to a file is fine) into
// `out`. False, with `out` untouched, when the file cannot be opened or a
// read fails part-way; std::bad_alloc, with the file closed, when the text
// does not fit in memory. Something that is not a file (a folder, a pipe, a
// device such as /dev/zero) is refused before a byte is read, with a
// std::runtime_error whose text tells the user why: a pipe would keep the
// reader waiting for a writer, a device might never end.
bool readFile(const std::string& path, std::string& out);

// The file opened with the C library; null on failure. `mode` is plain ASCII
// ("wb", "rb").
FILE* openUtf8(const std::string& path, const char* mode);

}  // namespace nv
