#include "search/map_object_link_list.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "platform/locale_rules.h"
#include "search/display_texts.h"

namespace ts {
namespace {

constexpr std::size_t kBlockSize = 256 * 1024;
// Longer texts get a block of their own, so that little of a block is left unused.
constexpr std::size_t kOwnBlock = kBlockSize / 16;
constexpr std::size_t kCellChunk = 16 * 1024;
// Texts shared at most; past that, new texts are only stored (mostly unique ones by then).
constexpr std::size_t kMostShared = 64 * 1024;
constexpr std::size_t kLongestShared = 256;

}  // namespace

std::string_view TMapObjectLinkList::TTextStore::Store(std::string_view text) {
    if (text.empty()) return {};
    if (text == kEmptyText) return kEmptyText;
    if (text == kNoDataText) return kNoDataText;
    if (text.size() > kLongestShared) return bytes_.Copy(text);
    const std::size_t hash = std::hash<std::string_view>{}(text);
    if (!slots_.empty()) {
        const Slot& slot = SlotOf(text, hash);
        if (slot.data) return {slot.data, slot.size};
    }
    const std::string_view stored = bytes_.Copy(text);
    Share(stored, hash);
    return stored;
}

TMapObjectLinkList::TTextStore::Slot& TMapObjectLinkList::TTextStore::SlotOf(std::string_view text,
                                                                           std::size_t hash) {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        Slot& slot = slots_[i];
        if (!slot.data) return slot;
        if (slot.hash == hash && slot.size == text.size() &&
            std::memcmp(slot.data, text.data(), text.size()) == 0)
            return slot;
    }
}

void TMapObjectLinkList::TTextStore::Share(std::string_view stored, std::size_t hash) {
    if (shared_ >= kMostShared) return;
    if ((shared_ + 1) * 2 > slots_.size()) {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(std::max<std::size_t>(old.size() * 2, 1024), Slot{});
        for (const Slot& slot : old)
            if (slot.data) SlotOf({slot.data, slot.size}, slot.hash) = slot;
    }
    Slot& slot = SlotOf(stored, hash);
    if (slot.data) return;
    slot = Slot{hash, stored.data(), stored.size()};
    ++shared_;
}

char* TMapObjectLinkList::TByteArena::Allocate(std::size_t size) {
    if (size == 0) return nullptr;
    copied_ += size;
    if (size >= kOwnBlock) {
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
        return blocks_.back().get();
    }
    if (size > left_) {
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockSize));
        free_ = blocks_.back().get();
        left_ = kBlockSize;
    }
    char* place = free_;
    free_ += size;
    left_ -= size;
    return place;
}

std::string_view TMapObjectLinkList::TByteArena::Copy(std::string_view bytes) {
    char* place = Allocate(bytes.size());
    if (place) std::memcpy(place, bytes.data(), bytes.size());
    return {place, bytes.size()};
}

void TMapObjectLinkList::TByteArena::Adopt(TByteArena&& other) {
    if (&other == this) return;
    // Ours stays the block with room: the other's free room is given up.
    for (auto& block : other.blocks_) blocks_.push_back(std::move(block));
    copied_ += other.copied_;
    other.Clear();
}

void TMapObjectLinkList::TByteArena::Clear() {
    blocks_.clear();
    free_ = nullptr;
    left_ = 0;
    copied_ = 0;
}

void TMapObjectLinkList::TTextStore::Adopt(TTextStore&& other) {
    if (&other == this) return;
    bytes_.Adopt(std::move(other.bytes_));
    if (shared_ < other.shared_) {
        slots_.swap(other.slots_);
        std::swap(shared_, other.shared_);
    }
    for (const Slot& slot : other.slots_) {
        if (shared_ >= kMostShared) break;
        if (slot.data) Share({slot.data, slot.size}, slot.hash);
    }
    other.slots_ = {};
    other.shared_ = 0;
}

void TMapObjectLinkList::TTextStore::Clear() {
    slots_ = {};
    shared_ = 0;
    bytes_.Clear();
}

std::string_view* TMapObjectLinkList::TCellStore::Allocate(std::size_t count) {
    if (count == 0) return nullptr;
    allocated_ += count;
    if (count > left_) {
        const std::size_t size = std::max(count, kCellChunk);
        chunks_.push_back(std::make_unique<std::string_view[]>(size));
        if (size > kCellChunk) return chunks_.back().get();  // a row of its own
        free_ = chunks_.back().get();
        left_ = size;
    }
    std::string_view* cells = free_;
    free_ += count;
    left_ -= count;
    return cells;
}

