#pragma once
// The found-object list: object IDs with one display text per template item. When Sorted, the
// entries are kept in ObjectId order (the locale's, ignoring case) and an ID is added once.
// A million rows must fit: cell texts live in blocks owned by the list, not one heap string
// each, and the two display constants "< пусто >" and "< нет данных >" are not stored at all.
// Nor is a column that no row has a text for: a template of thousands of fields, few of them
// bound, costs per row only what its bound fields show.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "search/display_texts.h"

namespace ts {

using TRow = std::vector<std::string>;

// The texts of one entry's row; valid until the list is changed. A column the list stores no
// text for reads "< нет данных >".
class TRowView {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;

        const_iterator(const TRowView* row, std::size_t j) : row_(row), j_(j) {}
        std::string_view operator*() const { return (*row_)[j_]; }
        const_iterator& operator++() {
            ++j_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator was = *this;
            ++j_;
            return was;
        }
        const_iterator operator+(std::size_t n) const { return {row_, j_ + n}; }
        friend bool operator==(const const_iterator& a, const const_iterator& b) {
            return a.j_ == b.j_;
        }

    private:
        const TRowView* row_;
        std::size_t j_;
    };
    using value_type = std::string_view;
    using iterator = const_iterator;

    // cells: the entry's stored texts (storedCount of them); slotOf: the slot of each column
    // the list stores (mapped of them, -1 for one it does not); size: the row's number of
    // columns. (No parameter is named "slots": Qt defines that word away.)
    TRowView(const std::string_view* cells, std::size_t storedCount, const std::int32_t* slotOf,
             std::size_t mapped, std::size_t size)
        : cells_(cells), slots_(storedCount), slotOf_(slotOf), mapped_(mapped), size_(size) {}
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::string_view operator[](std::size_t j) const {
        if (j < mapped_) {
            const std::int32_t s = slotOf_[j];
            if (s >= 0 && static_cast<std::size_t>(s) < slots_) return cells_[s];
        }
        return kNoDataText;
    }
    std::string_view front() const { return (*this)[0]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size_}; }
    TRow ToRow() const { return TRow(begin(), end()); }

    friend bool operator==(const TRowView& a, const TRow& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t j = 0; j < a.size(); ++j)
            if (a[j] != b[j]) return false;
        return true;
    }

private:
    const std::string_view* cells_;
    std::size_t slots_;
    const std::int32_t* slotOf_;
    std::size_t mapped_;
    std::size_t size_;
};

class TMapObjectLinkList;

// One cell that can be given a new text.
class TCellRef {
public:
    TCellRef(TMapObjectLinkList& list, int entry, std::size_t column)
        : list_(list), entry_(entry), column_(column) {}
    TCellRef& operator=(std::string_view text);
    operator std::string_view() const;
    friend bool operator==(const TCellRef& a, std::string_view b) {
        return std::string_view(a) == b;
    }
    friend std::ostream& operator<<(std::ostream& out, const TCellRef& c) {
        return out << std::string_view(c);
    }

private:
    TMapObjectLinkList& list_;
    int entry_;
    std::size_t column_;
};

// The row of an entry whose texts can be replaced; valid until entries are added or removed.
class TRowRef {
public:
    TRowRef(TMapObjectLinkList& list, int entry, std::size_t size)
        : list_(list), entry_(entry), size_(size) {}
    std::size_t size() const { return size_; }
    TCellRef operator[](std::size_t j) const { return TCellRef(list_, entry_, j); }
    // The texts as they are now.
    operator TRowView() const;
    friend bool operator==(const TRowRef& a, const TRow& b) { return TRowView(a) == b; }

private:
    TMapObjectLinkList& list_;
    int entry_;
    std::size_t size_;
};

