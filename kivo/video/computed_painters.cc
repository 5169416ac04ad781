// The computed patterns: black, border, slant ramp (sample and 48-bit forms), vertical sweep and
// zone plate, painted line by line.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "kivo/video/line_formats.h"
#include "kivo/video/pattern_canvas.h"
#include "kivo/video/ycbcr10.h"

namespace kivo::video {
namespace {

constexpr double kPi = 3.1415926535898;

// A format PackLine writes and a raster to paint; else the message and false.
bool CanPaint(PatternCanvas& c) {
  if (!FormatPacksLines(c.format)) {
    c.Report("Unsupported framebuffer standard requested.");
    return false;
  }
  if (c.lines == 0 || c.width == 0 || c.pitch == 0) {
    c.Report("Unsupported video standard/framebuffer format.");
    return false;
  }
  return true;
}

// Lines 0 to count - 1 of the canvas: the black sample line packed at the raster's width.
void PutBlackLines(PatternCanvas& c, uint32_t count) {
  uint16_t samples[kMaxLineSamples];
  FillBlackSamples(samples, kMaxLinePixels);
  std::vector<uint8_t> out = c.LineBuffer();
  c.Pack(samples, out.data(), c.width);
  c.PutLines(0, count, out.data());
}

// Runs body(begin, end) over [0, count), on two threads when the work is large enough to pay
// for the second one.
void ForRanges(uint32_t count, uint64_t pixels,
               const std::function<void(uint32_t, uint32_t)>& body) {
  if (pixels < 200000 || count < 2 || std::thread::hardware_concurrency() < 2) {
    body(0, count);
    return;
  }
  const uint32_t half = count / 2;
  std::thread second(body, half, count);
  body(0, half);
  second.join();
}

// The code of a tone component from the sine of its phase (ToneCode with the sine given).
inline uint16_t ToneFromSine(double s, bool chroma) {
  return static_cast<uint16_t>(chroma ? static_cast<int32_t>(s * 448 * 0.65 + 512 + 0.5)
                                      : static_cast<int32_t>(s * 438 * 0.65 + 502 + 0.5));
}

}  // namespace

bool PaintBlack(PatternCanvas& c) {
  if (!CanPaint(c)) return false;
  // Every format's black line is the packed black sample line (zero bytes in the RGB formats).
  PutBlackLines(c, c.lines);
  return c.Finish(c.lines);
}

bool PaintBorder(PatternCanvas& c) {
  if (!CanPaint(c)) return false;
  uint32_t width = c.width, count = c.lines & 0xFFFF;
  if (c.format == KIVO_FBF_10BIT_YCBCR && c.halfRaster) {
    width /= 2;
    count /= 2;
    if (c.standard == KIVO_STANDARD_720)
      c.pitch = 432;
    else if (c.standard < kNumStandards)
      c.pitch /= 2;
    else
      c.Report("DownloadBorderTestPattern(): Unsupported framebuffer standard requested.");
  }
  const uint16_t luma = c.mask & 1 ? 940 : 64, cb = c.mask & 2 ? 448 : 512,
                 cr = c.mask & 4 ? 960 : 512;
  uint16_t edge[kMaxLineSamples], full[kMaxLineSamples];
  FillBlackSamples(edge, kMaxLinePixels);
  if (width >= 2) {
    const uint32_t n = 2 * width;
    edge[0] = cb, edge[1] = luma, edge[2] = cr;
    edge[n - 4] = cb, edge[n - 3] = c.mask == 1 ? 64 : luma, edge[n - 2] = cr, edge[n - 1] = luma;
  }
  for (uint32_t x = 0; x < kMaxLinePixels; x += 2) {
    full[2 * x] = cb, full[2 * x + 1] = luma, full[2 * x + 2] = cr, full[2 * x + 3] = luma;
  }
  std::vector<uint8_t> edgeLine = c.LineBuffer(), fullLine = c.LineBuffer();
  c.Pack(edge, edgeLine.data(), width);
  c.Pack(full, fullLine.data(), width);
  for (uint32_t i = 0; i < count; ++i) {
    const bool isFull = i == 0 || i + 1 == count || i == c.firstActive ||
                        (c.standard == KIVO_STANDARD_2K && i == 32);
    c.PutLine(i, isFull ? fullLine.data() : edgeLine.data());
  }
  return c.Finish(count);
}

bool PaintSlantRamp(PatternCanvas& c) {
  if (!CanPaint(c)) return false;
  PutBlackLines(c, c.firstActive);
  uint16_t samples[kMaxLineSamples];
  FillBlackSamples(samples, kMaxLinePixels);
  std::vector<uint8_t> out = c.LineBuffer();
  const uint32_t width = std::min(c.width, kMaxLinePixels);
  for (uint32_t a = 0; a < c.ActiveLines(); ++a) {
    // The run along a line has a period of 877 codes, the line start one of 876 lines.
    const uint32_t start = a % 876;
    auto v = [start](uint32_t x) { return static_cast<uint16_t>(64 + (start + x) % 877); };
    for (uint32_t x = 0; x < width; ++x) {
      samples[2 * x + 1] = c.mask & 1 ? v(x) : kBlackLuma;
      if (x % 2 == 0) {
        samples[2 * x] = c.mask & 2 ? v(x) : kBlackChroma;
        samples[2 * x + 2] = c.mask & 4 ? v(x + 1) : kBlackChroma;
      }
    }
    c.Pack(samples, out.data(), width);
    c.PutLine(c.firstActive + a, out.data());
  }
  return c.Finish(c.lines);
}

bool PaintSlantRamp48(PatternCanvas& c) {
  if (c.lines == 0 || c.width == 0 || c.pitch == 0) {
    c.Report("Unsupported video standard/framebuffer format.");
    return false;
  }
  std::vector<uint8_t> out = c.LineBuffer();
  c.PutLines(0, c.firstActive, out.data());
  const uint32_t width = std::min<uint32_t>(c.width, static_cast<uint32_t>(out.size() / 6));
  for (uint32_t i = c.firstActive; i < c.lines; ++i) {
    for (uint32_t x = 0; x < width; ++x) {
      // The level climbs 16 a pixel and 128 a line, starting again at each multiple of 4096.
      const auto level = static_cast<uint16_t>(16 * (8 * i + x));
      const uint16_t rgb[3] = {level, level, level};
      std::memcpy(&out[6 * x], rgb, 6);
    }
    c.PutLine(i, out.data());
  }
  return c.Finish(c.lines);
}

bool PaintVerticalSweep(PatternCanvas& c) {
  if (!CanPaint(c)) return false;
  PutBlackLines(c, c.firstActive);
  const uint32_t h = c.ActiveLines(), w = std::min(c.width, kMaxLinePixels);
  const uint32_t e = h / 10, t = w / 10;
  // The phase of every line, accumulated in line order.
  std::vector<double> phase(h);
  double p = -1.5707963267949, d = 0;
  for (uint32_t i = 0; i < h; ++i) {
    if (i > 0) d = static_cast<double>(i) / h * kPi;
    phase[i] = p;
    p = p + d;
  }
  std::vector<double> along(w);
  for (uint32_t j = 0; j < w; ++j) along[j] = j * kPi / w;

  struct Marker {
    uint16_t y, c;
  };
  auto marker = [e](uint32_t i) -> Marker {
    const uint32_t f = e ? i % e : 3;
    if (f == 0) return {940, 940};
    if (f == 1 || f + 1 == e) return {740, 850};
    if (f == 2 || f + 2 == e) return {260, 620};
    return {64, 512};
  };
  const bool useY = c.mask & 1, useCb = c.mask & 2, useCr = c.mask & 4;
  ForRanges(h, uint64_t{h} * w, [&](uint32_t begin, uint32_t end) {
    uint16_t samples[kMaxLineSamples];
    FillBlackSamples(samples, kMaxLinePixels);
    std::vector<uint8_t> out = c.LineBuffer();
    for (uint32_t i = begin; i < end; ++i) {
      const Marker m = marker(i);
      const uint16_t my = useY ? m.y : 502, mcb = useCb ? m.c : 512, mcr = useCr ? m.c : 512;
      for (uint32_t j = 0; j < w; ++j) {
        uint16_t y = my, cb = mcb, cr = mcr;
        if (j > t) {
          // One sine serves all three components.
          const double s = std::sin(phase[i] + along[j]);
          y = useY ? ToneFromSine(s, false) : 502;
          cb = cr = ToneFromSine(s, true);
          if (!useCb) cb = 512;
          if (!useCr) cr = 512;
        }
        samples[2 * j + 1] = y;
        if (j % 2 == 0) {
          samples[2 * j] = cb;
          samples[2 * j + 2] = cr;
        }
      }
      c.Pack(samples, out.data(), w);
      c.PutLine(c.firstActive + i, out.data());
    }
  });
  return c.Finish(c.lines);
}

bool PaintZonePlate(PatternCanvas& c) {
  if (!CanPaint(c)) return false;
  PutBlackLines(c, c.firstActive);
  const uint32_t h = c.ActiveLines(), w = std::min(c.width, kMaxLinePixels);
  double k = kPi / (w + 1);
  if (!(c.mask & 1) && (c.mask & 6)) k = k * 0.5;
  const bool useY = c.mask & 1, useCb = c.mask & 2, useCr = c.mask & 4;
  // x^2 is the same for pixels j and w - j, and y^2 for lines i and h - i: half of each line's
  // sines and half of the lines are computed, the rest mirrored.
  const uint32_t halfLines = h / 2 + 1;
  ForRanges(std::min(halfLines, h), uint64_t{h} * w / 2, [&](uint32_t begin, uint32_t end) {
    uint16_t samples[kMaxLineSamples];
    FillBlackSamples(samples, kMaxLinePixels);
    std::vector<double> sines(w);
    std::vector<uint8_t> out = c.LineBuffer();
    for (uint32_t i = begin; i < end; ++i) {
      const double y = i - h * 0.5;
      for (uint32_t j = 0; j <= w / 2 && j < w; ++j) {
        const double x = j - w * 0.5;
        sines[j] = std::sin(k * (x * x + y * y));
        if (j > 0) sines[w - j] = sines[j];
      }
      for (uint32_t j = 0; j < w; ++j) {
        samples[2 * j + 1] = useY ? ToneFromSine(sines[j], false) : 502;
        if (j % 2 == 0) {
          const uint16_t tone = ToneFromSine(sines[j], true);
          samples[2 * j] = useCb ? tone : 512;
          samples[2 * j + 2] = useCr ? tone : 512;
        }
      }
      c.Pack(samples, out.data(), w);
      c.PutLine(c.firstActive + i, out.data());
      if (i > 0 && h - i != i && h - i < h) c.PutLine(c.firstActive + h - i, out.data());
    }
  });
  return c.Finish(c.lines);
}

}  // namespace kivo::video
