#pragma once
// Texts of database values: the key text under which lookup codes are held (the same for every
// locale), and the display text of a value in the user's locale.

#include <string>

#include "platform/variant.h"

namespace ts {

// NULL -> the NULL token; integers in decimal; floats with "." and up to 15 significant digits;
// currency with up to four decimals; booleans 1/0; date-times as YYYY-MM-DDTHH:MM:SS; text as
// is; byte arrays in Base64. Any other kind raises an error naming the kind's number.
std::string KeyText(const TVariant& value);

// The standard text of a non-NULL value: numbers and dates in the user's locale format.
std::string DisplayText(const TVariant& value);

// False for the kinds of value that KeyText and DisplayText refuse; a cheap check for a caller
// that needs no text but must fail where making one would.
bool HasText(const TVariant& value);

}  // namespace ts
