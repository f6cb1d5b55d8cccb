#pragma once
// Copies bytes between a host stream (the component model's IStream) and an in-memory buffer.
// Failures raise the texts below; any negative result of the host stream is a failure.

#include "platform/istream.h"
#include "platform/stream.h"

namespace ts {

inline constexpr char kSeekErrorText[] = "Ошибка при установке позиции в OLE-потоке";
inline constexpr char kReadErrorText[] = "Ошибка при чтении из OLE-потока";
inline constexpr char kWriteErrorText[] = "Ошибка при записи в OLE-поток";

// The whole source, from its start, appended at dest's position.
void CopyHostStreamToBuffer(IStream& source, TStream& dest);
// The whole source, from its start, written in one write at dest's current position.
void CopyBufferToHostStream(TStream& source, IStream& dest);

}  // namespace ts
