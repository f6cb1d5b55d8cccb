/*
 * Writes a bitmap's byte image to a host stream after its length as four little-endian bytes, and
 * raises when either piece is not written in full.
 */
#include "addon/bitmap_stream.h"

#include "model/host_stream.h"
#include "platform/errors.h"

namespace ts {
namespace {

void WriteAll(IStream* dest, const void* data, std::uint32_t count) {
    std::uint32_t written = 0;
    if (!dest || Failed(dest->Write(data, count, &written)) || written != count)
        throw EError(kWriteErrorText);
}

}  // namespace

void WriteBitmapToStream(IStream* dest, const TBitmap& bitmap) {
    const auto& image = bitmap.Bytes();
    const auto size = static_cast<std::uint32_t>(image.size());
    // Bytes go lowest first, so a size of 0x0102 is written as 02 01 00 00.
    const std::uint8_t length[4] = {
        static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8),
        static_cast<std::uint8_t>(size >> 16), static_cast<std::uint8_t>(size >> 24)};
    WriteAll(dest, length, 4);
    WriteAll(dest, image.data(), size);
}

}  // namespace ts
