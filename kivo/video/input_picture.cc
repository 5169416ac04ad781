// The frames of a simulated input: the background painted and packed once, the changing strips
// (moving box, frame counter, block row) packed line by line at each frame, over a copy of the
// background or over an earlier frame of the same picture.

#include "kivo/video/input_picture.h"

#include <algorithm>
#include <cstring>

#include "kivo/video/bitmap_font.h"
#include "kivo/video/format_descriptor.h"
#include "kivo/video/frame_buffer_formats.h"
#include "kivo/video/line_formats.h"
#include "kivo/video/pattern_canvas.h"
#include "kivo/video/ycbcr10.h"

namespace kivo::video {
namespace {

// Draws the frames of a simulated video input into caller buffers and reads the frame number back
// out of them. PictureRaster::Of fixes the sizes; the InputPicture constructor places the strips
// from the bottom up, paints 10-bit YCbCr samples and packs them into background_. Render copies
// that background and then calls RenderChanges, which can also run by itself on a buffer already
// holding a frame of the same picture. ReadBlockRow undoes the row of 32 blocks that RenderChanges
// draws, one block per bit.
constexpr uint32_t kBlocks = 32;
// The top of the luma scale in RgbToYCbCr10: 64 + 876 = 940.
constexpr uint16_t kWhiteLuma = 940;
constexpr uint16_t kBoxStep = 8;  // pixels the box moves per frame (per field when interlaced)

// Picks the wide2048 argument of GetFormatDescriptor. The quad geometry counts too, but the line
// count stays that of the standard, not doubled.
bool IsWide2048(KIVOFrameGeometry g) {
  return g == KIVO_FG_2048x1080 || g == KIVO_FG_2048x1114 || g == KIVO_FG_2048x1112 ||
         g == KIVO_FG_4x2048x1080;
}

// A sample line of `pixels` pixels, all of one colour.
void FillLine(uint16_t* s, uint32_t pixels, YCbCr10 c) {
  for (uint32_t x = 0; x < pixels; ++x) {
    s[2 * x] = x % 2 == 0 ? c.cb : c.cr;
    s[2 * x + 1] = c.y;
  }
}

// Pixels [from, to) of the line in one colour; chroma follows the pixel pair of each pixel.
void FillSpan(uint16_t* s, uint32_t from, uint32_t to, YCbCr10 c) {
  // An odd edge splits a chroma pair: at width 720 the third bar starts at pixel 205, so pixel 204
  // keeps the second bar's Cb while 205 brings the third bar's Cr.
  for (uint32_t x = from; x < to; ++x) {
    s[2 * x] = x % 2 == 0 ? c.cb : c.cr;
    s[2 * x + 1] = c.y;
  }
}

// Black and white share one chroma value, so box, text and block edges may fall on odd pixels
// without tinting the pair.
constexpr YCbCr10 kBlack{kBlackLuma, kBlackChroma, kBlackChroma};
constexpr YCbCr10 kWhite{kWhiteLuma, kBlackChroma, kBlackChroma};

// The 75% bars, left to right.
constexpr uint8_t kBars[7][3] = {{191, 191, 191}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0},
                                 {191, 0, 191},   {191, 0, 0},   {0, 0, 191}};

// The background as 10-bit YCbCr sample lines (2 x width samples a line).
using SampleFrame = std::vector<uint16_t>;

void PaintBars(SampleFrame& f, const PictureRaster& r, uint32_t lines) {
  std::vector<uint16_t> line(size_t{2} * r.width);
  // Multiplying before dividing makes each bar end where the next starts and the last end at the
  // full width, so no gap is left: 1920 gives edges 0, 274, 548 and so on to 1920.
  for (uint32_t b = 0; b < 7; ++b)
    FillSpan(line.data(), b * r.width / 7, (b + 1) * r.width / 7,
             RgbToYCbCr10(kBars[b][0], kBars[b][1], kBars[b][2], r.sd));
  for (uint32_t y = 0; y < lines; ++y)
    std::copy(line.begin(), line.end(), f.begin() + size_t{y} * 2 * r.width);
}

// The user's picture scaled to fit the raster (nearest pixel), centred on black.
void PaintImage(SampleFrame& f, const PictureRaster& r, const RgbImage& image) {
  const uint64_t w = image.width, h = image.height;
  // The largest size with the picture's aspect that fits.
  uint64_t outW = r.width, outH = h * r.width / w;
  // Too tall at full width, so the height decides: a 1000 x 1000 picture on 1920 x 1080 first gets
  // 1920 lines, then becomes 1080 x 1080.
  if (outH > r.lines) outH = r.lines, outW = w * r.lines / h;
  // Even, because pixels are written in pairs, and at least 2, so a very narrow picture still gets
  // one pair.
  outW = std::max<uint64_t>(outW & ~1ull, 2);
  // An even left edge keeps Cb and Cr in their places in the line.
  const uint64_t left = (r.width - std::min<uint64_t>(outW, r.width)) / 2 & ~1ull;
  const uint64_t top = (r.lines - std::min<uint64_t>(outH, r.lines)) / 2;
  for (uint32_t y = 0; y < r.lines; ++y) {
    uint16_t* s = f.data() + size_t{y} * 2 * r.width;
    FillLine(s, r.width, kBlack);
    // Also skips every line when a very flat picture rounds to outH 0, so the division below never
    // sees zero.
    if (y < top || y >= top + outH) continue;
    const uint64_t sy = (y - top) * h / outH;
    for (uint64_t x = 0; x + 1 < outW && left + x + 1 < r.width; x += 2) {
      // Each pixel pair takes the chroma of its first pixel.
      const uint8_t* p0 = &image.rgb[(sy * w + x * w / outW) * 3];
      const uint8_t* p1 = &image.rgb[(sy * w + (x + 1) * w / outW) * 3];
      const YCbCr10 a = RgbToYCbCr10(p0[0], p0[1], p0[2], r.sd);
      const YCbCr10 b = RgbToYCbCr10(p1[0], p1[1], p1[2], r.sd);
      uint16_t* o = s + 2 * (left + x);
      o[0] = a.cb, o[1] = a.y, o[2] = a.cr, o[3] = b.y;
    }
  }
}

// A test pattern painted in 10-bit YCbCr at the raster and read back as samples.
bool PaintPattern(SampleFrame& f, const PictureRaster& r, uint32_t number) {
  // Painted in 10-bit YCbCr whatever the raster's format is; the constructor packs the samples
  // into r.format afterwards.
  const FrameBufferFormatInfo& v210 = *FindFrameBufferFormat(KIVO_FBF_10BIT_YCBCR);
  PatternCanvas c;
  c.standard = r.standard;
  c.geometry = r.geometry;
  c.format = KIVO_FBF_10BIT_YCBCR;
  c.sd = r.sd;
  c.lines = r.lines;
  c.width = r.width;
  c.pitch = LinePitchWords(v210, r.width);
  const PatternPainter paint = TestPatternPainter(number, c.format, &c.table);
  if (!paint) return false;
  std::vector<uint8_t> frame(size_t{c.lines} * c.LineBytes());
  c.dest = frame.data();
  c.capacity = frame.size();
  if (!paint(c) || c.bytes == 0) return false;
  DecodedLine line;
  for (uint32_t y = 0; y < r.lines; ++y) {
    UnpackFrameLine(c.format, frame.data() + size_t{y} * c.LineBytes(), r.width, line);
    std::copy(line.samples.begin(), line.samples.end(), f.begin() + size_t{y} * 2 * r.width);
  }
  return true;
}

// One line of `text` at font row `row`, `scale` pixels per font pixel, white on black.
void TextLine(uint16_t* s, uint32_t width, const std::string& text, uint32_t row, uint32_t scale) {
  // Clearing the whole line first wipes the text of an earlier frame, which RenderChanges relies
  // on.
  FillLine(s, width, kBlack);
  const uint32_t left = 4 * scale;
  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t bits = GlyphRows(text[i])[row];
    for (uint32_t gx = 0; gx < kGlyphWidth; ++gx) {
      // Bit 4 is the leftmost font pixel.
      if (!(bits & (0x10 >> gx))) continue;
      const uint32_t x0 = left + (uint32_t(i) * kGlyphCellWidth + gx) * scale;
      // Text past the right edge is cut off; the min below clips a font pixel that straddles it.
      if (x0 >= width) break;
      FillSpan(s, x0, std::min(width, x0 + scale), kWhite);
    }
  }
}

}  // namespace

