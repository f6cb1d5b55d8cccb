/*
 * Tests TTemplateUsage and TTemplateUsageList. A usage names a search template and a layer id and
 * holds one TTemplateFieldLink per template item. It is stored as template name, layer id, link
 * count and then, for each link, item name, table, field, a 16-bit option word and a partial-mode
 * byte. LayerId and LinkTable are cut to fifteen cp1251 bytes both on reading and on storing,
 * while ItemId lives only at run time. InitFromTemplate and UpdateFromTemplate keep links matched
 * to items by id through reorders, renames, deletions and additions. The list filters usages by
 * exact template name and, given a map, by the layers that map returns.
 */
#include "model/template_usage.h"

#include <gtest/gtest.h>

#include <set>

#include "addon/interfaces/tavra_automation.h"
#include "model/template_usage_list.h"
#include "platform/errors.h"
#include "tests/support/bytes.h"

namespace ts {
namespace {

using test::Bytes;
using test::HexOf;

// Builds a template called name with one item per given name, in the order given.
std::unique_ptr<TSearchTemplate> Template(const std::string& name, std::initializer_list<const char*> items) {
    auto t = std::make_unique<TSearchTemplate>();
    t->Name = name;
    for (const char* n : items) {
        auto item = std::make_unique<TTemplateItem>();
        item->Name = n;
        t->Add(std::move(item));
    }
    return t;
}

TEST(UsageRecord, IsStoredExactlyAsSpecified) {
    TTemplateUsage u;
    u.TemplateName = "Адреса";
    u.LayerId = "BUILDINGS";
    auto link = std::make_unique<TTemplateFieldLink>();
    link->ItemId = 77;  // run time only, not stored
    link->ItemName = "Улица";
    link->LinkTable = "BLD_ADDR";
    link->LinkField = "STREET";
    link->Options = loPartialValue | loCastRequired;
    link->PartialMode = pmWordStart;
    u.Add(std::move(link));

    const Bytes expected = Bytes()
                               .str("Адреса")
                               .str("BUILDINGS")
                               .i32(1)
                               .str("Улица").str("BLD_ADDR").str("STREET")
                               .u8(0x06).u8(0x00).u8(0x01);
    EXPECT_EQ(HexOf(u), expected.hex());

    auto s = expected.stream();
    TTemplateUsage back;
    back.LoadFromStream(s);
    const TTemplateFieldLink& l = back.Items(0);
    // ItemId is not in the image, so it reads back as 0 whatever was stored.
    EXPECT_EQ(l.ItemId, 0);
    EXPECT_TRUE(l.Has(loPartialValue));
    EXPECT_TRUE(l.Has(loCastRequired));
    EXPECT_FALSE(l.Has(loCaseInsensitive));
    EXPECT_EQ(l.PartialMode, pmWordStart);
}

TEST(UsageRecord, IdsAreCutToFifteenCp1251BytesOnReading) {
    struct Case {
        std::string stored;
        std::string read;
    } cases[] = {
        {"АБВГДЕЖЗИЙКЛМНОПРСТ", "АБВГДЕЖЗИЙКЛМНО"},  // 20 Cyrillic letters -> first 15
        {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNO"},
        {"ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ", "ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ"},  // exactly 15 stays whole
    };
    for (const auto& c : cases) {
        // Only the layer id and the link table are cut; the link field "col" passes whole.
        auto s = Bytes().str("T").str(c.stored).i32(1).str("f").str(c.stored).str("col").u16(0).u8(0).stream();
        TTemplateUsage u;
        u.LoadFromStream(s);
        EXPECT_EQ(u.LayerId, c.read);
        EXPECT_EQ(u.Items(0).LinkTable, c.read);
        EXPECT_EQ(u.Items(0).LinkField, "col");
    }
}

TEST(UsageRecord, IdsAreCutToFifteenCp1251BytesOnStoring) {
    struct Case {
        std::string id;
        std::string stored;
    } cases[] = {
        {"АБВГДЕЖЗИЙКЛМНОПРСТ", "АБВГДЕЖЗИЙКЛМНО"},  // 20 letters of two UTF-8 bytes each
        {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNO"},
        {"ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ", "ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ"},     // exactly 15 stays whole
        {"№1-ДОМА-Ёлки-БЛОКИ", "№1-ДОМА-Ёлки-БЛ"},  // three-byte UTF-8 "№" is one cp1251 byte
        {"", ""},
    };
    // The cut counts cp1251 bytes, not UTF-8 bytes. "№1-ДОМА-Ёлки-БЛ" takes 27 UTF-8 bytes but is
    // fifteen characters, so it is kept whole.
    for (const auto& c : cases) {
        TTemplateUsage u;
        u.TemplateName = "АБВГДЕЖЗИЙКЛМНОПРСТ";  // other texts keep their length
        u.LayerId = c.id;
        auto link = std::make_unique<TTemplateFieldLink>();
        link->ItemName = "АБВГДЕЖЗИЙКЛМНОПРСТ";
        link->LinkTable = c.id;
        link->LinkField = "АБВГДЕЖЗИЙКЛМНОПРСТ";
        u.Add(std::move(link));
        const Bytes expected = Bytes()
                                   .str("АБВГДЕЖЗИЙКЛМНОПРСТ")
                                   .str(c.stored)
                                   .i32(1)
                                   .str("АБВГДЕЖЗИЙКЛМНОПРСТ")
                                   .str(c.stored)
                                   .str("АБВГДЕЖЗИЙКЛМНОПРСТ")
                                   .u16(0)
                                   .u8(0);
        EXPECT_EQ(HexOf(u), expected.hex()) << c.id;
    }
}

TEST(TemplateUsage, InitFromTemplateMakesOneEmptyLinkPerItem) {
    auto t = Template("Адреса", {"Улица", "Дом"});
    TTemplateUsage u;
    u.LayerId = "L1";
    u.Add(std::make_unique<TTemplateFieldLink>());
    // The link added beforehand is discarded. The result holds one empty link per template item,
    // carrying that item's Id and Name, and LayerId is left as it was.
    u.InitFromTemplate(*t);
    EXPECT_EQ(u.TemplateName, "Адреса");
    EXPECT_EQ(u.LayerId, "L1");
    ASSERT_EQ(u.Count(), 2);
    EXPECT_EQ(u.Items(1).ItemId, t->Items(1).Id);
    EXPECT_EQ(u.Items(1).ItemName, "Дом");
    EXPECT_EQ(u.Items(1).LinkTable, "");
}

TEST(TemplateUsage, UpdateFromTemplateFollowsOrderRenamesDeletionsAndAdditions) {
    auto t = Template("T", {"one", "two", "three"});
    TTemplateUsage u;
    u.InitFromTemplate(*t);
    // Each link gets its own table, field, options and mode, so it can be traced after the
    // template changes.
    for (int i = 0; i < 3; ++i) {
        u.Items(i).LinkTable = "TBL" + std::to_string(i + 1);
        u.Items(i).LinkField = "F" + std::to_string(i + 1);
        u.Items(i).Options = static_cast<std::uint16_t>(i + 1);
        u.Items(i).PartialMode = static_cast<std::uint8_t>(i);
    }
    // Reorder to 3, 1, 2 and rename "two".
    t->Exchange(0, 2);  // three two one
    t->Exchange(1, 2);  // three one two
    t->Items(2).Name = "deux";
    t->Name = "T2";
    // Links follow their items by id. They take the new template order, and the link of renamed
    // "two" takes the name "deux" but keeps TBL2 and F2.
    u.UpdateFromTemplate(*t);
    EXPECT_EQ(u.TemplateName, "T2");
    ASSERT_EQ(u.Count(), 3);
    const char* order[][3] = {{"three", "TBL3", "F3"}, {"one", "TBL1", "F1"}, {"deux", "TBL2", "F2"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(u.Items(i).ItemName, order[i][0]);
        EXPECT_EQ(u.Items(i).LinkTable, order[i][1]);
        EXPECT_EQ(u.Items(i).LinkField, order[i][2]);
    }
    // The first link is now the old third one, with options 3 (i + 1 for i = 2) and mode 2.
    EXPECT_EQ(u.Items(0).Options, 3);
    EXPECT_EQ(u.Items(0).PartialMode, 2);

    // Delete "one", add "four".
    auto removed = t->Remove(&t->Items(1));
    auto four = std::make_unique<TTemplateItem>();
    four->Name = "four";
    t->Add(std::move(four));
    // The link of the deleted item is dropped, and the new item "four" gets a fresh, all-empty
    // link at its place at the end.
    u.UpdateFromTemplate(*t);
    ASSERT_EQ(u.Count(), 3);
    EXPECT_EQ(u.Items(1).ItemName, "deux");
    EXPECT_EQ(u.Items(2).ItemName, "four");
    EXPECT_EQ(u.Items(2).LinkTable, "");
    EXPECT_EQ(u.Items(2).LinkField, "");
    EXPECT_EQ(u.Items(2).Options, 0);
    EXPECT_EQ(u.Items(2).PartialMode, 0);
    EXPECT_EQ(u.FindLinkById(removed->Id), nullptr);
}

TEST(TemplateUsage, FindLinkByNameIgnoresCaseInTheLocale) {
    auto t = Template("T", {"Улица", "Дом"});
    TTemplateUsage u;
    u.InitFromTemplate(*t);
    // The name match ignores letter case, Cyrillic included, but the whole name must match, so
    // "Улицы" finds nothing.
    EXPECT_EQ(u.FindLinkByName("УЛИЦА"), &u.Items(0));
    EXPECT_EQ(u.FindLinkByName("дОМ"), &u.Items(1));
    EXPECT_EQ(u.FindLinkByName("Улицы"), nullptr);
    EXPECT_EQ(u.FindLinkById(t->Items(1).Id), &u.Items(1));
}

TEST(TemplateUsage, AssignCopiesLinksWithTheirIds) {
    auto t = Template("T", {"a", "b"});
    TTemplateUsage source;
    source.InitFromTemplate(*t);
    source.LayerId = "L";
    source.Items(0).LinkTable = "X";
    TTemplateUsageList list, copy;
    list.Add(TTemplateUsage::CreateCopy(source));
    // Assign must build new usage objects with the same link ids and the same stored bytes as the
    // source list.
    copy.Assign(list);
    ASSERT_EQ(copy.Count(), 1);
    EXPECT_EQ(copy.Items(0).Items(1).ItemId, t->Items(1).Id);
    EXPECT_EQ(copy.Items(0).Items(0).LinkTable, "X");
    EXPECT_NE(&copy.Items(0), &list.Items(0));
    EXPECT_EQ(HexOf(copy), HexOf(list));
}

// A map that knows a fixed set of layer IDs.
class FakeMap final : public ComObject<ITavraMap> {
public:
    explicit FakeMap(std::set<std::string> layers, bool failing = false)
        : layers_(std::move(layers)), failing_(failing) {}
    std::string ID() override { return "M"; }
    std::string Name() override { return "Город"; }
    // Each call counts itself, throws EError when the map is failing, and returns null for an id
    // it does not know.
    ComPtr<ITavraLayer> LayerById(const std::string& id) override {
        ++calls;
        if (failing_) throw EError("Карта недоступна");
        if (!layers_.count(id)) return nullptr;
        return MakeCom<FakeLayer>(id);
    }
    int calls = 0;

private:
    class FakeLayer final : public ComObject<ITavraLayer> {
    public:
        explicit FakeLayer(std::string id) : id_(std::move(id)) {}
        std::string ID() override { return id_; }
        std::string Name() override { return id_; }
        ComPtr<ITavraMap> Map() override { return nullptr; }

    private:
        std::string id_;
    };
    std::set<std::string> layers_;
    bool failing_;
};

TEST(TemplateUsageList, GetUsagesOfTemplateFiltersByExactNameAndMapLayers) {
    TTemplateUsageList list;
    for (auto [name, layer] : {std::pair{"Адреса", "L1"}, {"Адреса", ""}, {"адреса", "L1"},
                               {"Здания", "L1"}, {"Адреса", "L9"}, {"Адреса", "L2"}}) {
        auto u = std::make_unique<TTemplateUsage>();
        u->TemplateName = name;
        u->LayerId = layer;
        list.Add(std::move(u));
    }
    // Items(3) is placed in result beforehand, to show that the call replaces the vector's content
    // instead of appending.
    std::vector<TTemplateUsage*> result{&list.Items(3)};
    // Without a map only the exact name filters. "адреса" and "Здания" are left out, while the
    // empty and unknown layers stay.
    list.GetUsagesOfTemplate("Адреса", nullptr, result);
    EXPECT_EQ(result, (std::vector<TTemplateUsage*>{&list.Items(0), &list.Items(1), &list.Items(4),
                                                     &list.Items(5)}));

    auto map = MakeCom<FakeMap>(std::set<std::string>{"L1", "L2"});
    // With a map, a usage stays only if the map returns its layer. L1 and L2 are kept; L9 and the
    // empty id are dropped.
    list.GetUsagesOfTemplate("Адреса", map.Get(), result);
    EXPECT_EQ(result, (std::vector<TTemplateUsage*>{&list.Items(0), &list.Items(5)}));

    auto broken = MakeCom<FakeMap>(std::set<std::string>{}, true);
    // An error thrown by the map passes out of the filter unchanged.
    EXPECT_THROW(list.GetUsagesOfTemplate("Адреса", broken.Get(), result), EError);
}

}  // namespace
}  // namespace ts
