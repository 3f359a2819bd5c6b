// Whole-file writes and reads on UTF-8 paths.
#pragma once

#include "model/byte_sink.h"

#include <cstdio>
#include <functional>
#include <string>

namespace nv {

// Writes `bytes` to path + ".tmp", flushes it to disk and renames it over
// `path`, so the file at `path` is always either the old or the new content
// in full. A file that is replaced keeps its permission bits, and the folder
// is flushed after the rename so that the rename too survives a power cut.
// True when the bytes stand in the file. A failed write removes the
// temporary file; a failed final rename leaves it, complete, beside the
// target.
bool writeFileAtomic(const std::string& path, const std::string& bytes);

// The same, with the bytes streamed into the temporary file as `write` gives
// them to its sink, so a large file is never held in memory. An exception
// from `write` removes the temporary file, leaves the target alone and
// passes on.
bool streamFileAtomic(const std::string& path, const std::function<void(ByteSink&)>& write);

// Flushes the folder holding `path`, so that a rename in it survives a power
// cut. Not every file system can flush a folder; then it does nothing.
void syncFolderOf(const std::string& path);

// The whole content of the file at `path` into `out`. False, with `out`
// untouched, when the file cannot be opened or a read fails part-way;
// std::bad_alloc, with the file closed, when the text does not fit in memory.
bool readFile(const std::string& path, std::string& out);

// The file opened with the C library; null on failure. `mode` is plain ASCII
// ("wb", "rb").
FILE* openUtf8(const std::string& path, const char* mode);

}  // namespace nv
