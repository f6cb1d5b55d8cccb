// The add-ons of a host session, without windows: the built module and the recording fixture
// module loaded through the registry, over real projects.

#include "host/addons/host_addons.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "host/gui/macro_icon.h"
#include "host/project/demo_project.h"
#include "platform/registry.h"
#include "tests/host_gui/gui_fixture.h"

namespace tavra {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

std::string Reports(const THostSession& session) {
    std::string text;
    for (const TReportedError& e : session.ReportedErrors())
        text += e.Source + ": " + e.Text + "\n";
    return text;
}

const THostMacro& FindMacro(const std::vector<THostMacro>& macros, const std::string& name) {
    for (const THostMacro& m : macros)
        if (m.Name == name) return m;
    throw std::runtime_error("no macro " + name);
}

class HostAddOnsTest : public test::TGuiTest {
protected:
    // Given the registered add-ons, a session over the project and its add-ons, connected.
    void Start(const std::string& project, const std::string& user = "") {
        session_ = NewSession(user);
        session_->OpenProject(project);
        addOns_ = std::make_unique<THostAddOns>(session_);
        addOns_->Load();
        addOns_->Connect();
    }
    void TearDown() override {
        addOns_.reset();
        session_.Reset();
        TGuiTest::TearDown();
    }

    ts::ComPtr<THostSession> session_;
    std::unique_ptr<THostAddOns> addOns_;
};

TEST_F(HostAddOnsTest, TheModulesMacrosAndBitmapsReachTheHost) {
    RegisterTemplateSearch();
    WriteDemoProject(Path("demo.tavra"), 20);
    Start(Path("demo.tavra"));
    ASSERT_EQ(addOns_->ConnectedCount(), 1u);

    const std::vector<THostMacro> macros = addOns_->Macros();
    std::string listed;
    for (const THostMacro& m : macros)
        listed += std::to_string(m.Id) + " " + m.Name + " (" + m.AddOnName + ") " + m.MenuPath +
                  " [" + m.ToolbarName + "]\n";
    EXPECT_EQ(listed,
              "100 TemplateSearch1 (Поиск по шаблону) &Поиск\\По &адресу [Поиск по шаблону]\n"
              "101 TemplateSearch2 (Поиск по шаблону) &Поиск\\Здания по &описанию "
              "[Поиск по шаблону]\n"
              "102 TemplateSearch3 (Поиск по шаблону) &Поиск\\Объекты на &улице "
              "[Поиск по шаблону]\n"
              "3 TemplateSearchByTemplate (Поиск по шаблону) "
              "С&ервис\\&Поиск по шаблону\\По &шаблону... [Поиск по шаблону]\n"
              "1 TemplateSearchOptions (Поиск по шаблону) "
              "С&ервис\\&Поиск по шаблону\\&Настройка... [Поиск по шаблону]\n");
    EXPECT_EQ(macros[0].AddOn, addOns_->AddOns()[0].get());
    EXPECT_EQ(macros[0].Caption, "Поиск по шаблону \"Адрес здания\"");
    EXPECT_EQ(macros[2].ShortCut, 0x6000u | 'U');

    // The module's glyphs, and the first template's icon, are 16 by 15 BMP images.
    for (const char* name :
         {"TemplateSearchOptions", "TemplateSearchByTemplate", "TemplateSearch1"}) {
        const auto bmp = addOns_->MacroBitmap(FindMacro(macros, name));
        ASSERT_TRUE(bmp) << name;
        EXPECT_EQ(MacroImage(*bmp).size(), QSize(16, 15)) << name;
    }
    // The third template has no icon: no image, and nothing to report.
    EXPECT_FALSE(addOns_->MacroBitmap(FindMacro(macros, "TemplateSearch3")));
    EXPECT_EQ(Reports(*session_), "");
}

TEST_F(HostAddOnsTest, AMacroReachesTheModuleAndItsErrorIsReportedOnce) {
    RegisterTemplateSearch();
    WriteDemoProject(Path("demo.tavra"), 20);
    // The demo's templates are for administrators only; this user is none.
    Start(Path("demo.tavra"), "guest");
    const auto macros = addOns_->Macros();
    EXPECT_FALSE(addOns_->ExecuteMacro(FindMacro(macros, "TemplateSearchOptions")));
    EXPECT_EQ(Reports(*session_),
              std::string(test::kTemplateSearchDescription) + ": " + test::kAdminOnlyText + "\n");
}

TEST_F(HostAddOnsTest, DeletingAnObjectTellsEveryAddOnWhatWasDeleted) {
    RegisterTemplateSearch();
    RegisterRecorder();
    test::WriteMapProject(Path("map.tavra"));
    Start(Path("map.tavra"));
    ASSERT_EQ(addOns_->ConnectedCount(), 2u);
    ClearRecorderLog();

    ASSERT_TRUE(session_->DeleteMapObject("A"));
    ASSERT_TRUE(session_->DeleteMapObject("O"));
    // Map, layer, the layer's main table (kind 0, not the first listed), box, object ID; a
    // layer without semantic tables has no main table.
    EXPECT_EQ(RecorderLog(),
              "notify 128 [M1|L_TOP|T_MAIN|0 0 10 10|A] project readable\n"
              "notify 128 [M2|L_OTHER||100 100.25 110 110|O] project readable\n");
    // The template search module took item 4 and answered S_OK.
    EXPECT_EQ(Reports(*session_), "");
}

TEST_F(HostAddOnsTest, ClosingTheProjectTellsTheAddOnsWhileItCanStillBeRead) {
    RegisterRecorder();
    test::WriteMapProject(Path("map.tavra"));
    Start(Path("map.tavra"));
    ClearRecorderLog();

    session_->CloseProject();
    EXPECT_EQ(RecorderLog(), "notify 2 [" + Path("map.tavra") + "] project readable\n");

    // Disconnected add-ons are told nothing.
    addOns_->Disconnect();
    session_->OpenProject(Path("map.tavra"));
    session_->DeleteMapObject("A");
    session_->CloseProject();
    EXPECT_EQ(RecorderLog(), "notify 2 [" + Path("map.tavra") + "] project readable\ndisconnect\n");
}

TEST_F(HostAddOnsTest, AFailedCallIsShownOnceWhetherOrNotTheAddOnReportedIt) {
    RegisterRecorder();
    test::WriteMapProject(Path("map.tavra"));
    Start(Path("map.tavra"));
    const auto macros = addOns_->Macros();
    struct TCase {
        const char* Macro;
        bool Succeeds;
        const char* Reported;
    };
    const TCase cases[] = {
        {"RecorderRun", true, ""},
        {"RecorderFail", false, "Tavra: Recorder: ExecuteMacro(11) failed (0x80004005)\n"},
        {"RecorderFailLoud", false, "Recorder: Recorder failed on purpose\n"},
    };
    for (const TCase& c : cases) {
        const std::size_t before = session_->ReportedErrors().size();
        EXPECT_EQ(addOns_->ExecuteMacro(FindMacro(macros, c.Macro)), c.Succeeds) << c.Macro;
        std::string reported;
        for (std::size_t i = before; i < session_->ReportedErrors().size(); ++i)
            reported += session_->ReportedErrors()[i].Source + ": " +
                        session_->ReportedErrors()[i].Text + "\n";
        EXPECT_EQ(reported, c.Reported) << c.Macro;
    }
    EXPECT_THAT(RecorderLog(), HasSubstr("execute 10 0\nexecute 11 0\nexecute 12 0\n"));
}

TEST_F(HostAddOnsTest, ABitmapStreamShorterThanItsLengthGivesNoImage) {
    RegisterRecorder();
    test::WriteMapProject(Path("map.tavra"));
    Start(Path("map.tavra"));
    const auto macros = addOns_->Macros();

    EXPECT_FALSE(addOns_->MacroBitmap(FindMacro(macros, "RecorderBadBitmap")));
    EXPECT_EQ(Reports(*session_),
              "Tavra: Recorder: GetMacroBitmap(13) announced 100 bitmap bytes but wrote 10\n");

    const auto bmp = addOns_->MacroBitmap(FindMacro(macros, "RecorderPicture"));
    ASSERT_TRUE(bmp);
    const QImage image = MacroImage(*bmp);
    ASSERT_EQ(image.size(), QSize(2, 2));
    // Top row red, green; the bottom-left blue is the transparent colour.
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(1, 0), qRgb(0, 255, 0));
    EXPECT_EQ(qAlpha(image.pixel(0, 1)), 0);
    EXPECT_EQ(image.pixel(1, 1), qRgb(255, 255, 255));
}

