// The frame-buffer format descriptors, one row per format number, and the rules read from them.

#include "kivo/video/frame_buffer_formats.h"

#include "kivo/video/line_packers.h"

namespace kivo::video {
namespace {

using enum ColourClass;
using enum PitchRule;

// Holds the constant table that says how each frame-buffer format stores a line, and turns a pixel
// count into line sizes. Callers take one row from FindFrameBufferFormat, which indexes by format
// number, or walk them all through FrameBufferFormats, then hand a row to LinePitchWords or
// PackedGroupBytes. The rows are static, so pointers to them stay good for the whole run. A field
// that a row leaves out keeps its default, which switches the feature off: no pack means no packed
// bytes, no pixelsPerGroup means a pitch of 0.
constexpr FrameBufferFormatInfo kFormats[] = {
    {.format = KIVO_FBF_10BIT_YCBCR,
     .colour = kYCbCr,
     .depth = 10,
     .bytesPerGroup = 16,
     .pixelsPerGroup = 6,
     .pitch = kBlocks128,
     .cardRaster2048 = true,
     .patternWide = true,
     .pack = PackWords10,
     .unpack = UnpackWords10,
     .gstFormat = "v210"},
    {.format = KIVO_FBF_8BIT_YCBCR,
     .colour = kYCbCr,
     .depth = 8,
     .bytesPerGroup = 2,
     .pixelsPerGroup = 1,
     .pitch = kWholeGroups,
     .cardRaster2048 = true,
     .patternWide = true,
     .pack = PackBytes8,
     .unpack = UnpackBytes8,
     .gstFormat = "UYVY"},
    {.format = KIVO_FBF_ARGB,
     .colour = kRgb,
     .depth = 8,
     .bytesPerGroup = 4,
     .pixelsPerGroup = 1,
     .pitch = kWholeGroups,
     .cardRaster2048 = true,
     .patternWide = true,
     .pack = PackRgb8,
     .unpack = UnpackRgb8,
     .layout = {.red = 2, .green = 1, .blue = 0},
     .gstFormat = "BGRA"},
    {.format = KIVO_FBF_RGBA,
     .colour = kRgb,
     .depth = 8,
     .bytesPerGroup = 4,
     .pixelsPerGroup = 1,
     .pitch = kWholeGroups,
     .cardRaster2048 = true,
     .patternWide = true,
     .pack = PackRgb8,
     .unpack = UnpackRgb8,
     .layout = {.red = 1, .green = 2, .blue = 3},
     .gstFormat = "ARGB"},
    {.format = KIVO_FBF_10BIT_RGB,
     .colour = kRgb,
     .depth = 10,
     .bytesPerGroup = 4,
     .pixelsPerGroup = 1,
     .pitch = kWholeGroups,
     .cardRaster2048 = true,
     .patternWide = true,
     .pack = PackRgbWord10,
     .unpack = UnpackRgbWord10,
     .layout = {.red = 0, .green = 10, .blue = 20},
     .gstFormat = "RGB10A2_LE"},
    {.format = KIVO_FBF_8BIT_YCBCR_YUY2,
     .colour = kYCbCr,
     .depth = 8,
     .bytesPerGroup = 2,
     .pixelsPerGroup = 1,
     .pitch = kWholeGroups,
     .cardRaster2048 = true,
     .patternWide = true,
     .pack = PackBytes8,
     .unpack = UnpackBytes8,
     .layout = {.lumaFirst = true},
     .gstFormat = "YUY2"},
    {.format = KIVO_FBF_ABGR,
     .colour = kRgb,
     .depth = 8,
     .bytesPerGroup = 4,
     .pixelsPerGroup = 1,
     .pitch = kWholeGroups,
     .cardRaster2048 = true,
     .patternWide = true,
     .pack = PackRgb8,
     .unpack = UnpackRgb8,
     .layout = {.red = 0, .green = 1, .blue = 2},
     .gstFormat = "RGBA"},
    {.format = KIVO_FBF_10BIT_DPX,
     .colour = kRgb,
     .depth = 10,
     .bytesPerGroup = 4,
     .pixelsPerGroup = 1,
     .pitch = kWholeGroups,
     .cardRaster2048 = true,
     .patternWide = true,
     .pack = PackRgbWord10,
     .unpack = UnpackRgbWord10,
     .layout = {.red = 22, .green = 12, .blue = 2, .bigEndian = true}},
    {.format = KIVO_FBF_10BIT_YCBCR_DPX,
     .colour = kYCbCr,
     .depth = 10,
     .bytesPerGroup = 16,
     .pixelsPerGroup = 6,
     .pitch = kBlocks128,
     .pack = PackWords10,
     .unpack = UnpackWords10,
     .layout = {.bigEndian = true}},
    {.format = KIVO_FBF_8BIT_DVCPRO,
     .colour = kCompressed,
     .depth = 8,
     .bytesPerGroup = 2,
     .pixelsPerGroup = 1,
     .pitch = kWholeGroups,
     .pack = PackBytes8,
     .unpack = UnpackBytes8},
    {.format = KIVO_FBF_8BIT_QREZ,
     .colour = kNone,
     .depth = 8,
     .bytesPerGroup = 2,
     .pixelsPerGroup = 1,
     .pitch = kWholeGroups,
     .pack = PackBytes8,
     .unpack = UnpackBytes8,
     .layout = {.lumaFirst = true}},
    {.format = KIVO_FBF_8BIT_HDV,
     .colour = kCompressed,
     .depth = 8,
     .bytesPerGroup = 2,
     .pixelsPerGroup = 1,
     .pitch = kWholeGroups,
     .pack = PackBytes8,
     .unpack = UnpackBytes8},
    {.format = KIVO_FBF_24BIT_RGB,
     .colour = kRgb,
     .depth = 8,
     .bytesPerGroup = 3,
     .pixelsPerGroup = 1,
     .pitch = kWholeGroups,
     .cardRaster2048 = true,
     .patternWide = true,
     .pack = PackRgb8,
     .unpack = UnpackRgb8,
     .layout = {.red = 0, .green = 1, .blue = 2},
     .gstFormat = "RGB"},
    {.format = KIVO_FBF_24BIT_BGR,
     .colour = kRgb,
     .depth = 8,
     .bytesPerGroup = 3,
     .pixelsPerGroup = 1,
     .pitch = kWholeGroups,
     .cardRaster2048 = true,
     .patternWide = true,
     .pack = PackRgb8,
     .unpack = UnpackRgb8,
     .layout = {.red = 2, .green = 1, .blue = 0},
     .gstFormat = "BGR"},
    // The test patterns leave its wide rasters unsupported, though the card has them.
    {.format = KIVO_FBF_10BIT_YCBCRA,
     .colour = kYCbCr,
     .depth = 10,
     .bytesPerGroup = 4,
     .pixelsPerGroup = 1,
     .pitch = kWholeGroups,
     .cardRaster2048 = true,
     .pack = PackYCbCrA,
     .unpack = UnpackYCbCrA},
    {.format = KIVO_FBF_DPX_LITTLEENDIAN,
     .colour = kRgb,
     .depth = 10,
     .bytesPerGroup = 4,
     .pixelsPerGroup = 1,
     .pitch = kWholeGroups,
     .cardRaster2048 = true,
     .patternWide = true,
     .pack = PackRgbWord10,
     .unpack = UnpackRgbWord10,
     .layout = {.red = 22, .green = 12, .blue = 2}},
    {.format = KIVO_FBF_48BIT_RGB,
     .colour = kRgb,
     .depth = 16,
     .bytesPerGroup = 6,
     .pixelsPerGroup = 1,
     .pitch = kWholeGroups,
     .cardRaster2048 = true,
     .patternWide = true,
     .pack = PackRgb48,
     .unpack = UnpackRgb48},
    {.format = KIVO_FBF_10BIT_YCBCR_COMPRESSED, .colour = kYCbCr},
    {.format = KIVO_FBF_10BIT_YCBCR_DVCPRO_COMPRESSED, .colour = kYCbCr},
    {.format = KIVO_FBF_10BIT_YCBCR_HDV_COMPRESSED, .colour = kYCbCr},
    {.format = KIVO_FBF_10BIT_RGB_PACKED,
     .colour = kRgb,
     .depth = 10,
     .bytesPerGroup = 4,
     .pixelsPerGroup = 1,
     .pitch = kWholeGroups,
     .cardRaster2048 = true,
     .patternWide = true,
     .pack = PackRgbPacked10,
     .unpack = UnpackRgbPacked10},
    // 4 x P / 3 words, rounded down.
    {.format = KIVO_FBF_10BIT_ARGB,
     .colour = kRgb,
     .depth = 10,
     .bytesPerGroup = 16,
     .pixelsPerGroup = 3,
     .pitch = kTruncated,
     .cardRaster2048 = true},
    {.format = KIVO_FBF_16BIT_ARGB,
     .colour = kRgb,
     .depth = 16,
     .bytesPerGroup = 8,
     .pixelsPerGroup = 1,
     .pitch = kWholeGroups,
     .cardRaster2048 = true},
    {.format = KIVO_FBF_UNKNOWN_23, .colour = kNone},
    {.format = KIVO_FBF_10BIT_RAW_RGB,
     .colour = kRgb,
     .depth = 10,
     .bytesPerGroup = 5,
     .pixelsPerGroup = 4,
     .pitch = kWholeGroups},
    {.format = KIVO_FBF_10BIT_RAW_YCBCR,
     .colour = kYCbCr,
     .depth = 10,
     .bytesPerGroup = 5,
     .pixelsPerGroup = 4,
     .pitch = kWholeGroups},
};
// The count alone would pass a table with two rows swapped, and the order check below would pass
// one that lost its last row, since the other 25 still match their index. Both must hold before
// FindFrameBufferFormat may index by format number.
static_assert(std::size(kFormats) == kNumFrameBufferFormats, "one descriptor per format");

// Compares each row's own format number with its index at compile time, so a row inserted or moved
// to the wrong place stops the build instead of giving one format the pitch and packer of another.
constexpr bool InFormatOrder() {
  for (uint32_t n = 0; n < std::size(kFormats); ++n)
    if (kFormats[n].format != n) return false;
  return true;
}
static_assert(InFormatOrder(), "descriptor n describes format n");

}  // namespace

// The bound comes first, so a number past the table gives null. A non-null answer can still lack a
// raster: KIVO_FBF_UNKNOWN_23 and the compressed formats have rows without group size, pitch or
// packer, so callers must test the field they need.
const FrameBufferFormatInfo* FindFrameBufferFormat(KIVOFrameBufferFormat format) {
  return format < std::size(kFormats) ? &kFormats[format] : nullptr;
}

// Hands out the table itself, not a copy; row n is format n, so a loop index doubles as the format
// number.
const FrameBufferFormatInfo* FrameBufferFormats(uint32_t& count) {
  count = static_cast<uint32_t>(std::size(kFormats));
  return kFormats;
}

uint32_t LinePitchWords(const FrameBufferFormatInfo& info, uint32_t pixels) {
  // Rows without a raster leave the group size at 0, and the next line divides by it.
  if (info.pixelsPerGroup == 0) return 0;
  // Rounds up, so a partly filled group counts whole: 1280 pixels in groups of 6 make 214 groups.
  // The 64-bit sum and the products below cannot wrap for large pixel counts.
  const uint64_t groups = (uint64_t{pixels} + info.pixelsPerGroup - 1) / info.pixelsPerGroup;
  switch (info.pitch) {
    case kWholeGroups:
      // Adding 3 rounds up to a whole word: 5 pixels of 3 bytes are 15 bytes and take 4 words.
      return static_cast<uint32_t>((groups * info.bytesPerGroup + 3) / 4);
    case kTruncated:
      // Starts from the pixels, not the rounded-up groups: 1280 x 16 / 3 is 6826 bytes, so 1706
      // words, where whole groups would give 1708.
      return static_cast<uint32_t>(uint64_t{pixels} * info.bytesPerGroup / info.pixelsPerGroup / 4);
    case kBlocks128:
      // A 128-byte block is 32 words. 1280 pixels of 10-bit YCbCr are 214 groups of 16 bytes, 3424
      // bytes, which take 27 blocks or 864 words; 1920 pixels fill exactly 40 blocks, 1280 words.
      return static_cast<uint32_t>((groups * info.bytesPerGroup + 127) / 128 * 32);
    // Listed instead of a default, so that a compiler that checks enum switches can point out a
    // new rule without a case.
    case kNoRaster:
      break;
  }
  return 0;
}

// Leaves out the padding that LinePitchWords adds: 1280 pixels of 10-bit YCbCr give 3424 bytes
// here against a pitch of 3456. Step between lines by the pitch, not by this.
uint32_t PackedGroupBytes(const FrameBufferFormatInfo& info, uint32_t pixels) {
  // Tests the packer, not the group size: the raw formats have groups and a pitch but no packer,
  // and give 0. Every row with a packer sets pixelsPerGroup, so the division below has a nonzero
  // divisor.
  if (!info.pack) return 0;
  const uint32_t groups = (pixels + info.pixelsPerGroup - 1) / info.pixelsPerGroup;
  return groups * info.bytesPerGroup;
}

}  // namespace kivo::video
