// The add-on object as the host drives it: info, connecting, macros, bitmaps, macros that fail
// and notifications. The module is loaded with dlopen and reached only through its entry points.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QAbstractButton>
#include <QMessageBox>
#include <QTimer>
#include <cstring>

#include "platform/bitmap.h"
#include "platform/cp1251.h"
#include "platform/istream.h"
#include "tests/addon/addon_test_fixture.h"
#include "tests/addon/loaded_module.h"
#include "tests/addon/test_host.h"
#include "tests/support/bytes.h"
#include "tests/support/modal_window.h"

namespace ts::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// The report text expected when the options are opened under AdminOnly by a user who is not an
// administrator.
constexpr char kAdminOnly[] = "Только администратор базы данных, может настроить шаблоны поиска";

// The template fields these tests vary; Image turns each one into a TSearchTemplate.
struct TemplateSpec {
    std::string Name;
    std::string MenuPath;
    std::string Toolbar;
    std::uint16_t ShortCut = 0;
    std::vector<std::uint8_t> Icon;  // empty: none
};

// The stored search data image of these templates.
std::vector<std::uint8_t> Image(const std::vector<TemplateSpec>& specs, bool adminOnly = false) {
    // Builds the data the add-on reads on Connect: the templates in order and the AdminOnly flag,
    // saved through SaveToStream as the bytes the test host serves.
    TTemplateSearchData data;
    for (const auto& s : specs) {
        auto t = std::make_unique<TSearchTemplate>();
        t->Name = s.Name;
        t->MenuPath = s.MenuPath;
        t->ToolbarName = s.Toolbar;
        t->ShortCut = s.ShortCut;
        // Only a non-empty Icon loads a bitmap, so templates without one keep no Icon at all.
        if (!s.Icon.empty()) {
            t->Icon = std::make_unique<TBitmap>();
            t->Icon->LoadFromBytes(s.Icon);
        }
        data.Templates.Add(std::move(t));
    }
    data.AdminOnly = adminOnly;
    TMemoryStream image;
    data.SaveToStream(image);
    return image.Bytes();
}

// A 16×15 24-bit bitmap of one colour; BlueIcon colours only its left half, so the two icons
// differ byte for byte.
std::vector<std::uint8_t> RedIcon() {
    return MakeBmp24(16, 15, [](int, int) -> std::uint32_t { return 0xFF0000; });
}
std::vector<std::uint8_t> BlueIcon() {
    return MakeBmp24(16, 15, [](int x, int) -> std::uint32_t { return x < 8 ? 0x0000FF : 0; });
}

// Joins the fields in record order, Id, Name, Caption, MenuPath, ShortCut, ToolbarName, GroupName
// and BitmapId, so a whole record is compared as one string.
std::string Row(const TGvMacroAttrs& m) {
    return std::to_string(m.Id) + "|" + m.Name.Str() + "|" + m.Caption.Str() + "|" +
           m.MenuPath.Str() + "|" + std::to_string(m.ShortCut) + "|" + m.ToolbarName.Str() + "|" +
           m.GroupName.Str() + "|" + std::to_string(m.BitmapId);
}

// The fixed record with Id 3 and bitmap 3; in every case below it comes after all template records
// and their separator.
const std::string kByTemplateRow =
    "3|TemplateSearchByTemplate|Поиск по шаблону|С&ервис\\&Поиск по шаблону\\По &шаблону...|0|"
    "Поиск по шаблону|Поиск|3";
const std::string kOptionsRow =
    "1|TemplateSearchOptions|Настройка поиска по шаблону|С&ервис\\&Поиск по шаблону\\&Настройка..."
    "|0|Поиск по шаблону|Настройка|1";
// The separator record: only its menu path, the search menu followed by "-", is set.
const std::string kSeparatorRow = "0|||С&ервис\\&Поиск по шаблону\\-|0|||0";

// Runs action, accepting the modal message box and closing the pop-up menu that the module opens
// meanwhile; gives the box's text, or "menu: " and the menu's items (empty when none opened).
std::string AcceptMessageBoxDuring(const std::function<void()>& action) {
    // The timer fires only while action runs a nested event loop, such as a modal box or a pop-up
    // menu, because action runs on this thread. If nothing opens, text stays empty, and a menu is
    // closed without a pick.
    std::string text;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            text = box->text().toStdString();
            box->accept();
        }
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            text = "menu:";
            for (QAction* a : menu->actions()) text += " " + a->text().toStdString();
            menu->close();
        }
    });
    poll.start(5);
    action();
    return text;
}

