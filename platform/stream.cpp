/*
 * Gives the stream base its size and checked transfers on top of the virtual Read, Write and Seek,
 * and implements the memory stream as a byte vector plus a position that may lie past the end.
 * Writing past the end grows the vector, so a gap left by seeking forward reads back as zero
 * bytes. HexString renders bytes for tests and diagnostics.
 */
#include "platform/stream.h"

#include <algorithm>
#include <cstring>

#include "platform/errors.h"

namespace ts {

// Measures by seeking to the end and back, so the position is the same after the call; the end's
// offset is the byte count.
std::int64_t TStream::Size() {
    const std::int64_t pos = Position();
    const std::int64_t end = Seek(0, SeekOrigin::End);
    Seek(pos, SeekOrigin::Begin);
    return end;
}

void TStream::ReadBuffer(void* buffer, std::int64_t count) {
    // A zero count never reaches Read, so it succeeds even at the end; a negative count always
    // raises.
    if (count < 0 || (count != 0 && Read(buffer, count) != count)) throw EReadError();
}

void TStream::WriteBuffer(const void* buffer, std::int64_t count) {
    if (count < 0 || (count != 0 && Write(buffer, count) != count)) throw EWriteError();
}

std::int64_t TMemoryStream::Read(void* buffer, std::int64_t count) {
    const auto size = static_cast<std::int64_t>(data_.size());
    // A position past the end, which Seek allows, reads nothing rather than a negative count.
    if (count <= 0 || pos_ >= size) return 0;
    const std::int64_t n = std::min(count, size - pos_);
    std::memcpy(buffer, data_.data() + pos_, static_cast<std::size_t>(n));
    pos_ += n;
    return n;
}

std::int64_t TMemoryStream::Write(const void* buffer, std::int64_t count) {
    if (count <= 0) return 0;
    const std::int64_t end = pos_ + count;
    // resize zero-fills: with 4 bytes held and position 10, writing 2 bytes makes the size 12 and
    // bytes 4 to 9 zero.
    if (end > static_cast<std::int64_t>(data_.size())) data_.resize(static_cast<std::size_t>(end));
    std::memcpy(data_.data() + pos_, buffer, static_cast<std::size_t>(count));
    pos_ = end;
    return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, SeekOrigin origin) {
    std::int64_t base = 0;
    switch (origin) {
        case SeekOrigin::Begin: base = 0; break;
        case SeekOrigin::Current: base = pos_; break;
        case SeekOrigin::End: base = static_cast<std::int64_t>(data_.size()); break;
    }
    // Like a Delphi memory stream, a position past the end is allowed; a negative one is not.
    pos_ = std::max<std::int64_t>(0, base + offset);
    return pos_;
}

void TMemoryStream::Clear() {
    data_.clear();
    pos_ = 0;
}

void TMemoryStream::SetSize(std::int64_t size) {
    data_.resize(static_cast<std::size_t>(std::max<std::int64_t>(0, size)));
    // Shrinking below the position pulls it back to the new end: position 10 and SetSize(6) leave
    // position 6.
    pos_ = std::min<std::int64_t>(pos_, static_cast<std::int64_t>(data_.size()));
}

std::string HexString(std::span<const std::uint8_t> bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    s.reserve(bytes.size() * 3);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i) s += ' ';
        // High nibble first, so the byte 0x1c gives "1c", and bytes are joined by single spaces.
        s += digits[bytes[i] >> 4];
        s += digits[bytes[i] & 15];
    }
    return s;
}

}  // namespace ts