TEST_F(HostAddOnsTest, AddOnsThatCannotBeLoadedAreReported) {
    struct TCase {
        const char* Name;
        std::function<void(const std::string& registry)> Prepare;
        const char* Expected;
    };
    const std::string missing = Path("missing.so");
    const TCase cases[] = {
        {"module file missing",
         [&](const std::string& file) {
             ts::TRegistry registry(file);
             const char* id = "{01234567-89AB-CDEF-0123-456789ABCDEF}";
             registry.WriteString(ts::TRegistryRoot::ClassesRoot,
                                  ts::JoinRegistryPath({"CLSID", id, "InprocServer32"}), "",
                                  missing);
             registry.WriteString(ts::TRegistryRoot::LocalMachine,
                                  ts::JoinRegistryPath({kAddOnsKey, id}), "Active", "1");
         },
         "missing.so"},
        {"registry damaged",
         [](const std::string& file) { std::ofstream(file) << "not a registry\n"; }, "is damaged"},
    };
    test::WriteMapProject(Path("map.tavra"));
    for (const TCase& c : cases) {
        std::filesystem::remove(RegistryFile());
        c.Prepare(RegistryFile());
        auto session = NewSession();
        THostAddOns addOns(session);
        EXPECT_EQ(addOns.Load(), 0u) << c.Name;
        ASSERT_EQ(session->ReportedErrors().size(), 1u) << c.Name;
        EXPECT_EQ(session->ReportedErrors()[0].Source, "Tavra");
        EXPECT_THAT(session->ReportedErrors()[0].Text, HasSubstr(c.Expected)) << c.Name;
    }
}

}  // namespace
}  // namespace tavra
