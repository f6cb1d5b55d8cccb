#pragma once
// Bitmaps compiled into the module, found by resource name like the platform's module resources.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/bitmap.h"

namespace ts {

// Raises EError for a name the module does not have.
const TBitmap& ModuleBitmap(std::string_view name);

// A BMP file image, 4 bits per pixel in the standard 16-colour palette, from rows of hex digits
// (one palette index per pixel), top row first. All rows have the same length.
std::vector<std::uint8_t> MakeBmp4(const std::vector<std::string_view>& rows);

}  // namespace ts
