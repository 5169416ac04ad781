// PNG output and input through libpng.

#include "tools/kivoctl/png_file.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "tools/kivoctl/kivoctl.h"

namespace kivoctl {

void WriteRgbPng(const std::string& path, uint32_t width, uint32_t height,
                 const std::vector<uint8_t>& rgb) {
  if (width == 0 || height == 0 || rgb.size() < size_t{width} * height * 3)
    throw OperationError("no picture to write to " + path);
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) throw OperationError("cannot write " + path + ": " + std::strerror(errno));
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool failed = !png || !info;
  if (!failed && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (uint32_t y = 0; y < height; ++y)
      png_write_row(png, const_cast<png_bytep>(rgb.data() + size_t{y} * width * 3));
    png_write_end(png, nullptr);
  } else {
    failed = true;
  }
  png_destroy_write_struct(&png, &info);
  const bool closed = std::fclose(file) == 0;
  if (failed || !closed) {
    std::remove(path.c_str());
    throw OperationError("cannot write " + path);
  }
}

kivo::video::RgbImage ReadRgbPng(const std::string& path, uint32_t maxSide) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) throw CommandError("cannot open " + path + ": " + std::strerror(errno));
  png_byte signature[8] = {};
  const size_t got = std::fread(signature, 1, sizeof signature, file);
  if (got == 0) {
    std::fclose(file);
    throw CommandError(path + " is empty");
  }
  if (got < sizeof signature || png_sig_cmp(signature, 0, sizeof signature) != 0) {
    std::fclose(file);
    throw CommandError(path + " is not a PNG file");
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  kivo::video::RgbImage image;
  std::string problem = png && info ? "" : "cannot read " + path;
  if (problem.empty() && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_sig_bytes(png, sizeof signature);
    png_read_info(png, info);
    const uint32_t width = png_get_image_width(png, info);
    const uint32_t height = png_get_image_height(png, info);
    if (width == 0 || height == 0) {
      problem = path + " holds an empty picture";
    } else if (width > maxSide || height > maxSide) {
      problem = path + " is " + std::to_string(width) + " x " + std::to_string(height) +
                ", larger than " + std::to_string(maxSide) + " pixels on a side";
    } else {
      png_set_expand(png);
      png_set_strip_16(png);
      png_set_strip_alpha(png);
      png_set_gray_to_rgb(png);
      png_read_update_info(png, info);
      image.width = width;
      image.height = height;
      image.rgb.resize(size_t{width} * height * 3);
      for (uint32_t y = 0; y < height; ++y)
        png_read_row(png, image.rgb.data() + size_t{y} * width * 3, nullptr);
    }
  } else if (problem.empty()) {
    problem = path + " is a damaged PNG file";
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  if (!problem.empty()) throw CommandError(problem);
  return image;
}

}  // namespace kivoctl
