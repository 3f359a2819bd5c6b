// The running program's file: where it is, how a verified new version takes
// its place, and starting it again.
#pragma once

#include <string>

namespace nv {

// The program file's path from /proc/self/exe. Read it once at start-up and
// keep it: after an install has renamed the running file, /proc/self/exe
// names the ".old" file instead.
std::string readProgramPath();

// Puts `bytes` in place as the program file at `path`, keeping its permission
// bits, and keeps the previous file as path + ".old". The new file is first
// written and flushed as path + ".new" (never through a link planted there);
// then the old file is linked as ".old" and the new one renamed over `path`,
// so `path` never goes missing. Where the link cannot be made, `path` is
// renamed to ".old" and the new file renamed after it. Empty on success, else
// the failure text:
//   "Norvale's folder cannot be written to"          nothing changed, no ".new"
//   "the running Norvale could not be moved aside"   nothing changed, no ".new"
//   "the new Norvale could not be put in place"      `path` holds the previous
//                                                    file, ".new" stays
std::string installProgramFile(const std::string& path, const std::string& bytes);

// Removes the previous program file an install left beside `path`.
void removeOldProgramFile(const std::string& path);

// Starts the program file at `path` again with no arguments and no inherited
// descriptors beyond the standard three; nothing waits for it and a failure
// is not reported.
void restartProgram(const std::string& path);

}  // namespace nv
