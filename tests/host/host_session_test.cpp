/*
 * Tests the host session, a single object that answers for every host interface an add-on can
 * query, against a small two-map village project written into a temporary folder. The
 * VillageSession fixture writes that project, creates a session for user "tester" whose settings
 * file sits in the same folder, opens the project, and then registers a TRecorder so each test can
 * compare the exact list of events the session announced. Calls through the framework interfaces
 * report failure as an HRESULT and explain it through IGvErrorLog::GetLastError. The
 * application-side objects reached through App() and Db() throw ts::EError, whose text ErrorOf
 * returns. Two standalone tests cover recovery from a damaged settings file and how the user name
 * and settings path come from environment variables.
 */
#include "host/project/host_session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "host/project/host_environment.h"
#include "host/project/ole_date.h"
#include "host/project/sqlite_connection.h"
#include "host/project/text_list.h"
#include "platform/errors.h"
#include "tests/host/project_fixture.h"

namespace tavra {
namespace {

using test::ErrorOf;

using test::TTempFolder;
using test::WriteVillageProject;
using ts::ComPtr;
using ts::TVariant;

// Records what the session tells its listeners, one line per event.
class TRecorder final : public TSessionListener {
public:
    // The session pointer lets ProjectClosing ask about the project while the callback runs. The
    // fixture first builds a recorder with nullptr and replaces it once the session exists.
    explicit TRecorder(THostSession* session) : session_(session) {}

    // Events are kept in the order the callbacks fire. Tests compare the whole vector, so an
    // extra, missing or reordered notification fails them.
    std::vector<std::string> events;

    void ProjectOpened() override { events.push_back("opened"); }
    void ProjectClosing() override {
        // Asking HasProject inside the callback shows whether listeners hear of the close before
        // the project is gone; the close test expects "closing (readable)".
        events.push_back(session_->HasProject() ? "closing (readable)" : "closing (gone)");
    }
    void ActiveMapChanged(const std::string& mapId) override { events.push_back("map " + mapId); }
    void MapObjectDeleted(const TMapObjectRecord& object) override {
        events.push_back("deleted " + object.Id);
    }
    void RectShown(const ts::TavraRect& r, int mode) override {
        char text[96];
        // %g keeps whole numbers short and fractions exact here, so (10, 20, 30, 40.5) with mode 1
        // becomes "rect 10 20 30 40.5 mode 1", the string the view test expects. snprintf
        // truncates at 96 bytes rather than overrunning.
        std::snprintf(text, sizeof text, "rect %g %g %g %g mode %d", r.X1, r.Y1, r.X2, r.Y2, mode);
        events.push_back(text);
    }
    void SelectionChanged(const std::vector<std::string>& ids) override {
        // Each ID is appended after a space, so an emptied selection records the bare word
        // "selection", as the close test expects.
        std::string text = "selection";
        for (const auto& id : ids) text += " " + id;
        events.push_back(text);
    }

private:
    THostSession* session_;
};

// A source stream whose reads fail, as a broken add-on stream would.
class TFailingStream final : public ts::ComObject<ts::IStream> {
public:
    // Read reports zero bytes and a read fault, while Seek succeeds and claims position 100. A
    // caller therefore gets past positioning and fails only when it reads.
    ts::HRESULT Read(void*, std::uint32_t, std::uint32_t* read) override {
        if (read) *read = 0;
        return ts::STG_E_READFAULT;
    }
    ts::HRESULT Write(const void*, std::uint32_t, std::uint32_t*) override {
        return ts::STG_E_WRITEFAULT;
    }
    ts::HRESULT Seek(std::int64_t, std::uint32_t, std::uint64_t* position) override {
        if (position) *position = 100;
        return ts::S_OK;
    }
    ts::HRESULT SetSize(std::uint64_t) override { return ts::S_OK; }
};

std::vector<std::string> IdsOf(ts::IGvIDsList* list) {
    std::vector<std::string> ids;
    // Count starts at -1 so that, if GetCount fails without writing it, the loop runs zero times
    // and the failed EXPECT is what reports the problem.
    std::int32_t count = -1;
    EXPECT_EQ(list->GetCount(count), ts::S_OK);
    for (std::int32_t i = 0; i < count; ++i) {
        ts::TGvShortName item;
        EXPECT_EQ(list->GetItem(i, item), ts::S_OK);
        ids.push_back(item.Str());
    }
    return ids;
}

class VillageSession : public testing::Test {
protected:
    void SetUp() override {
        // The project is written before the session opens it, and the listener is added only after
        // OpenProject, so no "opened" event is ever recorded and each test starts with an empty
        // event list.
        WriteVillageProject(ProjectPath());
        session_ = THostSession::Create({"tester", folder_.Path("settings.sqlite")});
        session_->OpenProject(ProjectPath());
        // The recorder is replaced before AddListener, so the session is given the address of a
        // recorder that already knows the session.
        recorder_ = TRecorder(session_.Get());
        session_->AddListener(&recorder_);
    }
    // Removing the listener before the members are destroyed keeps the session from calling into
    // recorder_, which is destroyed first, if releasing the session announces anything.
    void TearDown() override { session_->RemoveListener(&recorder_); }