class TMapObjectLinkList {
public:
    int Count() const { return static_cast<int>(entries_.size()); }
    std::string_view ObjectId(int i) const { return entries_[static_cast<std::size_t>(i)].Id(); }
    TRowView Row(int i) const {
        const Entry& e = entries_[static_cast<std::size_t>(i)];
        return TRowView(e.cells, e.slotCount, slotOf_.data(), slotOf_.size(), e.cellCount);
    }
    TRowRef Row(int i) { return TRowRef(*this, i, entries_[static_cast<std::size_t>(i)].cellCount); }
    // Gives cell j of entry i a new text; a cell past the row's end is not there to be given one.
    void SetCell(int i, std::size_t j, std::string_view text) { Put(i, j, texts_.Store(text)); }
    // The same with a text this list holds already (a cell's text, as Row gives it): not looked
    // up nor stored again.
    void SetStoredCell(int i, std::size_t j, std::string_view stored) { Put(i, j, stored); }
    // Rows added from now on have room for a text in column j from the start, instead of
    // growing when one is first given: for the columns a search is about to fill.
    void StoreColumn(std::size_t j) { SlotFor(j); }
    // The columns that may hold a text other than "< нет данных >" in some row.
    const std::vector<std::uint32_t>& StoredColumns() const { return columnOf_; }

    void Clear();
    // Sorted: inserted in order unless the ID is present (then ignored); else appended.
    // Returns the entry's index, or -1 when it was ignored.
    int Add(std::string_view objectId, const TRow& row);
    // Adds an entry as Add does, with cellCount cells reading "< нет данных >" that SetCell
    // then fills: a row read from a query goes straight into the list's store.
    int AddEmptyRow(std::string_view objectId, std::size_t cellCount);
    void Delete(int i);
    // -1 when absent. Bisection when Sorted, else the first match in list order.
    int IndexOf(std::string_view objectId) const;
    // The same for a sorted list, searching on from where the previous call ended (hint, which
    // it updates): rows of a table usually arrive in the order of their IDs, and then each
    // search costs a step or two instead of a bisection.
    int IndexOfFrom(std::string_view objectId, std::size_t& hint) const;

    bool Sorted() const { return sorted_; }
    // Turning it on sorts the entries by ObjectId; entries with equal IDs all stay.
    void SetSorted(bool sorted);
    int SortColumn() const { return sortColumn_; }
    // Number of texts in the first entry's row; 0 when empty.
    int ColumnCount() const;
    // Reorders by the texts of one column (locale order, ignoring case) and remembers it.
    void SortByColumn(int column);

    // Deep copy; this list is cleared first.
    void Assign(const TMapObjectLinkList& source);

    // Moves into this sorted list every entry of a sorted list whose ID is not present yet,
    // in one merge pass (no insert per entry). An ID repeated in source is added once. The
    // source is left empty.
    void AddNewFrom(TMapObjectLinkList&& source);
    // Takes over the entries and the sorted state of another list, leaving it empty.
    void TakeFrom(TMapObjectLinkList&& source);
    // Keeps, in their order, the entries for which keep(index, firstIndexOfSameId) is true;
    // the second argument is -1 for the first entry of its ID (repeats follow it when sorted).
    template <class Keep>
    void KeepIf(Keep keep) {
        std::vector<char> kept(entries_.size());
        int first = -1;
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            const bool repeat = i > 0 && entries_[i].Key() == entries_[i - 1].Key();
            if (!repeat) first = static_cast<int>(i);
            kept[i] = keep(static_cast<int>(i), repeat ? first : -1) ? 1 : 0;
        }
        std::size_t out = 0;
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (!kept[i]) continue;
            if (out != i) entries_[out] = entries_[i];
            ++out;
        }
        entries_.resize(out);
        DropUnusedCells();
    }

