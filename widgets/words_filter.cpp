/*
 * Splits a typed filter into upper-cased words and tests captions against them: each word must
 * occur in the upper-cased caption at a word start, in any order.
 */
#include "widgets/words_filter.h"

#include "platform/locale_rules.h"

namespace ts {
namespace {

bool StartsWordAt(const std::u32string& text, std::size_t at) {
    return at == 0 || !IsLetterOrDigit(text[at - 1]);
}

bool ContainsAtWordStart(const std::u32string& text, const std::u32string& word) {
    // Searches again from at + 1, so a later occurrence can still count: "AB" in "XAB AB" fails at
    // 1, after X, and succeeds at 4.
    for (std::size_t at = text.find(word); at != std::u32string::npos;
         at = text.find(word, at + 1)) {
        if (StartsWordAt(text, at)) return true;
    }
    return false;
}

}  // namespace

TWordsFilter::TWordsFilter(std::string_view text) {
    const std::u32string upper = ToUtf32(UpperCase(text));
    std::u32string word;
    for (const char32_t c : upper) {
        if (c <= U' ') {
            if (!word.empty()) words_.push_back(std::move(word));
            word.clear();
        } else {
            word.push_back(c);
        }
    }
    if (!word.empty()) words_.push_back(std::move(word));
}

bool TWordsFilter::Matches(std::string_view text) const {
    if (words_.empty()) return true;
    const std::u32string upper = ToUtf32(UpperCase(text));
    for (const std::u32string& word : words_)
        if (!ContainsAtWordStart(upper, word)) return false;
    return true;
}

}  // namespace ts
