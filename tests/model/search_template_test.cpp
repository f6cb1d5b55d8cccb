/*
 * Tests the saved byte layout of a search template and its items, and how loading reads it back.
 * Loading turns a zero byte in an item name into a non-searchable flag and strips a ".db" lookup
 * extension. It also checks icon handling while reading, Assign and CreateCopy keeping item ids,
 * name lookups, comparison through saved streams, and index checks. Bytes builds an expected image
 * field by field, and HexOf gives an object's saved bytes as hex to compare against it.
 */
#include "model/search_template.h"

#include <gtest/gtest.h>

#include "model/search_template_list.h"
#include "model/stream_io.h"
#include "tests/support/bytes.h"

namespace ts {
namespace {

using test::Bytes;
using test::HexOf;

// A 2x1 24-bit BMP with two different pixels, small enough to store as a template icon and compare
// byte for byte.
std::vector<std::uint8_t> TinyBmp() {
    return MakeBmp24(2, 1, [](int x, int) -> std::uint32_t { return x ? 0xFF0000 : 0x0000FF; });
}

// Returns the item as the template now holds it, so callers can set lookup fields after ownership
// has moved.
TTemplateItem& AddItem(TSearchTemplate& t, std::string name, bool searchable = true) {
    auto item = std::make_unique<TTemplateItem>();
    item->Name = std::move(name);
    item->Searchable = searchable;
    return *t.Add(std::move(item));
}

TEST(TemplateRecord, IsStoredExactlyAsSpecified) {
    TSearchTemplate t;
    t.Name = "Адреса";
    t.ShortCut = 0x4041;
    t.MenuPath = "С&ервис\\А";
    t.ToolbarName = "Поиск";
    t.Icon = std::make_unique<TBitmap>();
    t.Icon->LoadFromBytes(TinyBmp());
    TTemplateItem& street = AddItem(t, "Улица");
    street.LookupTable = "streets";
    street.LookupCodeField = "code";
    street.LookupNameField = "name";
    AddItem(t, "Корпус", false);

    // Order traced: name, 16-bit hot key, menu path, toolbar name, one-byte icon flag, icon size
    // as i32 and the raw BMP, item count, then four strings per item (name, lookup table, code
    // field, name field). The second item's three lookup strings are empty.
    const Bytes expected = Bytes()
                               .str("Адреса")
                               .u16(0x4041)
                               .str("С&ервис\\А")
                               .str("Поиск")
                               .u8(1)
                               .i32(static_cast<std::int32_t>(TinyBmp().size()))
                               .raw(TinyBmp())
                               .i32(2)
                               .str("Улица").str("streets").str("code").str("name")
                               // the non-searchable marker: N = 7, the six letters, then 0x00
                               .i32(7).raw("\xCA\xEE\xF0\xEF\xF3\xF1").u8(0)
                               .str("").str("").str("");
    EXPECT_EQ(HexOf(t), expected.hex());

    // Loading the expected bytes and saving them again gives the same bytes. The stored zero byte
    // comes back as Searchable false with the plain name, and Remaining() of 0 shows that exactly
    // one record was consumed.
    TSearchTemplate back;
    auto s = expected.stream();
    back.LoadFromStream(s);
    EXPECT_EQ(HexOf(back), expected.hex());
    EXPECT_FALSE(back.Items(1).Searchable);
    EXPECT_EQ(back.Items(1).Name, "Корпус");
    EXPECT_EQ(s.Remaining(), 0);
}

// With no icon the flag is 0 and no size or image follows it; with no items only a zero count ends
// the record.
TEST(TemplateRecord, WithoutIconOrItemsStoresHeaderAndZeroCount) {
    TSearchTemplate t;
    EXPECT_EQ(HexOf(t), Bytes().str("").u16(0).str("").str("").u8(0).i32(0).hex());
}

// A zero byte ends the stored name and clears Searchable, and whatever follows it is dropped, so
// "ab\0cd" reads as "ab". A name without a zero byte stays searchable.
TEST(ItemRecord, ReadsTheSearchableMarkerAndDropsWhatFollowsIt) {
    struct Case {
        const char* name;
        std::string stored;
        std::string expectName;
        bool expectSearchable;
    } cases[] = {
        {"plain", "Дом", "Дом", true},
        {"marker", std::string("Улица") + '\0', "Улица", false},
        {"empty name, marker", std::string(1, '\0'), "", false},
        {"text after marker", std::string("ab\0cd", 5), "ab", false},
    };
    for (const auto& c : cases) {
        auto s = Bytes().str(c.stored).str("").str("").str("").stream();
        TTemplateItem item;
        item.LoadFromStream(s);
        EXPECT_EQ(item.Name, c.expectName) << c.name;
        EXPECT_EQ(item.Searchable, c.expectSearchable) << c.name;
    }
}

// Only a final ".db", in any letter case, is cut. "a.b.db" loses only the last one and ".db" alone
// becomes empty. "streets.dbf", "c:\\data.db\\streets" and "x.db:y" are kept as they are, while
// "c:data.db" still loses it.
TEST(ItemRecord, LookupTableLosesADbExtensionOnReading) {
    struct Case {
        const char* stored;
        const char* read;
    } cases[] = {
        {"streets.db", "streets"}, {"CITY.DB", "CITY"},       {"City.Db", "City"},
        {"a.b.db", "a.b"},         {".db", ""},               {"streets.dbf", "streets.dbf"},
        {"streets", "streets"},    {"c:\\data.db\\streets", "c:\\data.db\\streets"},
        {"c:data.db", "c:data"},   {"x.db:y", "x.db:y"},
    };
    for (const auto& c : cases) {
        auto s = Bytes().str("f").str(c.stored).str("").str("").stream();
        TTemplateItem item;
        item.LoadFromStream(s);
        EXPECT_EQ(item.LookupTable, c.read) << c.stored;
    }
}

// A record with icon flag 0 resets Icon to null instead of keeping the bitmap set before loading.
TEST(TemplateRecord, ReadingWithoutIconFreesTheOldIcon) {
    TSearchTemplate t;
    t.Icon = std::make_unique<TBitmap>();
    t.Icon->LoadFromBytes(TinyBmp());
    auto s = Bytes().str("T").u16(0).str("").str("").u8(0).i32(0).stream();
    t.LoadFromStream(s);
    EXPECT_EQ(t.Icon, nullptr);
}

// A flag of 0x80 counts as present, so the reader tests for non-zero rather than for exactly 1.
TEST(TemplateRecord, AnyNonZeroIconFlagMeansPresent) {
    auto s = Bytes().str("T").u16(0).str("").str("").u8(0x80).i32(static_cast<std::int32_t>(TinyBmp().size())).raw(TinyBmp()).i32(0).stream();
    TSearchTemplate t;
    t.LoadFromStream(s);
    ASSERT_NE(t.Icon, nullptr);
    EXPECT_EQ(t.Icon->Bytes(), TinyBmp());
}

// A negative size, a size running past the stream's end and bytes that no longer start as a BMP
// each raise EError instead of giving a partial icon.
TEST(TemplateRecord, DamagedIconsAreReadErrors) {
    auto bad = TinyBmp();
    bad[0] = 'X';
    struct Case {
        const char* name;
        Bytes image;
    } cases[] = {
        {"negative size", Bytes().str("T").u16(0).str("").str("").u8(1).i32(-5).i32(0)},
        {"size past the end", Bytes().str("T").u16(0).str("").str("").u8(1).i32(1000).raw("BM")},
        {"not a bmp", Bytes().str("T").u16(0).str("").str("").u8(1).i32(static_cast<std::int32_t>(bad.size())).raw(bad).i32(0)},
    };
    for (auto& c : cases) {
        auto s = c.image.stream();
        TSearchTemplate t;
        EXPECT_THROW(t.LoadFromStream(s), EError) << c.name;
    }
}

// Assign gives the copy new item objects that carry the source's Ids. NextItemId still advances
// once per copied item, 3 here, so the ids of items created later do not collide.
TEST(SearchTemplate, AssignKeepsItemIdsWhileTheCounterAdvances) {
    TSearchTemplate source;
    source.Name = "Здания";
    for (const char* n : {"Тип", "Этажность", "Материал"}) AddItem(source, n);
    const std::int32_t before = NextItemId;

    TSearchTemplate copy;
    copy.Assign(source);
    EXPECT_EQ(NextItemId, before + 3);
    ASSERT_EQ(copy.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(copy.Items(i).Id, source.Items(i).Id);
        EXPECT_NE(&copy.Items(i), &source.Items(i));
    }
    copy.Items(0).Name = "Вид";
    EXPECT_EQ(source.Items(0).Name, "Тип");

    const std::int32_t firstId = source.Items(0).Id;
    // Assigning a template to itself must keep its items and their ids rather than clearing them
    // before copying.
    source.Assign(source);
    EXPECT_EQ(source.Items(0).Id, firstId);
    EXPECT_EQ(source.Count(), 3);
}

// Both lookups are case-sensitive, so "адрес" finds nothing, and with duplicates they return the
// first match: index 1 and list item 1.
TEST(SearchTemplate, NameLookupsAreExactAndFindTheFirst) {
    TSearchTemplate t;
    AddItem(t, "Адрес");
    AddItem(t, "Дом");
    AddItem(t, "Дом");
    EXPECT_EQ(t.IndexOfName("адрес"), -1);
    EXPECT_EQ(t.IndexOfName("Дом"), 1);

    TSearchTemplateList list;
    for (const char* n : {"Адрес", "Дома", "Дома"}) {
        auto tmpl = std::make_unique<TSearchTemplate>();
        tmpl->Name = n;
        list.Add(std::move(tmpl));
    }
    EXPECT_EQ(list.FindByName("адрес"), nullptr);
    EXPECT_EQ(list.FindByName("Дома"), &list.Items(1));
}

// The saved bytes stay equal when only an item Id differs, so Ids are not part of the image, but
// Searchable is.
TEST(CompareViaStream, SeesTheSearchableFlagButNotItemIds) {
    TSearchTemplate a;
    AddItem(a, "Улица");
    auto b = TSearchTemplate::CreateCopy(a);
    b->Items(0).Id += 100;
    EXPECT_EQ(CompareViaStream(&TSearchTemplate::SaveToStream, a, &TSearchTemplate::SaveToStream, *b), 0);
    b->Items(0).Searchable = false;
    EXPECT_NE(CompareViaStream(&TSearchTemplate::SaveToStream, a, &TSearchTemplate::SaveToStream, *b), 0);
}

// Assign drops the one template already in copy and leaves exactly the source's two, in order, as
// separate objects with equal item ids and identical saved bytes.
TEST(SearchTemplateList, AssignMakesIndependentCopiesInOrder) {
    TSearchTemplateList source;
    for (const char* n : {"A", "B"}) {
        auto t = std::make_unique<TSearchTemplate>();
        t->Name = n;
        AddItem(*t, "f");
        source.Add(std::move(t));
    }
    TSearchTemplateList copy;
    copy.Add(std::make_unique<TSearchTemplate>());
    copy.Assign(source);
    ASSERT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.Items(1).Name, "B");
    EXPECT_EQ(copy.Items(1).Items(0).Id, source.Items(1).Items(0).Id);
    EXPECT_NE(&copy.Items(0), &source.Items(0));
    EXPECT_EQ(HexOf(copy), HexOf(source));
}

// Items(0) on an empty template throws EAssertionFailed, and its text carries "Assertion failure"
// and the unit name "SearchTemplates".
TEST(SearchTemplate, OutOfRangeIndexIsAnAssertionNamingTheUnit) {
    TSearchTemplate t;
    try {
        t.Items(0);
        FAIL() << "no assertion";
    } catch (const EAssertionFailed& e) {
        EXPECT_NE(std::string(e.what()).find("Assertion failure"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("SearchTemplates"), std::string::npos);
    }
}

}  // namespace
}  // namespace ts
