// The stored lines of the table patterns, generated from their levels and pixel ranges, and the
// bands of lines each pattern and standard is made of.

#include "kivo/video/table_patterns.h"

#include <array>
#include <cmath>
#include <vector>

#include "kivo/video/line_shapes.h"
#include "kivo/video/ycbcr10.h"

namespace kivo::video {
namespace {

// The four rasters the lines are drawn for; 1080, 1080p and 2K share the first.
enum Raster { kHD, k720, k525, k625, kNumRasters };
// These are 1920, 1280 and 720 pixels. Both arrays are indexed by Raster, so their order must
// follow the enum.
constexpr uint32_t kRasterPixels[kNumRasters] = {1920, 1280, 720, 720};
// Six pixels take four words, so 1920 pixels fill 1280 words and 720 pixels fill 480 exactly. The
// 864 words of the 1280-pixel line have room for 1296 pixels, and the StoredLines constructor pads
// the rest.
constexpr uint32_t kRasterWords[kNumRasters] = {1280, 864, 480, 480};

// The values index StoredLines::words and select a case in LineParts. A new line needs an entry
// before kNumLines and a case there, or it has no parts.
enum LineId {
  kBars100,
  kBars75,
  kRampLine,
  kMultiburstLine,
  kBurstsA,
  kBurstsA2,  // A with the bursts inverted
  kSweepB,
  kCheckC0,
  kCheckC1,
  kCheckP,
  kFlatLine,
  kPlugeLine,
  kNumLines
};

// Levels are 10-bit codes in the order luma, Cb, Cr; 512 is zero chroma.
constexpr Level kBlack{64, 512, 512};
// Luma 502 is the midpoint of black and white: (64 + 940) / 2.
constexpr Level kPedestal{502, 512, 512};

// Bar colours, white to black, per colorimetry and amplitude.
using BarColours = std::array<Level, 8>;
// The order is white, yellow, cyan, green, magenta, red, blue, black. The HD and SD tables differ
// because the two colorimetries weight the primaries differently: yellow has luma 877 here and 840
// in SD.
constexpr BarColours kBarsHD100 = {{{940, 512, 512},
                                    {877, 64, 553},
                                    {754, 615, 64},
                                    {690, 167, 105},
                                    {314, 857, 919},
                                    {250, 409, 960},
                                    {127, 960, 471},
                                    kBlack}};
constexpr BarColours kBarsSD100 = {{{940, 512, 512},
                                    {840, 64, 585},
                                    {678, 663, 64},
                                    {578, 215, 137},
                                    {426, 809, 887},
                                    {326, 361, 960},
                                    {164, 960, 439},
                                    kBlack}};
// White stays at 940 in the 75% tables; only the colours are reduced. Yellow luma is 64 + 0.75 *
// (877 - 64) = 673.75, stored as 674, and its Cb is 512 + 0.75 * (64 - 512) = 176.
constexpr BarColours kBarsHD75 = {{{940, 512, 512},
                                   {674, 176, 543},
                                   {581, 589, 176},
                                   {534, 253, 207},
                                   {251, 771, 817},
                                   {204, 435, 848},
                                   {111, 848, 481},
                                   kBlack}};
constexpr BarColours kBarsSD75 = {{{940, 512, 512},
                                   {646, 176, 567},
                                   {525, 625, 176},
                                   {450, 289, 231},
                                   {335, 735, 793},
                                   {260, 399, 848},
                                   {139, 848, 457},
                                   kBlack}};

// The flat range of every bar on a 1920-pixel line.
constexpr int32_t kBarRangesHD[8][2] = {{8, 239},    {250, 479},   {488, 717},   {726, 957},
                                        {966, 1197}, {1206, 1435}, {1444, 1673}, {1684, 1919}};

// Positions laid out for 1920 pixels, scaled to the raster.
int32_t Scale(Raster r, int32_t x) {
  // The double factor keeps the fraction until lround rounds to the nearest pixel: 250 becomes 167
  // on a 1280-pixel line (166.67). Nearby positions can move closer together, so gaps between
  // parts shrink with the raster.
  return static_cast<int32_t>(std::lround(x * double(kRasterPixels[r]) / 1920.0));
}
// Part ranges are inclusive, so a line ends at its width minus one.
int32_t LastPixel(Raster r) { return static_cast<int32_t>(kRasterPixels[r]) - 1; }

// Both end levels are the same, which makes the part constant. The overload below that takes only
// a Raster builds the whole flat field line instead.
LinePart Flat(int32_t first, int32_t last, Level level) {
  return {LinePart::kFlat, first, last, level, level};
}

// The parts do not touch: on the 525 line bar 0 covers 8 to 88 and bar 1 starts at 96. No part
// covers pixels 89 to 95, so their values are left to RenderLineParts and the black prefill.
std::vector<LinePart> Bars(Raster r, bool full) {
  const bool sd = r == k525 || r == k625;
  const BarColours& colours =
      sd ? (full ? kBarsSD100 : kBarsSD75) : (full ? kBarsHD100 : kBarsHD75);
  std::vector<LinePart> parts;
  if (sd) {
    // Bars of 81 pixels every 88; the 625 line starts them five pixels later.
    const int32_t start = r == k625 ? 13 : 8;
    // Black runs from 0 to 2 on the 525 line and from 0 to 7 on the 625 line, which leaves five
    // uncovered pixels before the first bar in both.
    parts.push_back(Flat(0, start - 6, kBlack));
    // The eighth bar is black and runs on to the end of the line: on 525 it starts at 8 + 88 * 7 =
    // 624 and ends at 719 instead of 704.
    for (int32_t k = 0; k < 8; ++k)
      parts.push_back(
          Flat(start + 88 * k, k == 7 ? LastPixel(r) : start + 88 * k + 80, colours[k]));
    return parts;
  }
  parts.push_back(Flat(0, Scale(r, 2), kBlack));
  // Both ends of a bar are scaled separately. On the 1280-pixel line bar 0 (8 to 239) becomes 5 to
  // 159 and bar 1 starts at 167.
  for (int k = 0; k < 8; ++k) {
    const int32_t last = k == 7 ? LastPixel(r) : Scale(r, kBarRangesHD[k][1]);
    parts.push_back(Flat(Scale(r, kBarRangesHD[k][0]), last, colours[k]));
  }
  return parts;
}

// The SD ramp changes luma only, from 64 to 940 over pixels 86 to 625, and starts and ends in
// black. The HD ramp also moves chroma and holds its end levels in the flat parts on either side.
std::vector<LinePart> Ramp(Raster r) {
  if (r == k525 || r == k625)
    return {Flat(0, 81, kBlack),
            {LinePart::kRamp, 86, 625, kBlack, {940, 512, 512}},
            Flat(630, 719, kBlack)};
  // Luma climbs a code every two pixels, both chroma components alike from 64 to 960.
  const Level low{64, 64, 64}, high{940, 960, 960};
  // At 1920 pixels the ramp spans 1836 - 84 = 1752 pixels for 876 luma codes, two pixels a code.
  // On the 1280-pixel line it spans 56 to 1224, so luma climbs 0.75 codes a pixel.
  return {Flat(0, Scale(r, 79), low),
          {LinePart::kRamp, Scale(r, 84), Scale(r, 1836), low, high},
          Flat(Scale(r, 1841), LastPixel(r), high)};
}

// Seven bursts of rising frequency between `from` and `to` (1920-pixel positions), separated
// by flat stretches of the pedestal.
void AddBursts(std::vector<LinePart>& parts, Raster r, int32_t from, int32_t to, Level pedestal,
               double swing, bool raised) {
  // These frequencies are used unchanged for every raster while the positions are scaled, so a
  // narrower line gets shorter bursts, not faster ones.
  static constexpr double kFrequencies[7] = {0.02, 0.04, 0.08, 0.12, 0.16, 0.2, 0.25};
  // The division drops the remainder: 332 to 1904 gives 1572 / 7 = 224. The last burst then ends
  // at 332 + 7 * 224 - 20 = 1880, before the closing flat at 1888. The dropped remainder only
  // widens that gap, so the two never overlap.
  const int32_t pitch = (to - from) / 7;
  for (int k = 0; k < 7; ++k) {
    const int32_t first = from + k * pitch;
    // Each slot holds a flat of offsets 0 to 12, then a burst from offset 16 to 20 short of the
    // next slot. All offsets are in 1920-pixel positions and are scaled only here.
    parts.push_back(Flat(Scale(r, first), Scale(r, first + 12), pedestal));
    LinePart burst{LinePart::kBurst, Scale(r, first + 16), Scale(r, first + pitch - 20), pedestal,
                   pedestal};
    burst.f0 = kFrequencies[k];
    burst.swing = swing;
    burst.raised = raised;
    parts.push_back(burst);
  }
  parts.push_back(Flat(Scale(r, to - 16), Scale(r, to), pedestal));
}

// Two flat reference patches come before the bursts. In SD they share luma 590 with chroma of 781
// and 243, and the bursts start from black luma with a swing of 700. In HD they are 940 with
// chroma 960 and 64 with chroma 64, and the bursts sit on the mid-grey pedestal with a swing of
// 300.
std::vector<LinePart> Multiburst(Raster r) {
  std::vector<LinePart> parts;
  if (r == k525 || r == k625) {
    parts.push_back(Flat(Scale(r, 24), Scale(r, 160), {590, 781, 781}));
    parts.push_back(Flat(Scale(r, 176), Scale(r, 312), {590, 243, 243}));
    AddBursts(parts, r, 340, 1896, {64, 243, 243}, 700, true);
    return parts;
  }
  parts.push_back(Flat(Scale(r, 8), Scale(r, 159), {940, 960, 960}));
  parts.push_back(Flat(Scale(r, 168), Scale(r, 319), {64, 64, 64}));
  AddBursts(parts, r, 332, 1904, kPedestal, 300, false);
  return parts;
}

// The two callers pass 300 and -300, so their lines differ only in the sign of the swing and share
// every position.
std::vector<LinePart> BurstsLine(Raster r, double swing) {
  std::vector<LinePart> parts{Flat(Scale(r, 8), Scale(r, 40), kPedestal)};
  AddBursts(parts, r, 48, 1904, kPedestal, swing, false);
  return parts;
}

std::vector<LinePart> SweepLine(Raster r) {
  // The sweep runs from f0 to f1 between two pedestal flats. As with the bursts, the frequencies
  // are not scaled to the raster. Pixels 0 to 7 and those after 1911 belong to no part.
  LinePart sweep{LinePart::kSweep, Scale(r, 64), Scale(r, 1855), kPedestal, kPedestal};
  sweep.f0 = 0.005;
  sweep.f1 = 0.45;
  sweep.swing = 300;
  return {Flat(Scale(r, 8), Scale(r, 59), kPedestal), sweep,
          Flat(Scale(r, 1860), Scale(r, 1911), kPedestal)};
}

std::vector<LinePart> Flat(Raster r) {
  // The 525 line uses luma 511; the other rasters use 502, the same as kPedestal.
  const Level grey{r == k525 ? 511.0 : 502.0, 512, 512};
  return {Flat(0, 1, kBlack), Flat(8, LastPixel(r) - 8, grey),
          Flat(LastPixel(r) - 1, LastPixel(r), kBlack)};
}

// The left half is pedestal grey after a black edge, and the right half holds three patches at
// luma 4, 64 and 124: 60 codes below black, black, and 60 above.
std::vector<LinePart> Pluge(Raster r) {
  const int32_t width = static_cast<int32_t>(kRasterPixels[r]);
  // The third is rounded down, and the last patch ends at width - 1 to take up the remainder. At
  // 1280 pixels the half is 640 and the patches are 213, 213 and 214 wide.
  const int32_t half = width / 2, third = (width - half) / 3;
  return {Flat(0, 1, kBlack), Flat(8, half - 1, kPedestal),
          Flat(half, half + third - 1, {4, 512, 512}),
          Flat(half + third, half + 2 * third - 1, {64, 512, 512}),
          Flat(half + 2 * third, width - 1, {124, 512, 512})};
}

// Chooses the builder for a stored line. Most builders leave gaps between parts, while the check
// field cases cover every pixel with touching ranges.
std::vector<LinePart> LineParts(LineId id, Raster r) {
  const int32_t last = LastPixel(r);
  switch (id) {
    case kBars100:
      return Bars(r, true);
    case kBars75:
      return Bars(r, false);
    case kRampLine:
      return Ramp(r);
    case kMultiburstLine:
      return Multiburst(r);
    case kBurstsA:
      return BurstsLine(r, 300);
    case kBurstsA2:
      return BurstsLine(r, -300);
    case kSweepB:
      return SweepLine(r);
    // The check field lines are exact codes without edges.
    case kCheckC0:
      // This line differs from kCheckC1 only in the luma of its first two pixels, 400 instead of
      // 408.
      return {Flat(0, 1, {400, 768, 768}), Flat(2, last, {408, 768, 768})};
    case kCheckC1:
      return {Flat(0, last, {408, 768, 768})};
    case kCheckP:
      return {Flat(0, last, {272, 512, 512})};
    case kFlatLine:
      return Flat(r);
    case kPlugeLine:
      return Pluge(r);
    case kNumLines:
      break;
  }
  return {};
}

// Every stored line of every raster, packed once.
struct StoredLines {
  // A vector is sized once and not changed after construction, so the pointers that Definitions
  // takes into it stay valid as long as this object lives.
  std::vector<uint32_t> words[kNumLines][kNumRasters];
  // Renders all twelve lines for all four rasters, including pairs that no band uses, such as
  // kCheckC0 on the 525 raster.
  StoredLines() {
    uint16_t samples[kMaxLineSamples];
    for (int id = 0; id < kNumLines; ++id)
      for (int r = 0; r < kNumRasters; ++r) {
        const uint32_t pixels = kRasterPixels[r];
        // One sample buffer serves every line, so it is reset to black first; otherwise samples of
        // the previous line could remain where the new parts do not reach.
        FillBlackSamples(samples, kMaxLinePixels);
        RenderLineParts(LineParts(static_cast<LineId>(id), static_cast<Raster>(r)), pixels,
                        samples);
        // The vector must have its full size before packing, because PackYCbCr10 writes through a
        // bare pointer.
        words[id][r].assign(kRasterWords[r], 0);
        PackYCbCr10(samples, words[id][r].data(), pixels);
        // The stored line's pitch beyond the picture holds black pixels.
        for (uint32_t w = YCbCr10Words(pixels); w < kRasterWords[r]; w += 4) {
          // Six pixels are twelve samples, one luma and one chroma each, and pack into the four
          // words by which the loop advances.
          uint16_t black[12];
          FillBlackSamples(black, 6);
          PackYCbCr10(black, &words[id][r][w], 6);
        }
      }
  }
};

// One band: pattern, standard, lines, stored line.
struct Band {
  // The row order within one pattern and standard becomes the segment order. At most
  // kSegmentsPerStandard (8) rows may share a pattern and standard, since the fill loop does not
  // check; the largest group now has five.
  uint8_t pattern;
  uint8_t standard;
  int32_t first, last;
  LineId line;
};

// Bands of every pattern and standard; standard 4 takes the rows of standard 0, and standard 5
// uses the 1920-pixel lines over its own line ranges.
constexpr Band kBands[] = {
    // 100% bars, 75% bars, ramp, multiburst and flat field: one line for the whole frame.
    {0, 0, 0, 1079, kBars100},
    {0, 1, 0, 719, kBars100},
    {0, 2, 0, 485, kBars100},
    {0, 3, 0, 575, kBars100},
    {0, 5, 0, 1555, kBars100},
    {1, 0, 0, 1079, kBars75},
    {1, 1, 0, 719, kBars75},
    {1, 2, 0, 485, kBars75},
    {1, 3, 0, 575, kBars75},
    {1, 5, 0, 1555, kBars75},
    {2, 0, 0, 1079, kRampLine},
    {2, 1, 0, 719, kRampLine},
    {2, 2, 0, 485, kRampLine},
    {2, 3, 0, 575, kRampLine},
    {2, 5, 0, 1555, kRampLine},
    {3, 0, 0, 1079, kMultiburstLine},
    {3, 1, 0, 719, kMultiburstLine},
    {3, 2, 0, 485, kMultiburstLine},
    {3, 3, 0, 575, kMultiburstLine},
    {3, 5, 0, 1555, kMultiburstLine},
    // Line sweep: bursts above and below the sweep.
    {4, 0, 0, 181, kBurstsA},
    {4, 0, 182, 901, kSweepB},
    {4, 0, 902, 1079, kBurstsA2},
    {4, 1, 0, 120, kBurstsA},
    {4, 1, 121, 600, kSweepB},
    {4, 1, 601, 719, kBurstsA2},
    {4, 2, 0, 340, kSweepB},
    {4, 2, 341, 485, kBurstsA},
    {4, 3, 0, 403, kSweepB},
    {4, 3, 404, 575, kBurstsA},
    {4, 5, 0, 261, kBurstsA},
    {4, 5, 262, 1298, kSweepB},
    {4, 5, 1299, 1555, kBurstsA2},
    // Check field: the equaliser half, then the pathological half.
    {5, 0, 0, 0, kCheckC0},
    {5, 0, 1, 1, kCheckC1},
    {5, 0, 2, 2, kCheckC0},
    {5, 0, 3, 542, kCheckC1},
    {5, 0, 543, 1079, kCheckP},
    {5, 1, 0, 1, kCheckC0},
    {5, 1, 2, 360, kCheckC1},
    {5, 1, 361, 719, kCheckP},
    {5, 2, 0, 242, kCheckC1},
    {5, 2, 243, 485, kCheckP},
    {5, 3, 0, 287, kCheckC1},
    {5, 3, 288, 575, kCheckP},
    {5, 5, 0, 0, kCheckC0},
    {5, 5, 1, 1, kCheckC1},
    {5, 5, 2, 2, kCheckC0},
    {5, 5, 3, 781, kCheckC1},
    {5, 5, 782, 1555, kCheckP},
    {6, 0, 0, 1079, kFlatLine},
    {6, 1, 0, 719, kFlatLine},
    {6, 2, 0, 485, kFlatLine},
    {6, 3, 0, 575, kFlatLine},
    {6, 5, 0, 1555, kFlatLine},
    // Multi pattern: five bands of 100% bars, 75% bars, ramp, multiburst and pluge.
    {7, 0, 0, 215, kBars100},
    {7, 0, 216, 431, kBars75},
    {7, 0, 432, 647, kRampLine},
    {7, 0, 648, 863, kMultiburstLine},
    {7, 0, 864, 1079, kPlugeLine},
    {7, 1, 0, 143, kBars100},
    {7, 1, 144, 287, kBars75},
    {7, 1, 288, 431, kRampLine},
    {7, 1, 432, 575, kMultiburstLine},
    {7, 1, 576, 719, kPlugeLine},
    {7, 2, 0, 97, kBars100},
    {7, 2, 98, 195, kBars75},
    {7, 2, 196, 293, kRampLine},
    {7, 2, 294, 389, kMultiburstLine},
    {7, 2, 390, 485, kPlugeLine},
    {7, 3, 0, 115, kBars100},
    {7, 3, 116, 231, kBars75},
    {7, 3, 232, 347, kRampLine},
    {7, 3, 348, 463, kMultiburstLine},
    {7, 3, 464, 575, kPlugeLine},
    {7, 5, 0, 310, kBars100},
    {7, 5, 311, 621, kBars75},
    {7, 5, 622, 932, kRampLine},
    {7, 5, 933, 1243, kMultiburstLine},
    {7, 5, 1244, 1555, kPlugeLine},
};

// Indexed by pattern number, so the order must match the first column of kBands.
constexpr const char* kPatternNames[kNumTablePatterns] = {
    "100% ColorBars", "75% ColorBars", "Ramp",       "Multiburst",
    "Linesweep",      "Check Field",   "Flat Field", "Multi Pattern"};

// Standards 0, 4 and 5 share the 1920-pixel raster. Values out of range also end there, so the
// public functions check the range before they call this.
Raster RasterOf(uint32_t standard) {
  switch (standard) {
    case 1:
      return k720;
    case 2:
      return k525;
    case 3:
      return k625;
    default:
      return kHD;
  }
}

// Turns the flat band table into the per-standard segment arrays that callers read. The zero
// initialiser gives unused segments the null line that marks them.
struct Definitions {
  TestPatternDefinition patterns[kNumTablePatterns] = {};
  Definitions() {
    // Static, so the packed words outlive every segment that points into them.
    static const StoredLines lines;
    // Counts the segments filled so far for each pattern and standard, which gives the next free
    // index.
    uint32_t used[kNumTablePatterns][kTableStandards] = {};
    for (uint32_t p = 0; p < kNumTablePatterns; ++p) patterns[p].name = kPatternNames[p];
    for (const Band& band : kBands) {
      // Each row is stored under its own standard, and a standard 0 row again under 4. The first
      // row fills segments[0][0] and segments[4][0] with the same line pointer.
      for (uint32_t standard : {uint32_t{band.standard}, uint32_t{4}}) {
        // This also skips a row whose own standard is 4, so standard 4 bands can only come from
        // standard 0 rows.
        if (standard == 4 && band.standard != 0) continue;
        uint32_t& n = used[band.pattern][standard];
        patterns[band.pattern].segments[standard][n++] = {
            band.first, band.last, lines.words[band.line][RasterOf(band.standard)].data()};
      }
    }
  }
};

}  // namespace

const TestPatternDefinition* GetTestPatternDefinition(uint32_t number) {
  // A function-local static is initialised once even when several threads arrive together; the
  // first call pays for rendering every line.
  static const Definitions definitions;
  return number < kNumTablePatterns ? &definitions.patterns[number] : nullptr;
}

uint32_t StoredLinePixels(uint32_t standard) {
  // The range check comes first because RasterOf would answer the 1920-pixel raster for an unknown
  // standard.
  return standard < kTableStandards ? kRasterPixels[RasterOf(standard)] : 0;
}
uint32_t StoredLineWords(uint32_t standard) {
  return standard < kTableStandards ? kRasterWords[RasterOf(standard)] : 0;
}

}  // namespace kivo::video
