#pragma once
// Writing and reading 8-bit RGB pictures as PNG files.

#include <cstdint>
#include <string>
#include <vector>

#include "kivo/video/input_picture.h"

namespace kivoctl {

// Writes `rgb` (width x height R, G, B triplets, top line first) to `path`. Throws
// OperationError naming the file when it cannot be written; a partial file is removed.
void WriteRgbPng(const std::string& path, uint32_t width, uint32_t height,
                 const std::vector<uint8_t>& rgb);

// Reads the PNG file at `path` as 8-bit RGB (grey, palette and 16-bit pictures converted;
// alpha dropped). Throws CommandError with one line naming the file when it is missing, not a
// PNG, empty, damaged, or wider or taller than `maxSide` (checked before anything is decoded).
kivo::video::RgbImage ReadRgbPng(const std::string& path, uint32_t maxSide);

}  // namespace kivoctl
