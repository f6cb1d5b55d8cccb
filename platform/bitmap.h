#pragma once
// A bitmap kept as the complete image of a Windows BMP file. Loading checks that the bytes are a
// well-formed BMP; saving writes the same bytes back, so stored icons round-trip unchanged.

#include <cstdint>
#include <vector>

#include "platform/stream.h"

namespace ts {

class TBitmap {
public:
    // Raises EInvalidGraphic when the bytes are not a BMP file image. No bytes give an empty
    // bitmap, as the platform's bitmap does for an empty stream.
    void LoadFromBytes(std::vector<std::uint8_t> bytes);
    void SaveToStream(TStream& stream) const;

    bool Empty() const { return bytes_.empty(); }
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    int BitCount() const { return bitCount_; }

private:
    std::vector<std::uint8_t> bytes_;
    int width_ = 0;
    int height_ = 0;
    int bitCount_ = 0;
};

// A BMP file image of a width x height bitmap with 24 bits per pixel, filled by pixel(x, y)
// (0xRRGGBB). For building icons in code and tests.
std::vector<std::uint8_t> MakeBmp24(int width, int height, std::uint32_t (*pixel)(int x, int y));

}  // namespace ts
