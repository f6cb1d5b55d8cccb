/*
 * Implements the stream interface over a byte vector and a 64-bit position. Reads copy what lies
 * between the position and the end, and writes grow the vector as needed. Seek moves the position
 * anywhere from zero upward, even past the end, and SetSize changes the length without moving it;
 * failures come back as result codes.
 */
#include "platform/istream.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>

namespace ts {

HRESULT TMemoryIStream::Read(void* buffer, std::uint32_t count, std::uint32_t* bytesRead) {
    if (!buffer && count) return E_POINTER;
    std::uint32_t n = 0;
    if (pos_ < data_.size())
        n = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, data_.size() - pos_));
    if (n) std::memcpy(buffer, data_.data() + pos_, n);
    pos_ += n;
    if (bytesRead) *bytesRead = n;
    // A short read is not an error; S_FALSE reports it. E.g. with 10 bytes, position 8 and count
    // 5, it copies 2 bytes, leaves the position at 10 and returns S_FALSE.
    return n == count ? S_OK : S_FALSE;
}

HRESULT TMemoryIStream::Write(const void* buffer, std::uint32_t count,
                              std::uint32_t* bytesWritten) {
    if (!buffer && count) return E_POINTER;
    if (count) {
        const std::uint64_t end = pos_ + count;
        if (end > data_.size()) {
            try {
                // Growing value-initializes the bytes in between, so a 4-byte write at position 20
                // of a 10-byte stream leaves bytes 10..19 zero.
                data_.resize(end);
            } catch (const std::exception&) {
                // Past the largest vector too (length_error): no exception leaves the interface.
                if (bytesWritten) *bytesWritten = 0;
                return E_OUTOFMEMORY;
            }
        }
        std::memcpy(data_.data() + pos_, buffer, count);
        pos_ = end;
    }
    if (bytesWritten) *bytesWritten = count;
    return S_OK;
}

HRESULT TMemoryIStream::Seek(std::int64_t move, std::uint32_t origin,
                             std::uint64_t* newPosition) {
    std::int64_t base = 0;
    switch (origin) {
        case STREAM_SEEK_SET: base = 0; break;
        case STREAM_SEEK_CUR: base = static_cast<std::int64_t>(pos_); break;
        case STREAM_SEEK_END: base = static_cast<std::int64_t>(data_.size()); break;
        default: return STG_E_INVALIDFUNCTION;
    }
    // Refused before adding (base is never negative): past the signed 64-bit range the sum
    // would overflow.
    if (move > std::numeric_limits<std::int64_t>::max() - base) return STG_E_INVALIDFUNCTION;
    const std::int64_t target = base + move;
    if (target < 0) return STG_E_INVALIDFUNCTION;
    pos_ = static_cast<std::uint64_t>(target);
    if (newPosition) *newPosition = pos_;
    return S_OK;
}

HRESULT TMemoryIStream::SetSize(std::uint64_t newSize) {
    try {
        // The position is kept, so after shrinking it may lie past the end, where Read gives zero
        // bytes.
        data_.resize(newSize);
    } catch (const std::exception&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

ComPtr<IStream> CreateMemoryIStream(std::vector<std::uint8_t> bytes) {
    return ComPtr<IStream>(new TMemoryIStream(std::move(bytes)));
}

}  // namespace ts
