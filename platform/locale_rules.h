#pragma once
// The user's locale rules on ICU: upper-casing, case-insensitive comparison, letters and digits.
// The locale is the process's (ICU's default); SetLocaleName pins it, as the tests do with "ru_RU".

#include <string>
#include <string_view>

namespace ts {

void SetLocaleName(const char* name);
std::string LocaleName();

std::string UpperCase(std::string_view utf8);
std::string LowerCase(std::string_view utf8);
// <0, 0, >0 in the locale's order, ignoring letter case (like the platform's CompareText).
int CompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);
// A byte string whose memcmp order is CompareText's order; for sorting and bisecting many texts.
std::string CollationKey(std::string_view utf8);
// A much cheaper key for text made only of printable ASCII characters: one byte per character,
// its rank in the locale's order with letter case folded. Among such texts its memcmp order and
// equality are CompareText's; it must not be compared with CollationKey's keys. False (key
// untouched) for any other text, or when the locale's order of those characters is not one of
// single ranks (checked once per locale against the collator).
bool PlainOrderKey(std::string_view text, std::string& key);

bool IsLetter(char32_t c);
bool IsDigit(char32_t c);
bool IsLetterOrDigit(char32_t c);

// Code points of a UTF-8 text (malformed bytes become U+FFFD).
std::u32string ToUtf32(std::string_view utf8);

}  // namespace ts
