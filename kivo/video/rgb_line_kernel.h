#pragma once
// A fast path for the RGB line formats: converts a 10-bit YCbCr sample line to RGB and lays the
// pixels out in one pass, sixteen pixels at a time in AVX-512 registers. The results are the
// same bytes the portable packers write (the same fixed-point sums, chroma means and clamps).

#include <cstdint>

namespace kivo::video {

// How a pixel's clamped red, green and blue codes become bytes.
enum class RgbStore : uint8_t {
  kBytes8,         // 8-bit codes, one byte each, in pixels of `pixelBytes` (3 or 4) bytes;
                   // r, g, b name the byte of each component, the other byte is 0
  kWord10,         // 10-bit codes in a 32-bit little-endian word, r, g, b their bit shifts
  kWord10Swapped,  // the same word stored big-endian
  kPacked10,       // the top 8 bits of blue, green and red, then their low 2 bits (bits 24-29)
  kRgb48,          // 10-bit codes shifted up by 6 into 16-bit values red, green, blue
};

struct RgbLineLayout {
  RgbStore store;
  uint8_t pixelBytes;  // kBytes8 only
  uint8_t r, g, b;     // kBytes8: byte positions; kWord10 and kWord10Swapped: bit shifts
};

// Writes `pixels` pixels of the sample line (2 x pixels samples) to `out` in `layout`, with
// the SD matrix when `sd`; reads no sample and writes no byte beyond the line. False, writing
// nothing, when the processor lacks the instructions (AVX-512 BW and VBMI) or the environment
// variable KIVO_PORTABLE_PACKING is set to anything but 0: the caller then uses the portable
// packers.
bool PackRgbLineFast(const RgbLineLayout& layout, const uint16_t* samples, uint8_t* out,
                     uint32_t pixels, bool sd);

}  // namespace kivo::video