YCbCr10 RgbToYCbCr10(uint8_t r, uint8_t g, uint8_t b, bool sd) {
  // Luma weights of red and blue (green takes the rest).
  const double kr = sd ? 0.299 : 0.2126, kb = sd ? 0.114 : 0.0722;
  const double y = (kr * r + (1 - kr - kb) * g + kb * b) / 255.0;
  const double pb = (b / 255.0 - y) / (2 * (1 - kb)), pr = (r / 255.0 - y) / (2 * (1 - kr));
  // Adds a half and truncates to round to nearest, within 64 to 960. A grey of 191 gives luma 64 +
  // 876 x 0.749 = 720 and both chroma codes 512.
  auto code = [](double v) { return static_cast<uint16_t>(std::clamp(v + 0.5, 64.0, 960.0)); };
  return {static_cast<uint16_t>(std::min<int>(code(64 + 876 * y), 940)), code(512 + 896 * pb),
          code(512 + 896 * pr)};
}

PictureRaster PictureRaster::Of(KIVOStandard standard, KIVOFrameGeometry geometry,
                                KIVOFrameBufferFormat format, bool interlaced) {
  PictureRaster r;
  r.standard = standard;
  r.geometry = geometry;
  r.format = format;
  r.interlaced = interlaced;
  r.sd = standard == KIVO_STANDARD_525 || standard == KIVO_STANDARD_625;
  const KIVOFormatDescriptor d =
      GetFormatDescriptor(standard, format, false, IsWide2048(geometry), false);
  // Returns before width, lines and pitchBytes are set, so they keep the defaults of
  // PictureRaster.
  if (!FormatPacksLines(format) || d.numLines == 0 || d.numPixels > int32_t(kMaxLinePixels))
    return r;
  r.width = uint32_t(d.numPixels);
  r.lines = uint32_t(d.numLines);
  r.pitchBytes = uint32_t(d.linePitch) * 4;
  return r;
}

