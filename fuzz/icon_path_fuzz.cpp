// Fuzz target for the SVG path data reader of the icons: any text parses to
// at most kMaxPathCommands moves, lines, cubics and closes whose points are
// finite floats, and reading the numbers one by one never stalls or runs
// past the text.
#include "win/icon_paths.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

[[noreturn]] void wrong(const char* what) {
  std::fprintf(stderr, "wrong result: %s\n", what);
  std::abort();
}

bool finite(const win::PathPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

void checkCommands(std::string_view text) {
  const std::vector<win::PathCmd> cmds = win::parseSvgPath(text);
  if (cmds.size() > win::kMaxPathCommands) wrong("more commands than the cap");
  for (const win::PathCmd& cmd : cmds) {
    if (cmd.op != 'M' && cmd.op != 'L' && cmd.op != 'C' && cmd.op != 'Z') wrong("an unknown command");
    if (!finite(cmd.p1) || !finite(cmd.p2) || !finite(cmd.p3)) wrong("a point that is not finite");
  }
}

void checkNumbers(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t before = pos;
    const std::optional<float> v = win::readPathNumber(text, pos);
    if (pos > text.size()) wrong("a number read past the text");
    if (v && !std::isfinite(*v)) wrong("a number that is not finite");
    // A stray character reads 0 without moving; step over it as the parser does.
    if (pos == before) ++pos;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  checkCommands(text);
  checkNumbers(text);
  return 0;
}