    std::string ProjectPath() const { return folder_.Path("village.sqlite"); }
    ComPtr<ts::ITavraApplication> App() const { return session_.As<ts::ITavraApplication>(); }
    // Db is fetched afresh on each call, so after a close and reopen it reflects whatever project
    // is open at that moment.
    ComPtr<ts::ITavraDb> Db() const { return App()->ActiveDb(); }
    ComPtr<ts::IGvGISDatabase> Gis() const { return session_.As<ts::IGvGISDatabase>(); }
    std::pair<std::string, std::string> LastError() const {
        ts::TGvShortName source, text;
        // Source and text come back as short framework strings and are turned into ordinary
        // strings through Str().
        session_.As<ts::IGvErrorLog>()->GetLastError(source, text);
        return {source.Str(), text.Str()};
    }
    std::vector<std::string> Rows(const std::string& table, const std::string& fields,
                                  const std::string& condition) const {
        // Select gets no extra parameters. The loop collects column 0's text from each row until
        // Eof, so fields should name the wanted column first.
        auto cursor = Db()->Tables()->Item(table)->Select(fields, condition, {});
        std::vector<std::string> rows;
        for (; !cursor->Eof(); cursor->Next()) rows.push_back(cursor->Text(0));
        return rows;
    }

    // folder_ is declared first so it is destroyed last, after the session has let go of the
    // project and settings files inside it.
    TTempFolder folder_;
    ComPtr<THostSession> session_;
    TRecorder recorder_{nullptr};
};

TEST_F(VillageSession, OneObjectAnswersForEveryHostInterface) {
    void* identity = nullptr;
    // COM identity rule: every interface must answer IUnknown with this same pointer. Each
    // successful QueryInterface adds a reference, which is why back, unknown and identity are each
    // released.
    ASSERT_EQ(session_->QueryInterface(ts::IUnknown::iid, &identity), ts::S_OK);
    const auto check = [&](const ts::GUID& iid, const char* name) {
        void* object = nullptr;
        ASSERT_EQ(session_->QueryInterface(iid, &object), ts::S_OK) << name;
        auto* unknown = static_cast<ts::IUnknown*>(object);
        void* back = nullptr;
        EXPECT_EQ(unknown->QueryInterface(ts::IUnknown::iid, &back), ts::S_OK) << name;
        EXPECT_EQ(back, identity) << name;
        static_cast<ts::IUnknown*>(back)->Release();
        unknown->Release();
    };
    check(ts::IGvAddOnManager::iid, "IGvAddOnManager");
    check(ts::IGvErrorLog::iid, "IGvErrorLog");
    check(ts::IGvGISDatabase::iid, "IGvGISDatabase");
    check(ts::IGvMapProject::iid, "IGvMapProject");
    check(ts::IGvMapObjects::iid, "IGvMapObjects");
    check(ts::IGvMapView::iid, "IGvMapView");
    check(ts::IGvGeometryLib::iid, "IGvGeometryLib");
    check(ts::IGvPreferences::iid, "IGvPreferences");
    check(ts::ITavraApplication::iid, "ITavraApplication");
    static_cast<ts::IUnknown*>(identity)->Release();

    // The out-pointer starts non-null so the test proves a refused QueryInterface writes nullptr
    // rather than leaving the old value.
    void* addOn = &identity;
    EXPECT_EQ(session_->QueryInterface(ts::IGvAddOn::iid, &addOn), ts::E_NOINTERFACE);
    EXPECT_EQ(addOn, nullptr);
}

TEST_F(VillageSession, FrameworkRecordsHoldCp1251ShortStringsCutToTheirCapacity) {
    ts::TGvMapInfo map;
    ASSERT_EQ(Gis()->GetMapInfo(ts::TGvId::From("VIL"), map), ts::S_OK);
    EXPECT_EQ(map.Id.Str(), "VIL");
    EXPECT_EQ(map.Caption.Bytes(), ts::Utf8ToCp1251("Посёлок"));
    // Length counts CP1251 bytes, one per letter, so the seven-letter caption has length 7.
    EXPECT_EQ(map.Caption.Length, 7);

    ts::TGvLayerInfo layer;
    ASSERT_EQ(Gis()->GetLayerInfo(ts::TGvId::From("PIPES"), layer), ts::S_OK);
    EXPECT_EQ(layer.MapId.Str(), "NET");
    EXPECT_EQ(layer.Caption.Str(), "Трубы");

    ts::TGvTableInfo table;
    ASSERT_EQ(Gis()->GetTableInfo(ts::TGvId::From("H_EXTRA"), table), ts::S_OK);
    EXPECT_EQ(table.Flags, 7);
    const std::string caption =
        "Дополнительные сведения о жилых домах посёлка и их отделке фасадов (2024)";
    // The long table caption is cut to the 63-byte capacity. Because CP1251 uses one byte per
    // character, the cut never splits a letter, and the expected bytes are the encoded caption's
    // first 63.
    EXPECT_EQ(table.Caption.Length, 63);
    EXPECT_EQ(table.Caption.Bytes(), ts::Utf8ToCp1251(caption).substr(0, 63));
    EXPECT_EQ(table.TableName.Str(), "Дома_доп");
}

// The expected lists are in project order, not sorted: maps come as VIL then NET, and layers as
// HOUSES, ROADS, EMPTY. The calls are lambdas so each case asks the live session, and a layer
// without tables still yields a list, only an empty one.
TEST_F(VillageSession, IdListsFollowTheProjectsOrder) {
    struct Case {
        const char* name;
        std::function<ts::HRESULT(ts::IGvIDsList**)> call;
        std::vector<std::string> ids;
    } cases[] = {
        {"maps",
         [&](ts::IGvIDsList** l) { return session_.As<ts::IGvMapProject>()->GetMaps(l); },
         {"VIL", "NET"}},
        {"layers of VIL",
         [&](ts::IGvIDsList** l) { return Gis()->GetMapLayers(ts::TGvId::From("VIL"), l); },
         {"HOUSES", "ROADS", "EMPTY"}},
        {"tables of HOUSES",
         [&](ts::IGvIDsList** l) { return Gis()->GetLayerTables(ts::TGvId::From("HOUSES"), l); },
         {"H_MAIN", "H_EXTRA"}},
        {"tables of EMPTY",
         [&](ts::IGvIDsList** l) { return Gis()->GetLayerTables(ts::TGvId::From("EMPTY"), l); },
         {}},
    };
    for (const auto& c : cases) {
        ComPtr<ts::IGvIDsList> list;
        ASSERT_EQ(c.call(list.Put()), ts::S_OK) << c.name;
        ASSERT_TRUE(list) << c.name;
        EXPECT_EQ(IdsOf(list.Get()), c.ids) << c.name;
        ts::TGvShortName item;
        const auto count = static_cast<std::int32_t>(c.ids.size());
        // The two indexes just outside [0, count) are checked; for the maps list of two IDs these
        // are -1 and 2. Each must fail with E_INVALIDARG and leave an "out of range" explanation.
        for (std::int32_t bad : {-1, count}) {
            EXPECT_EQ(list->GetItem(bad, item), ts::E_INVALIDARG) << c.name;
            EXPECT_EQ(LastError().first, "IGvIDsList.GetItem") << c.name;
            EXPECT_NE(LastError().second.find("out of range"), std::string::npos) << c.name;
        }
    }
}

TEST_F(VillageSession, NotificationParametersAreShortStringsByIndex) {
    // A deleted-object notification carries the object ID as item 4.
    auto params = MakeParamsList(
        std::vector<std::string>{"128", "VIL", "HOUSES", "", "ОБЪЕКТ-0000000001234"},
        session_->ErrorLog());
    std::int32_t count = 0;
    ASSERT_EQ(params->GetCount(count), ts::S_OK);
    EXPECT_EQ(count, 5);
    ts::TGvShortName item;
    ASSERT_EQ(params->GetItem(4, item), ts::S_OK);
    EXPECT_EQ(item.Bytes(), ts::Utf8ToCp1251("ОБЪЕКТ-0000000001234"));
    EXPECT_EQ(params->GetItem(5, item), ts::E_INVALIDARG);
    EXPECT_EQ(LastError().first, "IGvParamsList.GetItem");
}

TEST_F(VillageSession, AFailingFrameworkCallAnswersEFailAndExplainsItselfInGetLastError) {
    // Every case asks for this unknown ID and must answer E_FAIL. Its source names the interface
    // and method, and its text quotes the ID.
    const auto nope = ts::TGvId::From("NOPE");
    ts::TGvMapInfo map;
    ts::TGvLayerInfo layer;
    ts::TGvTableInfo table;
    struct Case {
        const char* source;
        std::function<ts::HRESULT()> call;
    } cases[] = {
        {"IGvGISDatabase.GetMapInfo", [&] { return Gis()->GetMapInfo(nope, map); }},
        {"IGvGISDatabase.GetLayerInfo", [&] { return Gis()->GetLayerInfo(nope, layer); }},
        {"IGvGISDatabase.GetTableInfo", [&] { return Gis()->GetTableInfo(nope, table); }},
        {"IGvGISDatabase.GetMapLayers",
         [&] {
             // &map only supplies a non-null pointer value that is never used as a list; the
             // EXPECT after the call checks that the failing call overwrote it.
             auto* list = reinterpret_cast<ts::IGvIDsList*>(&map);  // must be cleared
             const auto hr = Gis()->GetMapLayers(nope, &list);
             EXPECT_EQ(list, nullptr);
             return hr;
         }},
        {"IGvGISDatabase.GetLayerTables",
         [&] {
             ts::IGvIDsList* list = nullptr;
             return Gis()->GetLayerTables(nope, &list);
         }},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.call(), ts::E_FAIL) << c.source;
        EXPECT_EQ(LastError().first, c.source);
        EXPECT_NE(LastError().second.find("\"NOPE\""), std::string::npos) << LastError().second;
    }

