/*
 * Draws the pictures by evaluating colour functions at points and averaging the answers into
 * bytes. DrawLogo and DrawIcon both go through Render, which calls a shade function 16 times per
 * pixel. ShadeLogo works in logo pixels and hands points inside its mark to ShadeIcon, which works
 * in a unit square, so one icon description serves both the logo and every icon size. Shade
 * functions return plain colours with alpha 0 or 1; weighting by coverage and blending happen in
 * Render alone.
 */
#include "bitflow/artwork.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace bitflow {

namespace {

struct Rgba {
  // Colours run from 0 to 255 but alpha from 0 to 1, which is why Render scales only alpha by 255.
  double r = 0, g = 0, b = 0, a = 0;
};

constexpr Rgba kClear{};
constexpr Rgba kWindowGrey{220, 220, 220, 1};
constexpr Rgba kIconTop{70, 150, 225, 1};
constexpr Rgba kIconBottom{22, 70, 150, 1};
constexpr Rgba kBarWhite{250, 250, 250, 1};
constexpr Rgba kNameInk{38, 50, 68, 1};
constexpr Rgba kTaglineInk{60, 105, 160, 1};
constexpr Rgba kSeparator{150, 158, 170, 1};

// Subsamples per pixel along each axis, for smooth edges.
constexpr int kSubsamples = 4;

Rgba Mix(const Rgba& from, const Rgba& to, double t) {
  return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
          from.a + (to.a - from.a) * t};
}

// --- The icon: three rising white bars on a blue rounded square. -------------------------

struct Box {
  double left, top, right, bottom;
  // Right and bottom edges are excluded, so boxes sharing an edge never both claim a point, and
  // the separator from 160 to 161 fills exactly one pixel column.
  bool Contains(double x, double y) const {
    return x >= left && x < right && y >= top && y < bottom;
  }
};

constexpr double kIconMargin = 0.03;
constexpr double kIconCorner = 0.2;
constexpr std::array<Box, 3> kIconBars{{
    {0.20, 0.56, 0.34, 0.80},
    {0.43, 0.40, 0.57, 0.80},
    {0.66, 0.22, 0.80, 0.80},
}};

bool InRoundedSquare(double u, double v) {
  const double lo = kIconMargin + kIconCorner;
  const double hi = 1.0 - kIconMargin - kIconCorner;
  // Offsets from the inner square 0.23 to 0.77, zero within it, so only the corners are rounded.
  // At (0.05, 0.5) dx is 0.18 and dy 0, which is inside; at (0.05, 0.05) both are 0.18 and the sum
  // 0.0648 exceeds 0.04, which is outside.
  const double dx = std::max({lo - u, 0.0, u - hi});
  const double dy = std::max({lo - v, 0.0, v - hi});
  return dx * dx + dy * dy <= kIconCorner * kIconCorner;
}

// Colour of the icon at (u, v) in the unit square, y pointing down.
Rgba ShadeIcon(double u, double v) {
  if (!InRoundedSquare(u, v)) return kClear;
  for (const Box& bar : kIconBars) {
    if (bar.Contains(u, v)) return kBarWhite;
  }
  return Mix(kIconTop, kIconBottom, v);
}

// --- Lettering: a 5 x 7 pixel capital font, scaled by whole pixels. ----------------------

struct Glyph {
  char letter;
  std::array<std::uint8_t, 7> rows;  // bit 4 is the leftmost column
};

constexpr std::array<Glyph, 11> kGlyphs{{
    {'A', {0b01110, 0b10001, 0b10001, 0b11111, 0b10001, 0b10001, 0b10001}},
    {'C', {0b01110, 0b10001, 0b10000, 0b10000, 0b10000, 0b10001, 0b01110}},
    {'D', {0b11110, 0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b11110}},
    {'E', {0b11111, 0b10000, 0b10000, 0b11110, 0b10000, 0b10000, 0b11111}},
    {'K', {0b10001, 0b10010, 0b10100, 0b11000, 0b10100, 0b10010, 0b10001}},
    {'L', {0b10000, 0b10000, 0b10000, 0b10000, 0b10000, 0b10000, 0b11111}},
    {'O', {0b01110, 0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b01110}},
    {'R', {0b11110, 0b10001, 0b10001, 0b11110, 0b10100, 0b10010, 0b10001}},
    {'T', {0b11111, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100}},
    {'U', {0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b01110}},
    {'V', {0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b01010, 0b00100}},
}};
constexpr int kGlyphColumns = 5;
constexpr int kGlyphRows = 7;

// A line of lettering placed in the logo.
struct TextRun {
  std::string_view text;
  int left, top;  // logo pixels
  int scale;      // logo pixels per font pixel
  int spacing;    // font pixels between letters
  Rgba ink;
};

bool GlyphBit(char letter, int column, int row) {
  for (const Glyph& glyph : kGlyphs) {
    // Column 0 is bit 4, so the shift is 4 minus the column: row 1 of 'K', 0b10010, sets columns 0
    // and 3. The caller keeps column and row in range.
    if (glyph.letter == letter) return (glyph.rows[row] >> (kGlyphColumns - 1 - column)) & 1;
  }
  return false;  // blank
}

