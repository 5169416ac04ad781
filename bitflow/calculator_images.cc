/*
 * Draws all the pictures first, then wraps each in an FLTK image, relying on members being
 * initialised in the order they are declared.
 */
#include "bitflow/calculator_images.h"

namespace bitflow {

namespace {

Fl_RGB_Image MakeImage(const Picture& picture) {
  // The image reads this buffer in place, so the picture's vector must not be resized or destroyed
  // while it is in use.
  return Fl_RGB_Image(picture.pixels.data(), picture.width, picture.height, picture.depth);
}

}  // namespace

CalculatorImages::CalculatorImages()
    : logo_picture_(DrawLogo()),
      rule_picture_(DrawRule()),
      icon_pictures_{DrawIcon(kIconSizes[0]), DrawIcon(kIconSizes[1]), DrawIcon(kIconSizes[2])},
      logo_(MakeImage(logo_picture_)),
      rule_(MakeImage(rule_picture_)),
      icon_images_{MakeImage(icon_pictures_[0]), MakeImage(icon_pictures_[1]),
                   MakeImage(icon_pictures_[2])},
      icon_list_{&icon_images_[0], &icon_images_[1], &icon_images_[2]} {}

}  // namespace bitflow
