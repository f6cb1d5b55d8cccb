#include "search/map_object_link_list.h"

#include <algorithm>

#include "platform/locale_rules.h"
#include "search/display_texts.h"

namespace ts {

void TMapObjectLinkList::Clear() {
    entries_.clear();
    sortColumn_ = -1;
}

std::size_t TMapObjectLinkList::LowerBound(const std::string& key) const {
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                                     [](const Entry& e, const std::string& k) { return e.key < k; });
    return static_cast<std::size_t>(it - entries_.begin());
}

int TMapObjectLinkList::Add(std::string objectId, TRow row) {
    std::string key = CollationKey(objectId);
    sortColumn_ = -1;
    if (!sorted_) {
        entries_.push_back({std::move(objectId), std::move(key), std::move(row)});
        return Count() - 1;
    }
    const std::size_t at = LowerBound(key);
    if (at < entries_.size() && entries_[at].key == key) return -1;
    entries_.insert(entries_.begin() + static_cast<long>(at),
                    Entry{std::move(objectId), std::move(key), std::move(row)});
    return static_cast<int>(at);
}

void TMapObjectLinkList::Delete(int i) { entries_.erase(entries_.begin() + i); }

int TMapObjectLinkList::IndexOf(const std::string& objectId) const {
    return IndexOfKey(CollationKey(objectId));
}

int TMapObjectLinkList::IndexOfKey(const std::string& key) const {
    if (sorted_) {
        const std::size_t at = LowerBound(key);
        return at < entries_.size() && entries_[at].key == key ? static_cast<int>(at) : -1;
    }
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].key == key) return static_cast<int>(i);
    return -1;
}

void TMapObjectLinkList::SetSorted(bool sorted) {
    if (sorted && !sorted_) {
        std::stable_sort(entries_.begin(), entries_.end(),
                         [](const Entry& a, const Entry& b) { return a.key < b.key; });
        sortColumn_ = -1;
    }
    sorted_ = sorted;
}

int TMapObjectLinkList::ColumnCount() const {
    return entries_.empty() ? 0 : static_cast<int>(entries_.front().row.size());
}

void TMapObjectLinkList::SortByColumn(int column) {
    if (column < 0 || column >= ColumnCount() || column == sortColumn_) return;
    sortColumn_ = column;
    sorted_ = false;
    // One collation key per entry instead of a locale comparison per pair.
    std::vector<std::pair<std::string, std::size_t>> keys;
    keys.reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const TRow& row = entries_[i].row;
        keys.emplace_back(static_cast<std::size_t>(column) < row.size()
                              ? CollationKey(row[static_cast<std::size_t>(column)])
                              : std::string(),
                          i);
    }
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Entry> ordered;
    ordered.reserve(entries_.size());
    for (const auto& k : keys) ordered.push_back(std::move(entries_[k.second]));
    entries_ = std::move(ordered);
}

void TMapObjectLinkList::Assign(const TMapObjectLinkList& source) {
    if (&source == this) return;
    entries_ = source.entries_;
    sorted_ = source.sorted_;
    sortColumn_ = -1;
}

void TMapObjectLinkList::AddNewFrom(const TMapObjectLinkList& source) {
    if (source.entries_.empty()) return;
    if (!sorted_ || !source.sorted_) {
        for (const Entry& e : source.entries_)
            if (IndexOf(e.id) < 0) Add(e.id, e.row);
        return;
    }
    std::vector<Entry> merged;
    merged.reserve(entries_.size() + source.entries_.size());
    auto mine = entries_.begin();
    const std::string* lastAdded = nullptr;
    for (const Entry& e : source.entries_) {
        while (mine != entries_.end() && mine->key < e.key) merged.push_back(std::move(*mine++));
        const bool present = (mine != entries_.end() && mine->key == e.key) ||
                             (lastAdded && *lastAdded == e.key);
        if (present) continue;
        merged.push_back(e);
        lastAdded = &merged.back().key;
    }
    while (mine != entries_.end()) merged.push_back(std::move(*mine++));
    entries_ = std::move(merged);
    sortColumn_ = -1;
}

void TMapObjectLinkList::KeepOnlyIdsIn(const TMapObjectLinkList& other) {
    std::erase_if(entries_, [&](const Entry& e) {
        const std::size_t at = other.LowerBound(e.key);
        return !(at < other.entries_.size() && other.entries_[at].key == e.key);
    });
}

}  // namespace ts

namespace ts {

void TMapObjectLinkList::MergeRowsFrom(const TMapObjectLinkList& work) {
    for (const Entry& w : work.entries_) {
        const int a = IndexOfKey(w.key);
        if (a < 0) continue;
        TRow& to = entries_[static_cast<std::size_t>(a)].row;
        for (std::size_t j = 0; j < w.row.size() && j < to.size(); ++j)
            if (w.row[j] != kEmptyText && w.row[j] != kNoDataText) to[j] = w.row[j];
    }
}

}  // namespace ts