void TMapObjectLinkList::TCellStore::Adopt(TCellStore&& other) {
    if (&other == this) return;
    for (auto& chunk : other.chunks_) chunks_.push_back(std::move(chunk));
    allocated_ += other.allocated_;
    other.chunks_.clear();
    other.free_ = nullptr;
    other.left_ = 0;
    other.allocated_ = 0;
}

void TMapObjectLinkList::TCellStore::Clear() {
    chunks_.clear();
    free_ = nullptr;
    left_ = 0;
    allocated_ = 0;
}

TMapObjectLinkList::Entry TMapObjectLinkList::MakeEntry(std::string_view id, std::string_view key) {
    Entry e;
    char* name = names_.Allocate(id.size() + key.size());
    if (name) {
        std::memcpy(name, id.data(), id.size());
        std::memcpy(name + id.size(), key.data(), key.size());
    }
    e.name = name;
    e.idSize = static_cast<std::uint32_t>(id.size());
    e.keySize = static_cast<std::uint32_t>(key.size());
    return e;
}

void TMapObjectLinkList::DropUnusedCells() {
    std::size_t usedCells = 0, usedNames = 0;
    for (const Entry& e : entries_) {
        usedCells += e.slotCount;
        usedNames += e.idSize + e.keySize;
    }
    if (usedCells * 2 < cells_.Allocated()) {
        TCellStore kept;
        for (Entry& e : entries_) {
            std::string_view* cells = kept.Allocate(e.slotCount);
            std::copy(e.cells, e.cells + e.slotCount, cells);
            e.cells = cells;
        }
        cells_.Clear();
        cells_.Adopt(std::move(kept));
    }
    if (usedNames * 2 < names_.Copied()) {
        TByteArena kept;
        for (Entry& e : entries_)
            e.name = kept.Copy({e.name, std::size_t{e.idSize} + e.keySize}).data();
        names_.Clear();
        names_.Adopt(std::move(kept));
    }
}

std::size_t TMapObjectLinkList::SlotFor(std::size_t j) {
    if (j >= slotOf_.size()) slotOf_.resize(j + 1, -1);
    if (slotOf_[j] < 0) {
        slotOf_[j] = static_cast<std::int32_t>(columnOf_.size());
        columnOf_.push_back(static_cast<std::uint32_t>(j));
    }
    return static_cast<std::size_t>(slotOf_[j]);
}

void TMapObjectLinkList::GrowRow(Entry& e) {
    const std::size_t slots = columnOf_.size();
    std::string_view* cells = cells_.Allocate(slots);
    std::copy(e.cells, e.cells + e.slotCount, cells);
    std::fill(cells + e.slotCount, cells + slots, std::string_view(kNoDataText));
    e.cells = cells;  // the old cells are dropped with the other unused ones
    e.slotCount = static_cast<std::uint32_t>(slots);
}

void TMapObjectLinkList::Put(int i, std::size_t j, std::string_view stored) {
    Entry& e = entries_[static_cast<std::size_t>(i)];
    if (j >= e.cellCount) return;
    if (stored == kNoDataText) {
        // What a cell without a slot reads already: no slot is made for it.
        const std::int32_t s = j < slotOf_.size() ? slotOf_[j] : -1;
        if (s >= 0 && static_cast<std::uint32_t>(s) < e.slotCount) e.cells[s] = kNoDataText;
        return;
    }
    const std::size_t s = SlotFor(j);
    if (s >= e.slotCount) GrowRow(e);
    e.cells[s] = stored;
}

