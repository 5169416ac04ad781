// Sample-line packing, YCbCr to RGB conversion, resampling and the frame-buffer line formats.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "kivo/video/line_formats.h"
#include "kivo/video/resample.h"
#include "kivo/video/ycbcr10.h"
#include "kivo/video/ycbcr_rgb.h"

namespace kivo::video {
namespace {

struct ColourCase {
  uint16_t y, cb, cr;
  bool sd;
  std::array<int, 3> rgb8;   // r, g, b
  std::array<int, 3> rgb10;  // r, g, b
};

TEST(YCbCrToRgb, KnownColoursBothMatricesAndDepths) {
  const ColourCase cases[] = {
      {64, 512, 512, true, {0, 0, 0}, {0, 0, 0}},
      {64, 512, 512, false, {0, 0, 0}, {0, 0, 0}},
      // White: 255 in 8 bits, but 1020 (SD) and 1022 (HD) in 10 bits.
      {940, 512, 512, true, {255, 255, 255}, {1020, 1020, 1020}},
      {940, 512, 512, false, {255, 255, 255}, {1022, 1022, 1022}},
      {877, 64, 553, false, {255, 255, 0}, {1023, 1023, 0}},
      // The HD red bar clamps to pure red.
      {250, 409, 960, false, {255, 0, 0}, {1023, 0, 0}},
  };
  for (const ColourCase& c : cases) {
    const Rgb8Record p8 = YCbCrToRgb8(c.y, c.cb, c.cr, 0, c.sd);
    const Rgb10Record p10 = YCbCrToRgb10(c.y, c.cb, c.cr, 0, c.sd);
    EXPECT_EQ((std::array<int, 3>{p8.r, p8.g, p8.b}), c.rgb8) << c.y << "/" << c.cb << "/" << c.cr;
    EXPECT_EQ((std::array<int, 3>{p10.r, p10.g, p10.b}), c.rgb10)
        << c.y << "/" << c.cb << "/" << c.cr << (c.sd ? " SD" : " HD");
  }
  EXPECT_EQ(YCbCrToRgb8(64, 512, 512, 77, false).a, 77);
}

TEST(YCbCrToRgb, FixedPointRoundsHalvesAwayFromZero) {
  const std::pair<int32_t, int32_t> cases[] = {{0, 0},       {32767, 0},  {32768, 1},
                                               {98304, 2},   {-32767, 0}, {-32768, -1},
                                               {-98304, -2}, {-98303, -1}};
  for (auto [v, rounded] : cases) EXPECT_EQ(RoundFixed16(v), rounded) << v;
}

TEST(YCbCrToRgb, OddPixelsAverageChromaExceptOnTheLastPair) {
  // Pair 0 neutral, pair 1 strong blue; every luma 502.
  const uint16_t line[8] = {512, 502, 512, 502, 960, 502, 512, 502};
  Rgb8Record r[4];
  ConvertLineToRgb8(line, r, 4, false);
  const Rgb8Record between = YCbCrToRgb8(502, (512 + 960) >> 1, 512, 0, false);
  const Rgb8Record own = YCbCrToRgb8(502, 960, 512, 0, false);
  EXPECT_EQ(std::memcmp(&r[1], &between, 4), 0);
  EXPECT_EQ(std::memcmp(&r[3], &own, 4), 0);
  EXPECT_EQ(std::memcmp(&r[2], &own, 4), 0);
}

// Whole lines against the per-pixel conversion: random samples over the full 10-bit range (so
// sums go negative and past the top), odd and even lengths, both depths and matrices.
TEST(YCbCrToRgb, LinesMatchThePixelConversionEverywhere) {
  std::mt19937 random(7);
  for (uint32_t pixels : {1u, 2u, 3u, 17u, 720u, 1919u, 1920u, 2048u}) {
    std::vector<uint16_t> line(2 * pixels);
    for (auto& v : line) v = static_cast<uint16_t>(random() % 1024);
    for (bool sd : {false, true}) {
      std::vector<Rgb8Record> r8(pixels);
      std::vector<Rgb10Record> r10(pixels);
      ConvertLineToRgb8(line.data(), r8.data(), pixels, sd);
      ConvertLineToRgb10(line.data(), r10.data(), pixels, sd);
      for (uint32_t x = 0; x < pixels; ++x) {
        const uint32_t pair = x / 2, next = 2 * pair + 2 < pixels ? pair + 1 : pair;
        const auto at = [&](uint32_t p, uint32_t k) -> int {
          return 4 * p + k < line.size() ? line[4 * p + k] : 512;
        };
        const int cb = x % 2 ? (at(pair, 0) + at(next, 0)) >> 1 : at(pair, 0);
        const int cr = x % 2 ? (at(pair, 2) + at(next, 2)) >> 1 : at(pair, 2);
        const Rgb8Record e8 = YCbCrToRgb8(line[2 * x + 1], cb, cr, 0, sd);
        const Rgb10Record e10 = YCbCrToRgb10(line[2 * x + 1], cb, cr, 0, sd);
        ASSERT_EQ(std::memcmp(&r8[x], &e8, sizeof e8), 0) << pixels << " pixels, pixel " << x;
        ASSERT_EQ(std::memcmp(&r10[x], &e10, sizeof e10), 0) << pixels << " pixels, pixel " << x;
      }
    }
  }
}

TEST(YCbCr10, PackedWordsAndLineLengths) {
  uint16_t samples[kMaxLineSamples];
  FillBlackSamples(samples, kMaxLinePixels);
  uint32_t words[YCbCr10Words(kMaxLinePixels) + 4];
  PackYCbCr10(samples, words, 6);
  EXPECT_EQ(words[0], 0x20010200u);
  EXPECT_EQ(words[1], 0x04080040u);
  EXPECT_EQ(YCbCr10Words(1920), 1280u);
  EXPECT_EQ(YCbCr10Words(1280), 856u);
  EXPECT_EQ(YCbCr10Words(720), 480u);

  // Word order within a group: Cb0 Y0 Cr0 | Y1 Cb1 Y2 | Cr1 Y3 Cb2 | Y4 Cr2 Y5.
  for (uint16_t i = 0; i < 12; ++i) samples[i] = static_cast<uint16_t>(i + 1);
  PackYCbCr10(samples, words, 6);
  EXPECT_EQ(words[0], 1u | 2u << 10 | 3u << 20);
  EXPECT_EQ(words[3], 10u | 11u << 10 | 12u << 20);
}

TEST(YCbCr10, PartialLastGroupReadsAndWritesOnlyTheLine) {
  // 2048 pixels end four samples into their last group: the rest of the group is black and no
  // sample past the line is read; unpacking writes exactly the line's samples.
  std::vector<uint16_t> samples(2 * kMaxLinePixels, 700);
  std::vector<uint32_t> words(YCbCr10Words(kMaxLinePixels) + 1, 0xDEADBEEF);
  PackYCbCr10(samples.data(), words.data(), kMaxLinePixels);
  EXPECT_EQ(words.back(), 0xDEADBEEFu);
  const uint32_t last = YCbCr10Words(kMaxLinePixels) - 4;
  EXPECT_EQ(words[last + 1] & 0x3FF, 700u);        // sample 4095
  EXPECT_EQ(words[last + 1] >> 10 & 0x3FF, 512u);  // black chroma beyond it
  EXPECT_EQ(words[last + 2], 0x20010200u);         // black beyond

  std::vector<uint16_t> back(2 * kMaxLinePixels + 8, 0xAAAA);
  UnpackYCbCr10(words.data(), back.data(), kMaxLinePixels);
  EXPECT_EQ(back[2 * kMaxLinePixels - 1], 700);
  EXPECT_EQ(back[2 * kMaxLinePixels], 0xAAAA);
}

TEST(Resample, KernelPhasesAreExactAndSumToOne) {
  using Taps = std::array<int32_t, 4>;
  EXPECT_EQ(ResampleKernelPhase(0), (Taps{0, 65536, 0, 0}));
  EXPECT_EQ(ResampleKernelPhase(1), (Taps{-961, 65379, 1149, -31}));
  EXPECT_EQ(ResampleKernelPhase(16), (Taps{-4096, 36864, 36864, -4096}));
  EXPECT_EQ(ResampleKernelPhase(31), (Taps{-31, 1149, 65379, -961}));
  for (uint32_t k = 0; k < 32; ++k) {
    const Taps t = ResampleKernelPhase(k);
    EXPECT_EQ(t[0] + t[1] + t[2] + t[3], 65536) << k;
  }
}

TEST(Resample, SameWidthCopiesWithClampAndShrinkKeepsFlatLevels) {
  std::vector<uint16_t> line(2 * 16);
  for (size_t i = 0; i < line.size(); ++i) line[i] = static_cast<uint16_t>(i * 67 % 1024);
  line[1] = 0;
  line[3] = 1023;
  std::vector<uint16_t> out(line.size());
  ResampleLine(line.data(), out.data(), 16, 16);
  for (size_t i = 0; i < line.size(); ++i)
    EXPECT_EQ(out[i], std::clamp<uint16_t>(line[i], 4, 1019)) << i;

  // In place, 1920 to 1280 pixels: a flat grey stays exactly grey.
  std::vector<uint16_t> grey(kMaxLineSamples);
  for (size_t i = 0; i < grey.size(); ++i) grey[i] = i % 2 ? 502 : 600;
  ResampleLine(grey.data(), grey.data(), 1920, 1280);
  for (size_t i = 0; i < 2 * 1280; ++i) ASSERT_EQ(grey[i], i % 2 ? 502 : 600) << i;
}

// ---- PackSampleLine rows on known pixels --------------------------------------------------------

// The packed line; a packer that writes past the line's bytes fails the test.
std::vector<uint8_t> PackOf(KIVOFrameBufferFormat format, const std::vector<uint16_t>& samples,
                            uint32_t pixels, bool sd = false) {
  constexpr size_t kGuard = 64;
  const size_t bytes = PackedLineBytes(format, pixels);
  std::vector<uint8_t> out(bytes + kGuard, 0x5A);
  EXPECT_TRUE(PackSampleLine(format, samples.data(), out.data(), pixels, sd));
  EXPECT_EQ(std::vector<uint8_t>(out.begin() + bytes, out.end()),
            std::vector<uint8_t>(kGuard, 0x5A))
      << "format " << format << " wrote past a line of " << pixels << " pixels";
  out.resize(bytes);
  return out;
}

std::vector<uint16_t> Repeat(std::vector<uint16_t> pair, uint32_t pixels) {
  std::vector<uint16_t> s;
  while (s.size() < 2 * pixels) s.insert(s.end(), pair.begin(), pair.end());
  s.resize(2 * pixels);
  return s;
}

TEST(PackLine, EveryFormatOnKnownPixels) {
  const auto black = Repeat({512, 64, 512, 64}, 2);
  const auto red = Repeat({409, 250, 960, 250}, 2);  // HD red bar: R 1023/255, G 0, B 0
  const auto distinct = std::vector<uint16_t>{400, 100, 800, 200};  // Cb Y0 Cr Y1
  struct Case {
    KIVOFrameBufferFormat format;
    std::vector<uint16_t> samples;
    std::vector<uint8_t> first;  // the first bytes written
  };
  const Case cases[] = {
      {KIVO_FBF_10BIT_YCBCR, black, {0x00, 0x02, 0x01, 0x20, 0x40, 0x00, 0x08, 0x04}},
      {KIVO_FBF_10BIT_YCBCR_DPX, black, {0x80, 0x04, 0x08, 0x00}},
      {KIVO_FBF_8BIT_YCBCR, distinct, {100, 25, 200, 50}},
      {KIVO_FBF_8BIT_DVCPRO, distinct, {100, 25, 200, 50}},
      {KIVO_FBF_8BIT_HDV, distinct, {100, 25, 200, 50}},
      {KIVO_FBF_8BIT_YCBCR_YUY2, distinct, {25, 100, 50, 200}},
      {KIVO_FBF_8BIT_QREZ, distinct, {25, 100, 50, 200}},
      {KIVO_FBF_10BIT_YCBCRA, black, {0x40, 0x00, 0xC8, 0x3A}},
      {KIVO_FBF_ARGB, red, {0, 0, 255, 0}},
      {KIVO_FBF_RGBA, red, {0, 255, 0, 0}},
      {KIVO_FBF_ABGR, red, {255, 0, 0, 0}},
      {KIVO_FBF_24BIT_RGB, red, {255, 0, 0, 255, 0, 0}},
      {KIVO_FBF_24BIT_BGR, red, {0, 0, 255, 0, 0, 255}},
      {KIVO_FBF_10BIT_RGB, red, {0xFF, 0x03, 0x00, 0x00}},
      {KIVO_FBF_10BIT_DPX, red, {0xFF, 0xC0, 0x00, 0x00}},
      {KIVO_FBF_DPX_LITTLEENDIAN, red, {0x00, 0x00, 0xC0, 0xFF}},
      {KIVO_FBF_10BIT_RGB_PACKED, red, {0x00, 0x00, 0xFF, 0x30}},
      {KIVO_FBF_48BIT_RGB, red, {0xC0, 0xFF, 0, 0, 0, 0, 0xC0, 0xFF}},
  };
  for (const Case& c : cases) {
    const auto out = PackOf(c.format, c.samples, 2);
    ASSERT_GE(out.size(), c.first.size()) << c.format;
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + c.first.size()), c.first)
        << "format " << c.format;
  }
}

