#pragma once
// PatternCanvas: one frame being painted by a test pattern, and the painters, one function per
// pattern behind one signature. A painter writes the frame's lines through the canvas (which
// never writes past the destination's capacity) and sets `bytes`, the size to deliver.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "kivo/video/table_patterns.h"
#include "kivo/video/video_types.h"

namespace kivo::video {

struct PatternCanvas {
  // The raster of channel index 0 and the pattern settings.
  KIVOStandard standard = KIVO_STANDARD_UNKNOWN;
  KIVOFrameGeometry geometry = KIVO_FG_UNKNOWN;
  KIVOFrameBufferFormat format = KIVO_FBF_10BIT_YCBCR;
  uint16_t mask = 7;
  bool sd = false;
  uint32_t lines = 0;        // L, VANC lines included
  uint32_t width = 0;        // W pixels
  uint32_t pitch = 0;        // P 32-bit words per line
  uint32_t firstActive = 0;  // F
  // Border only: bit 11 of the second channel's control register (the half raster).
  bool halfRaster = false;
  // The table pattern being painted (table painter only).
  const TestPatternDefinition* table = nullptr;

  // Where the lines go and how many bytes may be written there.
  uint8_t* dest = nullptr;
  size_t capacity = 0;
  // Set by the painter: the bytes of the finished frame (0 when nothing was written).
  size_t bytes = 0;
  // Messages for a person (DisplayError); each distinct text is passed on once per frame.
  std::function<void(const char*)> report;

  void Report(const char* text) const {
    if (report) report(text);
  }
  uint32_t ActiveLines() const { return lines - firstActive; }
  size_t LineBytes() const { return size_t{pitch} * 4; }
  // Copies one line of LineBytes() bytes to line `index`; false (nothing written) past the
  // capacity.
  bool PutLine(uint32_t index, const uint8_t* line);
  // Copies one line to lines first..first+count-1 (as far as the capacity reaches).
  void PutLines(uint32_t first, uint32_t count, const uint8_t* line);
  // PackSampleLine in the canvas' format at `pixels`; reports "Unsupported framebuffer
  // standard requested." for a format it does not write.
  bool Pack(const uint16_t* samples, uint8_t* out, uint32_t pixels);
  // A zeroed buffer for one output line (at least LineBytes()).
  std::vector<uint8_t> LineBuffer() const;
  // Ends the painting: the finished frame is the first `count` lines, as far as the capacity
  // reaches (sets `bytes`). Answers true, the painter's success.
  bool Finish(uint32_t count) {
    bytes = std::min(size_t{count} * LineBytes(), capacity);
    return true;
  }
};

using PatternPainter = bool (*)(PatternCanvas& canvas);

// The painters. Each answers false when it wrote no frame (the message was reported).
bool PaintTablePattern(PatternCanvas& canvas);
bool PaintBlack(PatternCanvas& canvas);
bool PaintBorder(PatternCanvas& canvas);
bool PaintSlantRamp(PatternCanvas& canvas);
bool PaintSlantRamp48(PatternCanvas& canvas);
bool PaintVerticalSweep(PatternCanvas& canvas);
bool PaintZonePlate(PatternCanvas& canvas);

// The card's test patterns by number: the eight table patterns, then the computed ones.
inline constexpr uint32_t kNumTestPatterns = kNumTablePatterns + 5;
// The name of pattern `number` ("" above the last).
const char* TestPatternName(uint32_t number);
// The painter of pattern `number` in `format` (the slant ramp has its own for 48-bit RGB), and
// in *table the stored pattern a table painter paints; null above the last pattern.
PatternPainter TestPatternPainter(uint32_t number, KIVOFrameBufferFormat format,
                                  const TestPatternDefinition** table);

// sin(phase) to a 10-bit code: trunc(s x 438 x 0.65 + 502 + 0.5) for luma, with 448 and 512
// for chroma.
int32_t ToneCode(double phase, bool chroma);

// Replaces the components whose mask bit is clear by their black values over `pixels` pixels.
void ApplyComponentMask(uint16_t* samples, uint32_t pixels, uint16_t mask);

}  // namespace kivo::video