void TMapObjectLinkList::AdoptLayoutOf(TMapObjectLinkList& source) {
    for (const std::uint32_t column : source.columnOf_) SlotFor(column);
    // Usually the source's slots are the first of ours in the same order, and its rows read
    // alike here as they are.
    bool same = true;
    for (std::size_t s = 0; s < source.columnOf_.size() && same; ++s)
        same = columnOf_[s] == source.columnOf_[s];
    if (same) return;
    const std::size_t slots = columnOf_.size();
    for (Entry& e : source.entries_) {
        if (e.slotCount == 0) continue;  // reads "< нет данных >" everywhere as it is
        std::string_view* cells = source.cells_.Allocate(slots);
        std::fill(cells, cells + slots, std::string_view(kNoDataText));
        for (std::size_t s = 0; s < e.slotCount; ++s)
            cells[static_cast<std::size_t>(slotOf_[source.columnOf_[s]])] = e.cells[s];
        e.cells = cells;
        e.slotCount = static_cast<std::uint32_t>(slots);
    }
    source.slotOf_ = slotOf_;
    source.columnOf_ = columnOf_;
}

void TMapObjectLinkList::Clear() {
    entries_.clear();
    slotOf_.clear();
    columnOf_.clear();
    cells_.Clear();
    texts_.Clear();
    names_.Clear();
    sortColumn_ = -1;
    plainKeys_ = true;
}

std::string TMapObjectLinkList::KeyOf(std::string_view objectId) {
    std::string key;
    if (plainKeys_ && PlainOrderKey(objectId, key)) return key;
    UseCollationKeys();
    return CollationKey(objectId);
}

void TMapObjectLinkList::UseCollationKeys() {
    if (!plainKeys_) return;
    // The order stays: among plain IDs both kinds of keys order alike. The old names are
    // dropped with other unused ones.
    for (Entry& e : entries_) {
        const Entry keyed = MakeEntry(e.Id(), CollationKey(e.Id()));
        e.name = keyed.name;
        e.keySize = keyed.keySize;
    }
    plainKeys_ = false;
    DropUnusedCells();
}

std::size_t TMapObjectLinkList::LowerBound(std::string_view key) const {
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                                     [](const Entry& e, std::string_view k) { return e.Key() < k; });
    return static_cast<std::size_t>(it - entries_.begin());
}

std::size_t TMapObjectLinkList::LowerBoundFrom(std::string_view key, std::size_t hint) const {
    const std::size_t n = entries_.size();
    hint = std::min(hint, n);
    if (hint > 0 && !(entries_[hint - 1].Key() < key)) return LowerBound(key);
    // Everything before hint is below key: gallop forward, then bisect the last step.
    std::size_t lo = hint, hi = hint, step = 1;
    while (hi < n && entries_[hi].Key() < key) {
        lo = hi + 1;
        hi = lo + step;
        step *= 2;
    }
    hi = std::min(hi, n);
    const auto it = std::lower_bound(entries_.begin() + static_cast<long>(lo),
                                     entries_.begin() + static_cast<long>(hi), key,
                                     [](const Entry& e, std::string_view k) { return e.Key() < k; });
    return static_cast<std::size_t>(it - entries_.begin());
}

int TMapObjectLinkList::IndexOfFrom(std::string_view objectId, std::size_t& hint) const {
    std::string key;
    if (!sorted_ || (plainKeys_ && !PlainOrderKey(objectId, key))) return IndexOf(objectId);
    if (!plainKeys_) key = CollationKey(objectId);
    const std::size_t at = LowerBoundFrom(key, hint);
    hint = at;
    return at < entries_.size() && entries_[at].Key() == key ? static_cast<int>(at) : -1;
}

int TMapObjectLinkList::Add(std::string_view objectId, const TRow& row) {
    return AddEntry(objectId, row.size(), &row);
}

int TMapObjectLinkList::AddEmptyRow(std::string_view objectId, std::size_t cellCount) {
    return AddEntry(objectId, cellCount, nullptr);
}

int TMapObjectLinkList::AddEntry(std::string_view objectId, std::size_t cellCount, const TRow* row) {
    const std::string key = KeyOf(objectId);
    sortColumn_ = -1;
    std::size_t at = entries_.size();
    if (sorted_) {
        at = LowerBound(key);
        if (at < entries_.size() && entries_[at].Key() == key) return -1;
    }
    if (row)
        for (std::size_t j = 0; j < cellCount; ++j)
            if ((*row)[j] != kNoDataText) SlotFor(j);
    // A row without columns needs no slots; any other has room for every slot the list has.
    const std::size_t slots = cellCount == 0 ? 0 : columnOf_.size();
    std::string_view* cells = cells_.Allocate(slots);
    std::fill(cells, cells + slots, std::string_view(kNoDataText));
    if (row)
        for (std::size_t j = 0; j < cellCount; ++j)
            if ((*row)[j] != kNoDataText)
                cells[static_cast<std::size_t>(slotOf_[j])] = texts_.Store((*row)[j]);
    Entry entry = MakeEntry(objectId, key);
    entry.cells = cells;
    entry.cellCount = static_cast<std::uint32_t>(cellCount);
    entry.slotCount = static_cast<std::uint32_t>(slots);
    if (at == entries_.size())
        entries_.push_back(entry);
    else
        entries_.insert(entries_.begin() + static_cast<long>(at), entry);
    return static_cast<int>(at);
}

