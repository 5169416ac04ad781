// The built-in pictures: sizes and the properties that make them sit well in the window and
// on a desktop (a logo that blends into the window's grey, black rules, icons with
// transparent corners).
#include "bitflow/artwork.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace bitflow {
namespace {

std::array<int, 4> PixelAt(const Picture& picture, int x, int y) {
  std::array<int, 4> pixel{0, 0, 0, 255};
  const unsigned char* p = &picture.pixels[(y * picture.width + x) * picture.depth];
  for (int i = 0; i < picture.depth; ++i) pixel[i] = p[i];
  return pixel;
}

TEST(Artwork, LogoIs252By34RgbOnTheWindowGrey) {
  const Picture logo = DrawLogo();
  ASSERT_EQ(logo.width, 252);
  ASSERT_EQ(logo.height, 34);
  ASSERT_EQ(logo.depth, 3);
  ASSERT_EQ(logo.pixels.size(), 252u * 34u * 3u);
  const std::array<int, 4> grey{220, 220, 220, 255};
  for (int x = 0; x < logo.width; ++x) {
    EXPECT_EQ(PixelAt(logo, x, 0), grey) << x;
    EXPECT_EQ(PixelAt(logo, x, logo.height - 1), grey) << x;
  }
  // Not blank: the lettering is much darker than the background.
  int darkest = 255;
  for (unsigned char c : logo.pixels) darkest = std::min<int>(darkest, c);
  EXPECT_LT(darkest, 80);
}

TEST(Artwork, RuleIs195By1AllBlack) {
  const Picture rule = DrawRule();
  EXPECT_EQ(rule.width, 195);
  EXPECT_EQ(rule.height, 1);
  EXPECT_EQ(rule.depth, 3);
  EXPECT_EQ(rule.pixels.size(), 195u * 3u);
  EXPECT_TRUE(std::all_of(rule.pixels.begin(), rule.pixels.end(), [](auto c) { return c == 0; }));
}

TEST(Artwork, IconsAreSquareRgbaWithTransparentCornersAndAnOpaqueMiddle) {
  for (int size : kIconSizes) {
    SCOPED_TRACE(size);
    const Picture icon = DrawIcon(size);
    ASSERT_EQ(icon.width, size);
    ASSERT_EQ(icon.height, size);
    ASSERT_EQ(icon.depth, 4);
    ASSERT_EQ(icon.pixels.size(), static_cast<std::size_t>(size * size * 4));
    EXPECT_EQ(PixelAt(icon, 0, 0)[3], 0);
    EXPECT_EQ(PixelAt(icon, size - 1, size - 1)[3], 0);
    EXPECT_EQ(PixelAt(icon, size / 2, size / 2)[3], 255);
    EXPECT_EQ(PixelAt(icon, size / 2, size / 8)[3], 255);
  }
}

}  // namespace
}  // namespace bitflow
