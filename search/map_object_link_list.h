#pragma once
// The found-object list: object IDs with one display text per template item. When Sorted, the
// entries are kept in ObjectId order (the locale's, ignoring case) and an ID is added once.
// A million rows must fit: cell texts live in blocks owned by the list, not one heap string
// each, and the two display constants "< пусто >" and "< нет данных >" are not stored at all.

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace ts {

using TRow = std::vector<std::string>;

// The texts of one entry's row; valid until the list is changed.
class TRowView {
public:
    using value_type = std::string_view;
    using const_iterator = const std::string_view*;
    using iterator = const_iterator;

    TRowView(const std::string_view* cells, std::size_t size) : cells_(cells), size_(size) {}
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::string_view operator[](std::size_t j) const { return cells_[j]; }
    std::string_view front() const { return cells_[0]; }
    const_iterator begin() const { return cells_; }
    const_iterator end() const { return cells_ + size_; }
    TRow ToRow() const { return TRow(begin(), end()); }

    friend bool operator==(const TRowView& a, const TRow& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t j = 0; j < a.size(); ++j)
            if (a[j] != b[j]) return false;
        return true;
    }

private:
    const std::string_view* cells_;
    std::size_t size_;
};

class TMapObjectLinkList;

// One cell that can be given a new text.
class TCellRef {
public:
    TCellRef(TMapObjectLinkList& list, std::string_view* cell) : list_(list), cell_(cell) {}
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
    std::string_view* cell_;
};

// The row of an entry whose texts can be replaced; valid until entries are added or removed.
class TRowRef : public TRowView {
public:
    TRowRef(TMapObjectLinkList& list, std::string_view* cells, std::size_t size)
        : TRowView(cells, size), list_(list), cells_(cells) {}
    TCellRef operator[](std::size_t j) const { return TCellRef(list_, cells_ + j); }

private:
    TMapObjectLinkList& list_;
    std::string_view* cells_;
};

class TMapObjectLinkList {
public:
    int Count() const { return static_cast<int>(entries_.size()); }
    const std::string& ObjectId(int i) const { return entries_[static_cast<std::size_t>(i)].id; }
    TRowView Row(int i) const {
        const Entry& e = entries_[static_cast<std::size_t>(i)];
        return TRowView(e.cells, e.cellCount);
    }
    TRowRef Row(int i) {
        const Entry& e = entries_[static_cast<std::size_t>(i)];
        return TRowRef(*this, e.cells, e.cellCount);
    }
    // Gives cell j of entry i a new text.
    void SetCell(int i, std::size_t j, std::string_view text) {
        entries_[static_cast<std::size_t>(i)].cells[j] = texts_.Store(text);
    }
    // The same with a text this list holds already (a cell's text, as Row gives it): not looked
    // up nor stored again.
    void SetStoredCell(int i, std::size_t j, std::string_view stored) {
        entries_[static_cast<std::size_t>(i)].cells[j] = stored;
    }

    void Clear();
    // Sorted: inserted in order unless the ID is present (then ignored); else appended.
    // Returns the entry's index, or -1 when it was ignored.
    int Add(std::string objectId, const TRow& row);
    // Adds an entry as Add does, with cellCount cells reading "< нет данных >" that SetCell
    // then fills: a row read from a query goes straight into the list's store.
    int AddEmptyRow(std::string objectId, std::size_t cellCount);
    void Delete(int i);
    // -1 when absent. Bisection when Sorted, else the first match in list order.
    int IndexOf(const std::string& objectId) const;
    // The same for a sorted list, searching on from where the previous call ended (hint, which
    // it updates): rows of a table usually arrive in the order of their IDs, and then each
    // search costs a step or two instead of a bisection.
    int IndexOfFrom(const std::string& objectId, std::size_t& hint) const;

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
            const bool repeat = i > 0 && entries_[i].key == entries_[i - 1].key;
            if (!repeat) first = static_cast<int>(i);
            kept[i] = keep(static_cast<int>(i), repeat ? first : -1) ? 1 : 0;
        }
        std::size_t out = 0;
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (!kept[i]) continue;
            if (out != i) entries_[out] = std::move(entries_[i]);
            ++out;
        }
        entries_.resize(out);
        DropUnusedCells();
    }

private:
    friend class TCellRef;

    // Blocks of cell texts; a text, once stored, stays where it is until the list is cleared.
    // Columns repeat their texts (names from lookup tables, materials, states), so a text
    // already stored is shared, as long as the index of shared texts stays small.
    class TTextStore {
    public:
        // The text's place: the display constants and the empty text are never copied.
        std::string_view Store(std::string_view text);
        // Takes over the blocks of another store, whose texts keep their places.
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
        std::string_view Copy(std::string_view text);
        Slot& SlotOf(std::string_view text, std::size_t hash);
        void Share(std::string_view stored, std::size_t hash);

        std::vector<std::unique_ptr<char[]>> blocks_;
        char* free_ = nullptr;
        std::size_t left_ = 0;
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

    struct Entry {
        std::string id;
        std::string key;  // plain or collation key of id, as the list's scheme says
        std::string_view* cells = nullptr;  // the row: cellCount texts in the cell store
        std::size_t cellCount = 0;
    };
    // Add with the row's texts, or with "< нет данных >" in every cell when row is null.
    int AddEntry(std::string objectId, std::size_t cellCount, const TRow* row);
    // Cells of removed entries are dropped when they are many.
    void DropUnusedCells();
    // Puts entry order[k] at position k.
    void Reorder(std::vector<std::uint32_t> order);
    std::size_t LowerBound(const std::string& key) const;
    std::size_t LowerBoundFrom(const std::string& key, std::size_t hint) const;
    int IndexOfKey(const std::string& key) const;
    // The key of an ID in this list's scheme; a first ID that has no plain key switches the
    // whole list to collation keys.
    std::string KeyOf(const std::string& objectId);
    void UseCollationKeys();

    std::vector<Entry> entries_;
    TCellStore cells_;
    TTextStore texts_;
    // While every ID is printable ASCII the keys are the cheap plain keys (same order and
    // equality as collation keys among such IDs); the two kinds are never mixed in one list.
    bool plainKeys_ = true;
    bool sorted_ = false;
    int sortColumn_ = -1;
};

inline TCellRef& TCellRef::operator=(std::string_view text) {
    *cell_ = list_.texts_.Store(text);
    return *this;
}

inline TCellRef::operator std::string_view() const { return *cell_; }

}  // namespace ts
