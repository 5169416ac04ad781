// Fixed-point YCbCr to RGB conversion. Lines are converted in planes of 32-bit integers, in
// loops the compiler turns into vector code.

#include "signals/ycbcr_rgb.h"

#include <algorithm>

namespace kivo::signals {
namespace {

// Indexed by [10-bit output][HD].
constexpr RgbMatrix kMatrices[2][2] = {
    {{19078, 26150, 33051, 6419, 13320}, {19123, 30684, 35489, 3585, 8972}},
    {{76309, 104597, 132201, 25674, 53279}, {76495, 122737, 141958, 14342, 35890}},
};

// Bounds a rounded channel to 0..max, so the later narrowing to 8 or 16 bits loses nothing.
inline int32_t Clamp(int32_t v, int32_t max) { return v < 0 ? 0 : v > max ? max : v; }

struct Rgb {
  int32_t r, g, b;
};

// Converts one pixel. Luma counts from black at 64 and chroma from its neutral 512, so Y 940 with
// neutral chroma gives 876 * 19078 = 16712328, which rounds to 255 in the 8-bit matrices. Inputs
// are 10-bit codes, for which the sums stay far inside int32_t.
inline Rgb Convert(const RgbMatrix& m, int32_t y, int32_t cb, int32_t cr, int32_t max) {
  const int32_t luma = (y - 64) * m.kY;
  cb -= 512;
  cr -= 512;
  return {Clamp(RoundFixed16(luma + cr * m.kR), max),
          Clamp(RoundFixed16(luma - cb * m.kGb - cr * m.kGr), max),
          Clamp(RoundFixed16(luma + cb * m.kB), max)};
}

}  // namespace

// Any depth other than 10 selects the 8-bit row.
const RgbMatrix& GetRgbMatrix(int depth, bool sd) { return kMatrices[depth == 10][!sd]; }

// Rounds 16.16 fixed point to the nearest integer, halves away from zero: 98304 (1.5) gives 2 and
// -32768 (-0.5) gives -1. Negative values are mirrored because a plain right shift would round
// them towards minus infinity.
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

// Built for AVX2 as well, chosen at load time where the processor has it.
#if defined(__x86_64__)
__attribute__((target_clones("avx2", "default")))
#endif
void ConvertLineToRgbPlanes(const uint16_t* s, uint32_t pixels, bool sd, int depth,
                            RgbPlanes& planes) {
  // The stack arrays below hold 2048 pixels, so a longer line is converted only up to there.
  pixels = std::min<uint32_t>(pixels, 2048);
  // Every pixel's luma and chroma: pixel 2k takes pair k, pixel 2k+1 the mean of pairs k and
  // k+1 (pair k alone on the last pair).
  alignas(32) int32_t y[2048], cb[2048], cr[2048];
  for (uint32_t x = 0; x < pixels; ++x) y[x] = s[2 * x + 1];
  const uint32_t pairs = (pixels + 1) / 2;
  for (uint32_t k = 0; k < pairs; ++k) {
    cb[2 * k] = s[4 * k];
    // On an odd width the last pair has one pixel and no Cr, so it takes the neutral 512, which
    // adds nothing to red or green.
    cr[2 * k] = 2 * k + 1 < pixels ? s[4 * k + 2] : 512;
  }
  for (uint32_t k = 0; k + 1 < pairs; ++k) {
    // The shift drops the half: Cb 512 and 515 give 513.
    cb[2 * k + 1] = (s[4 * k] + s[4 * k + 4]) >> 1;
    cr[2 * k + 1] = (s[4 * k + 2] + s[4 * k + 6]) >> 1;
  }
  // True only for a non-empty line of even width, whose last pixel has no following pair to
  // average with. The pairs > 0 test keeps the unsigned subtraction from wrapping.
  if (pairs > 0 && 2 * (pairs - 1) + 1 < pixels) {
    cb[2 * pairs - 1] = cb[2 * pairs - 2];
    cr[2 * pairs - 1] = cr[2 * pairs - 2];
  }
  const RgbMatrix m = GetRgbMatrix(depth, sd);
  const int32_t max = depth == 10 ? 1023 : 255;
  // Same arithmetic as Convert; change both together, or single pixels and whole lines will
  // disagree.
  for (uint32_t x = 0; x < pixels; ++x) {
    const int32_t luma = (y[x] - 64) * m.kY, u = cb[x] - 512, v = cr[x] - 512;
    planes.r[x] = Clamp(RoundFixed16(luma + v * m.kR), max);
    planes.g[x] = Clamp(RoundFixed16(luma - u * m.kGb - v * m.kGr), max);
    planes.b[x] = Clamp(RoundFixed16(luma + u * m.kB), max);
  }
}

void ConvertLineToRgb8(const uint16_t* samples, Rgb8Record* records, uint32_t pixels, bool sd) {
  RgbPlanes p;
  ConvertLineToRgbPlanes(samples, pixels, sd, 8, p);
  for (uint32_t x = 0; x < std::min<uint32_t>(pixels, 2048); ++x)
    records[x] = {static_cast<uint8_t>(p.b[x]), static_cast<uint8_t>(p.g[x]),
                  static_cast<uint8_t>(p.r[x]), 0};
}

void ConvertLineToRgb10(const uint16_t* samples, Rgb10Record* records, uint32_t pixels, bool sd) {
  RgbPlanes p;
  ConvertLineToRgbPlanes(samples, pixels, sd, 10, p);
  for (uint32_t x = 0; x < std::min<uint32_t>(pixels, 2048); ++x)
    records[x] = {static_cast<uint16_t>(p.b[x]), static_cast<uint16_t>(p.g[x]),
                  static_cast<uint16_t>(p.r[x]), 0};
}

void ConvertLineToRgb16(const uint16_t* samples, Rgb10Record* records, uint32_t pixels, bool sd) {
  ConvertLineToRgb10(samples, records, pixels, sd);
  // Moves each 10-bit value to the top of its 16-bit field, in place: 1023 becomes 65472. Alpha
  // stays 0.
  for (uint32_t x = 0; x < pixels; ++x) {
    records[x].b = static_cast<uint16_t>(records[x].b << 6);
    records[x].g = static_cast<uint16_t>(records[x].g << 6);
    records[x].r = static_cast<uint16_t>(records[x].r << 6);
  }
}

}  // namespace kivo::signals