// Each test gets a fresh add-on from the loaded module; TearDown disconnects before releasing it
// so the add-on gives back its host references first.
class AddOnObjectTest : public AddOnTest {
protected:
    void SetUp() override {
        AddOnTest::SetUp();
        addOn_ = module_.CreateAddOn();
    }
    void TearDown() override {
        addOn_->Disconnect();
        addOn_.Reset();
        AddOnTest::TearDown();
    }

    // Serve gives the host the bytes it answers with when the add-on reads its stream; a failing
    // ASSERT here returns only from this helper.
    void Connect(std::vector<std::uint8_t> image) {
        host_->Serve(std::move(image));
        ASSERT_EQ(addOn_->Connect(host_.Get()), S_OK);
    }

    // Reads the whole list through GetCount and GetItem; when GetMacros gives no list the result
    // is empty.
    std::vector<TGvMacroAttrs> Macros() {
        ComPtr<IGvMacroAttrsList> list;
        EXPECT_EQ(addOn_->GetMacros(list.Put()), S_OK);
        std::vector<TGvMacroAttrs> out;
        if (!list) return out;
        std::int32_t count = 0;
        EXPECT_EQ(list->GetCount(count), S_OK);
        for (std::int32_t i = 0; i < count; ++i) {
            TGvMacroAttrs m;
            EXPECT_EQ(list->GetItem(i, m), S_OK);
            out.push_back(m);
        }
        return out;
    }

    std::vector<std::string> MacroRows() {
        std::vector<std::string> rows;
        for (const auto& m : Macros()) rows.push_back(Row(m));
        return rows;
    }

    // The answer and the stream's bytes, written after a 3-byte prefix already in the stream.
    std::pair<HRESULT, std::vector<std::uint8_t>> Bitmap(std::int32_t id) {
        // The stream is preloaded with 7, 8, 9 and positioned at its end, so the result shows
        // whether the add-on writes at the current position and leaves earlier bytes alone.
        auto stream = MakeCom<TMemoryIStream>(std::vector<std::uint8_t>{7, 8, 9});
        stream->Seek(0, STREAM_SEEK_END, nullptr);
        const HRESULT hr = addOn_->GetMacroBitmap(stream.Get(), id);
        return {hr, stream->Bytes()};
    }

    LoadedModule module_;
    ComPtr<IGvAddOn> addOn_;
    ComPtr<TestHost> host_ = MakeCom<TestHost>();
};

// --- identity -------------------------------------------------------------------------------

TEST_F(AddOnObjectTest, InfoIsTheSpecifiedByteImage) {
    TGvAddOnInfo info;
    // Filling with 0xAA makes any byte the add-on leaves unwritten, padding included, show up in
    // the hex comparison.
    std::memset(static_cast<void*>(&info), 0xAA, sizeof info);
    ASSERT_EQ(addOn_->GetAddOnInfo(info), S_OK);

    // The expected layout: 16 identifying bytes, then each text after its length byte, padded to
    // 31 and 63 bytes, then two 32-bit integers. That makes 16 + 1 + 31 + 1 + 63 + 4 + 4 = 120
    // bytes.
    const std::string name = Utf8ToCp1251("Поиск по шаблону");
    const std::string description = Utf8ToCp1251(kDescription);
    const Bytes expected =
        Bytes()
            .raw(std::vector<std::uint8_t>{0x40, 0x9C, 0x2D, 0x5E, 0x71, 0x3B, 0x0A, 0x4F, 0x9C,
                                           0x1E, 0x7A, 0x4B, 0x2D, 0x8E, 0x6F, 0x13})
            .u8(16)
            .raw(name)
            .raw(std::string(31 - 16, '\0'))
            .u8(43)
            .raw(description)
            .raw(std::string(63 - 43, '\0'))
            .i32(130)
            .i32(260);
    ASSERT_EQ(expected.size(), 120u);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&info);
    EXPECT_EQ(HexString({bytes, sizeof info}), expected.hex());
}

