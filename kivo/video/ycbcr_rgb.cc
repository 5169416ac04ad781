// Fixed-point YCbCr to RGB conversion. Lines are converted in planes of 32-bit integers, in
// loops the compiler turns into vector code.

#include "kivo/video/ycbcr_rgb.h"

#include <algorithm>
#include <cstring>

namespace kivo::video {
namespace {

// Indexed by [10-bit output][HD].
constexpr RgbMatrix kMatrices[2][2] = {
    {{19078, 26150, 33051, 6419, 13320}, {19123, 30684, 35489, 3585, 8972}},
    {{76309, 104597, 132201, 25674, 53279}, {76495, 122737, 141958, 14342, 35890}},
};

inline int32_t Clamp(int32_t v, int32_t max) { return v < 0 ? 0 : v > max ? max : v; }

struct Rgb {
  int32_t r, g, b;
};

inline Rgb Convert(const RgbMatrix& m, int32_t y, int32_t cb, int32_t cr, int32_t max) {
  const int32_t luma = (y - 64) * m.kY;
  cb -= 512;
  cr -= 512;
  return {Clamp(RoundFixed16(luma + cr * m.kR), max),
          Clamp(RoundFixed16(luma - cb * m.kGb - cr * m.kGr), max),
          Clamp(RoundFixed16(luma + cb * m.kB), max)};
}

}  // namespace

const RgbMatrix& GetRgbMatrix(int depth, bool sd) { return kMatrices[depth == 10][!sd]; }

int32_t RoundFixed16(int32_t v) { return v >= 0 ? (v + 32768) >> 16 : -((32768 - v) >> 16); }

Rgb8Record YCbCrToRgb8(uint16_t y, uint16_t cb, uint16_t cr, uint8_t alpha, bool sd) {
  const Rgb c = Convert(GetRgbMatrix(8, sd), y, cb, cr, 255);
  return {static_cast<uint8_t>(c.b), static_cast<uint8_t>(c.g), static_cast<uint8_t>(c.r), alpha};
}

Rgb10Record YCbCrToRgb10(uint16_t y, uint16_t cb, uint16_t cr, uint16_t alpha, bool sd) {
  const Rgb c = Convert(GetRgbMatrix(10, sd), y, cb, cr, 1023);
  return {static_cast<uint16_t>(c.b), static_cast<uint16_t>(c.g), static_cast<uint16_t>(c.r),
          alpha};
}

// Built for AVX-512 and AVX2 as well, chosen at load time by what the processor has.
#if defined(__x86_64__)
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#endif
void ConvertLineToRgbPlanes(const uint16_t* __restrict s, uint32_t pixels, bool sd, int depth,
                            RgbPlanes& __restrict planes) {
  pixels = std::min<uint32_t>(pixels, 2048);
  // Each pixel's two samples as one word: its chroma sample (Cb on even pixels, Cr on odd ones)
  // in the low half, its luma in the high half. Reading words, not samples, spares the
  // shuffles of a two-way split.
  alignas(64) int32_t y[2048], c[2052], cb[2048], cr[2048];
  for (uint32_t x = 0; x < pixels; ++x) {
    uint32_t w;
    std::memcpy(&w, s + 2 * x, 4);
    y[x] = static_cast<int32_t>(w >> 16);
    c[x] = static_cast<int32_t>(w & 0xFFFF);
  }
  // An odd pixel count leaves the last pair without Cr; the pair after the last repeats it, so
  // every odd pixel is the mean of its pair's chroma and the next pair's.
  const uint32_t pairs = (pixels + 1) / 2;
  if (pixels % 2) c[pixels] = 512;
  if (pairs > 0) {
    c[2 * pairs] = c[2 * pairs - 2];
    c[2 * pairs + 1] = c[2 * pairs - 1];
  }
  for (uint32_t k = 0; k < pairs; ++k) {
    cb[2 * k] = c[2 * k];
    cb[2 * k + 1] = (c[2 * k] + c[2 * k + 2]) >> 1;
    cr[2 * k] = c[2 * k + 1];
    cr[2 * k + 1] = (c[2 * k + 1] + c[2 * k + 3]) >> 1;
  }
  const RgbMatrix m = GetRgbMatrix(depth, sd);
  const int32_t max = depth == 10 ? 1023 : 255;
  // Negative sums clamp to 0 whichever way they round, so rounding halves upwards before the
  // clamp gives the same result as RoundFixed16 and keeps the loop free of branches.
  auto clamped = [max](int32_t v) { return std::clamp((v + 32768) >> 16, 0, max); };
  for (uint32_t x = 0; x < pixels; ++x) {
    const int32_t luma = (y[x] - 64) * m.kY, u = cb[x] - 512, v = cr[x] - 512;
    planes.r[x] = clamped(luma + v * m.kR);
    planes.g[x] = clamped(luma - u * m.kGb - v * m.kGr);
    planes.b[x] = clamped(luma + u * m.kB);
  }
}

namespace {

// A sample line to records of `depth`-bit components, alpha 0, through the planes.
template <typename Record>
void ConvertLineToRecords(const uint16_t* samples, Record* records, uint32_t pixels, bool sd,
                          int depth) {
  using Component = decltype(Record::b);
  RgbPlanes p;
  ConvertLineToRgbPlanes(samples, pixels, sd, depth, p);
  for (uint32_t x = 0; x < std::min<uint32_t>(pixels, 2048); ++x)
    records[x] = {static_cast<Component>(p.b[x]), static_cast<Component>(p.g[x]),
                  static_cast<Component>(p.r[x]), 0};
}

}  // namespace

void ConvertLineToRgb8(const uint16_t* samples, Rgb8Record* records, uint32_t pixels, bool sd) {
  ConvertLineToRecords(samples, records, pixels, sd, 8);
}

void ConvertLineToRgb10(const uint16_t* samples, Rgb10Record* records, uint32_t pixels, bool sd) {
  ConvertLineToRecords(samples, records, pixels, sd, 10);
}

void ConvertLineToRgb16(const uint16_t* samples, Rgb10Record* records, uint32_t pixels, bool sd) {
  ConvertLineToRgb10(samples, records, pixels, sd);
  for (uint32_t x = 0; x < pixels; ++x) {
    records[x].b = static_cast<uint16_t>(records[x].b << 6);
    records[x].g = static_cast<uint16_t>(records[x].g << 6);
    records[x].r = static_cast<uint16_t>(records[x].r << 6);
  }
}

}  // namespace kivo::video
