#pragma once
// The component model's byte stream, passed across the host boundary, and an in-memory
// implementation that both the host and the module create.

#include <cstdint>
#include <vector>

#include "platform/com.h"

namespace ts {

inline constexpr std::uint32_t STREAM_SEEK_SET = 0;
inline constexpr std::uint32_t STREAM_SEEK_CUR = 1;
inline constexpr std::uint32_t STREAM_SEEK_END = 2;

struct IStream : IUnknown {
    static constexpr GUID iid = MakeGuid("{0000000C-0000-0000-C000-000000000046}");
    // bytesRead / bytesWritten may be null.
    virtual HRESULT Read(void* buffer, std::uint32_t count, std::uint32_t* bytesRead) = 0;
    virtual HRESULT Write(const void* buffer, std::uint32_t count,
                          std::uint32_t* bytesWritten) = 0;
    virtual HRESULT Seek(std::int64_t move, std::uint32_t origin, std::uint64_t* newPosition) = 0;
    virtual HRESULT SetSize(std::uint64_t newSize) = 0;

protected:
    ~IStream() = default;
};

// A growable stream on memory that is released with the stream.
class TMemoryIStream final : public ComObject<IStream> {
public:
    TMemoryIStream() = default;
    explicit TMemoryIStream(std::vector<std::uint8_t> bytes) : data_(std::move(bytes)) {}

    HRESULT Read(void* buffer, std::uint32_t count, std::uint32_t* bytesRead) override;
    HRESULT Write(const void* buffer, std::uint32_t count, std::uint32_t* bytesWritten) override;
    HRESULT Seek(std::int64_t move, std::uint32_t origin, std::uint64_t* newPosition) override;
    HRESULT SetSize(std::uint64_t newSize) override;

    const std::vector<std::uint8_t>& Bytes() const { return data_; }

private:
    std::vector<std::uint8_t> data_;
    std::uint64_t pos_ = 0;
};

ComPtr<IStream> CreateMemoryIStream(std::vector<std::uint8_t> bytes = {});

}  // namespace ts
