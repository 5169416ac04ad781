// PNG output through libpng.

#include "tools/kivoctl/png_file.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "tools/kivoctl/exit_status.h"
#include "tools/kivoctl/output_file.h"

namespace kivoctl {

void WriteRgbPng(const std::string& path, uint32_t width, uint32_t height,
                 const std::vector<uint8_t>& rgb) {
  if (width == 0 || height == 0 || rgb.size() < size_t{width} * height * 3)
    throw OperationError("no picture to write to " + path);
  OutputFile file(path);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool failed = !png || !info;
  if (!failed && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file.stream());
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
  const int error = errno;
  if (failed) file.Fail(error ? std::strerror(error) : "the PNG encoder failed");
  file.Commit();
}

}  // namespace kivoctl
