/*
 * Draws into one array of three bytes per pixel, row after row, initially all 255. Line() and
 * Text() both draw through Put(), whose bounds test clips whatever runs off the canvas.
 */
#include "tools/kivoctl/plot_canvas.h"

#include <cstdlib>

#include "kivo/video/bitmap_font.h"

namespace kivoctl {

PlotCanvas::PlotCanvas(int width, int height)
    : width_(width), height_(height), rgb_(static_cast<size_t>(width) * height * 3, 255) {}

void PlotCanvas::Put(int x, int y, Colour colour) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  uint8_t* p = &rgb_[(static_cast<size_t>(y) * width_ + x) * 3];
  for (int i = 0; i < 3; ++i) p[i] = colour[i];
}

// Bresenham's algorithm for all directions, both ends included. dy is kept negative, so one error
// term decides the x and y steps. From (0,0) to (3,1) the error starts at 2 and the pixels are
// (0,0), (1,0), (2,1), (3,1).
void PlotCanvas::Line(int x0, int y0, int x1, int y1, Colour colour) {
  const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  for (int error = dx + dy;;) {
    Put(x0, y0, colour);
    if (x0 == x1 && y0 == y1) return;
    const int twice = 2 * error;
    if (twice >= dy) error += dy, x0 += sx;
    if (twice <= dx) error += dx, y0 += sy;
  }
}

void PlotCanvas::Text(int x, int y, std::string_view text, Colour colour, int scale) {
  using namespace kivo::video;
  for (char c : text) {
    const uint8_t* rows = GlyphRows(c);
    // Bit 0x10 is the leftmost column of a glyph row. Each set bit becomes a block of scale x
    // scale pixels.
    for (uint32_t row = 0; row < kGlyphHeight; ++row)
      for (uint32_t column = 0; column < kGlyphWidth; ++column)
        if (rows[row] & (0x10 >> column))
          for (int i = 0; i < scale * scale; ++i)
            Put(x + static_cast<int>(column) * scale + i % scale,
                y + static_cast<int>(row) * scale + i / scale, colour);
    x += static_cast<int>(kGlyphCellWidth) * scale;
  }
}

// Takes one font pixel off the last cell, so the result leaves out spacing after the text.
int PlotCanvas::TextWidth(std::string_view text, int scale) {
  const int cell = static_cast<int>(kivo::video::kGlyphCellWidth);
  return text.empty() ? 0 : static_cast<int>(text.size()) * cell * scale - scale;
}

}  // namespace kivoctl
