/*
 * Answers ID lookups in a found-object list by hashing ASCII upper-case forms, built once in the
 * constructor, but only when every list ID is plain; otherwise Find defers to the list's own
 * IndexOf.
 */
#include "search/object_id_index.h"

namespace ts {
namespace {

std::string AsciiUpper(std::string_view s) {
    std::string u(s);
    for (char& c : u)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return u;
}

}  // namespace

bool TObjectIdIndex::IsPlain(std::string_view id) {
    for (char c : id)
        if (c < 0x20 || c > 0x7E) return false;  // also every byte >= 0x80
    return true;
}

TObjectIdIndex::TObjectIdIndex(const TMapObjectLinkList& list) : list_(list) {
    for (int i = 0; i < list.Count() && plain_; ++i) plain_ = IsPlain(list.ObjectId(i));
    if (!plain_) return;
    byUpper_.reserve(static_cast<std::size_t>(list.Count()));
    // try_emplace keeps the first index seen for each upper-case form, so an ID repeated in the
    // list resolves to its first entry.
    for (int i = 0; i < list.Count(); ++i) byUpper_.try_emplace(AsciiUpper(list.ObjectId(i)), i);
}

int TObjectIdIndex::Find(const std::string& objectId) const {
    // A non-plain query cannot be matched through the hash, so it also falls back to bisection.
    if (plain_ && IsPlain(objectId)) {
        const auto it = byUpper_.find(AsciiUpper(objectId));
        return it == byUpper_.end() ? -1 : it->second;
    }
    return list_.IndexOf(objectId);
}

}  // namespace ts
