/*
 * Tests TBitmap. Loading a BMP reads its width, height and bit depth and keeps the file bytes, so
 * SaveToStream writes them back unchanged. Loading no bytes clears the bitmap, and the bitmap then
 * saves nothing. Each damaged header field or cut in the pixel data throws EInvalidGraphic and
 * leaves the image loaded before.
 */
#include "platform/bitmap.h"

#include <gtest/gtest.h>

#include "platform/errors.h"

namespace ts {
namespace {

std::vector<std::uint8_t> Sample() {
    // A 24-bit, 16 by 15 image whose pixel values come from their coordinates, so any damage to
    // the pixel bytes changes the output.
    return MakeBmp24(16, 15, [](int x, int y) -> std::uint32_t { return static_cast<std::uint32_t>(x * 16 + y); });
}

TEST(Bitmap, LoadsABmpImageAndSavesTheSameBytes) {
    TBitmap bmp;
    bmp.LoadFromBytes(Sample());
    EXPECT_EQ(bmp.Width(), 16);
    EXPECT_EQ(bmp.Height(), 15);
    EXPECT_EQ(bmp.BitCount(), 24);
    TMemoryStream out;
    bmp.SaveToStream(out);
    EXPECT_EQ(out.Bytes(), Sample());
}

TEST(Bitmap, NoBytesGiveAnEmptyBitmap) {
    TBitmap bmp;
    bmp.LoadFromBytes(Sample());
    // The earlier valid load shows that empty input clears an image that was already there.
    bmp.LoadFromBytes({});
    EXPECT_TRUE(bmp.Empty());
    TMemoryStream out;
    bmp.SaveToStream(out);
    EXPECT_EQ(out.Size(), 0);
}

TEST(Bitmap, RejectsDamagedImagesAndKeepsTheOldOne) {
    struct Case {
        const char* name;
        void (*damage)(std::vector<std::uint8_t>&);
    } cases[] = {
        {"signature", [](auto& b) { b[0] = 'X'; }},
        {"truncated header", [](auto& b) { b.resize(20); }},
        {"truncated pixels", [](auto& b) { b.resize(b.size() - 1); }},
        {"unknown info size", [](auto& b) { b[14] = 41; }},
        {"pixel offset past the end", [](auto& b) { b[10] = 0xFF; b[11] = 0xFF; }},
        {"pixel offset inside the header", [](auto& b) { b[10] = 20; }},
        {"bit count 7", [](auto& b) { b[28] = 7; }},
        {"zero width", [](auto& b) { b[18] = 0; }},
        {"planes 2", [](auto& b) { b[26] = 2; }},
        {"unknown compression", [](auto& b) { b[30] = 9; }},
        {"huge height", [](auto& b) { b[22] = 0xFF; b[23] = 0xFF; b[24] = 0xFF; b[25] = 0x7F; }},
    };
    for (const auto& c : cases) {
        TBitmap bmp;
        bmp.LoadFromBytes(Sample());
        auto bytes = Sample();
        c.damage(bytes);
        EXPECT_THROW(bmp.LoadFromBytes(bytes), EInvalidGraphic) << c.name;
        // After the rejected load the bitmap must still hold the sample's bytes exactly.
        EXPECT_EQ(bmp.Bytes(), Sample()) << c.name;
    }
}

}  // namespace
}  // namespace ts
