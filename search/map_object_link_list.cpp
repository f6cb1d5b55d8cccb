#include "search/map_object_link_list.h"

#include <algorithm>

#include "platform/locale_rules.h"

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
        // Sorting positions and moving each entry once is cheaper than moving entries around.
        std::vector<std::uint32_t> order(entries_.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
        std::stable_sort(order.begin(), order.end(), [this](std::uint32_t a, std::uint32_t b) {
            return entries_[a].key < entries_[b].key;
        });
        std::vector<Entry> sortedEntries;
        sortedEntries.reserve(entries_.size());
        for (std::uint32_t i : order) sortedEntries.push_back(std::move(entries_[i]));
        entries_ = std::move(sortedEntries);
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

void TMapObjectLinkList::TakeFrom(TMapObjectLinkList&& source) {
    if (&source == this) return;
    entries_ = std::move(source.entries_);
    source.entries_.clear();
    sorted_ = source.sorted_;
    sortColumn_ = -1;
}

void TMapObjectLinkList::AddNewFrom(TMapObjectLinkList&& source) {
    if (source.entries_.empty() || &source == this) return;
    if (!sorted_ || !source.sorted_) {
        for (Entry& e : source.entries_)
            if (IndexOf(e.id) < 0) Add(std::move(e.id), std::move(e.row));
        source.Clear();
        return;
    }
    std::vector<Entry> merged;
    merged.reserve(entries_.size() + source.entries_.size());
    auto mine = entries_.begin();
    const std::string* lastAdded = nullptr;
    for (Entry& e : source.entries_) {
        while (mine != entries_.end() && mine->key < e.key) merged.push_back(std::move(*mine++));
        const bool present = (mine != entries_.end() && mine->key == e.key) ||
                             (lastAdded && *lastAdded == e.key);
        if (present) continue;
        merged.push_back(std::move(e));
        lastAdded = &merged.back().key;
    }
    while (mine != entries_.end()) merged.push_back(std::move(*mine++));
    entries_ = std::move(merged);
    sortColumn_ = -1;
    source.Clear();
}

}  // namespace ts

