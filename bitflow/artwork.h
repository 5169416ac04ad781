// The calculator's own pictures, drawn in code so that they are built into the program:
// the logo shown at the top of the window, the rules under each product, and the window
// icon at the sizes a desktop asks for.
#pragma once

#include <array>
#include <vector>

namespace bitflow {

// Pixels row by row from the top left, `depth` bytes per pixel (3: RGB, 4: RGBA).
struct Picture {
  int width = 0;
  int height = 0;
  int depth = 0;
  std::vector<unsigned char> pixels;
};

inline constexpr int kLogoWidth = 252;
inline constexpr int kLogoHeight = 34;
inline constexpr int kRuleWidth = 195;
inline constexpr std::array<int, 3> kIconSizes{48, 32, 16};

// The maker's logo: 252 x 34 RGB on the window's background grey.
Picture DrawLogo();

// A rule: 195 x 1 RGB, every pixel black.
Picture DrawRule();

// The program icon: size x size RGBA, transparent around a rounded square.
Picture DrawIcon(int size);

}  // namespace bitflow