// --- macros ---------------------------------------------------------------------------------

struct MacroCase {
    // name labels the instance; rows are the whole list expected, in order.
    const char* name;
    std::vector<TemplateSpec> templates;
    std::vector<std::string> rows;
};

// On failure gtest prints the case name instead of the struct's bytes.
void PrintTo(const MacroCase& c, std::ostream* os) { *os << c.name; }

class MacroRecordsTest : public AddOnObjectTest, public testing::WithParamInterface<MacroCase> {};

TEST_P(MacroRecordsTest, AreBuiltFieldByField) {
    Connect(Image(GetParam().templates));
    EXPECT_EQ(MacroRows(), GetParam().rows);
}

// Template records get Id 100 plus their index, Name TemplateSearch and their number, a caption
// quoting the template name, the group "Шаблоны поиска" and a bitmap equal to the Id. ShortCut
// shows in decimal: 0x4055 is 16469 and 0x2041 is 8257. A separator follows only when a path is
// the search menu spelled exactly, or starts with it: lower case, no ampersands or a path under
// another menu give none. A path of a single word is left empty.
const MacroCase kMacroCases[] = {
    {"NoTemplatesGiveTheTwoFixedRecords", {}, {kByTemplateRow, kOptionsRow}},
    {"TemplateInTheSearchMenuIsFollowedByASeparator",
     {{"Улицы", "С&ервис\\&Поиск по шаблону\\&Улицы", "Поиск", 0x4055, {}}},
     {"100|TemplateSearch1|Поиск по шаблону \"Улицы\"|С&ервис\\&Поиск по шаблону\\&Улицы|16469|"
      "Поиск|Шаблоны поиска|100",
      kSeparatorRow, kByTemplateRow, kOptionsRow}},
    {"ASingleWordIsNoMenuPath",
     {{"Дома", "Дома", "", 0, {}}},
     {"100|TemplateSearch1|Поиск по шаблону \"Дома\"||0||Шаблоны поиска|100", kByTemplateRow,
      kOptionsRow}},
    {"OtherMenusGetNoSeparator",
     {{"Участки", "&Карта\\Участки", "Карта", 0x2041, {}},
      {"Дома", "с&ервис\\&поиск по шаблону\\Дома", "", 0, {}},
      {"Сады", "Сервис\\Поиск по шаблону\\Сады", "", 0, {}},
      {"Парки", "&Карта\\С&ервис\\&Поиск по шаблону", "", 0, {}}},
     {"100|TemplateSearch1|Поиск по шаблону \"Участки\"|&Карта\\Участки|8257|Карта|"
      "Шаблоны поиска|100",
      "101|TemplateSearch2|Поиск по шаблону \"Дома\"|с&ервис\\&поиск по шаблону\\Дома|0||"
      "Шаблоны поиска|101",
      "102|TemplateSearch3|Поиск по шаблону \"Сады\"|Сервис\\Поиск по шаблону\\Сады|0||"
      "Шаблоны поиска|102",
      "103|TemplateSearch4|Поиск по шаблону \"Парки\"|&Карта\\С&ервис\\&Поиск по шаблону|0||"
      "Шаблоны поиска|103",
      kByTemplateRow, kOptionsRow}},
    {"OneSeparatorForManyAndTheBareSearchMenuCounts",
     {{"А", "С&ервис\\&Поиск по шаблону", "", 0, {}},
      {"Б", "Б", "", 0, {}},
      {"В", "С&ервис\\&Поиск по шаблону\\В", "", 0, {}}},
     {"100|TemplateSearch1|Поиск по шаблону \"А\"|С&ервис\\&Поиск по шаблону|0||Шаблоны поиска|100",
      "101|TemplateSearch2|Поиск по шаблону \"Б\"||0||Шаблоны поиска|101",
      "102|TemplateSearch3|Поиск по шаблону \"В\"|С&ервис\\&Поиск по шаблону\\В|0||"
      "Шаблоны поиска|102",
      kSeparatorRow, kByTemplateRow, kOptionsRow}},
};

