#pragma once
// The stored forms of a search window's place: its rectangle as "left top right bottom" and
// its upper pane's percent, and how unreadable stored text falls back to the current values.

#include <optional>
#include <string>

namespace ts {

// Windows-style: right and bottom are left + width and top + height.
struct TFormRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    friend bool operator==(const TFormRect&, const TFormRect&) = default;
};

// Four numbers in turn. Before each, blanks and control characters are skipped; a number is
// an optional minus and a run of digits. From the first place where no number can be read
// (end of text, another character, or a value beyond 32 bits) that coordinate and all later
// ones keep the default's.
TFormRect ParseFormRect(const std::string& text, const TFormRect& defaults);

// "%d %d %d %d".
std::string FormRectText(const TFormRect& rect);

// The whole text as a 32-bit decimal integer (optional sign); none otherwise.
std::optional<int> ParseStoredInteger(const std::string& text);

}  // namespace ts