TEST(PackLine, UnsupportedFormatsWriteNothing) {
  const auto black = Repeat({512, 64, 512, 64}, 8);
  for (uint32_t f : {17u, 18u, 19u, 21u, 22u, 23u, 24u, 25u, 26u, 99u}) {
    std::vector<uint8_t> out(64, 0x5A);
    EXPECT_FALSE(
        PackSampleLine(static_cast<KIVOFrameBufferFormat>(f), black.data(), out.data(), 8, false));
    EXPECT_EQ(out, std::vector<uint8_t>(64, 0x5A)) << f;
    EXPECT_EQ(PackedLineBytes(static_cast<KIVOFrameBufferFormat>(f), 8), 0u);
  }
}

// ---- Decoding inverts packing
// ---------------------------------------------------------------------

// Lengths around the packers' blocks of 16 pixels and the ends of the line they handle apart.
TEST(PackLine, DecodeOfPackReturnsTheLineForEveryFormat) {
  std::mt19937 random(1234);
  std::uniform_int_distribution<int> code(0, 1023);
  for (uint32_t pixels :
       {1920u, 1280u, 720u, 6u, 2048u, 1u, 2u, 3u, 17u, 18u, 19u, 21u, 22u, 23u, 37u, 1919u}) {
    const bool sd = pixels % 3 == 0;
    std::vector<uint16_t> samples(2 * pixels);
    for (auto& s : samples) s = static_cast<uint16_t>(code(random));
    Rgb8Record rgb8[kMaxLinePixels];
    Rgb10Record rgb10[kMaxLinePixels];
    ConvertLineToRgb8(samples.data(), rgb8, pixels, sd);
    ConvertLineToRgb10(samples.data(), rgb10, pixels, sd);
    for (uint32_t f = 0; f < KIVO_FBF_UNKNOWN; ++f) {
      const auto format = static_cast<KIVOFrameBufferFormat>(f);
      if (!FormatPacksLines(format)) continue;
      const auto packed = PackOf(format, samples, pixels, sd);
      DecodedLine line;
      ASSERT_TRUE(UnpackFrameLine(format, packed.data(), pixels, line));
      SCOPED_TRACE("format " + std::to_string(f) + " at " + std::to_string(pixels));
      if (!line.rgb) {
        // 10-bit layouts keep every code; the 8-bit ones keep the top 8 bits.
        const uint16_t keep = line.depth == 8 ? 0x3FC : 0x3FF;
        ASSERT_EQ(line.samples.size(), samples.size());
        for (size_t i = 0; i < samples.size(); ++i)
          ASSERT_EQ(line.samples[i], samples[i] & keep) << i;
        continue;
      }
      ASSERT_EQ(line.pixels.size(), pixels);
      const int shift = line.depth == 16 ? 6 : 0;
      for (uint32_t x = 0; x < pixels; ++x) {
        const Rgb10Record& p = line.pixels[x];
        using Rgb = std::array<int, 3>;
        const Rgb expected =
            line.depth == 8 ? Rgb{rgb8[x].r, rgb8[x].g, rgb8[x].b}
                            : Rgb{rgb10[x].r << shift, rgb10[x].g << shift, rgb10[x].b << shift};
        ASSERT_EQ((Rgb{p.r, p.g, p.b}), expected) << x;
      }
    }
  }
}

