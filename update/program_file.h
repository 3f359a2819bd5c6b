// The running program's file: where it is, how a verified new version takes
// its place, and starting it again.
#pragma once

#include "update/program_trial.h"

#include <chrono>
#include <string>

namespace nv {

// The program file's path from /proc/self/exe. Read it once at start-up and
// keep it: after an install has renamed the running file, /proc/self/exe
// names the ".old" file instead.
std::string readProgramPath();

// Puts `bytes`, a program file that checkProgramMarker accepts, in place as
// the program file at `path`, keeping its permission bits, and keeps the
// file it replaces as path + ".old". One install at a time: each holds the
// InstallLock of `path` throughout and is refused while another holds it.
// Under the lock it first removes the new files that earlier installs
// stopped part-way left behind (only regular files of this user with a
// single name, in the form below), then installs only when `bytes` is newer
// than the file now at `path` (checkNewerThanInstalled): another copy may
// have installed a newer build meanwhile. The new file is written to a name
// of its own, path + ".new.nv-" + twelve random lowercase hexadecimal
// digits, created exclusively (never through a planted link) with mode 0600
// and flushed. It is then started once (startsAndPrints, within
// `trialLimit`) and must print the marker line of `bytes`; otherwise it is
// removed. Then the old file is linked as ".old" and the new one renamed
// over `path`, so `path` never goes missing. Where the link cannot be made,
// `path` is renamed to ".old" and the new file renamed after it. The folder
// is synced after the renames.
// Empty on success, else the failure text:
//   "another update of Norvale is being installed"   nothing changed
//   the texts of checkNewerThanInstalled              nothing changed
//   "Norvale's folder cannot be written to"          nothing changed, no new file
//   "the download cannot run on this system, so it was not installed"
//                                                    nothing changed, no new file
//   "the running Norvale could not be moved aside"   nothing changed, no new file
//   "the new Norvale could not be put in place"      `path` holds the previous
//                                                    file, the new file stays
std::string installProgramFile(const std::string& path, const std::string& bytes,
                               std::chrono::milliseconds trialLimit = kTrialTimeLimit);

// Removes the previous program file an install left beside `path`, only
// while holding the InstallLock of `path`; while another holds it (an
// install under way may still need that file) nothing is removed.
void removeOldProgramFile(const std::string& path);

// Starts the program file at `path` again with no arguments and no inherited
// descriptors beyond the standard three; nothing waits for it and a failure
// is not reported.
void restartProgram(const std::string& path);

}  // namespace nv
