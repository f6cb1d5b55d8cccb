// `tavra` with the built module: damaged modules, damaged search data and a registry that is
// linked or cannot be written, as a user meets them on the command line.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "host/project/demo_project.h"
#include "host/project/project_database.h"
#include "model/template_search_data.h"
#include "tests/host_gui/gui_fixture.h"
#include "tests/support/server_database.h"

namespace tavra {
namespace {

using testing::HasSubstr;
using testing::Not;

using TRun = test::TTavraRun;
using test::FileText;

void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class TavraWithModule : public test::TGuiTest {
protected:
    TRun Run(const std::string& arguments, const std::string& shell = "") {
        return RunTavra(arguments, shell);
    }
    // Qt's own notes on an offscreen platform say nothing about what is tested.
    static std::string WithoutQtNotes(const std::string& output) {
        std::string kept;
        std::size_t start = 0;
        while (start < output.size()) {
            const std::size_t end = output.find('\n', start);
            const std::string line = output.substr(start, end - start + 1);
            if (line.rfind("QStandardPaths:", 0) != 0 && line.rfind("This plugin", 0) != 0)
                kept += line;
            start = end == std::string::npos ? output.size() : end + 1;
        }
        return kept;
    }
};

TEST_F(TavraWithModule, ACutModuleIsRefusedWithItsReasonInsteadOfCrashingTheHost) {
    const std::string module = FileText(TS_MODULE_PATH);
    const std::string cut = Path("cut.so");
    Write(cut, module.substr(0, 1000));
    const TRun info = Run("info '" + cut + "'");
    EXPECT_EQ(info.Status, 1) << info.Output;
    EXPECT_THAT(info.Output, testing::MatchesRegex("\"" + cut +
                                                   "\" is not a loadable shared object: segment "
                                                   "[0-9]+ ends past the end of the file \\(1000 "
                                                   "bytes\\)\n"));

    // Registered whole, then damaged: every later start of the host meets it.
    Write(Path("module.so"), module);
    ASSERT_EQ(Run("register '" + Path("module.so") + "'").Status, 0);
    Write(Path("module.so"), module.substr(0, 4096));
    WriteDemoProject(Path("demo.tavra"), 20);
    const TRun macros = Run("macros '" + Path("demo.tavra") + "'");
    EXPECT_EQ(macros.Status, 1) << macros.Output;
    EXPECT_THAT(macros.Output,
                HasSubstr("\"" + Path("module.so") + "\" is not a loadable shared object: "));
    EXPECT_EQ(std::count(macros.Output.begin(), macros.Output.end(), '\n'), 1) << macros.Output;
    const TRun screenshot =
        Run("screenshot '" + Path("demo.tavra") + "' '" + Path("pictures") + "'");
    EXPECT_EQ(screenshot.Status, 1) << screenshot.Output;
    EXPECT_THAT(screenshot.Output,
                HasSubstr("\"" + Path("module.so") + "\" is not a loadable shared object: "));
}

TEST_F(TavraWithModule, DamagedSearchDataMakesMacrosAndScreenshotFailSayingWhere) {
    RegisterTemplateSearch();
    const std::string demo = Path("demo.tavra");
    WriteDemoProject(demo, 20);
    const TRun whole = Run("macros '" + demo + "'");
    EXPECT_EQ(whole.Status, 0) << whole.Output;
    EXPECT_THAT(whole.Output, HasSubstr("TemplateSearch1\t"));

    TProjectDatabase::Open(demo)->WriteStream(ts::kSearchDataStreamName, {0x1C, 0x01, 5});
    const std::string damage = "The search data of " + demo +
                               " is damaged: reading stopped at byte 3 (Stream read error); the "
                               "add-on sees no templates\n";
    const TRun macros = Run("macros '" + demo + "'");
    EXPECT_EQ(macros.Status, 1) << macros.Output;
    EXPECT_THAT(macros.Output, HasSubstr(damage));
    EXPECT_THAT(macros.Output, Not(HasSubstr("TemplateSearch1\t")));
    const TRun screenshot = Run("screenshot '" + demo + "' '" + Path("pictures") + "'");
    EXPECT_EQ(screenshot.Status, 1) << screenshot.Output;
    EXPECT_EQ(WithoutQtNotes(screenshot.Output).rfind(damage, 0), 0u) << screenshot.Output;
    EXPECT_THAT(screenshot.Output, HasSubstr("Wrote " + Path("pictures/host.png")));
}

TEST_F(TavraWithModule, RegistrationWritesThroughALinkedRegistryAndNamesTheFileItCannotWrite) {
    // The registry kept elsewhere, with a link where the host looks for it.
    std::filesystem::create_directory(Path("kept"));
    Write(Path("kept/registry"), "");
    std::filesystem::create_symlink("kept/registry", RegistryFile());
    const TRun registered = Run(std::string("register '") + TS_MODULE_PATH + "'");
    ASSERT_EQ(registered.Status, 0) << registered.Output;
    EXPECT_TRUE(std::filesystem::is_symlink(RegistryFile()));
    EXPECT_THAT(FileText(Path("kept/registry")), HasSubstr("InprocServer32"));

    // A size limit stands in for a full disk.
    const std::string before = FileText(Path("kept/registry")) +
                               "\n[HKEY_CURRENT_USER\\Pad]\n\"x\"=\"" + std::string(2000, 'x') +
                               "\"\n";
    Write(Path("kept/registry"), before);
    const TRun failed =
        Run(std::string("unregister '") + TS_MODULE_PATH + "'", "trap '' XFSZ; ulimit -f 1; ");
    EXPECT_EQ(failed.Status, 1);
    EXPECT_EQ(failed.Output, std::string("DllUnregisterServer of \"") + TS_MODULE_PATH +
                                 "\" failed (0x80004005): Cannot write registry file \"" +
                                 RegistryFile() + "\": File too large\n");
    EXPECT_EQ(FileText(Path("kept/registry")), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Path("kept")),
                            std::filesystem::directory_iterator()),
              1);
}

}  // namespace
}  // namespace tavra