private:
    // Blocks of bytes; what is copied in stays where it is until the arena is cleared.
    class TByteArena {
    public:
        // Room for size bytes (null for none).
        char* Allocate(std::size_t size);
        std::string_view Copy(std::string_view bytes);
        // Takes over the blocks of another arena, whose bytes keep their places.
        void Adopt(TByteArena&& other);
        void Clear();
        std::size_t Copied() const { return copied_; }

    private:
        std::vector<std::unique_ptr<char[]>> blocks_;
        char* free_ = nullptr;
        std::size_t left_ = 0;
        std::size_t copied_ = 0;
    };

    // Cell texts. Columns repeat their texts (names from lookup tables, materials, states), so
    // a text already stored is shared, as long as the index of shared texts stays small.
    class TTextStore {
    public:
        // The text's place: the display constants and the empty text are never copied.
        std::string_view Store(std::string_view text);
        // Takes over the texts of another store, which keep their places.
        void Adopt(TTextStore&& other);
        void Clear();

    private:
        // One shared text, its hash kept beside it; a free slot has no data. Open addressing:
        // a lookup costs one probe of a flat array, not a walk through nodes.
        struct Slot {
            std::size_t hash = 0;
            const char* data = nullptr;
            std::size_t size = 0;
        };
        Slot& SlotOf(std::string_view text, std::size_t hash);
        void Share(std::string_view stored, std::size_t hash);

        TByteArena bytes_;
        std::vector<Slot> slots_;  // a power of two long, at most half full
        std::size_t shared_ = 0;
    };

    // Chunks of cells, each row's cells side by side in one chunk; they stay where they are
    // until the list is cleared, so no growing array is ever copied.
    class TCellStore {
    public:
        std::string_view* Allocate(std::size_t count);
        void Adopt(TCellStore&& other);
        void Clear();
        std::size_t Allocated() const { return allocated_; }

    private:
        std::vector<std::unique_ptr<std::string_view[]>> chunks_;
        std::string_view* free_ = nullptr;
        std::size_t left_ = 0;
        std::size_t allocated_ = 0;
    };

    // Plain data, moved as bytes when a million of them are sorted: the ID and its key (plain
    // or collation key, as the list's scheme says) lie side by side in the name arena.
    struct Entry {
        const char* name = nullptr;
        std::uint32_t idSize = 0;
        std::uint32_t keySize = 0;
        // The stored texts of the row, one per slot up to slotCount (the slots the list had
        // when the row was made or last grown), in the cell store.
        std::string_view* cells = nullptr;
        std::uint32_t cellCount = 0;  // the row's number of columns
        std::uint32_t slotCount = 0;

        std::string_view Id() const { return {name, idSize}; }
        std::string_view Key() const { return {name + idSize, keySize}; }
    };
    // An entry for an ID and its key, its name copied into the arena, without cells.
    Entry MakeEntry(std::string_view id, std::string_view key);
    void Put(int i, std::size_t j, std::string_view stored);
    // The slot of column j, given one if it has none.
    std::size_t SlotFor(std::size_t j);
    // Gives a row made before the list had its present slots room for all of them.
    void GrowRow(Entry& e);
    // Moves the source's slots into this list's and makes its rows use this list's slots.
    void AdoptLayoutOf(TMapObjectLinkList& source);
    // Add with the row's texts, or with "< нет данных >" in every cell when row is null.
    int AddEntry(std::string_view objectId, std::size_t cellCount, const TRow* row);
    // Cells and names of removed entries are dropped when they are many.
    void DropUnusedCells();
    // Puts entry order[k] at position k.
    void Reorder(const std::vector<std::uint32_t>& order);
    std::size_t LowerBound(std::string_view key) const;
    std::size_t LowerBoundFrom(std::string_view key, std::size_t hint) const;
    int IndexOfKey(std::string_view key) const;
    // The key of an ID in this list's scheme; a first ID that has no plain key switches the
    // whole list to collation keys.
    std::string KeyOf(std::string_view objectId);
    void UseCollationKeys();

    std::vector<Entry> entries_;
    // Columns that have a slot in the rows, and the column of each slot: a column without one
    // reads "< нет данных >" in every row.
    std::vector<std::int32_t> slotOf_;
    std::vector<std::uint32_t> columnOf_;
    TCellStore cells_;
    TTextStore texts_;
    TByteArena names_;
    // While every ID is printable ASCII the keys are the cheap plain keys (same order and
    // equality as collation keys among such IDs); the two kinds are never mixed in one list.
    bool plainKeys_ = true;
    bool sorted_ = false;
    int sortColumn_ = -1;
};

inline TCellRef& TCellRef::operator=(std::string_view text) {
    list_.SetCell(entry_, column_, text);
    return *this;
}

inline TRowRef::operator TRowView() const { return std::as_const(list_).Row(entry_); }

inline TCellRef::operator std::string_view() const {
    return std::as_const(list_).Row(entry_)[column_];
}

}  // namespace ts
