#pragma once
// Writing an 8-bit RGB picture as a PNG file.

#include <cstdint>
#include <string>
#include <vector>

namespace kivoctl {

// Writes `rgb` (width x height R, G, B triplets, top line first) to `path`. Throws
// OperationError naming the file when it cannot be written; a partial file is removed.
void WriteRgbPng(const std::string& path, uint32_t width, uint32_t height,
                 const std::vector<uint8_t>& rgb);

}  // namespace kivoctl
