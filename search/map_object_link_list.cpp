#include "search/map_object_link_list.h"

#include <algorithm>

#include "platform/locale_rules.h"

namespace ts {

void TMapObjectLinkList::Clear() {
    entries_.clear();
    sortColumn_ = -1;
    plainKeys_ = true;
}

std::string TMapObjectLinkList::KeyOf(const std::string& objectId) {
    std::string key;
    if (plainKeys_ && PlainOrderKey(objectId, key)) return key;
    UseCollationKeys();
    return CollationKey(objectId);
}

void TMapObjectLinkList::UseCollationKeys() {
    if (!plainKeys_) return;
    // The order stays: among plain IDs both kinds of keys order alike.
    for (Entry& e : entries_) e.key = CollationKey(e.id);
    plainKeys_ = false;
}

std::size_t TMapObjectLinkList::LowerBound(const std::string& key) const {
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                                     [](const Entry& e, const std::string& k) { return e.key < k; });
    return static_cast<std::size_t>(it - entries_.begin());
}

std::size_t TMapObjectLinkList::LowerBoundFrom(const std::string& key, std::size_t hint) const {
    const std::size_t n = entries_.size();
    hint = std::min(hint, n);
    if (hint > 0 && !(entries_[hint - 1].key < key)) return LowerBound(key);
    // Everything before hint is below key: gallop forward, then bisect the last step.
    std::size_t lo = hint, hi = hint, step = 1;
    while (hi < n && entries_[hi].key < key) {
        lo = hi + 1;
        hi = lo + step;
        step *= 2;
    }
    hi = std::min(hi, n);
    const auto it = std::lower_bound(entries_.begin() + static_cast<long>(lo),
                                     entries_.begin() + static_cast<long>(hi), key,
                                     [](const Entry& e, const std::string& k) { return e.key < k; });
    return static_cast<std::size_t>(it - entries_.begin());
}

int TMapObjectLinkList::IndexOfFrom(const std::string& objectId, std::size_t& hint) const {
    std::string key;
    if (!sorted_ || (plainKeys_ && !PlainOrderKey(objectId, key))) return IndexOf(objectId);
    if (!plainKeys_) key = CollationKey(objectId);
    const std::size_t at = LowerBoundFrom(key, hint);
    hint = at;
    return at < entries_.size() && entries_[at].key == key ? static_cast<int>(at) : -1;
}

int TMapObjectLinkList::Add(std::string objectId, TRow row) {
    std::string key = KeyOf(objectId);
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
    std::string key;
    if (!plainKeys_) return IndexOfKey(CollationKey(objectId));
    if (PlainOrderKey(objectId, key)) return IndexOfKey(key);
    // Another kind of ID against plain keys: the locale's comparison itself decides. The order
    // of plain keys is the locale's, so bisection still holds.
    if (sorted_) {
        const auto it = std::lower_bound(entries_.begin(), entries_.end(), objectId,
                                         [](const Entry& e, const std::string& id) {
                                             return CompareText(e.id, id) < 0;
                                         });
        return it != entries_.end() && SameText(it->id, objectId)
                   ? static_cast<int>(it - entries_.begin())
                   : -1;
    }
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (SameText(entries_[i].id, objectId)) return static_cast<int>(i);
    return -1;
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
    plainKeys_ = source.plainKeys_;
    sortColumn_ = -1;
}

void TMapObjectLinkList::TakeFrom(TMapObjectLinkList&& source) {
    if (&source == this) return;
    entries_ = std::move(source.entries_);
    source.entries_.clear();
    sorted_ = source.sorted_;
    plainKeys_ = source.plainKeys_;
    source.plainKeys_ = true;
    sortColumn_ = -1;
}

void TMapObjectLinkList::AddNewFrom(TMapObjectLinkList&& source) {
    if (source.entries_.empty() || &source == this) return;
    // Keys of the two lists must be of one kind to be compared.
    if (plainKeys_ != source.plainKeys_) {
        UseCollationKeys();
        source.UseCollationKeys();
    }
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

