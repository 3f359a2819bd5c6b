/*
 * Encodes a frame through libpng one row at a time, dropping alpha and walking the rows from
 * height - 1 down to 0 to turn the picture upright.
 */
#include "frame.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace nvtest {

bool writePng(const Frame& frame, const std::string& path) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!file) return false;
  std::vector<png_byte> row(size_t(frame.width) * 3);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // The null check comes first because png_jmpbuf needs a valid struct. Later libpng errors jump
  // back here and return false; `row` is built before this point, so a jump skips no destructor.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, frame.width, frame.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = frame.height - 1; y >= 0; --y) {
    for (int x = 0; x < frame.width; ++x) {
      const Rgb c = frame.at(x, y);
      row[3 * x] = png_byte(c.r);
      row[3 * x + 1] = png_byte(c.g);
      row[3 * x + 2] = png_byte(c.b);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace nvtest
