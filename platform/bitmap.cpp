/*
 * Validates a BMP file image field by field before keeping it, and builds 24-bit BMP images from a
 * pixel function. Header fields are read and written through little-endian helpers. LoadFromBytes
 * changes the bitmap only after every check passes, so a rejected image leaves the previous one in
 * place, and an empty vector resets it.
 */
#include "platform/bitmap.h"

#include <cstdlib>

#include "platform/errors.h"

namespace ts {
namespace {

constexpr char kInvalid[] = "Bitmap image is not valid";

// Little-endian reads, and callers must first make sure that the bytes from at onwards exist.
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint32_t{b[at]} | (std::uint32_t{b[at + 1]} << 8) | (std::uint32_t{b[at + 2]} << 16) |
           (std::uint32_t{b[at + 3]} << 24);
}
std::uint16_t U16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// Little-endian writes into bytes that already exist; the vector is never grown here.
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace

void TBitmap::LoadFromBytes(std::vector<std::uint8_t> bytes) {
    if (bytes.empty()) {
        *this = TBitmap();
        return;
    }
    constexpr std::size_t kFileHeader = 14;
    // 26 bytes is the 14-byte file header plus the smallest, 12-byte info header, which is enough
    // to read infoSize and every field of that header.
    if (bytes.size() < kFileHeader + 12 || bytes[0] != 'B' || bytes[1] != 'M')
        throw EInvalidGraphic(kInvalid);
    const std::uint32_t pixelOffset = U32(bytes, 10);
    const std::uint32_t infoSize = U32(bytes, 14);
    // Only these info header sizes are accepted, and any other value is rejected before its fields
    // are read.
    if (infoSize != 12 && infoSize != 40 && infoSize != 52 && infoSize != 56 && infoSize != 64 &&
        infoSize != 108 && infoSize != 124)
        throw EInvalidGraphic(kInvalid);
    // The whole info header must fit, so the fields read below stay in range: a 40-byte header
    // needs at least 54 bytes.
    if (kFileHeader + infoSize > bytes.size()) throw EInvalidGraphic(kInvalid);

    std::int64_t width, height;
    unsigned planes, bitCount, compression = 0;
    if (infoSize == 12) {
        width = U16(bytes, 18);
        height = U16(bytes, 20);
        planes = U16(bytes, 22);
        bitCount = U16(bytes, 24);
    } else {
        // Width and height are signed 32-bit values. A negative height means top-down rows and is
        // kept as its absolute value.
        width = static_cast<std::int32_t>(U32(bytes, 18));
        height = static_cast<std::int32_t>(U32(bytes, 22));
        planes = U16(bytes, 26);
        bitCount = U16(bytes, 28);
        compression = U32(bytes, 30);
    }
    const bool knownDepth = bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 ||
                            bitCount == 24 || bitCount == 32;
    // Both sides are capped at 0x7FFF, so the row and total byte counts below stay well inside 64
    // bits.
    if (planes != 1 || !knownDepth || width <= 0 || height == 0 || width > 0x7FFF ||
        std::llabs(height) > 0x7FFF)
        throw EInvalidGraphic(kInvalid);
    // Pixel data may not overlap the headers and must start no later than the end of the file.
    if (pixelOffset < kFileHeader + infoSize || pixelOffset > bytes.size())
        throw EInvalidGraphic(kInvalid);

    // Uncompressed rows must all be there; run-length data only needs to start inside the file.
    constexpr unsigned kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3;
    if (compression == kRgb || compression == kBitFields) {
        // Rows are padded to whole 32-bit words: width 5 at 24 bits gives (120 + 31) / 32 * 4 = 16
        // bytes.
        const std::int64_t rowBytes = (width * bitCount + 31) / 32 * 4;
        if (rowBytes * std::llabs(height) > static_cast<std::int64_t>(bytes.size() - pixelOffset))
            throw EInvalidGraphic(kInvalid);
    } else if (compression == kRle8 || compression == kRle4) {
        // Run-length data needs at least one byte, and its length is not checked.
        if (pixelOffset >= bytes.size()) throw EInvalidGraphic(kInvalid);
    } else {
        throw EInvalidGraphic(kInvalid);
    }

    // The new state is stored only after every check has passed, so a throw leaves the previous
    // state.
    bytes_ = std::move(bytes);
    width_ = static_cast<int>(width);
    height_ = static_cast<int>(std::llabs(height));
    bitCount_ = static_cast<int>(bitCount);
}

void TBitmap::SaveToStream(TStream& stream) const {
    // An empty bitmap writes no bytes at all.
    if (!bytes_.empty()) stream.WriteBuffer(bytes_.data(), static_cast<std::int64_t>(bytes_.size()));
}

std::vector<std::uint8_t> MakeBmp24(int width, int height, std::uint32_t (*pixel)(int x, int y)) {
    // Same row padding as the loader: width 3 gives 9 pixel bytes padded to 12.
    const std::size_t rowBytes = static_cast<std::size_t>((width * 24 + 31) / 32 * 4);
    const std::size_t pixelBytes = rowBytes * static_cast<std::size_t>(height);
    // 54 is the 14-byte file header plus the 40-byte info header. The rest starts zeroed, which
    // leaves compression 0 and the unused fields 0.
    std::vector<std::uint8_t> b(54 + pixelBytes, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, static_cast<std::uint32_t>(b.size()));
    Put32(b, 10, 54);
    Put32(b, 14, 40);
    Put32(b, 18, static_cast<std::uint32_t>(width));
    Put32(b, 22, static_cast<std::uint32_t>(height));
    Put16(b, 26, 1);
    Put16(b, 28, 24);
    // The image size field, which differs from the file size written at offset 2.
    Put32(b, 34, static_cast<std::uint32_t>(pixelBytes));
    // Example: with height 3, y = 0 lands in the third stored row, at offset 54 + 2 * rowBytes.
    for (int y = 0; y < height; ++y) {
        // Rows are stored bottom-up.
        std::size_t at = 54 + rowBytes * static_cast<std::size_t>(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t rgb = pixel(x, y);
            // The low byte of 0xRRGGBB is blue, so each pixel is written as blue, green, red.
            b[at++] = static_cast<std::uint8_t>(rgb);
            b[at++] = static_cast<std::uint8_t>(rgb >> 8);
            b[at++] = static_cast<std::uint8_t>(rgb >> 16);
        }
    }
    return b;
}

}  // namespace ts
