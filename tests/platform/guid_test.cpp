/*
 * Checks GUID text conversion: MakeGuid at compile time, FormatGuid back to braced upper-case
 * text, and ParseGuid, which must round-trip that text and refuse malformed input.
 */
#include "platform/guid.h"

#include <gtest/gtest.h>

namespace ts {
namespace {

TEST(Guid, ParsesIntoTheStandardLayoutAndFormatsBracedUpperCase) {
    constexpr GUID g = MakeGuid("{5e2d9c40-3b71-4f0a-9c1e-7a4b2d8e6f13}");
    static_assert(g.Data1 == 0x5E2D9C40 && g.Data2 == 0x3B71 && g.Data3 == 0x4F0A);
    static_assert(g.Data4[0] == 0x9C && g.Data4[1] == 0x1E && g.Data4[7] == 0x13);
    EXPECT_EQ(FormatGuid(g), "{5E2D9C40-3B71-4F0A-9C1E-7A4B2D8E6F13}");
    EXPECT_EQ(ParseGuid(FormatGuid(g)), g);
}

TEST(Guid, RejectsMalformedText) {
    // In order: empty text, no braces, one digit short, a non-hex digit, a plus for a hyphen, and
    // a hyphen moved to the end.
    for (const char* text : {"", "5E2D9C40-3B71-4F0A-9C1E-7A4B2D8E6F13",
                             "{5E2D9C40-3B71-4F0A-9C1E-7A4B2D8E6F1}", "{5E2D9C40-3B71-4F0A-9C1E-7A4B2D8E6F1G}",
                             "{5E2D9C40+3B71-4F0A-9C1E-7A4B2D8E6F13}", "{5E2D9C403B71-4F0A-9C1E-7A4B2D8E6F13-}"}) {
        EXPECT_FALSE(ParseGuid(text).has_value()) << text;
    }
}

}  // namespace
}  // namespace ts