InputPicture::InputPicture(const PictureSource& source, const PictureRaster& raster)
    : raster_(raster), testSignal_(source.kind == PictureSource::Kind::kTestSignal) {
  const PictureRaster& r = raster_;
  // This return, like those in the switch below, leaves background_ empty.
  if (r.lines < 64 || r.width < 64) return;
  scale_ = std::max(1u, r.lines / 180);
  blocksTop_ = r.lines - r.lines / 12;
  const uint32_t textLines = kGlyphCellHeight * scale_;
  counterTop_ = blocksTop_ - textLines - scale_ * 2;
  labelTop_ = counterTop_ - textLines;
  bandLines_ = r.lines / 16;
  bandTop_ = labelTop_ - scale_ * 2 - bandLines_;

  SampleFrame f(size_t{r.lines} * 2 * r.width);
  switch (source.kind) {
    case PictureSource::Kind::kTestSignal:
      PaintBars(f, r, bandTop_);
      for (uint32_t y = bandTop_; y < r.lines; ++y)
        FillLine(f.data() + size_t{y} * 2 * r.width, r.width, kBlack);
      break;
    case PictureSource::Kind::kPattern:
      if (!PaintPattern(f, r, source.pattern)) return;
      break;
    case PictureSource::Kind::kImage:
      // PaintImage indexes rgb without checks of its own, so the size must be proven here; size_t
      // keeps the product from wrapping at 32 bits.
      if (!source.image || source.image->width == 0 || source.image->height == 0 ||
          source.image->rgb.size() < size_t{source.image->width} * source.image->height * 3)
        return;
      PaintImage(f, r, *source.image);
      break;
  }
  background_.assign(r.FrameBytes(), 0);
  for (uint32_t y = 0; y < r.lines; ++y)
    PackSampleLine(r.format, f.data() + size_t{y} * 2 * r.width,
                   background_.data() + size_t{y} * r.pitchBytes, r.width, r.sd);
  // Must follow the packing loop, which would overwrite it. The label is the same in every frame,
  // so it belongs to the background.
  PutText(source.label, labelTop_, background_.data());
}

void InputPicture::PackStrip(uint32_t first, uint32_t count, const uint16_t* samples,
                             uint8_t* dest) const {
  // The first line is packed unconditionally below, so a strip of no lines has to leave here.
  if (count == 0) return;
  uint8_t* line = dest + size_t{first} * raster_.pitchBytes;
  PackSampleLine(raster_.format, samples, line, raster_.width, raster_.sd);
  for (uint32_t i = 1; i < count; ++i)
    std::memcpy(line + size_t{i} * raster_.pitchBytes, line, raster_.pitchBytes);
}

// Packs once per font row and repeats it scale_ times. The rows below the glyph are written black,
// so the full cell height is replaced.
void InputPicture::PutText(const std::string& text, uint32_t top, uint8_t* dest) const {
  std::vector<uint16_t> s(size_t{2} * raster_.width);
  for (uint32_t row = 0; row < kGlyphCellHeight; ++row) {
    if (row < kGlyphHeight)
      TextLine(s.data(), raster_.width, text, row, scale_);
    else
      FillLine(s.data(), raster_.width, kBlack);
    PackStrip(top + row * scale_, scale_, s.data(), dest);
  }
}

