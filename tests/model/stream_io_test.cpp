/*
 * Tests the length-prefixed string and list helpers. WriteStr stores a little-endian 32-bit count
 * of cp1251 bytes, then the bytes. ReadStr turns a zero or negative count into an empty string,
 * and throws EReadError when the count or the text runs past the end. ReadList clears an owning
 * list before it refills it.
 */
#include "model/stream_io.h"

#include <gtest/gtest.h>

#include <limits>

#include "tests/support/bytes.h"

namespace ts {
namespace {

using test::Bytes;

// The count is in cp1251 bytes: the five letters of "Улица" take ten UTF-8 bytes but count as 5,
// and an unmappable character still takes one byte.
TEST(WriteStr, CountsCp1251BytesNotUtf8Bytes) {
    struct Case {
        const char* text;
        const char* hex;
    } cases[] = {
        {"", "00 00 00 00"},
        {"Улица", "05 00 00 00 d3 eb e8 f6 e0"},
        {"№ 5", "03 00 00 00 b9 20 35"},
        {"日", "01 00 00 00 3f"},
    };
    for (const auto& c : cases) {
        TMemoryStream s;
        WriteStr(s, c.text);
        EXPECT_EQ(HexString(s.Bytes()), c.hex) << c.text;
    }
}

TEST(ReadStr, NonPositiveCountsAreEmptyAndConsumeOnlyTheCount) {
    for (std::int32_t n : {0, -1, std::numeric_limits<std::int32_t>::min()}) {
        auto s = Bytes().i32(n).raw("xy").stream();
        EXPECT_EQ(ReadStr(s), "") << n;
        // Position 4 shows that only the count was consumed and "xy" was left unread.
        EXPECT_EQ(s.Position(), 4) << n;
    }
}

TEST(ReadStr, ACountBeyondTheEndIsAReadError) {
    for (std::int32_t n : {3, 0x7FFFFFFF}) {
        auto s = Bytes().i32(n).raw("xy").stream();
        EXPECT_THROW(ReadStr(s), EReadError) << n;
    }
    auto s = Bytes().u8(5).u8(0).stream();  // the count itself is cut
    EXPECT_THROW(ReadStr(s), EReadError);
}

struct Counted {
    explicit Counted(int& alive) : alive_(alive) { ++alive_; }
    ~Counted() { --alive_; }
    int& alive_;
};

TEST(ReadList, EmptiesTheListFirstAndReadsNonPositiveCountsAsEmpty) {
    int alive = 0;
    OwningList<Counted> list;
    list.push_back(std::make_unique<Counted>(alive));
    list.push_back(std::make_unique<Counted>(alive));
    auto s = Bytes().i32(-1).stream();
    // The two live Counted objects must be destroyed even though the list read is empty.
    ReadList(s, list, [&](TStream&) { return std::make_unique<Counted>(alive); });
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(alive, 0);

    auto three = Bytes().i32(3).stream();
    ReadList(three, list, [&](TStream&) { return std::make_unique<Counted>(alive); });
    EXPECT_EQ(alive, 3);
}

}  // namespace
}  // namespace ts