// Every luma with every chroma code, as red takes Cr and blue takes Cb: a rounding or clamping
// step of the RGB packers that differs from the pixel conversion anywhere shows.
TEST(PackLine, RgbPackersMatchTheConversionForEveryLumaAndChroma) {
  constexpr uint32_t kPixels = 1024;
  std::vector<uint16_t> samples(2 * kPixels);
  Rgb8Record rgb8[kPixels];
  Rgb10Record rgb10[kPixels];
  for (bool sd : {false, true}) {
    for (uint16_t c = 0; c < 1024; ++c) {
      for (uint32_t x = 0; x < kPixels; ++x) {
        samples[2 * x] = x % 2 ? static_cast<uint16_t>(1023 - c) : c;  // Cb, Cr
        samples[2 * x + 1] = static_cast<uint16_t>(x);
      }
      ConvertLineToRgb8(samples.data(), rgb8, kPixels, sd);
      ConvertLineToRgb10(samples.data(), rgb10, kPixels, sd);
      const auto argb = PackOf(KIVO_FBF_ARGB, samples, kPixels, sd);
      const auto rgb = PackOf(KIVO_FBF_10BIT_RGB, samples, kPixels, sd);
      for (uint32_t x = 0; x < kPixels; ++x) {
        ASSERT_EQ(std::memcmp(&argb[4 * x], &rgb8[x], 3), 0)
            << "8-bit, chroma " << c << ", luma " << x;
        uint32_t word;
        std::memcpy(&word, &rgb[4 * x], 4);
        ASSERT_EQ(word, uint32_t{rgb10[x].r} | rgb10[x].g << 10 | uint32_t{rgb10[x].b} << 20)
            << "10-bit, chroma " << c << ", luma " << x;
      }
    }
  }
}

TEST(PackLine, DecodedLinesGiveTheSameRgbPicture) {
  // A YCbCr line and its RGB packing decode to the same 8-bit picture (within the 8-bit
  // truncation of the 10-bit formats).
  const auto yellow = Repeat({64, 877, 553, 877}, 4);
  std::vector<uint8_t> a(12), b(12);
  DecodedLine line;
  UnpackFrameLine(KIVO_FBF_10BIT_YCBCR, PackOf(KIVO_FBF_10BIT_YCBCR, yellow, 4).data(), 4, line);
  DecodedLineToRgb8(line, a.data(), false);
  UnpackFrameLine(KIVO_FBF_10BIT_RGB, PackOf(KIVO_FBF_10BIT_RGB, yellow, 4).data(), 4, line);
  DecodedLineToRgb8(line, b.data(), false);
  EXPECT_EQ(a, (std::vector<uint8_t>{255, 255, 0, 255, 255, 0, 255, 255, 0, 255, 255, 0}));
  EXPECT_EQ(b, a);
}

}  // namespace
}  // namespace kivo::video
