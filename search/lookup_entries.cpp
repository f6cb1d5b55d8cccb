/*
 * Builds and queries the list that a lookup combo box shows. SetLookupTable merges names whose
 * collation keys are equal, sorts them, and puts the empty entry first. Filter and EntryNamed
 * match typed text against that list, and GetCodes turns a chosen entry into the values a search
 * receives. The indices that Filter and EntryNamed return are positions in this sorted list, so
 * they hold only until the next SetLookupTable.
 */
#include "search/lookup_entries.h"

#include <algorithm>
#include <unordered_map>

#include "platform/errors.h"
#include "platform/locale_rules.h"
#include "search/display_texts.h"

namespace ts {
namespace {

// Similar names offered when a typed text names no entry.
constexpr int kSuggestions = 5;

// The code point that ends just before byte offset `at` of a UTF-8 text.
char32_t CodePointBefore(const std::string& s, std::size_t at) {
    // Steps back over at most three UTF-8 continuation bytes (10xxxxxx) to the lead byte. Example:
    // for "Д", stored as D0 94, start moves from 94 back to D0. Callers pass at > 0, which
    // OccursAtWordStart ensures by handling at == 0 first.
    std::size_t start = at - 1;
    while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80 && at - start < 4)
        --start;
    const std::u32string cps = ToUtf32(std::string_view(s).substr(start, at - start));
    return cps.empty() ? U'\0' : cps.back();
}

}  // namespace

bool OccursAtWordStart(const std::string& upperText, const std::string& upperFilter) {
    if (upperFilter.empty()) return true;
    // Every occurrence is tried, one byte further each time, because the first may lie inside a
    // word. Example: "ОМ" in "ДОМ ОМСК" fails inside "ДОМ" and succeeds after the space.
    for (std::size_t at = upperText.find(upperFilter); at != std::string::npos;
         at = upperText.find(upperFilter, at + 1)) {
        if (at == 0) return true;
        const auto prev = static_cast<unsigned char>(upperText[at - 1]);
        // An ASCII byte before the match is judged directly, and only ASCII letters and digits
        // join a word there. A higher byte ends a multibyte character, so that whole character is
        // decoded and IsLetterOrDigit decides.
        if (prev < 0x80 ? !((prev >= '0' && prev <= '9') || (prev >= 'A' && prev <= 'Z') ||
                            (prev >= 'a' && prev <= 'z'))
                        : !IsLetterOrDigit(CodePointBefore(upperText, at)))
            return true;
    }
    return false;
}

void TLookupEntries::SetLookupTable(const TLookupTableCache& table) {
    entries_.clear();
    std::vector<std::string> order;  // collation keys, parallel to entries_
    std::unordered_map<std::string, std::size_t> byKey;
    for (int i = 0; i < table.Count(); ++i) {
        const std::string& name = table.Value(i).Name;
        std::string key = CollationKey(name);
        // The first spelling of a name becomes the entry's Name, and later rows with the same
        // collation key only add their codes. Example: rows "дом"→1 and "Дом"→2 give one entry
        // "дом" with codes 1 and 2.
        auto [it, added] = byKey.try_emplace(key, entries_.size());
        if (added) {
            entries_.push_back({name, UpperCase(name), {}, false});
            order.push_back(std::move(key));
        }
        entries_[it->second].Codes.push_back(table.Key(i));
    }
    std::vector<std::size_t> index(entries_.size());
    for (std::size_t i = 0; i < index.size(); ++i) index[i] = i;
    // Indices are sorted by the parallel keys in order, so each collation key is made only once
    // per distinct name.
    std::stable_sort(index.begin(), index.end(),
                     [&](std::size_t a, std::size_t b) { return order[a] < order[b]; });
    std::vector<TLookupEntry> sorted;
    sorted.reserve(entries_.size() + 1);
    // The empty entry goes in before the sorted names, so it is always index 0, which
    // ChooseCandidate relies on.
    sorted.push_back({kEmptyText, UpperCase(kEmptyText), {}, true});
    for (std::size_t i : index) sorted.push_back(std::move(entries_[i]));
    entries_ = std::move(sorted);
}

std::vector<int> TLookupEntries::Filter(const std::string& upperFilter) const {
    std::vector<int> shown;
    shown.reserve(upperFilter.empty() ? entries_.size() : 64);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const TLookupEntry& e = entries_[i];
        if (upperFilter.empty() || e.IsEmptyEntry || OccursAtWordStart(e.UpperName, upperFilter))
            shown.push_back(static_cast<int>(i));
    }
    return shown;
}

int TLookupEntries::EntryNamed(const std::string& text, const TTemplateItem& item) const {
    // A match through SameText is tried first; it also finds the empty entry by its text.
    for (int e = 0; e < Count(); ++e)
        if (SameText(entries_[static_cast<std::size_t>(e)].Name, text)) return e;
    const std::string upper = UpperCase(text);
    std::string similar;
    int found = 0;
    for (const TLookupEntry& entry : entries_) {
        // Entries are visited in sorted order, so the suggestions are the first five matches by
        // name.
        if (found == kSuggestions) break;
        if (entry.IsEmptyEntry || !OccursAtWordStart(entry.UpperName, upper)) continue;
        similar += (found++ ? ", " : "") + std::string("«") + entry.Name + "»";
    }
    throw EError("В справочнике " + item.LookupTable + " поля «" + item.Name + "» нет значения «" +
                 text + "»" + (similar.empty() ? "" : ". Похожие: " + similar));
}

void TLookupEntries::GetCodes(int entry, TValueList& values) const {
    // The list is cleared first, so that an out-of-range entry leaves no codes behind from an
    // earlier call.
    values.Values.clear();
    if (entry < 0 || entry >= Count()) return;
    const TLookupEntry& e = entries_[static_cast<std::size_t>(entry)];
    if (e.IsEmptyEntry)
        values.Values.push_back(kNullToken);
    else
        values.Values = e.Codes;
}

int ChooseCandidate(const std::vector<std::string>& shownTexts, const std::string& typedText) {
    if (shownTexts.empty() || typedText.empty()) return -1;
    // Filter always shows the empty entry at index 0, so index 1 is the first real match. Example:
    // shown {"< пусто >", "Дом"} gives 1. The comparison for a single shown item is exact, letter
    // case included.
    if (shownTexts.size() > 1) return 1;
    return shownTexts.front() == typedText ? 0 : -1;
}

}  // namespace ts