// Uses each case's name as the test name suffix.
INSTANTIATE_TEST_SUITE_P(Cases, MacroRecordsTest, testing::ValuesIn(kMacroCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(AddOnObjectTest, LongTextsAreCutToTheirFieldsInCp1251Bytes) {
    const std::string name50 = "Жилые дома по улице, номеру дома и году постройки!";
    ASSERT_EQ(Cp1251Length(name50), 50u);
    // The field keeps 63 of its 71 characters; the cut path still starts in the search menu.
    const std::string longPath =
        "С&ервис\\&Поиск по шаблону\\Очень длинный пункт меню для проверки обрезки";
    ASSERT_GT(Cp1251Length(longPath), 63u);
    // The 40-letter toolbar name is cut to the 31 bytes of its field, as the check below shows.
    Connect(Image({{name50, longPath, std::string(40, 'T'), 0, {}}}));

    const auto macros = Macros();
    ASSERT_EQ(macros.size(), 4u);
    const TGvMacroAttrs& m = macros[0];
    // The caption prefix "Поиск по шаблону \"" is 18 bytes, so a 63-byte field keeps 45 of the
    // name's 50 bytes.
    EXPECT_EQ(m.Caption.Length, 63);
    // The last five letters of the name and the closing quote are lost.
    EXPECT_EQ(m.Caption.Str(),
              "Поиск по шаблону \"" + Cp1251ToUtf8(Utf8ToCp1251(name50).substr(0, 45)));
    EXPECT_EQ(m.Name.Str(), "TemplateSearch1");
    EXPECT_EQ(m.MenuPath.Bytes(), Utf8ToCp1251(longPath).substr(0, 63));
    EXPECT_EQ(m.ToolbarName.Str(), std::string(31, 'T'));
    EXPECT_EQ(Row(macros[1]), kSeparatorRow);
}

TEST_F(AddOnObjectTest, TheSeparatorRecordIsZeroButItsMenuPath) {
    Connect(Image({{"Улицы", "С&ервис\\&Поиск по шаблону\\Улицы", "", 0, {}}}));
    const auto macros = Macros();
    ASSERT_EQ(macros.size(), 4u);
    const std::string path = Utf8ToCp1251("С&ервис\\&Поиск по шаблону\\-");
    // The separator record byte by byte: 100 zero bytes for Id, Name and Caption, the path's
    // length byte, the path padded to 63 bytes, then zeros from offset 164 to the record's 236
    // bytes.
    const Bytes expected = Bytes()
                               .raw(std::string(100, '\0'))  // Id, Name, Caption
                               .u8(static_cast<std::uint8_t>(path.size()))
                               .raw(path)
                               .raw(std::string(63 - path.size(), '\0'))
                               .raw(std::string(236 - 164, '\0'));  // the rest
    // Comparing the whole record, padding included, fails on a stray byte in any field.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&macros[1]);
    EXPECT_EQ(HexString({bytes, sizeof(TGvMacroAttrs)}), expected.hex());
}

// The list the add-on hands out accepts Insert at 0 to put a record first and at -1 to append it.
// An index past the end answers E_FAIL and is reported under "Список макросов" with the index.
TEST_F(AddOnObjectTest, MacroListIsEditableAndReportsItsOwnErrors) {
    Connect(Image({}));
    ComPtr<IGvMacroAttrsList> list;
    ASSERT_EQ(addOn_->GetMacros(list.Put()), S_OK);
    TGvMacroAttrs m;
    m.Id = 42;
    EXPECT_EQ(list->Insert(0, m), S_OK);
    m.Id = 43;
    EXPECT_EQ(list->Insert(-1, m), S_OK);
    std::int32_t count = 0;
    list->GetCount(count);
    ASSERT_EQ(count, 4);
    std::vector<std::int32_t> ids;
    for (std::int32_t i = 0; i < count; ++i) {
        list->GetItem(i, m);
        ids.push_back(m.Id);
    }
    // The two fixed records, 3 then 1, stay between the inserted ones.
    EXPECT_THAT(ids, ElementsAre(42, 3, 1, 43));

    EXPECT_EQ(list->GetItem(4, m), E_FAIL);
    EXPECT_EQ(list->Insert(6, m), E_FAIL);
    EXPECT_THAT(host_->Reports,
                ElementsAre(Report{"Список макросов", "List index out of bounds (4)"},
                            Report{"Список макросов", "List index out of bounds (6)"}));
    // Clear removes the fixed records too.
    EXPECT_EQ(list->Clear(), S_OK);
    list->GetCount(count);
    EXPECT_EQ(count, 0);
}

// --- bitmaps --------------------------------------------------------------------------------

TEST_F(AddOnObjectTest, FixedMacrosHaveTheModulesSixteenColourBitmaps) {
    Connect(Image({}));
    std::vector<std::vector<std::uint8_t>> images;
    // The two fixed macros, Options (1) and By template (3), take their bitmap from the module.
    for (const std::int32_t id : {1, 3}) {
        SCOPED_TRACE(id);
        const auto [hr, bytes] = Bitmap(id);
        ASSERT_EQ(hr, S_OK);
        ASSERT_GT(bytes.size(), 7u);
        // The prefix survives, and bytes 3 to 6 hold the little-endian size of the bitmap written
        // after it.
        EXPECT_EQ(bytes[0], 7);  // written after what the stream held
        const std::uint32_t n =
            bytes[3] | bytes[4] << 8 | bytes[5] << 16 | std::uint32_t{bytes[6]} << 24;
        ASSERT_EQ(n, bytes.size() - 7);
        TBitmap bmp;
        bmp.LoadFromBytes({bytes.begin() + 7, bytes.end()});
        EXPECT_EQ(bmp.Width(), 16);
        EXPECT_EQ(bmp.Height(), 15);
        // A bit count of 4 is the 16-colour format.
        EXPECT_EQ(bmp.BitCount(), 4);
        images.push_back(bmp.Bytes());
    }
    EXPECT_NE(images[0], images[1]);
}

TEST_F(AddOnObjectTest, TemplateMacrosHaveTheirIconOrNone) {
    const auto red = RedIcon(), blue = BlueIcon();
    Connect(Image({{"С иконкой", "", "", 0, red},
                   {"Без иконки", "", "", 0, {}},
                   {"Дубль", "", "", 0, blue},
                   {"Дубль", "", "", 0, red}}));
    // Template macros get their bitmaps only after GetMacros, so the list is fetched first.
    Macros();

    const Bytes withRed =
        Bytes().u8(7).u8(8).u8(9).i32(static_cast<std::int32_t>(red.size())).raw(red);
    const Bytes withBlue =
        Bytes().u8(7).u8(8).u8(9).i32(static_cast<std::int32_t>(blue.size())).raw(blue);
    const std::vector<std::uint8_t> untouched{7, 8, 9};
    struct Case {
        std::int32_t id;
        HRESULT hr;
        std::vector<std::uint8_t> bytes;
    };
    // Ids 100 to 103 are the four templates and 104 is one past them. Ids 2, 99, 0 and -5 match no
    // macro. Every S_FALSE leaves the stream as it was, with only the prefix.
    const Case cases[] = {
        {100, S_OK, withRed.vec()},
        {101, S_FALSE, untouched},
        // Two templates of one name: both macros find the first.
        {102, S_OK, withBlue.vec()},
        {103, S_OK, withBlue.vec()},
        {104, S_FALSE, untouched},
        {2, S_FALSE, untouched},
        {99, S_FALSE, untouched},
        {0, S_FALSE, untouched},
        {-5, S_FALSE, untouched},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const auto [hr, bytes] = Bitmap(c.id);
        EXPECT_EQ(hr, c.hr);
        EXPECT_EQ(HexString(bytes), HexString(c.bytes));
    }
}

// Template macro ids are bound to template names when GetMacros runs. After reconnecting with a
// renamed template, id 100 gives no bitmap and runs nothing until GetMacros binds it again.
TEST_F(AddOnObjectTest, MacrosStayBoundToTheNamesOfTheLastGetMacros) {
    const auto red = RedIcon();
    Connect(Image({{"Старое имя", "", "", 0, red}}));
    EXPECT_EQ(Bitmap(100).first, S_FALSE);  // no GetMacros yet: no template macros
    Macros();
    EXPECT_EQ(Bitmap(100).first, S_OK);

    // The administrator renames the template (a new image is read on connecting again).
    ASSERT_EQ(addOn_->Disconnect(), S_OK);
    Connect(Image({{"Новое имя", "", "", 0, red}}));
    EXPECT_EQ(Bitmap(100).first, S_FALSE);
    // The counter is reset so only this ExecuteMacro's requests for the database are counted.
    host_->ActiveDbCalls = 0;
    EXPECT_EQ(addOn_->ExecuteMacro(100, 0), S_OK);
    EXPECT_EQ(host_->ActiveDbCalls, 0);

    Macros();
    EXPECT_EQ(Bitmap(100).first, S_OK);
    // The test host has no open database: the window is refused with the stop box.
    const std::string box =
        AcceptMessageBoxDuring([&] { EXPECT_EQ(addOn_->ExecuteMacro(100, 0), S_OK); });
    EXPECT_EQ(host_->ActiveDbCalls, 1);
    EXPECT_EQ(box, "База данных закрыта");
}

// A stream whose write fails makes GetMacroBitmap answer E_FAIL, and the failure is reported under
// the add-on's description.
TEST_F(AddOnObjectTest, AFailingBitmapWriteIsReported) {
    Connect(Image({}));
    auto stream = MakeCom<FailingStream>();
    EXPECT_EQ(addOn_->GetMacroBitmap(stream.Get(), 1), E_FAIL);
    EXPECT_THAT(host_->Reports, ElementsAre(Report{kDescription, "Ошибка при записи в OLE-поток"}));
}

// --- connecting -----------------------------------------------------------------------------

TEST_F(AddOnObjectTest, ConnectReadsTheSearchDataStreamByName) {
    // The data is read once, from the named stream. One template with an empty path gives three
    // records: its own and the two fixed ones, with no separator.
    Connect(Image({{"Улицы", "", "", 0, {}}}));
    ASSERT_EQ(host_->StreamNamesRead.size(), 1u);
    EXPECT_EQ(host_->StreamNamesRead[0], "Varnel\\TemplateSearch");
    EXPECT_EQ(MacroRows().size(), 3u);
}

// A read that answers S_FALSE means no stored stream: Connect still succeeds, the data from the
// earlier connection is kept and nothing is reported.
TEST_F(AddOnObjectTest, NoStoredStreamLeavesTheDataAsItWas) {
    Connect(Image({{"Улицы", "", "", 0, {}}}));
    const auto before = MacroRows();
    ASSERT_EQ(addOn_->Disconnect(), S_OK);

    auto other = MakeCom<TestHost>();
    other->ReadResult = S_FALSE;
    ASSERT_EQ(addOn_->Connect(other.Get()), S_OK);
    EXPECT_EQ(MacroRows(), before);
    EXPECT_THAT(other->Reports, IsEmpty());
    addOn_->Disconnect();
}

// When the read fails, Connect fails, and the report is the host's last-error text followed by its
// source in brackets.
TEST_F(AddOnObjectTest, AFailingReadReportsTheHostsOwnText) {
    host_->ReadResult = E_FAIL;
    EXPECT_EQ(addOn_->Connect(host_.Get()), E_FAIL);
    EXPECT_THAT(host_->Reports,
                ElementsAre(Report{kDescription, "Нет доступа к потоку. [Проект]"}));
}

TEST_F(AddOnObjectTest, DisconnectGivesBackEveryHostReference) {
    const std::uint32_t before = host_->RefCount();
    Connect(Image({}));
    EXPECT_GT(host_->RefCount(), before);
    ASSERT_EQ(addOn_->Disconnect(), S_OK);
    EXPECT_EQ(host_->RefCount(), before);

    // Without the host's error log an error only answers E_FAIL.
    host_->Reports.clear();
    auto stream = MakeCom<FailingStream>();
    EXPECT_EQ(addOn_->GetMacroBitmap(stream.Get(), 1), E_FAIL);
    EXPECT_THAT(host_->Reports, IsEmpty());
}

TEST_F(AddOnObjectTest, AHostWithoutOneOfTheEightInterfacesCannotBeConnected) {
    // Connect is tried once per interface, each time on a new host that lacks only that one.
    const std::pair<GUID, const char*> interfaces[] = {
        {IGvErrorLog::iid, "IGvErrorLog"},       {IGvAddOnManager::iid, "IGvAddOnManager"},
        {IGvGISDatabase::iid, "IGvGISDatabase"}, {IGvMapProject::iid, "IGvMapProject"},
        {IGvMapObjects::iid, "IGvMapObjects"},   {IGvMapView::iid, "IGvMapView"},
        {IGvGeometryLib::iid, "IGvGeometryLib"}, {IGvPreferences::iid, "IGvPreferences"},
    };
    for (const auto& [iid, name] : interfaces) {
        SCOPED_TRACE(name);
        auto host = MakeCom<TestHost>();
        host->Missing = iid;
        const std::uint32_t before = host->RefCount();
        EXPECT_EQ(addOn_->Connect(host.Get()), E_FAIL);
        // Without the error log nothing can be reported; any other missing interface is reported
        // by name. In every case the stream is never read, and Disconnect gives back all
        // references.
        if (iid == IGvErrorLog::iid) {
            EXPECT_THAT(host->Reports, IsEmpty());  // no log to report to
        } else {
            EXPECT_THAT(
                host->Reports,
                ElementsAre(Report{kDescription, std::string("Interface not supported: ") + name}));
        }
        EXPECT_TRUE(host->StreamNamesRead.empty());
        addOn_->Disconnect();
        EXPECT_EQ(host->RefCount(), before);
    }
    // A null host is refused as well.
    EXPECT_EQ(addOn_->Connect(nullptr), E_FAIL);
}

// --- macros that run ------------------------------------------------------------------------

TEST_F(AddOnObjectTest, OptionsMacroChecksTheAdministratorRightOnlyWhenAsked) {
    struct Case {
        const char* name;
        bool adminOnly;
        bool openDb;
        bool administrator;
        HRESULT hr;
        const char* report;  // null: none
    };
    const Case cases[] = {
        {"AnyUserWhenNotAdminOnly", false, true, false, S_OK, nullptr},
        {"NoDatabaseNeededWhenNotAdminOnly", false, false, false, S_OK, nullptr},
        {"Administrator", true, true, true, S_OK, nullptr},
        {"OtherUser", true, true, false, E_FAIL, kAdminOnly},
        {"NoOpenDatabase", true, false, false, E_FAIL,
         "База данных не открыта: нельзя проверить права администратора"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto host = MakeCom<TestHost>();
        // The database answers the rights question as administrator says; it is given to the host
        // only in the cases with an open database.
        auto db = MakeCom<TestDb>(c.administrator);
        if (c.openDb) host->Db = db;
        host->Serve(Image({}, c.adminOnly));
        ASSERT_EQ(addOn_->Connect(host.Get()), S_OK);
        // A user who passes gets the options dialog; cancelled unchanged, it writes nothing.
        bool opened = false;
        if (c.hr == S_OK) {
            // The dialog is closed unchanged as soon as it opens, so nothing is written back.
            test::WhenModalNamed("TemplateSearchOptionsForm", [&](QWidget* dialog) {
                opened = true;
                dialog->close();
            });
        }
        EXPECT_EQ(addOn_->ExecuteMacro(1, 0), c.hr);
        EXPECT_EQ(opened, c.hr == S_OK);
        // No modal window is left open after the macro returns.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        if (c.report) {
            EXPECT_THAT(host->Reports, ElementsAre(Report{kDescription, c.report}));
        } else {
            EXPECT_THAT(host->Reports, IsEmpty());
        }
        if (c.adminOnly && c.openDb) {
            // With AdminOnly and an open database the right is asked exactly once, for 2.
            EXPECT_THAT(db->RightsAsked, ElementsAre(2));
        }
        if (!c.adminOnly) {
            // Without AdminOnly the database is never asked for.
            EXPECT_EQ(host->ActiveDbCalls, 0);
        }
        ASSERT_EQ(addOn_->Disconnect(), S_OK);
    }
}

TEST_F(AddOnObjectTest, AProjectThatRefusesTheWriteIsReportedAndTheEditsStay) {
    auto host = MakeCom<TestHost>();
    // The host's last error gives the text of a refused write: the text, then its source in
    // brackets.
    host->LastErrorSource = "WriteStream";
    host->LastErrorText = "Диск переполнен";
    host->Serve(Image({}, false));
    ASSERT_EQ(addOn_->Connect(host.Get()), S_OK);
    // The dialog turns on administrator mode and confirms it, so the add-on tries to write the
    // changed data back to the project.
    test::WhenModalNamed("TemplateSearchOptionsForm", [](QWidget* dialog) {
        dialog->findChild<QAbstractButton*>("AdminModeCheckBox")->click();
        dialog->findChild<QAbstractButton*>("OkButton")->click();
    });
    EXPECT_EQ(addOn_->ExecuteMacro(1, 0), E_FAIL);
    EXPECT_THAT(host->Reports,
                ElementsAre(Report{kDescription, "Диск переполнен. [WriteStream]"}));
    // The add-on's data kept the edit: now only an administrator may open the dialog, and
    // without an open database nobody can be checked.
    EXPECT_EQ(addOn_->ExecuteMacro(1, 0), E_FAIL);
    EXPECT_EQ(host->Reports.back().Text,
              "База данных не открыта: нельзя проверить права администратора");
    ASSERT_EQ(addOn_->Disconnect(), S_OK);
}

TEST_F(AddOnObjectTest, OnlyMacrosOfExistingTemplatesAskForTheDatabase) {
    // Two templates give template macros 100 and 101 after GetMacros.
    Connect(Image({{"Улицы", "", "", 0, {}}, {"Дома", "", "", 0, {}}}));
    Macros();
    // None of these ids is a template macro: 2 and 4 match no fixed macro, 102 is past the second
    // template, and 3 opens only the template menu. So no id here asks for the database.
    for (const std::int32_t id : {2, 3, 4, 99, 102, 1000, -1}) {
        SCOPED_TRACE(id);
        const std::string opened =
            AcceptMessageBoxDuring([&] { EXPECT_EQ(addOn_->ExecuteMacro(id, 0), S_OK); });
        // The template menu lists the templates; closed without a pick it opens nothing.
        EXPECT_EQ(opened, id == 3 ? "menu: Улицы Дома" : "");
        EXPECT_EQ(host_->ActiveDbCalls, 0);
    }
    // Both template macros ask for the database once each, whatever the second argument, and with
    // none open they show the stop box.
    for (const std::int32_t id : {100, 101})
        EXPECT_EQ(AcceptMessageBoxDuring([&] { EXPECT_EQ(addOn_->ExecuteMacro(id, 7), S_OK); }),
                  "База данных закрыта");
    EXPECT_EQ(host_->ActiveDbCalls, 2);
    EXPECT_THAT(host_->Reports, IsEmpty());
}

// Codes 2 and 5 ask the parameters for nothing, even when none are given. Code 128 asks for item
// 4, the fifth string, which holds the deleted object's ID.
TEST_F(AddOnObjectTest, NotificationsReadTheDeletedObjectsIdOnlyForCode128) {
    Connect(Image({}));
    auto params =
        MakeCom<TestParams>(std::vector<std::string>{"a", "b", "c", "d", "OBJ1234567890123456"});
    EXPECT_EQ(addOn_->Notify(2, params.Get()), S_OK);
    EXPECT_EQ(addOn_->Notify(5, params.Get()), S_OK);
    EXPECT_EQ(addOn_->Notify(2, nullptr), S_OK);
    EXPECT_THAT(params->Asked, IsEmpty());
    EXPECT_EQ(addOn_->Notify(128, params.Get()), S_OK);
    EXPECT_THAT(params->Asked, ElementsAre(4));

    // A host that cannot give item 4 makes the notification fail with its own text.
    host_->LastErrorSource = "Уведомления";
    host_->LastErrorText = "Нет параметра 4";
    auto shortParams = MakeCom<TestParams>(std::vector<std::string>{"a"});
    // When the host cannot give item 4, the notification answers E_FAIL and reports the host's own
    // error text and source.
    EXPECT_EQ(addOn_->Notify(128, shortParams.Get()), E_FAIL);
    EXPECT_THAT(host_->Reports,
                ElementsAre(Report{kDescription, "Нет параметра 4. [Уведомления]"}));
}

}  // namespace
}  // namespace ts::test
