// The frame-buffer formats of a sample line: one table row per format, one packing and one
// reading function per kind of layout.

#include "kivo/signals/line_formats.h"

#include <cstring>

#include "kivo/signals/rgb_line_kernel.h"
#include "kivo/signals/ycbcr10.h"

namespace kivo::signals {
namespace {

struct Row;
using PackFn = void (*)(const Row&, const uint16_t* samples, uint8_t* out, uint32_t pixels,
                        bool sd);
using UnpackFn = void (*)(const Row&, const uint8_t* in, uint32_t pixels, DecodedLine& line);

struct Row {
  KIVOFrameBufferFormat format;
  uint32_t bytesPerPixel;  // 0: the 10-bit YCbCr word groups; 1: a byte per sample
  bool rgb;                // the line is stored as RGB pixels (else YCbCr samples)
  int depth;               // bits per stored component
  PackFn pack;
  UnpackFn unpack;
  // 8-bit layouts: the source of output byte k (a sample of a Cb Y Cr Y group, or a record
  // byte 0-3 = blue, green, red, alpha). 10-bit RGB words: the shifts of red, green, blue.
  uint8_t order[4];
  bool bigEndian;
};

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

// ---- YCbCr layouts ----------------------------------------------------------------------------

KIVO_VECTOR_CLONES void PackWords10(const Row& row, const uint16_t* s, uint8_t* out,
                                    uint32_t pixels, bool) {
  const uint32_t n = YCbCr10Words(pixels);
  uint32_t local[YCbCr10Words(kMaxLinePixels)];
  const bool aligned = reinterpret_cast<uintptr_t>(out) % 4 == 0;
  uint32_t* words = aligned ? reinterpret_cast<uint32_t*>(out) : local;
  PackYCbCr10(s, words, pixels);
  // Big-endian: the samples move up by two bits and the word is stored byte-swapped.
  if (row.bigEndian)
    for (uint32_t i = 0; i < n; ++i) words[i] = __builtin_bswap32(words[i] << 2);
  if (!aligned) std::memcpy(out, words, n * 4);
}

void UnpackWords10(const Row& row, const uint8_t* in, uint32_t pixels, DecodedLine& line) {
  uint32_t words[YCbCr10Words(kMaxLinePixels)];
  const uint32_t n = YCbCr10Words(pixels);
  for (uint32_t i = 0; i < n; ++i)
    words[i] = Load32(in + 4 * i, row.bigEndian) >> (row.bigEndian ? 2 : 0);
  UnpackYCbCr10(words, line.samples.data(), pixels);
}

KIVO_VECTOR_CLONES void PackBytes8(const Row& row, const uint16_t* __restrict s,
                                   uint8_t* __restrict out, uint32_t pixels, bool) {
  const uint32_t count = 2 * pixels;
  if (row.order[0] == 0) {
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

void UnpackBytes8(const Row& row, const uint8_t* in, uint32_t pixels, DecodedLine& line) {
  const uint32_t count = 2 * pixels;
  uint16_t* s = line.samples.data();
  uint32_t i = 0;
  for (; i + 4 <= count; i += 4)
    for (uint32_t k = 0; k < 4; ++k) s[i + row.order[k]] = static_cast<uint16_t>(in[i + k] << 2);
  // An odd pixel count ends on half a group: its two bytes keep the group's order.
  for (uint32_t k = 0; i + k < count; ++k)
    s[i + row.order[k]] = static_cast<uint16_t>(in[i + k] << 2);
}

// One word per pixel: luma in bits 0-9, the pixel's chroma sample (Cb on even, Cr on odd
// pixels) in bits 10-19, 940 in bits 20-29.
KIVO_VECTOR_CLONES void PackYCbCrA(const Row&, const uint16_t* __restrict s, uint8_t* out,
                                   uint32_t pixels, bool) {
  uint32_t words[kMaxLinePixels];
  for (uint32_t x = 0; x < pixels; ++x)
    words[x] = (s[2 * x + 1] & 0x3FFu) | (s[2 * x] & 0x3FFu) << 10 | 940u << 20;
  std::memcpy(out, words, size_t{pixels} * 4);
}

void UnpackYCbCrA(const Row&, const uint8_t* in, uint32_t pixels, DecodedLine& line) {
  for (uint32_t x = 0; x < pixels; ++x) {
    const uint32_t w = Load32(in + 4 * x, false);
    line.samples[2 * x + 1] = static_cast<uint16_t>(w & 0x3FF);
    line.samples[2 * x] = static_cast<uint16_t>(w >> 10 & 0x3FF);
  }
}

// ---- RGB layouts ------------------------------------------------------------------------------

KIVO_VECTOR_CLONES void PackRgb8(const Row& row, const uint16_t* s, uint8_t* out, uint32_t pixels,
                                 bool sd) {
  // The byte of each component (blue, green, red; alpha is 0).
  uint32_t shift[3] = {};
  for (uint32_t k = 0; k < row.bytesPerPixel; ++k)
    if (row.order[k] < 3) shift[row.order[k]] = 8 * k;
  const RgbLineLayout layout{RgbStore::kBytes8, static_cast<uint8_t>(row.bytesPerPixel),
                             static_cast<uint8_t>(shift[2] / 8), static_cast<uint8_t>(shift[1] / 8),
                             static_cast<uint8_t>(shift[0] / 8)};
  if (PackRgbLineFast(layout, s, out, pixels, sd)) return;
  RgbPlanes p;
  ConvertLineToRgbPlanes(s, pixels, sd, 8, p);
  uint32_t words[kMaxLinePixels];
  for (uint32_t x = 0; x < pixels; ++x)
    words[x] =
        uint32_t(p.b[x]) << shift[0] | uint32_t(p.g[x]) << shift[1] | uint32_t(p.r[x]) << shift[2];
  if (row.bytesPerPixel == 4) {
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

void UnpackRgb8(const Row& row, const uint8_t* in, uint32_t pixels, DecodedLine& line) {
  const uint32_t size = row.bytesPerPixel;
  for (uint32_t x = 0; x < pixels; ++x) {
    uint8_t bytes[4] = {};
    for (uint32_t k = 0; k < size; ++k) bytes[row.order[k]] = in[x * size + k];
    line.pixels[x] = {bytes[0], bytes[1], bytes[2], bytes[3]};
  }
}

KIVO_VECTOR_CLONES void PackRgbWord10(const Row& row, const uint16_t* s, uint8_t* out,
                                      uint32_t pixels, bool sd) {
  const uint8_t sr = row.order[0], sg = row.order[1], sb = row.order[2];
  const RgbLineLayout layout{row.bigEndian ? RgbStore::kWord10Swapped : RgbStore::kWord10, 4, sr,
                             sg, sb};
  if (PackRgbLineFast(layout, s, out, pixels, sd)) return;
  RgbPlanes p;
  ConvertLineToRgbPlanes(s, pixels, sd, 10, p);
  uint32_t words[kMaxLinePixels];
  for (uint32_t x = 0; x < pixels; ++x)
    words[x] = uint32_t(p.r[x]) << sr | uint32_t(p.g[x]) << sg | uint32_t(p.b[x]) << sb;
  if (row.bigEndian)
    for (uint32_t x = 0; x < pixels; ++x) words[x] = __builtin_bswap32(words[x]);
  std::memcpy(out, words, size_t{pixels} * 4);
}

void UnpackRgbWord10(const Row& row, const uint8_t* in, uint32_t pixels, DecodedLine& line) {
  for (uint32_t x = 0; x < pixels; ++x) {
    const uint32_t w = Load32(in + 4 * x, row.bigEndian);
    auto field = [w](uint8_t shift) { return static_cast<uint16_t>(w >> shift & 0x3FF); };
    line.pixels[x] = {field(row.order[2]), field(row.order[1]), field(row.order[0]), 0};
  }
}

// Four bytes: the top 8 bits of blue, green and red, then their low 2 bits.
KIVO_VECTOR_CLONES void PackRgbPacked10(const Row&, const uint16_t* s, uint8_t* out,
                                        uint32_t pixels, bool sd) {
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

void UnpackRgbPacked10(const Row&, const uint8_t* in, uint32_t pixels, DecodedLine& line) {
  for (uint32_t x = 0; x < pixels; ++x) {
    const uint8_t* o = in + 4 * x;
    line.pixels[x] = {static_cast<uint16_t>(o[0] << 2 | (o[3] & 3)),
                      static_cast<uint16_t>(o[1] << 2 | (o[3] >> 2 & 3)),
                      static_cast<uint16_t>(o[2] << 2 | (o[3] >> 4 & 3)), 0};
  }
}

// Three 16-bit values red, green, blue per pixel, each a 10-bit code in the top bits.
KIVO_VECTOR_CLONES void PackRgb48(const Row&, const uint16_t* s, uint8_t* out, uint32_t pixels,
                                  bool sd) {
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

void UnpackRgb48(const Row&, const uint8_t* in, uint32_t pixels, DecodedLine& line) {
  for (uint32_t x = 0; x < pixels; ++x) {
    uint16_t rgb[3];
    std::memcpy(rgb, in + 6 * x, 6);
    line.pixels[x] = {rgb[2], rgb[1], rgb[0], 0};
  }
}

constexpr Row kRows[] = {
    {KIVO_FBF_10BIT_YCBCR, 0, false, 10, PackWords10, UnpackWords10, {}, false},
    {KIVO_FBF_10BIT_YCBCR_DPX, 0, false, 10, PackWords10, UnpackWords10, {}, true},
    {KIVO_FBF_8BIT_YCBCR, 1, false, 8, PackBytes8, UnpackBytes8, {0, 1, 2, 3}, false},
    {KIVO_FBF_8BIT_DVCPRO, 1, false, 8, PackBytes8, UnpackBytes8, {0, 1, 2, 3}, false},
    {KIVO_FBF_8BIT_HDV, 1, false, 8, PackBytes8, UnpackBytes8, {0, 1, 2, 3}, false},
    {KIVO_FBF_8BIT_YCBCR_YUY2, 1, false, 8, PackBytes8, UnpackBytes8, {1, 0, 3, 2}, false},
    {KIVO_FBF_8BIT_QREZ, 1, false, 8, PackBytes8, UnpackBytes8, {1, 0, 3, 2}, false},
    {KIVO_FBF_10BIT_YCBCRA, 4, false, 10, PackYCbCrA, UnpackYCbCrA, {}, false},
    {KIVO_FBF_ARGB, 4, true, 8, PackRgb8, UnpackRgb8, {0, 1, 2, 3}, false},
    {KIVO_FBF_RGBA, 4, true, 8, PackRgb8, UnpackRgb8, {3, 2, 1, 0}, false},
    {KIVO_FBF_ABGR, 4, true, 8, PackRgb8, UnpackRgb8, {2, 1, 0, 3}, false},
    {KIVO_FBF_24BIT_RGB, 3, true, 8, PackRgb8, UnpackRgb8, {2, 1, 0}, false},
    {KIVO_FBF_24BIT_BGR, 3, true, 8, PackRgb8, UnpackRgb8, {0, 1, 2}, false},
    {KIVO_FBF_10BIT_RGB, 4, true, 10, PackRgbWord10, UnpackRgbWord10, {0, 10, 20}, false},
    {KIVO_FBF_10BIT_DPX, 4, true, 10, PackRgbWord10, UnpackRgbWord10, {22, 12, 2}, true},
    {KIVO_FBF_DPX_LITTLEENDIAN, 4, true, 10, PackRgbWord10, UnpackRgbWord10, {22, 12, 2}, false},
    {KIVO_FBF_10BIT_RGB_PACKED, 4, true, 10, PackRgbPacked10, UnpackRgbPacked10, {}, false},
    {KIVO_FBF_48BIT_RGB, 6, true, 16, PackRgb48, UnpackRgb48, {}, false},
};

const Row* FindRow(KIVOFrameBufferFormat format) {
  for (const Row& row : kRows)
    if (row.format == format) return &row;
  return nullptr;
}

}  // namespace

bool FormatPacksLines(KIVOFrameBufferFormat format) { return FindRow(format) != nullptr; }

uint32_t PackedLineBytes(KIVOFrameBufferFormat format, uint32_t pixels) {
  const Row* row = FindRow(format);
  if (!row) return 0;
  if (row->bytesPerPixel == 0) return YCbCr10Words(pixels) * 4;
  // The 8-bit YCbCr layouts take one byte per sample.
  return row->bytesPerPixel == 1 ? 2 * pixels : row->bytesPerPixel * pixels;
}

bool PackSampleLine(KIVOFrameBufferFormat format, const uint16_t* samples, uint8_t* out,
                    uint32_t pixels, bool sd) {
  const Row* row = FindRow(format);
  if (!row) return false;
  if (pixels > kMaxLinePixels) pixels = kMaxLinePixels;
  row->pack(*row, samples, out, pixels, sd);
  return true;
}

bool UnpackFrameLine(KIVOFrameBufferFormat format, const uint8_t* in, uint32_t pixels,
                     DecodedLine& line) {
  const Row* row = FindRow(format);
  if (!row) return false;
  if (pixels > kMaxLinePixels) pixels = kMaxLinePixels;
  line.rgb = row->rgb;
  line.depth = row->depth;
  if (line.rgb) {
    line.samples.clear();
    line.pixels.assign(pixels, Rgb10Record{});
  } else {
    line.pixels.clear();
    line.samples.assign(2 * pixels, 0);
  }
  row->unpack(*row, in, pixels, line);
  return true;
}

void DecodedLineToRgb8(const DecodedLine& line, uint8_t* rgb, bool sd) {
  if (!line.rgb) {
    const uint32_t pixels = static_cast<uint32_t>(line.samples.size() / 2);
    Rgb8Record records[kMaxLinePixels];
    ConvertLineToRgb8(line.samples.data(), records, pixels, sd);
    for (uint32_t x = 0; x < pixels; ++x) {
      rgb[3 * x] = records[x].r;
      rgb[3 * x + 1] = records[x].g;
      rgb[3 * x + 2] = records[x].b;
    }
    return;
  }
  const int shift = line.depth - 8;
  for (size_t x = 0; x < line.pixels.size(); ++x) {
    rgb[3 * x] = static_cast<uint8_t>(line.pixels[x].r >> shift);
    rgb[3 * x + 1] = static_cast<uint8_t>(line.pixels[x].g >> shift);
    rgb[3 * x + 2] = static_cast<uint8_t>(line.pixels[x].b >> shift);
  }
}

bool DecodeFrameToRgb8(KIVOFrameBufferFormat format, const uint8_t* frame, size_t frameBytes,
                       uint32_t width, uint32_t lines, uint32_t lineBytes, bool sd, uint8_t* rgb) {
  if (!FormatPacksLines(format)) return false;
  DecodedLine line;
  for (uint32_t n = 0; n < lines && size_t{n + 1} * lineBytes <= frameBytes; ++n) {
    UnpackFrameLine(format, frame + size_t{n} * lineBytes, width, line);
    DecodedLineToRgb8(line, rgb + size_t{n} * width * 3, sd);
  }
  return true;
}

}  // namespace kivo::signals
