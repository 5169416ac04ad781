// Painting a table pattern: its bands of stored lines, converted once per band into the frame
// format and repeated down the band.

#include <algorithm>

#include "kivo/video/line_formats.h"
#include "kivo/video/pattern_canvas.h"
#include "kivo/video/resample.h"
#include "kivo/video/ycbcr10.h"

namespace kivo::video {
namespace {

bool IsReducedFormat(KIVOFrameBufferFormat f) {
  return f == KIVO_FBF_8BIT_DVCPRO || f == KIVO_FBF_8BIT_QREZ || f == KIVO_FBF_8BIT_HDV;
}

}  // namespace

bool PaintTablePattern(PatternCanvas& c) {
  if (!c.table) return false;
  uint32_t standard = c.standard;
  if ((standard == KIVO_STANDARD_525 || standard == KIVO_STANDARD_625) &&
      IsReducedFormat(c.format)) {
    c.Report("DVCPro, HDV, and QRez framebuffer formats not supported in 525 and 625.");
    return false;
  }
  if (standard == KIVO_STANDARD_1080p) standard = KIVO_STANDARD_1080;
  if (standard >= kTableStandards) return false;
  if (c.lines == 0 || c.width == 0 || c.pitch == 0) {
    c.Report("Unsupported video standard/framebuffer format.");
    return false;
  }
  if (!FormatPacksLines(c.format)) {
    c.Report("Unsupported framebuffer standard requested.");
    return false;
  }
  // The reduced formats resample the full-width pattern down to their own width.
  uint32_t sourceWidth = c.width;
  if (IsReducedFormat(c.format) && standard == KIVO_STANDARD_1080) sourceWidth = 1920;
  if (IsReducedFormat(c.format) && standard == KIVO_STANDARD_720) sourceWidth = 1280;
  const bool halfHeight = c.format == KIVO_FBF_8BIT_QREZ;

  uint16_t samples[kMaxLineSamples];
  std::vector<uint8_t> out = c.LineBuffer();
  FillBlackSamples(samples, kMaxLinePixels);
  if (!c.Pack(samples, out.data(), c.width)) return false;
  // QRez lines are addressed at half height without VANC offset: start from an all-black frame
  // so that no line stays unwritten.
  c.PutLines(0, halfHeight ? c.lines : c.firstActive, out.data());

  const uint32_t storedPixels = StoredLinePixels(standard);
  for (const TestPatternSegment& segment : c.table->segments[standard]) {
    if (!segment.line || segment.lastLine < segment.firstLine || segment.firstLine < 0) continue;
    FillBlackSamples(samples, kMaxLinePixels);
    UnpackYCbCr10(segment.line, samples, std::min(sourceWidth, storedPixels));
    if (c.mask != 7) ApplyComponentMask(samples, sourceWidth, c.mask);
    if (IsReducedFormat(c.format)) ResampleLine(samples, samples, sourceWidth, c.width);
    std::fill(out.begin(), out.end(), 0);
    c.Pack(samples, out.data(), c.width);
    const auto first = static_cast<uint32_t>(segment.firstLine);
    const auto last = static_cast<uint32_t>(segment.lastLine);
    const uint32_t top = halfHeight ? first / 2 : first + c.firstActive;
    const uint32_t bottom = std::min(halfHeight ? last / 2 : last + c.firstActive, c.lines - 1);
    if (top <= bottom) c.PutLines(top, bottom - top + 1, out.data());
  }
  return c.Finish(c.lines);
}

}  // namespace kivo::video