void InputPicture::Render(uint64_t frameNumber, const std::string& timecode, uint8_t* dest) const {
  if (!valid()) return;
  std::memcpy(dest, background_.data(), background_.size());
  RenderChanges(frameNumber, timecode, dest);
}

// Repaints its strips over the full width, so nothing of an older frame shows through, but
// everything else in dest must already be the background.
void InputPicture::RenderChanges(uint64_t frameNumber, const std::string& timecode,
                                 uint8_t* dest) const {
  if (!valid()) return;
  const PictureRaster& r = raster_;
  std::vector<uint16_t> s(size_t{2} * r.width);
  if (testSignal_) {
    // The box's band: one line per field (the fields of a frame are a step apart).
    const uint32_t box = r.width / 16, travel = r.width - box;
    const uint32_t fields = r.interlaced ? 2 : 1;
    for (uint32_t field = 0; field < fields; ++field) {
      // Interlaced frame 10 draws steps 20 and 21, with the box at pixels 160 and 168; progressive
      // frame 10 draws it at 80.
      const uint64_t steps = frameNumber * fields + field;
      // The remainder stays below travel, so the box always fits. At width 720 travel is 675, and
      // step 85 gives 680 % 675 = 5, made even as 4.
      const uint32_t x = static_cast<uint32_t>(steps * kBoxStep % travel) & ~1u;
      FillLine(s.data(), r.width, kBlack);
      FillSpan(s.data(), x, x + box, kWhite);
      if (!r.interlaced) {
        PackStrip(bandTop_, bandLines_, s.data(), dest);
        break;
      }
      uint8_t* first = dest + size_t{bandTop_ + field} * r.pitchBytes;
      PackSampleLine(r.format, s.data(), first, r.width, r.sd);
      for (uint32_t y = bandTop_ + field + 2; y < bandTop_ + bandLines_; y += 2)
        std::memcpy(dest + size_t{y} * r.pitchBytes, first, r.pitchBytes);
    }
  }
  PutText("FRAME " + std::to_string(frameNumber) + "  TC " + timecode, counterTop_, dest);
  // The blocks carry the low 32 bits only, while the text above shows the full number.
  const auto number = static_cast<uint32_t>(frameNumber);
  // The highest bit is leftmost: number 5 lights blocks 29 and 31. The spans cover the whole
  // width, so what s held before does not matter.
  for (uint32_t b = 0; b < kBlocks; ++b)
    FillSpan(s.data(), b * r.width / kBlocks, (b + 1) * r.width / kBlocks,
             number >> (kBlocks - 1 - b) & 1 ? kWhite : kBlack);
  PackStrip(blocksTop_, r.lines - blocksTop_, s.data(), dest);
}

void RenderBlackFrame(const PictureRaster& raster, uint8_t* dest) {
  std::vector<uint16_t> s(size_t{2} * raster.width);
  FillLine(s.data(), raster.width, kBlack);
  // Without lines, dest is not touched at all.
  if (raster.lines == 0) return;
  PackSampleLine(raster.format, s.data(), dest, raster.width, raster.sd);
  for (uint32_t y = 1; y < raster.lines; ++y)
    std::memcpy(dest + size_t{y} * raster.pitchBytes, dest, raster.pitchBytes);
}

std::optional<uint32_t> ReadBlockRow(const PictureRaster& r, const uint8_t* frame) {
  if (r.lines < 64) return std::nullopt;
  const uint32_t y = r.lines - r.lines / 24;  // the middle of the row
  DecodedLine line;
  if (!UnpackFrameLine(r.format, frame + size_t{y} * r.pitchBytes, r.width, line))
    return std::nullopt;
  std::vector<uint8_t> rgb(size_t{3} * r.width);
  DecodedLineToRgb8(line, rgb.data(), r.sd);
  uint32_t number = 0;
  for (uint32_t b = 0; b < kBlocks; ++b) {
    // Samples the centre of each block, away from its edges: at width 1920 block 0 spans pixels 0
    // to 59 and is read at 30.
    const uint32_t x = (2 * b + 1) * r.width / (2 * kBlocks);
    const uint8_t green = rgb[3 * x + 1];
    // Neither clearly dark nor bright, so this is no block row. A row that is dark throughout
    // still reads as number 0.
    if (green > 64 && green < 192) return std::nullopt;
    number = number << 1 | (green >= 192 ? 1 : 0);
  }
  return number;
}

}  // namespace kivo::video
