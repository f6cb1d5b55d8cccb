/*
 * Writing converts UTF-8 to cp1251 and prefixes the byte count. Reading checks the count against
 * the remaining bytes before it allocates, then converts back.
 */
#include "model/stream_io.h"

#include "platform/cp1251.h"

namespace ts {

void WriteStr(TStream& stream, std::string_view utf8) {
    const std::string bytes = Utf8ToCp1251(utf8);
    stream.WriteValue<std::int32_t>(static_cast<std::int32_t>(bytes.size()));
    stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

std::string ReadStrBytes(TStream& stream) {
    const auto n = stream.ReadValue<std::int32_t>();
    if (n <= 0) return {};
    // Example: a count of 10 with 4 bytes left raises EReadError and reads nothing.
    if (n > stream.Remaining()) throw EReadError();
    std::string bytes(static_cast<std::size_t>(n), '\0');
    stream.ReadBuffer(bytes.data(), n);
    return bytes;
}

std::string ReadStr(TStream& stream) { return Cp1251ToUtf8(ReadStrBytes(stream)); }

}  // namespace ts
