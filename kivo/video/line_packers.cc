// The line packers and unpackers the frame-buffer format descriptors point at: one pair per
// kind of layout, each reading its parameters from the descriptor's LineLayout.

#include "kivo/video/line_packers.h"

#include <cstring>

#include "kivo/video/rgb_line_kernel.h"
#include "kivo/video/ycbcr10.h"

namespace kivo::video {
namespace {

uint32_t Load32(const uint8_t* p, bool bigEndian) {
  uint32_t w;
  std::memcpy(&w, p, 4);
  return bigEndian ? __builtin_bswap32(w) : w;
}

// The packers are built for AVX-512 and AVX2 as well, chosen at load time by what the processor
// has. They write each line into a local buffer first, where the compiler knows nothing else is
// stored, and copy it out whole.
#if defined(__x86_64__)
#define KIVO_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define KIVO_VECTOR_CLONES
#endif

}  // namespace

// ---- YCbCr layouts ----------------------------------------------------------------------------

KIVO_VECTOR_CLONES void PackWords10(const FrameBufferFormatInfo& info, const uint16_t* s,
                                    uint8_t* out, uint32_t pixels, bool) {
  const uint32_t n = YCbCr10Words(pixels);
  uint32_t local[YCbCr10Words(kMaxLinePixels)];
  const bool aligned = reinterpret_cast<uintptr_t>(out) % 4 == 0;
  uint32_t* words = aligned ? reinterpret_cast<uint32_t*>(out) : local;
  PackYCbCr10(s, words, pixels);
  // Big-endian: the samples move up by two bits and the word is stored byte-swapped.
  if (info.layout.bigEndian)
    for (uint32_t i = 0; i < n; ++i) words[i] = __builtin_bswap32(words[i] << 2);
  if (!aligned) std::memcpy(out, words, n * 4);
}

void UnpackWords10(const FrameBufferFormatInfo& info, const uint8_t* in, uint32_t pixels,
                   DecodedLine& line) {
  uint32_t words[YCbCr10Words(kMaxLinePixels)];
  const uint32_t n = YCbCr10Words(pixels);
  for (uint32_t i = 0; i < n; ++i)
    words[i] = Load32(in + 4 * i, info.layout.bigEndian) >> (info.layout.bigEndian ? 2 : 0);
  UnpackYCbCr10(words, line.samples.data(), pixels);
}

KIVO_VECTOR_CLONES void PackBytes8(const FrameBufferFormatInfo& info, const uint16_t* __restrict s,
                                   uint8_t* __restrict out, uint32_t pixels, bool) {
  const uint32_t count = 2 * pixels;
  if (!info.layout.lumaFirst) {
    for (uint32_t i = 0; i < count; ++i) out[i] = static_cast<uint8_t>(s[i] >> 2);
    return;
  }
  // Y0 Cb Y1 Cr from Cb Y0 Cr Y1: each pixel's two samples swap places.
  uint8_t bytes[2 * kMaxLinePixels];
  for (uint32_t x = 0; x < pixels; ++x) {
    bytes[2 * x] = static_cast<uint8_t>(s[2 * x + 1] >> 2);
    bytes[2 * x + 1] = static_cast<uint8_t>(s[2 * x] >> 2);
  }
  std::memcpy(out, bytes, count);
}

void UnpackBytes8(const FrameBufferFormatInfo& info, const uint8_t* in, uint32_t pixels,
                  DecodedLine& line) {
  const uint32_t count = 2 * pixels;
  uint16_t* s = line.samples.data();
  // Byte k of each four holds sample order[k] of the Cb Y Cr Y group.
  static constexpr uint8_t kChromaFirst[4] = {0, 1, 2, 3}, kLumaFirst[4] = {1, 0, 3, 2};
  const uint8_t* order = info.layout.lumaFirst ? kLumaFirst : kChromaFirst;
  uint32_t i = 0;
  for (; i + 4 <= count; i += 4)
    for (uint32_t k = 0; k < 4; ++k) s[i + order[k]] = static_cast<uint16_t>(in[i + k] << 2);
  // An odd pixel count ends on half a group: its two bytes keep the group's order.
  for (uint32_t k = 0; i + k < count; ++k) s[i + order[k]] = static_cast<uint16_t>(in[i + k] << 2);
}

// One word per pixel: luma in bits 0-9, the pixel's chroma sample (Cb on even, Cr on odd
// pixels) in bits 10-19, 940 in bits 20-29.
KIVO_VECTOR_CLONES void PackYCbCrA(const FrameBufferFormatInfo&, const uint16_t* __restrict s,
                                   uint8_t* out, uint32_t pixels, bool) {
  uint32_t words[kMaxLinePixels];
  for (uint32_t x = 0; x < pixels; ++x)
    words[x] = (s[2 * x + 1] & 0x3FFu) | (s[2 * x] & 0x3FFu) << 10 | 940u << 20;
  std::memcpy(out, words, size_t{pixels} * 4);
}

void UnpackYCbCrA(const FrameBufferFormatInfo&, const uint8_t* in, uint32_t pixels,
                  DecodedLine& line) {
  for (uint32_t x = 0; x < pixels; ++x) {
    const uint32_t w = Load32(in + 4 * x, false);
    line.samples[2 * x + 1] = static_cast<uint16_t>(w & 0x3FF);
    line.samples[2 * x] = static_cast<uint16_t>(w >> 10 & 0x3FF);
  }
}

// ---- RGB layouts ------------------------------------------------------------------------------

KIVO_VECTOR_CLONES void PackRgb8(const FrameBufferFormatInfo& info, const uint16_t* s, uint8_t* out,
                                 uint32_t pixels, bool sd) {
  // The byte of each component (blue, green, red; alpha is 0).
  const LineLayout& at = info.layout;
  const uint32_t shift[3] = {8u * at.blue, 8u * at.green, 8u * at.red};
  if (PackRgbLineFast({RgbStore::kBytes8, info.bytesPerGroup, at.red, at.green, at.blue}, s, out,
                      pixels, sd))
    return;
  RgbPlanes p;
  ConvertLineToRgbPlanes(s, pixels, sd, 8, p);
  uint32_t words[kMaxLinePixels];
  for (uint32_t x = 0; x < pixels; ++x)
    words[x] =
        uint32_t(p.b[x]) << shift[0] | uint32_t(p.g[x]) << shift[1] | uint32_t(p.r[x]) << shift[2];
  if (info.bytesPerGroup == 4) {
    std::memcpy(out, words, size_t{pixels} * 4);
    return;
  }
  // Three bytes a pixel: the low three bytes of each word.
  uint8_t bytes[3 * kMaxLinePixels];
  for (uint32_t x = 0; x < pixels; ++x) {
    bytes[3 * x] = static_cast<uint8_t>(words[x]);
    bytes[3 * x + 1] = static_cast<uint8_t>(words[x] >> 8);
    bytes[3 * x + 2] = static_cast<uint8_t>(words[x] >> 16);
  }
  std::memcpy(out, bytes, size_t{pixels} * 3);
}

void UnpackRgb8(const FrameBufferFormatInfo& info, const uint8_t* in, uint32_t pixels,
                DecodedLine& line) {
  const LineLayout& at = info.layout;
  const uint32_t size = info.bytesPerGroup;
  // A 4-byte pixel keeps alpha in the byte that is none of the three components.
  const uint32_t alpha = 6u - at.red - at.green - at.blue;
  for (uint32_t x = 0; x < pixels; ++x) {
    const uint8_t* p = in + x * size;
    line.pixels[x] = {p[at.blue], p[at.green], p[at.red], size == 4 ? p[alpha] : uint8_t{0}};
  }
}

KIVO_VECTOR_CLONES void PackRgbWord10(const FrameBufferFormatInfo& info, const uint16_t* s,
                                      uint8_t* out, uint32_t pixels, bool sd) {
  const uint8_t sr = info.layout.red, sg = info.layout.green, sb = info.layout.blue;
  const RgbLineLayout layout{info.layout.bigEndian ? RgbStore::kWord10Swapped : RgbStore::kWord10,
                             4, sr, sg, sb};
  if (PackRgbLineFast(layout, s, out, pixels, sd)) return;
  RgbPlanes p;
  ConvertLineToRgbPlanes(s, pixels, sd, 10, p);
  uint32_t words[kMaxLinePixels];
  for (uint32_t x = 0; x < pixels; ++x)
    words[x] = uint32_t(p.r[x]) << sr | uint32_t(p.g[x]) << sg | uint32_t(p.b[x]) << sb;
  if (info.layout.bigEndian)
    for (uint32_t x = 0; x < pixels; ++x) words[x] = __builtin_bswap32(words[x]);
  std::memcpy(out, words, size_t{pixels} * 4);
}

void UnpackRgbWord10(const FrameBufferFormatInfo& info, const uint8_t* in, uint32_t pixels,
                     DecodedLine& line) {
  for (uint32_t x = 0; x < pixels; ++x) {
    const uint32_t w = Load32(in + 4 * x, info.layout.bigEndian);
    auto field = [w](uint8_t shift) { return static_cast<uint16_t>(w >> shift & 0x3FF); };
    line.pixels[x] = {field(info.layout.blue), field(info.layout.green), field(info.layout.red), 0};
  }
}

// Four bytes: the top 8 bits of blue, green and red, then their low 2 bits.
KIVO_VECTOR_CLONES void PackRgbPacked10(const FrameBufferFormatInfo&, const uint16_t* s,
                                        uint8_t* out, uint32_t pixels, bool sd) {
  if (PackRgbLineFast({RgbStore::kPacked10, 4, 0, 0, 0}, s, out, pixels, sd)) return;
  RgbPlanes p;
  ConvertLineToRgbPlanes(s, pixels, sd, 10, p);
  uint32_t words[kMaxLinePixels];
  for (uint32_t x = 0; x < pixels; ++x) {
    const uint32_t r = p.r[x], g = p.g[x], b = p.b[x];
    words[x] =
        b >> 2 | (g >> 2) << 8 | (r >> 2) << 16 | ((b & 3) | (g & 3) << 2 | (r & 3) << 4) << 24;
  }
  std::memcpy(out, words, size_t{pixels} * 4);
}

void UnpackRgbPacked10(const FrameBufferFormatInfo&, const uint8_t* in, uint32_t pixels,
                       DecodedLine& line) {
  for (uint32_t x = 0; x < pixels; ++x) {
    const uint8_t* o = in + 4 * x;
    line.pixels[x] = {static_cast<uint16_t>(o[0] << 2 | (o[3] & 3)),
                      static_cast<uint16_t>(o[1] << 2 | (o[3] >> 2 & 3)),
                      static_cast<uint16_t>(o[2] << 2 | (o[3] >> 4 & 3)), 0};
  }
}

// Three 16-bit values red, green, blue per pixel, each a 10-bit code in the top bits.
KIVO_VECTOR_CLONES void PackRgb48(const FrameBufferFormatInfo&, const uint16_t* s, uint8_t* out,
                                  uint32_t pixels, bool sd) {
  if (PackRgbLineFast({RgbStore::kRgb48, 6, 0, 0, 0}, s, out, pixels, sd)) return;
  RgbPlanes p;
  ConvertLineToRgbPlanes(s, pixels, sd, 10, p);
  uint16_t values[3 * kMaxLinePixels];
  for (uint32_t x = 0; x < pixels; ++x) {
    values[3 * x] = static_cast<uint16_t>(p.r[x] << 6);
    values[3 * x + 1] = static_cast<uint16_t>(p.g[x] << 6);
    values[3 * x + 2] = static_cast<uint16_t>(p.b[x] << 6);
  }
  std::memcpy(out, values, size_t{pixels} * 6);
}

void UnpackRgb48(const FrameBufferFormatInfo&, const uint8_t* in, uint32_t pixels,
                 DecodedLine& line) {
  for (uint32_t x = 0; x < pixels; ++x) {
    uint16_t rgb[3];
    std::memcpy(rgb, in + 6 * x, 6);
    line.pixels[x] = {rgb[2], rgb[1], rgb[0], 0};
  }
}

}  // namespace kivo::video
