// bitflow_icons OUTPUT_DIR: writes the program icon as OUTPUT_DIR/<N>x<N>/apps/bitflow.png for
// every icon size, laid out as an icon theme directory, for installing beside the desktop entry.
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bitflow/artwork.h"

namespace {

// Encodes the picture as an 8-bit PNG and returns true only if both encoding and closing succeed.
// The file is opened first, so a later failure can leave an incomplete one behind.
bool WritePng(const std::filesystem::path& path, const bitflow::Picture& picture) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  // A null info also covers a failed png, so one test below is enough.
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = false;
  // libpng reports errors by jumping back to this setjmp with a nonzero value, which skips the
  // block. ok is still false then, because it is set only after the last write call.
  if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, picture.width, picture.height, 8,
                 picture.depth == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Bytes per row: depth counts bytes per pixel, and rows follow each other without padding.
    const std::size_t stride = static_cast<std::size_t>(picture.width) * picture.depth;
    for (int y = 0; y < picture.height; ++y) {
      png_write_row(png, picture.pixels.data() + y * stride);
    }
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(&png, &info);
  // fclose comes first so that the file is closed even when encoding failed; it also reports
  // buffered data that could not be written.
  return std::fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
    return 2;
  }
  for (int size : bitflow::kIconSizes) {
    const std::string dimension = std::to_string(size) + "x" + std::to_string(size);
    const std::filesystem::path dir = std::filesystem::path(argv[1]) / dimension / "apps";
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    // A directory error skips drawing. The first failure ends the run, and sizes already written
    // stay.
    if (error || !WritePng(dir / "bitflow.png", bitflow::DrawIcon(size))) {
      std::fprintf(stderr, "bitflow_icons: cannot write %s\n", (dir / "bitflow.png").c_str());
      return 1;
    }
  }
  return 0;
}
