// The JSON form of the search data: its exact text, byte-identical round trips of stored images,
// and what it makes of images that the add-on reads differently from how they were stored.

#include "host/project/search_data_json.h"

#include <gtest/gtest.h>

#include "demo/sample_search_data.h"
#include "host/project/demo_project.h"
#include "host/project/project_database.h"
#include "platform/bitmap.h"
#include "platform/cp1251.h"
#include "tests/host/project_fixture.h"

namespace tavra {
namespace {

using Image = std::vector<std::uint8_t>;

// Joins times copies of text, giving an empty string when times is zero or negative. With "Ж",
// 100000 copies make 200000 UTF-8 bytes.
std::string Repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

// Serializes the container into a memory stream and returns its bytes. These bytes are the stored
// image that every byte-for-byte comparison below checks against.
Image ImageOf(const ts::TTemplateSearchData& data) {
    ts::TMemoryStream stream;
    data.SaveToStream(stream);
    return stream.Bytes();
}

// Overwrites the first two bytes with version, low byte first, so 284 (0x011C) becomes 1C 01. The
// image must hold at least two bytes. It is taken by value, so the caller's copy keeps its own
// version.
Image WithVersion(Image image, std::uint16_t version) {
    image[0] = static_cast<std::uint8_t>(version);
    image[1] = static_cast<std::uint8_t>(version >> 8);
    return image;
}

// Sets only the name and hands ownership to data.Templates. It returns the added template so that
// callers can set further fields on it.
ts::TSearchTemplate& AddTemplate(ts::TTemplateSearchData& data, const std::string& name) {
    auto t = std::make_unique<ts::TSearchTemplate>();
    t->Name = name;
    return *data.Templates.Add(std::move(t));
}

// The column name comes from the options value, so options 19 gives "COL_19", as the expected text
// shows. This lets each link be told apart by its options alone.
ts::TTemplateFieldLink& AddLink(ts::TTemplateUsage& usage, const std::string& field,
                                const std::string& table, std::uint16_t options,
                                std::uint8_t mode) {
    auto link = std::make_unique<ts::TTemplateFieldLink>();
    link->ItemName = field;
    link->LinkTable = table;
    link->LinkField = "COL_" + std::to_string(options);
    link->Options = options;
    link->PartialMode = mode;
    return *usage.Add(std::move(link));
}

// Every corner the stored records have: all option bits and partial modes, icons of no bytes
// and of a BMP, empty and long texts, Cyrillic, control characters, every cp1251 byte, hot keys
// with every modifier and with bits that are neither key nor modifier.
void FillEveryCorner(ts::TTemplateSearchData& data) {
    data.AdminOnly = true;
    // Bytes 1 to 255 only, because the zero byte is appended separately below as an embedded NUL
    // inside the menu path.
    std::string everyByte;
    for (int b = 1; b < 256; ++b) everyByte += static_cast<char>(b);

    // Holds quotes, a backslash, a slash, a tab and a newline, all of which the JSON text must
    // escape. The usage below repeats this exact name so that it binds to this template.
    ts::TSearchTemplate& rich = AddTemplate(data, "Адреса «Город» \"в кавычках\" \\ / \t\n");
    rich.MenuPath = ts::Cp1251ToUtf8(everyByte) + std::string(1, '\0') + "хвост";
    // 100000 copies of "Ж" make a very long text.
    rich.ToolbarName = Repeated("Ж", 100000);
    rich.ShortCut = 0xE070;  // Ctrl+Shift+Alt+F1
    rich.Icon = std::make_unique<ts::TBitmap>();
    // A 3×2 24-bit bitmap whose pixel colour is x*0x400000 + y*0x80, so pixel (2,1) is 0x800080.
    // This gives the icon bytes that differ from pixel to pixel.
    rich.Icon->LoadFromBytes(ts::MakeBmp24(3, 2, [](int x, int y) -> std::uint32_t {
        return static_cast<std::uint32_t>(x * 0x400000 + y * 0x80);
    }));
    rich.AddItem("Улица", true, "streets", "code", "name");
    rich.AddItem("", false);                         // empty name, not searchable
    rich.AddItem("Код", true, "", "code_only", "");  // lookup fields without a table
    // A 300-letter name with a lookup table and a name field but an empty code field.
    rich.AddItem(Repeated("Я", 300), false, "t", "", "n");

    ts::TSearchTemplate& bare = AddTemplate(data, "");
    bare.Icon = std::make_unique<ts::TBitmap>();  // an icon of no bytes, not the same as none
    bare.ShortCut = 0x1F00 | 'Q';                 // bits with no readable form

    // Covers a modifier bit with no key, a key with no modifier, every bit set, and keys combined
    // with single high bits. Each value is kept apart by its decimal value in the template name.
    const std::uint16_t keys[] = {0x2000, 0x00FF, 0xFFFF, 0x4000 | 0x0D, 0x8000 | 0x87, 0x0030};
    for (std::uint16_t key : keys) AddTemplate(data, "Ключ " + std::to_string(key)).ShortCut = key;

    auto usage = std::make_unique<ts::TTemplateUsage>();
    usage->TemplateName = "Адреса «Город» \"в кавычках\" \\ / \t\n";
    usage->LayerId = "СЛОЙ_ПЯТНАДЦАТЬ";  // exactly 15 cp1251 bytes
    // Options 0 to 7 cover every combination of the three lowest option bits, while the partial
    // modes cycle through 0, 1 and 2.
    for (std::uint16_t options = 0; options < 8; ++options)
        AddLink(*usage, "Улица", "ТАБЛ", options, static_cast<std::uint8_t>(options % 3));
    // Adds a mode beyond those, a mode of 255 with every option bit set, and a link naming a field
    // that the template does not have.
    AddLink(*usage, "Дом", "T", 0x0008, 3);
    AddLink(*usage, "Дом", "", 0xFFFF, 255);
    AddLink(*usage, "нет такого поля", "", 0, 0);
    data.Usages.Add(std::move(usage));

    // A usage with no layer and no links, naming a template that is absent. It must still survive
    // the round trip.
    auto orphan = std::make_unique<ts::TTemplateUsage>();
    orphan->TemplateName = "Нет такого шаблона";
    data.Usages.Add(std::move(orphan));
}

TEST(SearchDataJson, StoredImagesComeBackByteForByte) {
    test::TTempFolder folder;
    // The demo project's stored search-data stream joins the hand-built images as a case.
    WriteDemoProject(folder.Path("demo.sqlite"), 16);
    const Image demo =
        *TProjectDatabase::Open(folder.Path("demo.sqlite"))->ReadStream(ts::kSearchDataStreamName);

    ts::TTemplateSearchData empty, sample, corners;
    ts::demo::FillSampleSearchData(sample);
    FillEveryCorner(corners);
    ts::TTemplateSearchData adminOnly;
    adminOnly.AdminOnly = true;

    const struct Case {
        const char* what;
        Image image;
    } cases[] = {
        {"demo project", demo},
        {"sample data", ImageOf(sample)},
        {"every corner", ImageOf(corners)},
        {"every corner, version word 0", WithVersion(ImageOf(corners), 0)},
        {"empty, version word FFFF", WithVersion(ImageOf(empty), 0xFFFF)},
        {"empty, administrators only", ImageOf(adminOnly)},
    };
    // For each case, the image must be reported as the same image, importing the JSON must rebuild
    // the exact bytes, and converting again must give identical text.
    for (const auto& c : cases) {
        const TImageJson json = SearchDataImageToJson(c.image);
        EXPECT_TRUE(json.SameImage) << c.what;
        EXPECT_EQ(SearchDataJsonToImage(json.Json), c.image) << c.what;
        // The text is stable: what it describes gives the same text again.
        EXPECT_EQ(SearchDataImageToJson(SearchDataJsonToImage(json.Json)).Json, json.Json)
            << c.what;
    }
}

TEST(SearchDataJson, EveryHotKeyComesBack) {
    // All 65,536 values in one container: the readable form and the numeric fallback must meet
    // without a gap or an overlap.
    ts::TTemplateSearchData data;
    // The 65536 templates all have empty names, so only the hot key differs between them.
    for (int key = 0; key <= 0xFFFF; ++key)
        AddTemplate(data, "").ShortCut = static_cast<std::uint16_t>(key);
    const Image image = ImageOf(data);
    const std::string json = SearchDataImageToJson(image).Json;
    EXPECT_EQ(SearchDataJsonToImage(json), image);
}

TEST(SearchDataJson, TheTextHasOneMemberPerLineInAFixedOrder) {
    ts::TTemplateSearchData data;
    ts::TSearchTemplate& t = AddTemplate(data, "Адрес");
    t.MenuPath = "&Поиск\\По &адресу";
    // As the expected text shows, 0x2000 reads as shift and 0x4000 as ctrl.
    t.ShortCut = 0x4000 | 0x2000 | 'U';
    t.AddItem("Улица", true, "streets", "code", "name");
    t.AddItem("Корпус", false);
    ts::TSearchTemplate& odd = AddTemplate(data, "Иное");
    // 0x0100 has no readable form, so the whole word falls back to the number 369.
    odd.ShortCut = 0x0100 | 0x71;
    // An empty bitmap is written as "" while a template without an icon is written as null.
    odd.Icon = std::make_unique<ts::TBitmap>();
    auto usage = std::make_unique<ts::TTemplateUsage>();
    usage->TemplateName = "Адрес";
    usage->LayerId = "BUILDINGS";
    // The two named options make up 3 of the value 19; the leftover 16 goes to "otherOptionBits".
    // Mode 7 has no name, so it is written as a number.
    AddLink(*usage, "Улица", "BLD_ADDR", ts::loCaseInsensitive | ts::loPartialValue | 0x0010,
            ts::pmWordStart);
    AddLink(*usage, "Корпус", "", 0, 7);
    data.Usages.Add(std::move(usage));

    EXPECT_EQ(SearchDataToJson(data), R"({
  "formatVersion": 284,
  "adminOnly": false,
  "templates": [
    {
      "name": "Адрес",
      "menuPath": "&Поиск\\По &адресу",
      "toolbar": "",
      "hotKey": {
        "key": "U",
        "shift": true,
        "ctrl": true,
        "alt": false
      },
      "icon": null,
      "fields": [
        {
          "name": "Улица",
          "searchable": true,
          "lookup": {
            "table": "streets",
            "codeField": "code",
            "nameField": "name"
          }
        },
        {
          "name": "Корпус",
          "searchable": false,
          "lookup": null
        }
      ]
    },
    {
      "name": "Иное",
      "menuPath": "",
      "toolbar": "",
      "hotKey": 369,
      "icon": "",
      "fields": []
    }
  ],
  "usages": [
    {
      "template": "Адрес",
      "layer": "BUILDINGS",
      "links": [
        {
          "field": "Улица",
          "table": "BLD_ADDR",
          "column": "COL_19",
          "options": [
            "caseInsensitive",
            "partialValue"
          ],
          "otherOptionBits": 16,
          "partialMode": "wordStart"
        },
        {
          "field": "Корпус",
          "table": "",
          "column": "COL_0",
          "options": [],
          "partialMode": 7
        }
      ]
    }
  ]
}
)");
}

// Each stored image here reads back as something other than its bytes, so SameImage is false. The
// JSON then describes what was read, and importing it stores the canonical image of that.
TEST(SearchDataJson, ImagesTheAddOnReadsDifferentlyGiveWhatItReads) {
    ts::TTemplateSearchData data;
    AddTemplate(data, "T").AddItem("Поле", true, "streets", "code", "name");
    const Image canonical = ImageOf(data);
    Image flagTwo = canonical;
    flagTwo.back() = 2;  // any non-zero administrator byte reads as true
    ts::TTemplateSearchData adminOnly;
    adminOnly.Assign(data);
    adminOnly.AdminOnly = true;
    Image trailing = canonical;
    // The extra byte is ignored on reading, so the JSON yields the canonical image.
    trailing.push_back(0x42);
    Image noFlag = canonical;
    // Without the administrator byte the flag reads as false, which is the same as the canonical
    // image.
    noFlag.pop_back();

    const struct Case {
        const char* what;
        Image stored;
        Image expected;  // what importing the JSON stores
    } cases[] = {
        {"administrator byte 2", flagTwo, ImageOf(adminOnly)},
        {"a byte after the data", trailing, canonical},
        {"no administrator byte", noFlag, canonical},
    };
    for (const auto& c : cases) {
        const TImageJson json = SearchDataImageToJson(c.stored);
        EXPECT_FALSE(json.SameImage) << c.what;
        EXPECT_EQ(SearchDataJsonToImage(json.Json), c.expected) << c.what;
    }

    // Cut to 12 bytes, the image cannot be read at all. Conversion must throw an error that names
    // the byte where reading stopped.
    Image damaged(canonical.begin(), canonical.begin() + 12);
    try {
        SearchDataImageToJson(damaged);
        ADD_FAILURE() << "a damaged image was converted";
    } catch (const ts::EError& e) {
        EXPECT_NE(std::string(e.what()).find("reading stopped at byte"), std::string::npos)
            << e.what();
    }
}

TEST(SearchDataJson, ReadingFillsTheContainerAndBindsUsagesOrLeavesItAlone) {
    ts::TTemplateSearchData sample;
    ts::demo::FillSampleSearchData(sample);
    // The number passed here is returned again when the text is read back.
    const std::string json = SearchDataToJson(sample, 7);

    ts::TTemplateSearchData data;
    EXPECT_EQ(SearchDataFromJson(json, data), 7);
    EXPECT_TRUE(ts::SameStoredImage(data, sample));
    const ts::TTemplateUsage& usage = data.Usages.Items(0);
    const ts::TSearchTemplate& t = *data.Templates.FindByName(usage.TemplateName);
    // Reading binds each link to its template's item by name. A link's ItemId must therefore equal
    // the Id of the item that has the same name.
    for (int i = 0; i < usage.Count(); ++i) {
        const int item = t.IndexOfName(usage.Items(i).ItemName);
        ASSERT_GE(item, 0);
        EXPECT_EQ(usage.Items(i).ItemId, t.Items(item).Id) << i;
    }

    const Image before = ImageOf(data);
    const struct Refused {
        const char* json;
        const char* message;
    } refused[] = {
        {R"({"formatVersion": 284})", "adminOnly: missing"},
        {"[]", "the top level: expected an object, found a list"},
        {"", "invalid JSON at line 1, column 1: "},
        {"{\"a\": [1, 2,\n {\"b\": 1, \"b\": 2}]}", "a[2].b: given twice"},
    };
    // Each refused text must throw ESearchDataJson whose message starts with the expected text,
    // which is why rfind is checked at position 0. The duplicate case shows the message giving the
    // path, with the list index.
    for (const auto& r : refused) {
        try {
            SearchDataFromJson(r.json, data);
            ADD_FAILURE() << r.json;
        } catch (const ESearchDataJson& e) {
            EXPECT_EQ(std::string(e.what()).rfind(r.message, 0), 0u) << e.what();
        }
    }
    // A refused text leaves the container untouched, so its image still matches the one taken
    // before.
    EXPECT_EQ(ImageOf(data), before);
}

// Text counts as JSON when its first byte, after any UTF-8 byte order mark and whitespace, is "{".
// A top-level list, a blank input and a binary image starting 1C 01 do not count.
TEST(SearchDataJson, JsonIsToldFromAnImageByItsFirstByte) {
    const struct Case {
        std::string bytes;
        bool json;
    } cases[] = {
        {"{}", true},    {" \r\n\t{", true}, {"\xEF\xBB\xBF{", true},
        {"", false},     {"  ", false},      {std::string("\x1C\x01\0\0", 4), false},
        {"[{}]", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LooksLikeJson(Image(c.bytes.begin(), c.bytes.end())), c.json) << c.bytes;
}

}  // namespace
}  // namespace tavra
