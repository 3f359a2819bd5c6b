#include "win/log.h"

#include "model/file_io.h"

#include <cstdio>
#include <stdexcept>

namespace win {

std::string logPath;

namespace {

// The line with every control character (C0, DEL and the C1 range, whose
// UTF-8 form is 0xC2 0x80-0x9F) replaced by "?", so that text from outside,
// such as a feed's version, stays on its one line and cannot pass for lines
// of its own or steer a terminal.
std::string printable(const std::string& line) {
  std::string out;
  out.reserve(line.size());
  for (size_t i = 0; i < line.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    const bool c1 = c == 0xC2 && i + 1 < line.size() && static_cast<unsigned char>(line[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(line[i + 1]) <= 0x9F;
    if (c < 0x20 || c == 0x7F || c1) {
      out += '?';
      if (c1) ++i;
    } else {
      out += line[i];
    }
  }
  return out;
}

}  // namespace

void logLine(const std::string& text) {
  const std::string line = printable(text);
  std::puts(line.c_str());
  std::fflush(stdout);
  if (logPath.empty()) return;
  std::string file;
  // A log path that names no file (a pipe, a device) gets only the output.
  try {
    nv::readFile(logPath, file);
  } catch (const std::runtime_error&) {
    return;
  }
  file += line;
  file += '\n';
  nv::writeFileAtomic(logPath, file);
}

}  // namespace win
