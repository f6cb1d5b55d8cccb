/*
 * Moves whole images between a host IStream and a TStream. Reading measures the source by seeking
 * to its end and back to its start, reads it in one call into a temporary buffer, then appends
 * that buffer to the destination. Writing rewinds the source and passes all its bytes to one Write
 * call, borrowing a memory stream's own storage instead of copying it.
 */
#include "model/host_stream.h"

#include <limits>
#include <vector>

#include "platform/errors.h"

namespace ts {

void CopyHostStreamToBuffer(IStream& source, TStream& dest) {
    std::uint64_t end = 0, start = 0;
    // The second seek rewinds the source so that the read starts at its first byte; end holds the
    // stream's length.
    if (Failed(source.Seek(0, STREAM_SEEK_END, &end)) ||
        Failed(source.Seek(0, STREAM_SEEK_SET, &start)))
        throw EError(kSeekErrorText);
    // Images are limited to 32-bit sizes; a larger stream cannot be one of ours.
    if (end < start || end - start > std::numeric_limits<std::int32_t>::max())
        throw EError(kReadErrorText);
    const auto size = static_cast<std::uint32_t>(end - start);
    std::vector<std::uint8_t> buffer(size);
    std::uint32_t read = 0;
    // An empty stream skips Read and appends nothing.
    if (size != 0 && (Failed(source.Read(buffer.data(), size, &read)) || read != size))
        throw EError(kReadErrorText);
    dest.WriteBuffer(buffer.data(), size);
}

void CopyBufferToHostStream(TStream& source, IStream& dest) {
    // Rewound so that the copy below starts from the first byte.
    source.SetPosition(0);
    const std::int64_t size = source.Size();
    if (size > std::numeric_limits<std::int32_t>::max()) throw EError(kWriteErrorText);
    const std::uint8_t* data = nullptr;
    std::vector<std::uint8_t> copy;
    if (const auto* memory = dynamic_cast<const TMemoryStream*>(&source)) {
        data = memory->Bytes().data();
    } else {
        copy.resize(static_cast<std::size_t>(size));
        source.ReadBuffer(copy.data(), size);
        data = copy.data();
    }
    std::uint32_t written = 0;
    // A short write is a failure too: the host would keep a truncated image.
    if (Failed(dest.Write(data, static_cast<std::uint32_t>(size), &written)) ||
        written != static_cast<std::uint32_t>(size))
        throw EError(kWriteErrorText);
}

}  // namespace ts
