// Reading a rendered frame back: the colour buffer as 8-bit RGB, with
// colour comparisons that allow for the rasteriser's rounding.
#pragma once

#include <GL/gl.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace nvtest {

struct Rgb {
  int r = 0, g = 0, b = 0;
};

inline std::ostream& operator<<(std::ostream& out, const Rgb& c) {
  return out << "rgb(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// A colour given as floats 0..1, as the renderer's colours are written.
inline Rgb rgb(double r, double g, double b) {
  auto byte = [](double v) { return static_cast<int>(v * 255 + 0.5); };
  return {byte(r), byte(g), byte(b)};
}

// Black lines, not the coloured axes or the shaded faces.
inline bool isDark(const Rgb& c) { return std::max({c.r, c.g, c.b}) < 60; }

inline int colorDistance(const Rgb& a, const Rgb& b) {
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// The colour buffer, bottom row first (the view's own pixel frame).
struct Frame {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;

  static Frame read(int width, int height) {
    Frame f;
    f.width = width;
    f.height = height;
    f.rgba.resize(size_t(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, f.rgba.data());
    return f;
  }

  Rgb at(int x, int y) const {
    const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
    return {p[0], p[1], p[2]};
  }

  // Whether some pixel within `radius` of (x, y) passes the test: lines
  // land a pixel either side of where a point projects.
  template <class Test>
  bool anyNear(int x, int y, int radius, Test test) const {
    for (int j = std::max(0, y - radius); j <= std::min(height - 1, y + radius); ++j)
      for (int i = std::max(0, x - radius); i <= std::min(width - 1, x + radius); ++i)
        if (test(at(i, j))) return true;
    return false;
  }

  bool operator==(const Frame& o) const {
    return width == o.width && height == o.height && rgba == o.rgba;
  }
};

// Writes the frame as an 8-bit RGB PNG, top row first; false when it cannot.
bool writePng(const Frame& frame, const std::string& path);

}  // namespace nvtest
