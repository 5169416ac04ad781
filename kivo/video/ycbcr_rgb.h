#pragma once
// YCbCr to RGB conversion with the fixed-point matrices of the card family (16 fraction bits),
// per pixel and per sample line.

#include <cstdint>

namespace kivo::video {

// Fixed-point factors (x 65536) of one conversion matrix.
struct RgbMatrix {
  int32_t kY;   // luma
  int32_t kR;   // Cr to red
  int32_t kB;   // Cb to blue
  int32_t kGb;  // Cb to green
  int32_t kGr;  // Cr to green
};

// The matrix for 8-bit (depth 8) or 10-bit (depth 10) output, SD or HD colorimetry.
const RgbMatrix& GetRgbMatrix(int depth, bool sd);

// One pixel in memory order blue, green, red, alpha.
struct Rgb8Record {
  uint8_t b, g, r, a;
};
struct Rgb10Record {
  uint16_t b, g, r, a;
};

// (v + 32768) >> 16 for v >= 0, -((32768 - v) >> 16) below: halves away from zero.
int32_t RoundFixed16(int32_t v);

// One pixel; the results are clamped to 0-255 / 0-1023 and alpha is copied.
Rgb8Record YCbCrToRgb8(uint16_t y, uint16_t cb, uint16_t cr, uint8_t alpha, bool sd);
Rgb10Record YCbCrToRgb10(uint16_t y, uint16_t cb, uint16_t cr, uint16_t alpha, bool sd);

// A sample line to records, alpha 0. Pixel 2k takes its pair's chroma; pixel 2k+1 the mean of
// its pair's and the next pair's (its own pair's on the last pair of the line).
void ConvertLineToRgb8(const uint16_t* samples, Rgb8Record* records, uint32_t pixels, bool sd);
void ConvertLineToRgb10(const uint16_t* samples, Rgb10Record* records, uint32_t pixels, bool sd);
// ConvertLineToRgb10 with blue, green and red shifted left by 6 (10-bit codes in 16 bits).
void ConvertLineToRgb16(const uint16_t* samples, Rgb10Record* records, uint32_t pixels, bool sd);

// The same conversion into three planes of components (up to 2048 pixels), for packers that
// lay the components out themselves. `depth` is 8 or 10.
struct RgbPlanes {
  alignas(32) int32_t r[2048];
  alignas(32) int32_t g[2048];
  alignas(32) int32_t b[2048];
};
void ConvertLineToRgbPlanes(const uint16_t* samples, uint32_t pixels, bool sd, int depth,
                            RgbPlanes& planes);

}  // namespace kivo::video
