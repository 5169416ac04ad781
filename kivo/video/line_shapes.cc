// Rendering of part-described lines.

#include "kivo/video/line_shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kivo/video/ycbcr10.h"

namespace kivo::video {
namespace {

constexpr Level kBlack{kBlackLuma, kBlackChroma, kBlackChroma};

// The level of `part` at pixel x (inside the part or at its ends).
Level ValueAt(const LinePart& part, double x) {
  const double span = std::max(1, part.last - part.first);
  const double t = (x - part.first) / span;
  switch (part.kind) {
    case LinePart::kFlat:
      return part.level;
    case LinePart::kRamp:
      return {part.level.y + (part.end.y - part.level.y) * t,
              part.level.cb + (part.end.cb - part.level.cb) * t,
              part.level.cr + (part.end.cr - part.level.cr) * t};
    case LinePart::kBurst:
    case LinePart::kSweep: {
      const double n = x - part.first;
      // A sweep's phase is the integral of its linearly rising frequency.
      const double cycles = part.kind == LinePart::kBurst
                                ? part.f0 * n
                                : part.f0 * n + (part.f1 - part.f0) * n * n / (2 * span);
      const double angle = 2 * std::numbers::pi * cycles;
      const double wave = part.raised ? (1 - std::cos(angle)) / 2 : std::sin(angle);
      return {part.level.y + part.swing * wave, part.level.cb, part.level.cr};
    }
  }
  return part.level;
}

// The level at pixel x: inside a part, or on the edge between its neighbours.
Level LevelAt(const std::vector<LinePart>& parts, int32_t x) {
  const LinePart* before = nullptr;
  for (const LinePart& part : parts) {
    if (x >= part.first && x <= part.last) return ValueAt(part, x);
    if (x < part.first) {
      const Level a = before ? ValueAt(*before, before->last) : kBlack;
      const Level b = ValueAt(part, part.first);
      const double from = before ? before->last : -1;
      const double u = (x - from) / (part.first - from);
      const double s = std::sin(std::numbers::pi / 2 * u);
      const double w = s * s;
      return {a.y + (b.y - a.y) * w, a.cb + (b.cb - a.cb) * w, a.cr + (b.cr - a.cr) * w};
    }
    before = &part;
  }
  return kBlack;
}

uint16_t Code(double v) { return static_cast<uint16_t>(std::clamp(std::lround(v), 0L, 1023L)); }

}  // namespace

void RenderLineParts(const std::vector<LinePart>& parts, uint32_t pixels, uint16_t* samples) {
  for (uint32_t x = 0; x < pixels; ++x) {
    const Level level = LevelAt(parts, static_cast<int32_t>(x));
    samples[2 * x + 1] = Code(level.y);
    // The chroma pair belongs to the even pixel.
    if (x % 2 == 0) {
      samples[2 * x] = Code(level.cb);
      if (x + 1 < pixels) samples[2 * x + 2] = Code(level.cr);
    }
  }
}

}  // namespace kivo::video