bool InText(const TextRun& run, double x, double y) {
  // Rounding down before the cast keeps points just left of or above the run negative; plain
  // truncation would turn -0.5 into 0 and smear the first column and row outwards.
  const int fx = static_cast<int>(std::floor((x - run.left) / run.scale));
  const int fy = static_cast<int>(std::floor((y - run.top) / run.scale));
  if (fx < 0 || fy < 0 || fy >= kGlyphRows) return false;
  // A letter takes five columns plus the gap. For "TERVAK" (left 42, scale 3), x = 62.5 gives fx
  // 6, hence index 1 and column 0, the left edge of 'E'. Column 5 is the gap and stays blank.
  const int pitch = kGlyphColumns + run.spacing;
  const std::size_t index = static_cast<std::size_t>(fx / pitch);
  const int column = fx % pitch;
  if (index >= run.text.size() || column >= kGlyphColumns) return false;
  return GlyphBit(run.text[index], column, fy);
}

// --- The logo: the icon as a mark, the maker's name, a separator and a tagline. ----------

constexpr Box kLogoMark{3, 2, 33, 32};
constexpr Box kLogoSeparator{160, 7, 161, 28};
constexpr std::array<TextRun, 3> kLogoText{{
    {"TERVAK", 42, 7, 3, 1, kNameInk},
    {"DATA RATE", 169, 9, 1, 1, kTaglineInk},
    {"CALCULATOR", 169, 20, 1, 1, kTaglineInk},
}};

Rgba ShadeLogo(double x, double y) {
  if (kLogoMark.Contains(x, y)) {
    const double size = kLogoMark.right - kLogoMark.left;
    return ShadeIcon((x - kLogoMark.left) / size, (y - kLogoMark.top) / size);
  }
  if (kLogoSeparator.Contains(x, y)) return kSeparator;
  for (const TextRun& run : kLogoText) {
    if (InText(run, x, y)) return run.ink;
  }
  return kClear;
}

// Averages `shade` (a function of picture coordinates) over each pixel, then writes the
// pixels: over `background` for RGB pictures, with their coverage as alpha for RGBA ones.
template <typename Shade>
Picture Render(int width, int height, int depth, const Rgba& background, Shade shade) {
  Picture picture{width, height, depth, {}};
  picture.pixels.reserve(static_cast<std::size_t>(width) * height * depth);
  constexpr double kStep = 1.0 / kSubsamples;
  for (int py = 0; py < height; ++py) {
    for (int px = 0; px < width; ++px) {
      Rgba sum;  // premultiplied by coverage
      for (int sy = 0; sy < kSubsamples; ++sy) {
        for (int sx = 0; sx < kSubsamples; ++sx) {
          // Samples sit at the centres of the subcells: 0.125, 0.375, 0.625 and 0.875 along each
          // axis.
          const Rgba c = shade(px + (sx + 0.5) * kStep, py + (sy + 0.5) * kStep);
          // Weighting by alpha keeps clear samples, whose colour is black, from darkening the
          // edges.
          sum = {sum.r + c.r * c.a, sum.g + c.g * c.a, sum.b + c.b * c.a, sum.a + c.a};
        }
      }
      const double n = kSubsamples * kSubsamples;
      const double coverage = sum.a / n;
      Rgba pixel;
      if (depth == 3) {
        // The sum already carries its coverage, so only the background is scaled. With 4 of 16
        // samples at 250 over grey 220, the value is 62.5 + 165 = 227.5, stored as 228.
        pixel = {sum.r / n + background.r * (1 - coverage),
                 sum.g / n + background.g * (1 - coverage),
                 sum.b / n + background.b * (1 - coverage), 1};
      } else if (sum.a > 0) {
        // Dividing by the alpha sum gives back the unweighted colour. A pixel with no coverage
        // skips this, avoiding 0/0, and stays fully transparent.
        pixel = {sum.r / sum.a, sum.g / sum.a, sum.b / sum.a, coverage};
      }
      const double channels[4] = {pixel.r, pixel.g, pixel.b, pixel.a * 255};
      for (int i = 0; i < depth; ++i) {
        picture.pixels.push_back(static_cast<unsigned char>(std::lround(channels[i])));
      }
    }
  }
  return picture;
}

}  // namespace

Picture DrawLogo() { return Render(kLogoWidth, kLogoHeight, 3, kWindowGrey, ShadeLogo); }

Picture DrawRule() {
  // Parentheses select the count-and-value constructor, giving 585 zero bytes; braces would mean a
  // two-element list.
  return Picture{kRuleWidth, 1, 3, std::vector<unsigned char>(kRuleWidth * 3, 0)};
}

Picture DrawIcon(int size) {
  return Render(size, size, 4, kClear,
                [size](double x, double y) { return ShadeIcon(x / size, y / size); });
}

}  // namespace bitflow
