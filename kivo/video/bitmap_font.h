#pragma once
// A small bitmap font for text burnt into pictures and drawn into plots: 5 x 7 glyphs of the
// digits, the capital and small letters and a few punctuation marks, kept as a data table
// (bitmap_font.cc).

#include <cstdint>

namespace kivo::video {

inline constexpr uint32_t kGlyphWidth = 5;
inline constexpr uint32_t kGlyphHeight = 7;
// A character cell: the glyph and one column and one row of space.
inline constexpr uint32_t kGlyphCellWidth = kGlyphWidth + 1;
inline constexpr uint32_t kGlyphCellHeight = kGlyphHeight + 1;

// The seven rows of `c`'s glyph, top first; bit 4 of a row is its leftmost pixel. A character
// the font lacks shows as a hollow box.
const uint8_t* GlyphRows(char c);

}  // namespace kivo::video
