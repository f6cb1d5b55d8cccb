#include "search/window/form_rect_text.h"

#include <charconv>
#include <cstdint>
#include <limits>

namespace ts {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads one coordinate at pos; none when no number can be read there.
std::optional<int> ReadCoordinate(const std::string& text, std::size_t& pos) {
    while (pos < text.size() && static_cast<unsigned char>(text[pos]) <= 32) ++pos;
    std::size_t at = pos;
    const bool negative = at < text.size() && text[at] == '-';
    if (negative) ++at;
    if (at >= text.size() || !IsDigit(text[at])) return std::nullopt;
    // Accumulated as a 64-bit magnitude so that a value past 32 bits is seen, not wrapped.
    std::int64_t value = 0;
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<int>::max()} + 1;
    bool tooLarge = false;
    for (; at < text.size() && IsDigit(text[at]); ++at) {
        if (!tooLarge) value = value * 10 + (text[at] - '0');
        if (value > kLimit) tooLarge = true;
    }
    if (negative) value = -value;
    if (tooLarge || value > std::numeric_limits<int>::max()) return std::nullopt;
    pos = at;
    return static_cast<int>(value);
}

}  // namespace

TFormRect ParseFormRect(const std::string& text, const TFormRect& defaults) {
    TFormRect rect = defaults;
    int* coordinates[] = {&rect.left, &rect.top, &rect.right, &rect.bottom};
    std::size_t pos = 0;
    for (int* coordinate : coordinates) {
        const std::optional<int> value = ReadCoordinate(text, pos);
        if (!value) break;
        *coordinate = *value;
    }
    return rect;
}

std::string FormRectText(const TFormRect& rect) {
    return std::to_string(rect.left) + " " + std::to_string(rect.top) + " " +
           std::to_string(rect.right) + " " + std::to_string(rect.bottom);
}

std::optional<int> ParseStoredInteger(const std::string& text) {
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+') ++first;
    // from_chars takes a minus but no plus, and nothing may follow a sign but digits.
    if (first == last || (first != text.data() && !IsDigit(*first))) return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last) return std::nullopt;
    return value;
}

}  // namespace ts
