// The sample-line operations over the frame-buffer format descriptors: each finds the format's
// row and calls its packer or unpacker.

#include "kivo/video/line_formats.h"

#include "kivo/video/ycbcr10.h"

namespace kivo::video {
namespace {

// The descriptor of a format whose lines are written and read here; null for the others.
const FrameBufferFormatInfo* FindPacker(KIVOFrameBufferFormat format) {
  const FrameBufferFormatInfo* info = FindFrameBufferFormat(format);
  // The packer alone decides support, and UnpackFrameLine then calls unpack without testing it, so
  // a descriptor with a packer must have an unpacker too.
  return info && info->pack ? info : nullptr;
}

}  // namespace

bool FormatPacksLines(KIVOFrameBufferFormat format) { return FindPacker(format) != nullptr; }

uint32_t PackedLineBytes(KIVOFrameBufferFormat format, uint32_t pixels) {
  const FrameBufferFormatInfo* info = FindPacker(format);
  return info ? PackedGroupBytes(*info, pixels) : 0;
}

bool PackSampleLine(KIVOFrameBufferFormat format, const uint16_t* samples, uint8_t* out,
                    uint32_t pixels, bool sd) {
  const FrameBufferFormatInfo* info = FindPacker(format);
  if (!info) return false;
  // The packers build lines in arrays of kMaxLinePixels, so a longer line is cut there and still
  // returns true; the rest of `out` stays as it was.
  if (pixels > kMaxLinePixels) pixels = kMaxLinePixels;
  info->pack(*info, samples, out, pixels, sd);
  return true;
}

bool UnpackFrameLine(KIVOFrameBufferFormat format, const uint8_t* in, uint32_t pixels,
                     DecodedLine& line) {
  const FrameBufferFormatInfo* info = FindPacker(format);
  if (!info) return false;
  if (pixels > kMaxLinePixels) pixels = kMaxLinePixels;
  line.rgb = info->colour == ColourClass::kRgb;
  line.depth = info->depth;
  // The unpackers store by index, so the vector they fill must be sized first; the other is
  // emptied so no samples of an earlier line remain when `line` is reused.
  if (line.rgb) {
    line.samples.clear();
    line.pixels.assign(pixels, Rgb10Record{});
  } else {
    line.pixels.clear();
    line.samples.assign(2 * pixels, 0);
  }
  info->unpack(*info, in, pixels, line);
  return true;
}

void DecodedLineToRgb8(const DecodedLine& line, uint8_t* rgb, bool sd) {
  if (!line.rgb) {
    const uint32_t pixels = static_cast<uint32_t>(line.samples.size() / 2);
    // Fixed room: a YCbCr line must hold at most kMaxLinePixels pixels, which UnpackFrameLine
    // ensures.
    Rgb8Record records[kMaxLinePixels];
    ConvertLineToRgb8(line.samples.data(), records, pixels, sd);
    for (uint32_t x = 0; x < pixels; ++x) {
      rgb[3 * x] = records[x].r;
      rgb[3 * x + 1] = records[x].g;
      rgb[3 * x + 2] = records[x].b;
    }
    return;
  }
  // Keeps the top 8 bits of each component: at depth 10 the shift is 2 and 940 becomes 235.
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
    // Output rows are `width` pixels apart even when the line was cut to kMaxLinePixels; the
    // pixels beyond the cut are then left untouched.
    DecodedLineToRgb8(line, rgb + size_t{n} * width * 3, sd);
  }
  return true;
}

}  // namespace kivo::video
