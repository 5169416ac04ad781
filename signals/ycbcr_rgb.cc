// Fixed-point YCbCr to RGB conversion.

#include "signals/ycbcr_rgb.h"

#include <algorithm>

namespace kivo::signals {
namespace {

// Indexed by [10-bit output][HD].
constexpr RgbMatrix kMatrices[2][2] = {
    {{19078, 26150, 33051, 6419, 13320}, {19123, 30684, 35489, 3585, 8972}},
    {{76309, 104597, 132201, 25674, 53279}, {76495, 122737, 141958, 14342, 35890}},
};

struct Rgb {
  int32_t r, g, b;
};

Rgb Convert(const RgbMatrix& m, int32_t y, int32_t cb, int32_t cr, int32_t max) {
  const int32_t luma = (y - 64) * m.kY;
  cb -= 512;
  cr -= 512;
  auto clamp = [max](int32_t v) { return std::clamp(RoundFixed16(v), 0, max); };
  return {clamp(luma + cr * m.kR), clamp(luma - cb * m.kGb - cr * m.kGr), clamp(luma + cb * m.kB)};
}

// Walks the line's pixels with the chroma each one takes.
template <typename Emit>
void ForEachPixel(const uint16_t* s, uint32_t pixels, Emit emit) {
  for (uint32_t x = 0; x < pixels; x += 2) {
    const uint16_t cb = s[2 * x], cr = s[2 * x + 2];
    emit(x, s[2 * x + 1], cb, cr);
    if (x + 1 >= pixels) break;
    const bool last = x + 2 >= pixels;
    const uint16_t cb2 = last ? cb : static_cast<uint16_t>((cb + s[2 * x + 4]) >> 1);
    const uint16_t cr2 = last ? cr : static_cast<uint16_t>((cr + s[2 * x + 6]) >> 1);
    emit(x + 1, s[2 * x + 3], cb2, cr2);
  }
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

void ConvertLineToRgb8(const uint16_t* samples, Rgb8Record* records, uint32_t pixels, bool sd) {
  ForEachPixel(samples, pixels, [&](uint32_t x, uint16_t y, uint16_t cb, uint16_t cr) {
    records[x] = YCbCrToRgb8(y, cb, cr, 0, sd);
  });
}

void ConvertLineToRgb10(const uint16_t* samples, Rgb10Record* records, uint32_t pixels, bool sd) {
  ForEachPixel(samples, pixels, [&](uint32_t x, uint16_t y, uint16_t cb, uint16_t cr) {
    records[x] = YCbCrToRgb10(y, cb, cr, 0, sd);
  });
}

void ConvertLineToRgb16(const uint16_t* samples, Rgb10Record* records, uint32_t pixels, bool sd) {
  ConvertLineToRgb10(samples, records, pixels, sd);
  for (uint32_t x = 0; x < pixels; ++x) {
    records[x].b = static_cast<uint16_t>(records[x].b << 6);
    records[x].g = static_cast<uint16_t>(records[x].g << 6);
    records[x].r = static_cast<uint16_t>(records[x].r << 6);
  }
}

}  // namespace kivo::signals