void TMapObjectLinkList::Delete(int i) {
    entries_.erase(entries_.begin() + i);
    DropUnusedCells();
}

int TMapObjectLinkList::IndexOf(std::string_view objectId) const {
    std::string key;
    if (!plainKeys_) return IndexOfKey(CollationKey(objectId));
    if (PlainOrderKey(objectId, key)) return IndexOfKey(key);
    // Another kind of ID against plain keys: the locale's comparison itself decides. The order
    // of plain keys is the locale's, so bisection still holds.
    if (sorted_) {
        const auto it = std::lower_bound(entries_.begin(), entries_.end(), objectId,
                                         [](const Entry& e, std::string_view id) {
                                             return CompareText(e.Id(), id) < 0;
                                         });
        return it != entries_.end() && SameText(it->Id(), objectId)
                   ? static_cast<int>(it - entries_.begin())
                   : -1;
    }
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (SameText(entries_[i].Id(), objectId)) return static_cast<int>(i);
    return -1;
}

int TMapObjectLinkList::IndexOfKey(std::string_view key) const {
    if (sorted_) {
        const std::size_t at = LowerBound(key);
        return at < entries_.size() && entries_[at].Key() == key ? static_cast<int>(at) : -1;
    }
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].Key() == key) return static_cast<int>(i);
    return -1;
}

void TMapObjectLinkList::SetSorted(bool sorted) {
    const auto byKey = [](const Entry& a, const Entry& b) { return a.Key() < b.Key(); };
    if (sorted && !sorted_) {
        // Rows of a table often come in the order of their IDs already.
        if (!std::is_sorted(entries_.begin(), entries_.end(), byKey)) {
            // Sorting positions and moving each entry once is cheaper than moving entries.
            std::vector<std::uint32_t> order(entries_.size());
            for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
            std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
                return byKey(entries_[a], entries_[b]);
            });
            Reorder(order);
        }
        sortColumn_ = -1;
    }
    sorted_ = sorted;
}

int TMapObjectLinkList::ColumnCount() const {
    return entries_.empty() ? 0 : static_cast<int>(entries_.front().cellCount);
}

