#pragma once
// The found-object list: object IDs with one display text per template item. When Sorted, the
// entries are kept in ObjectId order (the locale's, ignoring case) and an ID is added once.

#include <memory>
#include <string>
#include <vector>

namespace ts {

using TRow = std::vector<std::string>;

class TMapObjectLinkList {
public:
    int Count() const { return static_cast<int>(entries_.size()); }
    const std::string& ObjectId(int i) const { return entries_[static_cast<std::size_t>(i)].id; }
    const TRow& Row(int i) const { return entries_[static_cast<std::size_t>(i)].row; }
    TRow& Row(int i) { return entries_[static_cast<std::size_t>(i)].row; }

    void Clear();
    // Sorted: inserted in order unless the ID is present (then ignored); else appended.
    // Returns the entry's index, or -1 when it was ignored.
    int Add(std::string objectId, TRow row);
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
    }

private:
    struct Entry {
        std::string id;
        std::string key;  // plain or collation key of id, as the list's scheme says
        TRow row;
    };
    std::size_t LowerBound(const std::string& key) const;
    std::size_t LowerBoundFrom(const std::string& key, std::size_t hint) const;
    int IndexOfKey(const std::string& key) const;
    // The key of an ID in this list's scheme; a first ID that has no plain key switches the
    // whole list to collation keys.
    std::string KeyOf(const std::string& objectId);
    void UseCollationKeys();

    std::vector<Entry> entries_;
    // While every ID is printable ASCII the keys are the cheap plain keys (same order and
    // equality as collation keys among such IDs); the two kinds are never mixed in one list.
    bool plainKeys_ = true;
    bool sorted_ = false;
    int sortColumn_ = -1;
};

}  // namespace ts
