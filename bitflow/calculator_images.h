// The FLTK images the calculator shows: created once at program start, before the window,
// and kept for the whole run (the widgets only point at them).
#pragma once

#include <FL/Fl_RGB_Image.H>

#include <array>

#include "bitflow/artwork.h"

namespace bitflow {

class CalculatorImages {
 public:
  CalculatorImages();
  CalculatorImages(const CalculatorImages&) = delete;
  CalculatorImages& operator=(const CalculatorImages&) = delete;

  Fl_RGB_Image* logo() { return &logo_; }
  Fl_RGB_Image* rule() { return &rule_; }
  // The window icon at 48, 32 and 16 pixels, in that order (icon_count() of them), in the form
  // Fl_Window::icons() takes.
  const Fl_RGB_Image** icons() { return icon_list_.data(); }
  static constexpr int icon_count() { return static_cast<int>(kIconSizes.size()); }

 private:
  // The pictures own the pixels; the images below only point at them.
  Picture logo_picture_;
  Picture rule_picture_;
  std::array<Picture, kIconSizes.size()> icon_pictures_;
  Fl_RGB_Image logo_;
  Fl_RGB_Image rule_;
  std::array<Fl_RGB_Image, kIconSizes.size()> icon_images_;
  std::array<const Fl_RGB_Image*, kIconSizes.size()> icon_list_;
};

}  // namespace bitflow
