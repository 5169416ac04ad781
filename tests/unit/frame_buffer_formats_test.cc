// The frame-buffer format descriptors against each other and against the card's raster table:
// a format described in one place and missing (or different) in another fails here.

#include "kivo/video/frame_buffer_formats.h"

#include <gtest/gtest.h>

#include "kivo/video/format_descriptor.h"
#include "kivo/video/line_formats.h"
#include "kivo/video/video_names.h"

namespace kivo::video {
namespace {

std::string Name(KIVOFrameBufferFormat format) {
  return std::to_string(format) + " " + std::string(GetFrameBufferFormatDisplayName(format));
}

TEST(FrameBufferFormats, EveryRowIsWholeAndSelfConsistent) {
  uint32_t count = 0;
  const FrameBufferFormatInfo* rows = FrameBufferFormats(count);
  ASSERT_EQ(count, kNumFrameBufferFormats);
  for (uint32_t n = 0; n < count; ++n) {
    const FrameBufferFormatInfo& f = rows[n];
    SCOPED_TRACE(Name(f.format));
    EXPECT_EQ(f.format, n);
    EXPECT_EQ(FindFrameBufferFormat(f.format), &f);
    // A packer comes with its unpacker, a pitch and a group; caps and wide rasters need lines.
    EXPECT_EQ(f.pack == nullptr, f.unpack == nullptr);
    if (f.pack) {
      EXPECT_NE(f.pitch, PitchRule::kNoRaster);
    }
    EXPECT_EQ(f.pitch == PitchRule::kNoRaster, f.pixelsPerGroup == 0);
    EXPECT_EQ(f.pixelsPerGroup == 0, f.bytesPerGroup == 0);
    EXPECT_EQ(f.pitch == PitchRule::kNoRaster, f.depth == 0);
    if (f.gstFormat) {
      EXPECT_NE(f.pack, nullptr);
    }
    if (f.patternWide) {
      EXPECT_TRUE(f.cardRaster2048 && f.pack);
    }
    if (f.cardRaster2048) {
      EXPECT_NE(f.pitch, PitchRule::kNoRaster);
    }
    EXPECT_EQ(FormatPacksLines(f.format), f.pack != nullptr);
  }
  EXPECT_EQ(FindFrameBufferFormat(KIVO_FBF_UNKNOWN), nullptr);
}

// Every raster of the card's table follows its format's pitch rule, and every format with a
// pitch rule has a raster in some standard: the two tables describe the same formats.
TEST(FrameBufferFormats, TheCardRastersFollowThePitchRules) {
  for (uint32_t n = 0; n < kNumFrameBufferFormats; ++n) {
    const auto format = static_cast<KIVOFrameBufferFormat>(n);
    const FrameBufferFormatInfo& f = *FindFrameBufferFormat(format);
    SCOPED_TRACE(Name(format));
    bool anyRaster = false;
    for (uint32_t s = 0; s < kNumStandards; ++s) {
      const auto standard = static_cast<KIVOStandard>(s);
      const KIVOFormatDescriptor d = GetFormatDescriptor(standard, format, false, false, false);
      if (d.linePitch == 0) continue;
      anyRaster = true;
      ASSERT_NE(f.pitch, PitchRule::kNoRaster) << "standard " << s;
      // The one raster the rule does not give: 2K lines of 10-bit YCbCr DPX take 2048 words.
      if (standard == KIVO_STANDARD_2K && format == KIVO_FBF_10BIT_YCBCR_DPX) {
        EXPECT_EQ(d.linePitch, 2048);
        continue;
      }
      EXPECT_EQ(uint32_t(d.linePitch), LinePitchWords(f, uint32_t(d.numPixels)))
          << "standard " << s;
      // A packed line fits its pitch.
      EXPECT_LE(PackedLineBytes(format, uint32_t(d.numPixels)), uint32_t(d.linePitch) * 4);
      const KIVOFormatDescriptor wide = GetFormatDescriptor(standard, format, false, true, false);
      EXPECT_EQ(wide.linePitch != 0, f.cardRaster2048) << "standard " << s;
    }
    EXPECT_EQ(anyRaster, f.pitch != PitchRule::kNoRaster);
  }
}

TEST(FrameBufferFormats, PitchRulesAtTheWidthsTheyServe) {
  struct Case {
    KIVOFrameBufferFormat format;
    uint32_t pixels, words;
  };
  const Case cases[] = {
      {KIVO_FBF_10BIT_YCBCR, 1280, 864},   {KIVO_FBF_10BIT_YCBCR, 4096, 2752},
      {KIVO_FBF_10BIT_ARGB, 1280, 1706},   {KIVO_FBF_24BIT_RGB, 720, 540},
      {KIVO_FBF_10BIT_RAW_RGB, 2048, 640}, {KIVO_FBF_8BIT_YCBCR, 3840, 1920},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LinePitchWords(*FindFrameBufferFormat(c.format), c.pixels), c.words)
        << Name(c.format) << " at " << c.pixels;
}

}  // namespace
}  // namespace kivo::video
