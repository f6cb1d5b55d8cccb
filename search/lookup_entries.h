#pragma once
// What a lookup combo box offers, without the widget: the names of a lookup table with their
// codes, "< пусто >" first, filtered at word starts as the user types.

#include <string>
#include <vector>

#include "search/lookup_table_cache.h"
#include "search/value_list.h"

namespace ts {

struct TLookupEntry {
    std::string Name;
    std::string UpperName;           // for filtering, made once
    std::vector<std::string> Codes;  // key texts, in the lookup table's order; none for "< пусто >"
    bool IsEmptyEntry = false;       // the "< пусто >" entry
};

class TLookupEntries {
public:
    // Entries sorted by name (locale order, ignoring case); names equal but for case share one
    // entry with all their codes.
    void SetLookupTable(const TLookupTableCache& table);

    int Count() const { return static_cast<int>(entries_.size()); }
    const TLookupEntry& Entry(int i) const { return entries_[static_cast<std::size_t>(i)]; }

    // Indices of the entries shown for an upper-cased filter: all when it is empty, else those
    // whose upper-cased name has the filter at a word start; "< пусто >" always.
    std::vector<int> Filter(const std::string& upperFilter) const;

    // The entry a typed text names, ignoring case ("< пусто >" names the empty entry). A text
    // that names none is an error naming the item's lookup table and field and up to five names
    // with the text at a word start.
    int EntryNamed(const std::string& text, const TTemplateItem& item) const;

    // The codes of an entry (an index into the entries, or -1 for no choice) as a value list:
    // nothing for no choice, the NULL token for "< пусто >", else all codes of the name.
    void GetCodes(int entry, TValueList& values) const;

private:
    std::vector<TLookupEntry> entries_;
};

// True when upperFilter occurs in upperText at its start or right after a character that is
// neither a letter nor a digit.
bool OccursAtWordStart(const std::string& upperText, const std::string& upperFilter);

// The shown item that becomes the selection when the drop-down closes: 1 (the first match after
// "< пусто >") when several are shown, 0 when the only one shown equals the typed text, else -1.
int ChooseCandidate(const std::vector<std::string>& shownTexts, const std::string& typedText);

}  // namespace ts
