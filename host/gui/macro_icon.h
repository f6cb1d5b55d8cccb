#pragma once
// A macro's button image from the BMP file image that its add-on gives.

#include <QIcon>
#include <QImage>
#include <cstdint>
#include <vector>

namespace tavra {

// The image with the colour of its bottom-left pixel made transparent, as toolbar glyphs of the
// add-ons' platform are drawn; a null image when the bytes are no readable BMP.
QImage MacroImage(const std::vector<std::uint8_t>& bmp);

// An icon of that image at its own size; a null icon when there is no image.
QIcon MacroIcon(const std::vector<std::uint8_t>& bmp);

}  // namespace tavra
