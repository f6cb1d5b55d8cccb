#pragma once
// Hands a bitmap to the host: a 4-byte little-endian length N, then the N bytes of the BMP file
// image, both written at the stream's current position.

#include "platform/bitmap.h"
#include "platform/istream.h"

namespace ts {

// A failed or short write, or no stream, raises "Ошибка при записи в OLE-поток".
void WriteBitmapToStream(IStream* dest, const TBitmap& bitmap);

}  // namespace ts
