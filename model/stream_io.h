#pragma once
// The primitives every stored record is built from: counted cp1251 texts, counted lists, and
// copying or comparing objects through their stored byte images.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/owning_list.h"
#include "platform/errors.h"
#include "platform/stream.h"

namespace ts {

// A 32-bit signed byte count, then the text's cp1251 bytes (no terminator).
void WriteStr(TStream& stream, std::string_view utf8);
// N <= 0 reads as empty text; N beyond the end of the stream is a read error (checked before
// anything is allocated).
std::string ReadStr(TStream& stream);
// The same, without the conversion to UTF-8.
std::string ReadStrBytes(TStream& stream);

// A 32-bit signed count, then the records in list order.
template <class T, class WriteOne>
void WriteList(TStream& stream, const OwningList<T>& list, WriteOne writeOne) {
    stream.WriteValue<std::int32_t>(static_cast<std::int32_t>(list.size()));
    for (const auto& item : list) writeOne(stream, *item);
}

// Empties the list, then appends what readOne creates for each record. A count <= 0 reads as an
// empty list. Nothing is reserved up front, so a huge count only costs the records that exist.
template <class T, class ReadOne>
void ReadList(TStream& stream, OwningList<T>& list, ReadOne readOne) {
    FreeListItems(list);
    const auto count = stream.ReadValue<std::int32_t>();
    for (std::int32_t i = 0; i < count; ++i) list.push_back(readOne(stream));
}

// Writes source with save into a fresh memory stream, rewinds it and reads it into target.
template <class T, class U>
void CopyViaStream(void (T::*load)(TStream&), T& target, void (U::*save)(TStream&) const,
                   const U& source) {
    TMemoryStream buffer;
    (source.*save)(buffer);
    buffer.SetPosition(0);
    (target.*load)(buffer);
}

// 0 when both stored images have the same length and bytes, non-zero otherwise.
template <class A, class B>
int CompareViaStream(void (A::*saveA)(TStream&) const, const A& a,
                     void (B::*saveB)(TStream&) const, const B& b) {
    TMemoryStream bufferA, bufferB;
    (a.*saveA)(bufferA);
    (b.*saveB)(bufferB);
    return bufferA.Bytes() == bufferB.Bytes() ? 0 : 1;
}

}  // namespace ts
