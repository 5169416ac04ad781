// The canvas the painters write a frame through, and the helpers every painter shares.

#include "kivo/video/pattern_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kivo/video/line_formats.h"
#include "kivo/video/ycbcr10.h"

namespace kivo::video {

bool PatternCanvas::PutLine(uint32_t index, const uint8_t* line) {
  const size_t offset = size_t{index} * LineBytes();
  // The whole line must fit, padding included; one that would run past `capacity` is dropped, not
  // written in part.
  if (!dest || offset + LineBytes() > capacity) return false;
  std::memcpy(dest + offset, line, LineBytes());
  return true;
}

void PatternCanvas::PutLines(uint32_t first, uint32_t count, const uint8_t* line) {
  // Offsets grow with the index, so once one line does not fit the later ones cannot either.
  for (uint32_t i = 0; i < count; ++i)
    if (!PutLine(first + i, line)) return;
}

bool PatternCanvas::Pack(const uint16_t* samples, uint8_t* out, uint32_t pixels) {
  if (PackSampleLine(format, samples, out, pixels, sd)) return true;
  Report("Unsupported framebuffer standard requested.");
  return false;
}

// PutLine copies LineBytes() bytes, which may be more than the pixels pack into; the zero fill
// gives those trailing bytes a defined value.
std::vector<uint8_t> PatternCanvas::LineBuffer() const {
  // Room for the widest packing (6 bytes a pixel) whatever the pitch says.
  return std::vector<uint8_t>(std::max<size_t>(LineBytes(), size_t{6} * kMaxLinePixels), 0);
}

namespace {

struct ComputedPattern {
  const char* name;
  PatternPainter paint;
};
// The position sets the pattern number: the first entry is number kNumTablePatterns. Raising
// kNumTestPatterns without adding an entry still compiles, but leaves a null name and painter.
constexpr ComputedPattern kComputedPatterns[kNumTestPatterns - kNumTablePatterns] = {
    {"Black", PaintBlack},          {"Border", PaintBorder},
    {"Slant Ramp", PaintSlantRamp}, {"Vertical Sweep", PaintVerticalSweep},
    {"Zone Plate", PaintZonePlate},
};

}  // namespace

const char* TestPatternName(uint32_t number) {
  if (number < kNumTablePatterns) return GetTestPatternDefinition(number)->name;
  return number < kNumTestPatterns ? kComputedPatterns[number - kNumTablePatterns].name : "";
}

PatternPainter TestPatternPainter(uint32_t number, KIVOFrameBufferFormat format,
                                  const TestPatternDefinition** table) {
  *table = GetTestPatternDefinition(number);
  if (*table) return PaintTablePattern;
  if (number >= kNumTestPatterns) return nullptr;
  const PatternPainter paint = kComputedPatterns[number - kNumTablePatterns].paint;
  // Slant Ramp has a separate painter for 48-bit RGB; the other computed patterns use one painter
  // for every format.
  return paint == PaintSlantRamp && format == KIVO_FBF_48BIT_RGB ? PaintSlantRamp48 : paint;
}

int32_t ToneCode(double phase, bool chroma) {
  const double s = std::sin(phase);
  // The cast truncates, so the added 0.5 rounds these positive values: chroma runs from 221 to
  // 803, luma from 217 to 787.
  return chroma ? static_cast<int32_t>(s * 448 * 0.65 + 512 + 0.5)
                : static_cast<int32_t>(s * 438 * 0.65 + 502 + 0.5);
}

void ApplyComponentMask(uint16_t* samples, uint32_t pixels, uint16_t mask) {
  for (uint32_t x = 0; x < pixels; ++x) {
    uint16_t* s = samples + 2 * x;
    // A clear mask bit blanks its component: 1 is luma, 2 Cb, 4 Cr. Mask 1 thus leaves a grey
    // picture.
    if (!(mask & 1)) s[1] = kBlackLuma;
    if (x % 2 == 0) {
      if (!(mask & 2)) s[0] = kBlackChroma;
      // An odd width ends on a pixel without a Cr sample: with 3 pixels, x = 2 would write index 6
      // of 6 samples.
      if (!(mask & 4) && x + 1 < pixels) s[2] = kBlackChroma;
    }
  }
}

}  // namespace kivo::video
