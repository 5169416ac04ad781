#pragma once
// A small RGB canvas for kivoctl's plots: pixels, lines, and text in the library's 5 x 7 bitmap
// font (kivo/video/bitmap_font.h).

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kivoctl {

using Colour = std::array<uint8_t, 3>;

class PlotCanvas {
 public:
  // A white canvas; y counts down from the top.
  PlotCanvas(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  // R, G, B triplets, top line first.
  const std::vector<uint8_t>& rgb() const { return rgb_; }

  // Pixels outside the canvas are ignored.
  void Put(int x, int y, Colour colour);
  void Line(int x0, int y0, int x1, int y1, Colour colour);
  // Text with its top left corner at (x, y), each font pixel `scale` pixels square.
  void Text(int x, int y, std::string_view text, Colour colour, int scale = 2);
  // The width in pixels that Text() takes for `text`.
  static int TextWidth(std::string_view text, int scale = 2);

 private:
  int width_, height_;
  std::vector<uint8_t> rgb_;
};

}  // namespace kivoctl
