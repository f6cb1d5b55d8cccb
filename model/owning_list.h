#pragma once
// The lists of the model own their objects. These are the operations they all share.

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/errors.h"

namespace ts {

template <class T>
using OwningList = std::vector<std::unique_ptr<T>>;

// The object at index; an index out of range is a programming error of the caller.
template <class T>
T& ItemAt(const OwningList<T>& list, int index, const char* unit) {
    TS_ASSERT(index >= 0 && static_cast<std::size_t>(index) < list.size(), unit);
    return *list[static_cast<std::size_t>(index)];
}

// Appends a (required) object and gives it back.
template <class T>
T* AppendItem(OwningList<T>& list, std::unique_ptr<T> item, const char* unit) {
    TS_ASSERT(item != nullptr, unit);
    list.push_back(std::move(item));
    return list.back().get();
}

// Takes the object out of the list and hands it to the caller; null when it is not there.
template <class T>
std::unique_ptr<T> TakeItem(OwningList<T>& list, const T* item) {
    const auto it = std::find_if(list.begin(), list.end(),
                                 [item](const std::unique_ptr<T>& p) { return p.get() == item; });
    if (it == list.end()) return nullptr;
    std::unique_ptr<T> owned = std::move(*it);
    list.erase(it);
    return owned;
}

// Frees the objects from the last to the first.
template <class T>
void FreeListItems(OwningList<T>& list) {
    while (!list.empty()) list.pop_back();
}

}  // namespace ts
