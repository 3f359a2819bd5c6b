#include "win/log.h"

#include "model/file_io.h"

#include <cstdio>

namespace win {

std::string logPath;

void logLine(const std::string& line) {
  std::puts(line.c_str());
  std::fflush(stdout);
  if (logPath.empty()) return;
  std::string text;
  nv::readFile(logPath, text);
  text += line;
  text += '\n';
  nv::writeFileAtomic(logPath, text);
}

}  // namespace win