    // With no project open, even listing maps fails, with a fixed explanation and the method as
    // its source.
    session_->CloseProject();
    ComPtr<ts::IGvIDsList> maps;
    EXPECT_EQ(session_.As<ts::IGvMapProject>()->GetMaps(maps.Put()), ts::E_FAIL);
    EXPECT_EQ(LastError(), std::make_pair(std::string("IGvMapProject.GetMaps"),
                                          std::string("No project is open")));
}

TEST_F(VillageSession, StreamsAreCopiedWholeAndAFailedWriteKeepsTheOldBytes) {
    const auto name = ts::TGvShortName::From("Varnel\\TemplateSearch");
    auto dest = ts::MakeCom<ts::TMemoryIStream>();
    // A stream that has never been written answers S_FALSE and writes nothing into the
    // destination.
    EXPECT_EQ(Gis()->ReadStream(name, dest.Get()), ts::S_FALSE);
    EXPECT_TRUE(dest->Bytes().empty());

    // The whole source is stored whatever its position when it is handed over.
    const std::vector<std::uint8_t> image = {0x1C, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    auto source = ts::MakeCom<ts::TMemoryIStream>(image);
    // Leaving the source at offset 5 shows WriteStream stores from the start: the read-back equals
    // all 11 bytes, not the last 6.
    source->Seek(5, ts::STREAM_SEEK_SET, nullptr);
    ASSERT_EQ(Gis()->WriteStream(name, source.Get()), ts::S_OK);
    ASSERT_EQ(Gis()->ReadStream(name, dest.Get()), ts::S_OK);
    EXPECT_EQ(dest->Bytes(), image);

    auto failing = ts::MakeCom<TFailingStream>();
    EXPECT_EQ(Gis()->WriteStream(name, failing.Get()), ts::E_FAIL);
    EXPECT_EQ(LastError().first, "IGvGISDatabase.WriteStream");
    EXPECT_EQ(Gis()->WriteStream(name, nullptr), ts::E_FAIL);

    // The trigger fires on UPDATE, so it catches this write only because the stream row already
    // exists from the earlier write. Its abort message must reach the error text.
    session_->Project().Connection().Exec(
        "CREATE TRIGGER limit_streams BEFORE UPDATE ON tavra_streams "
        "WHEN length(NEW.data) > 16 BEGIN SELECT RAISE(ABORT, 'disk quota exceeded'); END");
    auto large = ts::MakeCom<ts::TMemoryIStream>(std::vector<std::uint8_t>(40, 7));
    EXPECT_EQ(Gis()->WriteStream(name, large.Get()), ts::E_FAIL);
    EXPECT_NE(LastError().second.find("disk quota exceeded"), std::string::npos);

    auto again = ts::MakeCom<ts::TMemoryIStream>();
    // After the refused write the stored bytes are still the earlier image, so a failed write
    // replaces nothing.
    ASSERT_EQ(Gis()->ReadStream(name, again.Get()), ts::S_OK);
    EXPECT_EQ(again->Bytes(), image);
}

TEST_F(VillageSession, ReportedErrorsGoToTheSinkAndAreKept) {
    std::vector<TReportedError> shown;
    // The sink receives each report as it is made, and the session also keeps every report in
    // ReportedErrors.
    session_->SetErrorSink([&](const TReportedError& e) { shown.push_back(e); });
    auto log = session_.As<ts::IGvErrorLog>();
    EXPECT_EQ(log->ReportError(ts::TGvShortName::From("Модуль поиска"),
                               ts::TGvShortName::From("Не найден справочник: streets")),
              ts::S_OK);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Source, "Модуль поиска");
    EXPECT_EQ(shown[0].Text, "Не найден справочник: streets");
    EXPECT_EQ(session_->ReportedErrors().size(), 1u);

    // A sink that throws neither fails ReportError nor loses the report: the call still answers
    // S_OK and the count rises to 2.
    session_->SetErrorSink([](const TReportedError&) { throw std::runtime_error("no display"); });
    EXPECT_EQ(log->ReportError(ts::TGvShortName::From("a"), ts::TGvShortName::From("b")), ts::S_OK);
    EXPECT_EQ(session_->ReportedErrors().size(), 2u);
}

TEST_F(VillageSession, WindowsAreTheOnesTheHostSet) {
    // The handle starts pointing at itself so the test proves GetMainWindow writes nullptr when
    // the host set no window. main and application are ints used only for their distinct
    // addresses.
    ts::WindowHandle window = &window;
    auto manager = session_.As<ts::IGvAddOnManager>();
    EXPECT_EQ(manager->GetMainWindow(window), ts::S_OK);
    EXPECT_EQ(window, nullptr);
    int main = 0, application = 0;
    session_->SetMainWindow(&main);
    session_->SetApplicationWindow(&application);
    manager->GetMainWindow(window);
    EXPECT_EQ(window, &main);
    manager->GetApplicationWindow(window);
    EXPECT_EQ(window, &application);
    EXPECT_EQ(App()->MainWindow()->Handle(), &main);
}

TEST_F(VillageSession, TheActiveDatabaseAndMapFollowTheProject) {
    EXPECT_EQ(App()->ActiveMap()->ID(), "VIL");
    EXPECT_EQ(App()->ActiveMap()->Name(), "Посёлок");
    session_->SetActiveMap("NET");
    EXPECT_EQ(App()->ActiveMap()->ID(), "NET");
    EXPECT_THROW(session_->SetActiveMap("NOPE"), ts::EError);
    // The refused switch to NOPE announced nothing, so only the successful switch to NET was
    // recorded.
    EXPECT_EQ(recorder_.events, std::vector<std::string>{"map NET"});

    // Objects an add-on kept from a closed (or replaced) project refuse politely.
    auto keptDb = Db();
    // Both the database and an open cursor are kept across the close to show that later calls on
    // them throw rather than reach a closed connection.
    auto keptCursor = keptDb->Tables()->Item("houses")->Select("ID", "", {});
    session_->CloseProject();
    EXPECT_FALSE(App()->ActiveDb());
    EXPECT_FALSE(App()->ActiveMap());
    EXPECT_FALSE(App()->MainWindow()->ActiveMapWindow());
    EXPECT_EQ(ErrorOf([&] { keptDb->SemTableExists("H_MAIN"); }), "No project is open");
    EXPECT_EQ(ErrorOf([&] { keptCursor->Eof(); }), "No project is open");
    session_->OpenProject(ProjectPath());
    // After reopening, the kept database still refuses. Objects stay tied to the project they came
    // from instead of following the new one, which also starts again on map VIL.
    EXPECT_EQ(ErrorOf([&] { keptDb->LayerExists("HOUSES"); }), "No project is open");
    EXPECT_TRUE(Db()->LayerExists("HOUSES"));
    EXPECT_EQ(App()->ActiveMap()->ID(), "VIL");
}

TEST_F(VillageSession, LayersBelongToTheirMap) {
    auto map = App()->ActiveMap();
    EXPECT_EQ(map->LayerById("HOUSES")->Name(), "Дома");
    // LayerById searches only the map it is called on, while Db()->Layer and LayerExists search
    // every map.
    EXPECT_FALSE(map->LayerById("PIPES"));  // on the other map
    EXPECT_FALSE(map->LayerById("NOPE"));
    EXPECT_TRUE(Db()->LayerExists("PIPES"));
    EXPECT_FALSE(Db()->LayerExists("NOPE"));
    auto pipes = Db()->Layer("PIPES");
    EXPECT_EQ(pipes->ID(), "PIPES");
    EXPECT_EQ(pipes->Map()->Name(), "Сети");
    EXPECT_NE(ErrorOf([&] { Db()->Layer("NOPE"); }).find("\"NOPE\""), std::string::npos);
}

TEST_F(VillageSession, SemanticTablesGiveTheirKindAndTable) {
    EXPECT_TRUE(Db()->SemTableExists("H_MAIN"));
    // Semantic table IDs match exactly, unlike table names, which ignore letter case.
    EXPECT_FALSE(Db()->SemTableExists("h_main"));  // IDs are exact
    auto extra = Db()->SemTable("H_EXTRA");
    EXPECT_EQ(extra->ID(), "H_EXTRA");
    EXPECT_EQ(extra->Kind(), 2);
    EXPECT_EQ(extra->Table()->Name(), "Дома_доп");
    EXPECT_EQ(Db()->SemTable("H_MAIN")->Kind(), 0);
    EXPECT_NE(ErrorOf([&] { Db()->SemTable("NOPE"); }).find("no semantic table"),
              std::string::npos);
}

TEST_F(VillageSession, TablesAreFoundWithoutRegardToLetterCase) {
    auto tables = Db()->Tables();
    const auto names = session_->Project().TableNames();
    ASSERT_EQ(tables->Count(), static_cast<int>(names.size()));
    // Tables are enumerated in the order the project lists its table names.
    for (int i = 0; i < tables->Count(); ++i) EXPECT_EQ(tables->ItemAt(i)->Name(), names[i]);
    // Case is ignored for Cyrillic as well as Latin letters, and the host's own stream table is
    // listed like any other.
    for (const char* name : {"houses", "HOUSES", "Дома_доп", "дома_ДОП", "TAVRA_STREAMS"})
        EXPECT_TRUE(tables->Exists(name)) << name;
    EXPECT_FALSE(tables->Exists("nowhere"));
    EXPECT_EQ(tables->Item("ДОМА_ДОП")->Name(), "Дома_доп");
    EXPECT_THROW(tables->Item("nowhere"), ts::EError);
    EXPECT_THROW(tables->ItemAt(-1), ts::EError);
    EXPECT_THROW(tables->ItemAt(tables->Count()), ts::EError);
    // TableList is a separate list from Tables: for this project it names only streets and
    // external_list.
    EXPECT_EQ(Db()->TableList(), (std::vector<std::string>{"streets", "external_list"}));
}

TEST_F(VillageSession, FieldsCarryTheTypeCodesOfTheirDeclaredTypes) {
    std::vector<std::pair<std::string, int>> fields;
    for (const auto& f : Db()->Tables()->Item("houses")->Fields())
        fields.emplace_back(f.Name, f.DataType);
    EXPECT_EQ(fields, (std::vector<std::pair<std::string, int>>{{"ID", 10},
                                                                {"NAME", 10},
                                                                {"FLOORS", 21},
                                                                {"AREA", 30},
                                                                {"BUILT", 40},
                                                                {"CHECKED", 42},
                                                                {"HEATED", 50},
                                                                {"PRICE", 32},
                                                                {"PHOTO", 60},
                                                                {"NOTE", 0}}));
    // The table object is taken before the DROP, and Fields then fails. Its columns are therefore
    // read when Fields is called, not when Item is.
    auto gone = Db()->Tables()->Item("roads");
    session_->Project().Connection().Exec("DROP TABLE roads");
    EXPECT_NE(ErrorOf([&] { gone->Fields(); }).find("no table \"roads\""), std::string::npos);
}

// The cases check that a value's kind follows what is stored in a cell as well as the declared
// type. H2's BUILT holds text and stays text, and H3's NOTE holds 42 and comes back as an integer.
// Currency values are stored scaled by 10000: 15000002500 prints as 1500000.25 and 990000 as 99. A
// date without a time prints date-only, and NULL gives empty text.
TEST_F(VillageSession, CursorValuesFollowTheStorageAndTheDeclaredType) {
    const double built = *IsoTextToOleDate("1957-06-01");
    const double checked = *IsoTextToOleDate("2024-05-17 10:30:00");
    struct Case {
        const char* id;
        const char* column;
        TVariant value;
        const char* text;
    } cases[] = {
        {"H1", "name", TVariant::Text("улица Ленина, 1"), "улица Ленина, 1"},
        {"H1", "FLOORS", TVariant::Int(2), "2"},
        {"H1", "AREA", TVariant::Float(120.5), "120.5"},
        {"H1", "BUILT", TVariant::Date(built), "1957-06-01"},
        {"H1", "CHECKED", TVariant::Date(checked), "2024-05-17 10:30:00"},
        {"H1", "HEATED", TVariant::Bool(true), "1"},
        {"H1", "PRICE", TVariant::Currency(15000002500), "1500000.25"},
        {"H1", "PHOTO", TVariant::Bytes({0x01, 0x02, 0xFF}), "\x01\x02\xff"},
        {"H1", "NOTE", TVariant::Null(), ""},
        {"H2", "FLOORS", TVariant::Null(), ""},
        {"H2", "BUILT", TVariant::Text("не указана"), "не указана"},
        {"H2", "HEATED", TVariant::Bool(false), "0"},
        {"H2", "PRICE", TVariant::Currency(990000), "99"},
        {"H2", "NOTE", TVariant::Text("угловой"), "угловой"},
        {"H3", "NOTE", TVariant::Int(42), "42"},
        {"H3", "HEATED", TVariant::Null(), ""},
    };
    auto table = Db()->Tables()->Item("houses");
    for (const auto& c : cases) {
        // The condition refers to the column through the alias t, the same way a module's own
        // conditions do.
        auto cursor = table->Select("*", std::string("t.\"ID\" = '") + c.id + "'", {});
        ASSERT_FALSE(cursor->Eof()) << c.id;
        const int position = cursor->FieldIndex(c.column);
        EXPECT_EQ(cursor->Value(position), c.value) << c.id << " " << c.column;
        EXPECT_EQ(cursor->Text(position), c.text) << c.id << " " << c.column;
    }
}

TEST_F(VillageSession, SelectRunsTheModulesFieldListAndConditionUnderTheAliasT) {
    auto table = Db()->Tables()->Item("houses");
    // Only the two listed columns are selected. The condition upper-cases the name and uses an
    // upper-case Cyrillic pattern, so both Lenin streets match only if the comparison folds
    // Cyrillic case.
    auto cursor = table->Select("ID , t.\"NAME\"", "(UPPER(t.\"NAME\") LIKE '%ЛЕНИН%')", {});
    EXPECT_EQ(cursor->FieldCount(), 2);
    // FieldIndex ignores case ("name" finds NAME at 1), and a column that was not selected is
    // reported by name.
    EXPECT_EQ(cursor->FieldIndex("name"), 1);
    EXPECT_EQ(cursor->FieldIndex("Id"), 0);
    EXPECT_NE(ErrorOf([&] { cursor->FieldIndex("FLOORS"); }).find("no column \"FLOORS\""),
              std::string::npos);
    std::vector<std::string> names;
    for (; !cursor->Eof(); cursor->Next()) names.push_back(cursor->Text(1));
    EXPECT_EQ(names, (std::vector<std::string>{"улица Ленина, 1", "Ленинградская улица, 7"}));
    cursor->Next();  // harmless at the end
    EXPECT_TRUE(cursor->Eof());
    // Past the last row, Next does nothing and Value throws instead of reading stale data.
    EXPECT_THROW(cursor->Value(0), ts::EError);

    EXPECT_EQ(Rows("houses", "ID", "").size(), 3u);
    // A condition of only whitespace is treated like an empty one, so all three houses come back.
    EXPECT_EQ(Rows("houses", "ID", "  \n").size(), 3u);
    EXPECT_EQ(Rows("Дома_доп", "t.\"ID\"", "t.\"ОТДЕЛКА\" = 'сайдинг'"),
              std::vector<std::string>{"H3"});

    auto one = table->Select("ID", "", {});
    // A cursor over one column refuses index 1 and index -1.
    EXPECT_THROW(one->Value(1), ts::EError);
    EXPECT_THROW(one->Value(-1), ts::EError);

    // A condition holding a second statement is refused outright. The roads query that follows
    // still finds R1, proving the DROP never ran.
    EXPECT_NE(ErrorOf([&] {
                  table->Select("ID", "1=1; DROP TABLE roads", {});
              }).find("only one statement"),
              std::string::npos);
    EXPECT_EQ(Rows("roads", "ID", ""), std::vector<std::string>{"R1"});
    // An unknown column in a condition surfaces the database's own "no such column" message.
    EXPECT_NE(
        ErrorOf([&] { table->Select("ID", "t.\"WHATEVER\" = 1", {}); }).find("no such column"),
        std::string::npos);
}

TEST_F(VillageSession, MapObjectsHaveBoundsAndLayersEnumerateThemInIdOrder) {
    auto objects = Db()->MapObjects();
    EXPECT_TRUE(objects->Exists("H1"));
    // Object IDs match exactly, so "h1" is not found.
    EXPECT_FALSE(objects->Exists("h1"));
    EXPECT_FALSE(objects->Exists("NOPE"));
    const ts::TavraRect r = objects->Item("H2")->Bounds();
    EXPECT_EQ(objects->Item("H2")->ID(), "H2");
    // H2's bounds come back as X1, Y1, X2, Y2 = 50, 20, 70, 45.
    EXPECT_EQ(std::vector<double>({r.X1, r.Y1, r.X2, r.Y2}), std::vector<double>({50, 20, 70, 45}));
    EXPECT_THROW(objects->Item("NOPE"), ts::EError);

    std::vector<std::string> ids;
    // The enumerator starts on the first object. It lists a layer's objects in ID order until Eof.
    for (auto e = objects->LayerObjects("HOUSES"); !e->Eof(); e->Next()) ids.push_back(e->ID());
    EXPECT_EQ(ids, (std::vector<std::string>{"H1", "H2", "H3"}));

    auto empty = objects->LayerObjects("EMPTY");
    EXPECT_TRUE(empty->Eof());
    // An empty layer's enumerator starts at Eof, where ID throws; an unknown layer is refused when
    // the enumerator is created.
    EXPECT_THROW(empty->ID(), ts::EError);
    EXPECT_THROW(objects->LayerObjects("NOPE"), ts::EError);
}

TEST_F(VillageSession, RightsAreThoseOfTheSessionsUser) {
    EXPECT_TRUE(Db()->UserRights()->HasRight(ts::ITavraUserRights::kDatabaseAdministrator));
    EXPECT_FALSE(Db()->UserRights()->HasRight(1));
    // The same project and settings path give different rights depending only on the user name
    // each session was created with.
    for (const auto& [user, admin, editor] :
         {std::tuple{"guest", false, true}, std::tuple{"stranger", false, false}}) {
        auto other = THostSession::Create({user, folder_.Path("settings.sqlite")});
        other->OpenProject(ProjectPath());
        auto rights = other->ActiveDb()->UserRights();
        EXPECT_EQ(rights->HasRight(2), admin) << user;
        EXPECT_EQ(rights->HasRight(1), editor) << user;
    }
}

TEST_F(VillageSession, SettingsPersistPerUserOutsideTheProject) {
    const std::string file = folder_.Path("settings.sqlite");
    auto settings = App()->Settings();
    const std::string key = "SearchTemplate\\Адрес\\FormRect";
    EXPECT_EQ(settings->ReadString(3, 0, key), "");
    // Reading a missing key returns an empty string without creating the settings file.
    EXPECT_FALSE(std::filesystem::exists(file));  // reading creates nothing
    settings->WriteString(3, 0, key, "10 20 410 320");
    settings->WriteString(3, 0, key, "12 22 412 322");
    // The first argument keeps separate values: writing scope 1 leaves scope 3's "12 22 412 322"
    // in place, and rewriting a key replaces its value.
    settings->WriteString(1, 0, key, "other scope");
    EXPECT_EQ(settings->ReadString(3, 0, key), "12 22 412 322");

    // A new session for the same user sees the stored values, and another user's session does not,
    // so values are kept per user.
    auto later = THostSession::Create({"tester", file});
    EXPECT_EQ(later->Settings()->ReadString(3, 0, key), "12 22 412 322");
    EXPECT_EQ(later->Settings()->ReadString(1, 0, key), "other scope");
    auto guest = THostSession::Create({"guest", file});
    EXPECT_EQ(guest->Settings()->ReadString(3, 0, key), "");

    // Settings are written to their own file. The project's bytes are compared before and after a
    // write to show the project is untouched.
    const auto project = test::FileBytes(ProjectPath());
    settings->WriteString(3, 0, "x", "y");
    EXPECT_EQ(test::FileBytes(ProjectPath()), project);
}

// A settings file that cannot be read as settings never stops work: reading gives defaults, the
// file is moved aside whole and named in the host's error log, and writing starts a fresh one.
TEST(SettingsStore, ADamagedFileIsMovedAsideAndAFreshOneStarted) {
    // sqliteWith creates a new database and runs the given SQL in it, while bytes writes raw
    // content. The three cases damage the file differently: no database at all, a database
    // truncated mid-page, and a valid database whose tavra_settings table has the wrong shape.
    const auto sqliteWith = [](const char* sql) {
        return [sql](const std::string& path) {
            TSqliteConnection(path, TSqliteConnection::Mode::CreateNew).Exec(sql);
        };
    };
    const auto bytes = [](std::string content) {
        return [content](const std::string& path) { std::ofstream(path, std::ios::binary) << content; };
    };
    const struct {
        const char* what;
        std::function<void(const std::string&)> write;
    } cases[] = {
        {"not a database", bytes(std::string(3000, '\x5a'))},
        {"a truncated database", [&](const std::string& path) {
             // The random blob makes the file far larger than 1500 bytes, so the cut surely
             // removes data the database needs.
             sqliteWith("CREATE TABLE t(x); INSERT INTO t VALUES (randomblob(20000))")(path);
             std::filesystem::resize_file(path, 1500);
         }},
        {"another program's table of that name",
         sqliteWith("CREATE TABLE tavra_settings(a INTEGER)")},
    };
    for (const auto& c : cases) {
        test::TTempFolder folder;
        const std::string file = folder.Path("settings.sqlite");
        c.write(file);
        // The damaged bytes are kept so the copy moved aside can be compared with them byte for
        // byte.
        const auto damaged = test::FileBytes(file);
        auto session = THostSession::Create({"tester", file});
        std::vector<std::string> reports;
        session->SetErrorSink([&](const TReportedError& e) { reports.push_back(e.Text); });
        auto settings = session->Settings();

        // The first read finds the damage: it returns the default empty string and files exactly
        // one report.
        EXPECT_EQ(settings->ReadString(3, 0, "FormRect"), "") << c.what;
        ASSERT_EQ(reports.size(), 1u) << c.what;
        std::vector<std::string> aside;
        // rfind with position 0 is a starts-with test, so any suffix after
        // "settings.sqlite.damaged-" is accepted. There must be exactly one such file.
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path("")))
            if (entry.path().filename().string().rfind("settings.sqlite.damaged-", 0) == 0)
                aside.push_back(entry.path().string());
        ASSERT_EQ(aside.size(), 1u) << c.what;
        EXPECT_EQ(test::FileBytes(aside[0]), damaged) << c.what;
        EXPECT_NE(reports[0].find(aside[0]), std::string::npos) << reports[0];

