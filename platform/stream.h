#pragma once
// Byte streams inside the module: an abstract stream with Delphi-like checked reads and writes,
// and the in-memory buffer stream that the stored records are written to and read from.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ts {

enum class SeekOrigin { Begin, Current, End };

class TStream {
public:
    virtual ~TStream() = default;

    // Return the number of bytes actually moved (0 at the end; never negative).
    virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
    virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;
    // Returns the new position.
    virtual std::int64_t Seek(std::int64_t offset, SeekOrigin origin) = 0;

    std::int64_t Position() { return Seek(0, SeekOrigin::Current); }
    void SetPosition(std::int64_t position) { Seek(position, SeekOrigin::Begin); }
    std::int64_t Size();
    // Bytes between the position and the end; readers check lengths against it before allocating.
    std::int64_t Remaining() { return Size() - Position(); }

    // Raise EReadError / EWriteError unless exactly count bytes were moved.
    void ReadBuffer(void* buffer, std::int64_t count);
    void WriteBuffer(const void* buffer, std::int64_t count);

    template <class T>
    T ReadValue() {  // little-endian integers
        std::uint8_t bytes[sizeof(T)];
        ReadBuffer(bytes, sizeof(T));
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) v |= std::uint64_t{bytes[i]} << (8 * i);
        return static_cast<T>(v);
    }
    template <class T>
    void WriteValue(T value) {
        std::uint8_t bytes[sizeof(T)];
        const auto v = static_cast<std::uint64_t>(value);
        for (std::size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<std::uint8_t>(v >> (8 * i));
        WriteBuffer(bytes, sizeof(T));
    }
};

class TMemoryStream final : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<std::uint8_t> bytes) : data_(std::move(bytes)) {}

    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;

    void Clear();
    // Changes the size; the position stays unless it would lie past the new end.
    void SetSize(std::int64_t size);
    const std::vector<std::uint8_t>& Bytes() const { return data_; }
    std::span<const std::uint8_t> View() const { return data_; }

private:
    std::vector<std::uint8_t> data_;
    std::int64_t pos_ = 0;
};

// Lower-case hex of a byte image, for tests and diagnostics ("1c 01 00 ...").
std::string HexString(std::span<const std::uint8_t> bytes);

}  // namespace ts
