#pragma once
// Finds an object ID's entry in a sorted found-object list without computing a locale collation
// key per lookup when it can: IDs made only of printable ASCII characters compare equal in the
// locale, ignoring case, exactly when their ASCII upper-case forms are equal, so a hash of those
// forms answers for them. Any other ID falls back to bisection with the collation key.

#include <string>
#include <string_view>
#include <unordered_map>

#include "search/map_object_link_list.h"

namespace ts {

class TObjectIdIndex {
public:
    // The list must be sorted and stay unchanged while the index is used.
    explicit TObjectIdIndex(const TMapObjectLinkList& list);

    // Index of the first entry with an equal ID, or -1.
    int Find(const std::string& objectId) const;

    static bool IsPlain(std::string_view id);

private:
    const TMapObjectLinkList& list_;
    bool plain_ = true;  // every ID of the list is plain
    std::unordered_map<std::string, int> byUpper_;
};

}  // namespace ts
