#pragma once
// The filter of the search in a tree: words typed by the user, each of which must start a word
// of a caption (in any order) for the caption to match.

#include <string>
#include <string_view>
#include <vector>

namespace ts {

class TWordsFilter {
public:
    // The text is upper-cased in the user's locale and split at every character whose code is
    // 32 or less; empty pieces are dropped.
    explicit TWordsFilter(std::string_view text);

    const std::vector<std::u32string>& Words() const { return words_; }
    bool Empty() const { return words_.empty(); }

    // Whether the upper-cased text holds every word at a word start: at its very beginning or
    // right after a character that is not a letter or digit. No words match everything.
    bool Matches(std::string_view text) const;

private:
    std::vector<std::u32string> words_;
};

}  // namespace ts