namespace tavra {
namespace {

// The registry records where the module really is: a path given relative to the current folder
// or through a link is stored absolute and resolved, so the host finds it from anywhere.
TEST_F(TavraWithModule, ARegisteredModuleIsRecordedByItsRealAbsolutePath) {
    std::filesystem::create_directories(Path("modules"));
    std::filesystem::copy_file(TS_MODULE_PATH, Path("modules/libtemplatesearch.so"));
    std::filesystem::create_directory_symlink(Path("modules"), Path("linked"));
    const std::string real = std::filesystem::canonical(Path("modules/libtemplatesearch.so"));
    for (const char* given : {"modules/libtemplatesearch.so", "linked/libtemplatesearch.so",
                              "./linked/../modules/libtemplatesearch.so"}) {
        std::filesystem::remove(RegistryFile());
        const TRun run = Run(std::string("register '") + given + "'", "cd '" + Path("") + "' && ");
        ASSERT_EQ(run.Status, 0) << given << ": " << run.Output;
        const std::string registry = FileText(RegistryFile());
        EXPECT_THAT(registry, HasSubstr(real)) << given;
        EXPECT_THAT(registry, Not(HasSubstr("linked"))) << given;
        const TRun info = Run("info '" + real + "'");
        EXPECT_EQ(info.Status, 0) << info.Output;
    }
}

// Every command that takes a project takes a server URI as well and means the same project;
// a server that cannot be reached is one line naming the URI, its password hidden.
TEST_F(TavraWithModule, EveryCommandTakesAServerUri) {
    if (test::TestServerBase().empty()) GTEST_SKIP() << test::kNoTestServer;
    test::TServerDatabase database(test::TestServerBase(), "tavra_cli_");
    const std::string uri = database.Uri();
    RegisterTemplateSearch();
    ASSERT_EQ(Run("demo '" + uri + "' --objects 40").Status, 0);
    const std::string street = "'Объекты на улице' 'Улица=улица Ленина' --count";
    const TRun found = Run("search '" + uri + "' " + street);
    ASSERT_EQ(found.Status, 0) << found.Output;
    ASSERT_THAT(found.Output, testing::StartsWith("Найдено объектов: "));

    const struct {
        std::string args, output;
    } cases[] = {
        {"data show '" + uri + "'", "Search data of " + uri + " ("},
        {"data export --json '" + uri + "' '" + Path("s.json") + "'", "Exported the search data"},
        {"data import '" + uri + "' '" + Path("s.json") + "'",
         "Imported 3 templates and 4 usages into " + uri + " from JSON"},
        {"macros '" + uri + "'", "\tTemplateSearch1\tПоиск по шаблону \"Адрес здания\""},
        {"rights '" + uri + "'", "Users of " + uri + " ("},
        {"search '" + uri + "' 'Адрес здания' --explain", "BUILDINGS\tBLD_ADDR\tID , t.\""},
        {"screenshot '" + uri + "' '" + Path("pictures") + "'",
         "Wrote " + Path("pictures/search-window.png")},
        {"copy '" + uri + "' '" + Path("copy.sqlite") + "'", "Copied " + uri + " to "},
        {"search '" + Path("copy.sqlite") + "' " + street, found.Output},
    };
    for (const auto& c : cases) {
        const TRun run = Run(c.args);
        EXPECT_EQ(run.Status, 0) << c.args << "\n" << run.Output;
        EXPECT_THAT(run.Output, HasSubstr(c.output)) << c.args;
    }

    const std::string away = "postgresql://tavra:secret@127.0.0.1:1/nowhere";
    for (const std::string& args :
         {"data show '" + away + "'", "macros '" + away + "'", "rights '" + away + "'",
          "search '" + away + "' 'Адрес здания'", "screenshot '" + away + "' '" + Path("p") + "'",
          "copy '" + away + "' '" + Path("c.sqlite") + "'", "gui '" + away + "'"}) {
        const TRun run = Run(args);
        EXPECT_EQ(run.Status, 1) << args << "\n" << run.Output;
        EXPECT_THAT(WithoutQtNotes(run.Output),
                    testing::MatchesRegex("Cannot open postgresql://tavra:\\*\\*\\*@127.0.0.1:1/"
                                          "nowhere: [^\n]*\n"))
            << args;
    }
}

}  // namespace
}  // namespace tavra
