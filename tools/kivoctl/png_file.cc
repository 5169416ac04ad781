// PNG output and input through libpng.

#include "tools/kivoctl/png_file.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "tools/kivoctl/exit_status.h"
#include "tools/kivoctl/output_file.h"

namespace kivoctl {

// The output file is opened before the encoder starts, and libpng writes into its stream. Only
// Commit() puts the picture in place; an encoder failure goes through Fail() instead.
void WriteRgbPng(const std::string& path, uint32_t width, uint32_t height,
                 const std::vector<uint8_t>& rgb) {
  // Widening to size_t before multiplying keeps the product from wrapping at 32 bits.
  if (width == 0 || height == 0 || rgb.size() < size_t{width} * height * 3)
    throw OperationError("no picture to write to " + path);
  OutputFile file(path);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool failed = !png || !info;
  // setjmp returns 0 at first; a libpng error jumps back here with a non-zero value and takes the
  // else branch, so both outcomes reach the cleanup below.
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

namespace {

// The casts come before the shifts because a promoted byte of 0x80 or more would not fit a signed
// int when shifted by 24. Bytes 00 00 07 80 give 1920.
uint32_t BigEndian32(const png_byte* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// libpng's complaints end the read (the caller names the file); nothing is printed.
[[noreturn]] void QuietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void QuietWarning(png_structp, png_const_charp) {}

}  // namespace

// Checks the first 24 bytes by hand, then rewinds and lets libpng decode the file from the start.
// The size limit is thus applied before the pixel buffer is allocated.
kivo::video::RgbImage ReadRgbPng(const std::string& path, uint32_t maxSide) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) throw CommandError("cannot open " + path + ": " + std::strerror(errno));
  // The signature and the header chunk (its size), before libpng decodes anything.
  png_byte head[24] = {};
  const size_t got = std::fread(head, 1, sizeof head, file);
  // Closes the file and always throws, so the checks below need no return after calling it.
  auto refuse = [&](const std::string& problem) {
    std::fclose(file);
    throw CommandError(problem);
  };
  if (got == 0) refuse(path + " is empty");
  if (got < 8 || png_sig_cmp(head, 0, 8) != 0) refuse(path + " is not a PNG file");
  // After the 8 signature bytes come the chunk length (4 bytes), its type at offset 12, the width
  // at 16 and the height at 20.
  if (got < sizeof head || std::memcmp(head + 12, "IHDR", 4) != 0)
    refuse(path + " is a damaged PNG file");
  const uint32_t width = BigEndian32(head + 16), height = BigEndian32(head + 20);
  if (width == 0 || height == 0) refuse(path + " holds an empty picture");
  if (width > maxSide || height > maxSide)
    refuse(path + " is " + std::to_string(width) + " x " + std::to_string(height) +
           ", larger than " + std::to_string(maxSide) + " pixels on a side");
  // libpng is not told of any bytes already consumed, so it expects to read the signature itself.
  std::rewind(file);
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, QuietError, QuietWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // Declared before setjmp because a jump out of libpng runs no destructors; here the pixel buffer
  // is still freed on return or throw.
  kivo::video::RgbImage image;
  bool failed = !png || !info;
  if (!failed && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_read_info(png, info);
    // Expanding turns palette and low-depth grey into 8-bit samples, and transparency into an
    // alpha channel that is then stripped. Together these calls leave three bytes per pixel, which
    // the buffer size and row offsets below rely on.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    png_read_update_info(png, info);
    image.width = png_get_image_width(png, info);
    image.height = png_get_image_height(png, info);
    image.rgb.resize(size_t{image.width} * image.height * 3);
    for (uint32_t y = 0; y < image.height; ++y)
      png_read_row(png, image.rgb.data() + size_t{y} * image.width * 3, nullptr);
  } else {
    failed = true;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  // The decoded size must equal the header size checked against maxSide, so no picture over the
  // limit is returned.
  if (failed || image.width != width || image.height != height)
    throw CommandError(path + " is a damaged PNG file");
  return image;
}

}  // namespace kivoctl