        // Writing after the move creates a working fresh file: a new session reads the value back,
        // and no further report is made.
        settings->WriteString(3, 0, "FormRect", "1 2 3 4");
        EXPECT_EQ(settings->ReadString(3, 0, "FormRect"), "1 2 3 4") << c.what;
        EXPECT_EQ(THostSession::Create({"tester", file})->Settings()->ReadString(3, 0, "FormRect"),
                  "1 2 3 4")
            << c.what;
        EXPECT_EQ(reports.size(), 1u) << c.what;
    }
}

// The variables are saved first and restored at the end because environment changes would leak
// into later tests in the same process. Only EXPECT is used, so the restore loop is always
// reached.
TEST(HostEnvironment, TheUserAndTheSettingsFileComeFromTheEnvironment) {
    const char* names[] = {"TAVRA_USER", "USER", "TAVRA_SETTINGS", "XDG_CONFIG_HOME", "HOME"};
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    for (const char* name : names) {
        const char* value = std::getenv(name);
        saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    setenv("TAVRA_USER", "alice", 1);
    setenv("USER", "bob", 1);
    EXPECT_EQ(CurrentUserName(), "alice");
    // A session created with an empty user name takes the name from the environment, where
    // TAVRA_USER wins over USER.
    EXPECT_EQ(THostSession::Create({"", "/tmp/unused.sqlite"})->UserName(), "alice");
    unsetenv("TAVRA_USER");
    EXPECT_EQ(CurrentUserName(), "bob");

    setenv("TAVRA_SETTINGS", "/srv/s.sqlite", 1);
    setenv("XDG_CONFIG_HOME", "/cfg", 1);
    setenv("HOME", "/home/bob", 1);
    // The settings path is chosen in this order: TAVRA_SETTINGS as given, then
    // XDG_CONFIG_HOME/tavra/settings.sqlite, then HOME/.config/tavra/settings.sqlite.
    EXPECT_EQ(DefaultSettingsPath(), "/srv/s.sqlite");
    unsetenv("TAVRA_SETTINGS");
    EXPECT_EQ(DefaultSettingsPath(), "/cfg/tavra/settings.sqlite");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(DefaultSettingsPath(), "/home/bob/.config/tavra/settings.sqlite");

    for (const auto& [name, value] : saved) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
}

TEST_F(VillageSession, SelectionAndViewChangesAreObservable) {
    auto selection = App()->Selection();
    // Updates nest. Only the outermost EndUpdate announces, once, with the final content, and
    // adding H1 a second time does not duplicate it, giving "selection H1 H2".
    selection->BeginUpdate();
    selection->Clear();
    selection->Add("H1", -1);
    selection->BeginUpdate();
    selection->Add("H2", -1);
    selection->EndUpdate();
    selection->Add("H1", -1);
    selection->EndUpdate();
    EXPECT_EQ(recorder_.events, std::vector<std::string>{"selection H1 H2"});
    // Select outside an update replaces the whole selection and announces at once.
    selection->Select("H3", -1);
    EXPECT_EQ(session_->MapSelection().Ids(), std::vector<std::string>{"H3"});
    // An EndUpdate without a matching BeginUpdate throws.
    EXPECT_THROW(selection->EndUpdate(), ts::EError);

    App()->MainWindow()->ActiveMapWindow()->View()->ShowRect(10, 20, 30, 40.5, 1);
    ASSERT_TRUE(session_->LastShownRect().has_value());
    EXPECT_EQ(session_->LastShownRect()->Rect.Y2, 40.5);
    EXPECT_EQ(session_->LastShownRect()->Mode, 1);
    EXPECT_EQ(recorder_.events, (std::vector<std::string>{"selection H1 H2", "selection H3",
                                                          "rect 10 20 30 40.5 mode 1"}));

    // The view is kept before the map is cleared. Once there is no active map window, the kept
    // view refuses ShowRect.
    auto view = App()->MainWindow()->ActiveMapWindow()->View();
    session_->SetActiveMap("");
    EXPECT_FALSE(App()->MainWindow()->ActiveMapWindow());
    EXPECT_THROW(view->ShowRect(0, 0, 1, 1, 1), ts::EError);
}

TEST_F(VillageSession, DeletingAnObjectAndClosingTheProjectAreAnnounced) {
    auto selection = App()->Selection();
    selection->Add("H1", -1);
    selection->Add("H2", -1);
    // The events from the two Adds are cleared so only the deletion's effects are compared.
    recorder_.events.clear();
    EXPECT_TRUE(session_->DeleteMapObject("H1"));
    // Deleting an object that is already gone returns false and announces nothing more.
    EXPECT_FALSE(session_->DeleteMapObject("H1"));
    EXPECT_FALSE(Db()->MapObjects()->Exists("H1"));
    EXPECT_TRUE(Rows("houses", "ID", "t.ID = 'H1'").empty());
    // The deleted object first leaves the selection, announced as "selection H2", and only then is
    // the deletion itself announced.
    EXPECT_EQ(recorder_.events, (std::vector<std::string>{"selection H2", "deleted H1"}));

    TRecorder closing(session_.Get());
    session_->AddListener(&closing);
    session_->CloseProject();
    session_->RemoveListener(&closing);
    // On close, listeners hear of it while the project is still readable, and the selection is
    // then emptied and announced.
    EXPECT_EQ(closing.events, (std::vector<std::string>{"closing (readable)", "selection"}));
    EXPECT_FALSE(session_->HasProject());
    EXPECT_THROW(session_->DeleteMapObject("H2"), ts::EError);
}

}  // namespace
}  // namespace tavra