void TMapObjectLinkList::SortByColumn(int column) {
    if (column < 0 || column >= ColumnCount() || column == sortColumn_) return;
    sortColumn_ = column;
    sorted_ = false;
    // One collation key per distinct text, not per entry nor per comparison: a column repeats
    // its texts (street names, the display constants) over many rows. The entries are then
    // ordered by the rank of their text's key.
    const std::int32_t slot =
        static_cast<std::size_t>(column) < slotOf_.size() ? slotOf_[static_cast<std::size_t>(column)]
                                                          : -1;
    const auto textOf = [&](const Entry& e) {
        if (static_cast<std::uint32_t>(column) >= e.cellCount) return std::string_view();
        if (slot < 0 || static_cast<std::uint32_t>(slot) >= e.slotCount)
            return std::string_view(kNoDataText);
        return e.cells[slot];
    };
    std::unordered_map<std::string_view, std::uint32_t> distinct;
    std::vector<std::uint32_t> textIndex(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i)
        textIndex[i] = distinct.try_emplace(textOf(entries_[i]),
                                            static_cast<std::uint32_t>(distinct.size()))
                           .first->second;
    std::vector<std::pair<std::string, std::uint32_t>> keys(distinct.size());
    for (const auto& [text, index] : distinct) keys[index] = {CollationKey(text), index};
    std::sort(keys.begin(), keys.end());
    std::vector<std::uint32_t> rank(keys.size());
    for (std::size_t r = 0; r < keys.size(); ++r) {
        // Texts with equal keys share a rank, so that their entries keep their order.
        const bool same = r > 0 && keys[r].first == keys[r - 1].first;
        rank[keys[r].second] = same ? rank[keys[r - 1].second] : static_cast<std::uint32_t>(r);
    }
    // Ranks are few (one per distinct text): a counting sort places each entry once, in its
    // rank's run, in list order within the run.
    std::vector<std::uint32_t> start(keys.size() + 1, 0);
    for (const std::uint32_t t : textIndex) ++start[rank[t] + 1];
    for (std::size_t r = 1; r < start.size(); ++r) start[r] += start[r - 1];
    std::vector<std::uint32_t> order(entries_.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[start[rank[textIndex[i]]]++] = static_cast<std::uint32_t>(i);
    Reorder(order);
}

void TMapObjectLinkList::Reorder(const std::vector<std::uint32_t>& order) {
    // Gathered into a new array: entries are small plain data, and reading them in the new
    // order while writing in sequence is quicker than following the permutation's cycles.
    std::vector<Entry> ordered;
    ordered.reserve(entries_.size());
    for (const std::uint32_t i : order) ordered.push_back(entries_[i]);
    entries_ = std::move(ordered);
}

void TMapObjectLinkList::Assign(const TMapObjectLinkList& source) {
    if (&source == this) return;
    Clear();
    entries_ = source.entries_;
    slotOf_ = source.slotOf_;
    columnOf_ = source.columnOf_;
    // The names and texts are copied into this list's own stores.
    for (Entry& e : entries_) {
        e.name = names_.Copy({e.name, std::size_t{e.idSize} + e.keySize}).data();
        std::string_view* cells = cells_.Allocate(e.slotCount);
        for (std::size_t s = 0; s < e.slotCount; ++s) cells[s] = texts_.Store(e.cells[s]);
        e.cells = cells;
    }
    sorted_ = source.sorted_;
    plainKeys_ = source.plainKeys_;
    sortColumn_ = -1;
}

void TMapObjectLinkList::TakeFrom(TMapObjectLinkList&& source) {
    if (&source == this) return;
    entries_ = std::move(source.entries_);
    source.entries_.clear();
    slotOf_ = std::move(source.slotOf_);
    columnOf_ = std::move(source.columnOf_);
    source.slotOf_.clear();
    source.columnOf_.clear();
    cells_.Clear();
    cells_.Adopt(std::move(source.cells_));
    texts_.Clear();
    texts_.Adopt(std::move(source.texts_));
    names_.Clear();
    names_.Adopt(std::move(source.names_));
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
    if (entries_.empty() && sorted_ && source.sorted_) {
        // Nothing to merge with: the source's entries, texts and cells are taken as they are,
        // without the copy of every entry a merge makes, and its repeated IDs are dropped.
        TakeFrom(std::move(source));
        KeepIf([](int, int firstOfId) { return firstOfId < 0; });
        return;
    }
    AdoptLayoutOf(source);
    // The source's cells and texts stay where they are; its entries that are not taken leave
    // their cells unused, dropped below when they are many.
    texts_.Adopt(std::move(source.texts_));
    cells_.Adopt(std::move(source.cells_));
    names_.Adopt(std::move(source.names_));
    if (!sorted_ || !source.sorted_) {
        for (const Entry& e : source.entries_) {
            if (IndexOf(e.Id()) >= 0) continue;
            if (sorted_) {
                const std::size_t at = LowerBound(e.Key());
                entries_.insert(entries_.begin() + static_cast<long>(at), e);
            } else {
                entries_.push_back(e);
            }
        }
        sortColumn_ = -1;
        source.Clear();
        DropUnusedCells();
        return;
    }
    std::vector<Entry> merged;
    merged.reserve(entries_.size() + source.entries_.size());
    auto mine = entries_.begin();
    bool added = false;
    std::string_view lastAdded;
    for (const Entry& e : source.entries_) {
        while (mine != entries_.end() && mine->Key() < e.Key()) merged.push_back(*mine++);
        const bool present = (mine != entries_.end() && mine->Key() == e.Key()) ||
                             (added && lastAdded == e.Key());
        if (present) continue;
        merged.push_back(e);
        added = true;
        lastAdded = e.Key();
    }
    while (mine != entries_.end()) merged.push_back(*mine++);
    entries_ = std::move(merged);
    sortColumn_ = -1;
    source.Clear();
    DropUnusedCells();
}

}  // namespace ts

