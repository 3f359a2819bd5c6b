// The log of unattended runs: every line goes to standard output and, when
// NORVALE_LOG names a file, is appended to that file.
#pragma once

#include <string>

namespace win {

// UTF-8 path of the log file; empty: standard output only.
extern std::string logPath;

// Writes one line (without its line end), each control character in it
// (line breaks included) replaced by "?". The file is rewritten whole
// through the atomic file helper, so a reader never sees half a line;
// failures to read or write it are ignored.
void logLine(const std::string& line);

}  // namespace win
