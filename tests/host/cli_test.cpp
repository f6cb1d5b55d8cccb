// The built tavra executable: exit codes, messages and what the data commands write.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "host/project/project_database.h"
#include "model/template_search_data.h"
#include "tests/host/project_fixture.h"

namespace tavra {
namespace {

using test::FileBytes;
using test::TTempFolder;
using test::WriteBytes;

struct TRun {
    int status = -1;
    std::string out;
    std::string err;
};

std::string Quoted(const std::string& arg) {
    std::string q = "'";
    for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string FileText(const std::string& path) {
    const auto bytes = FileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

class TavraCli : public testing::Test {
protected:
    TRun Run(const std::vector<std::string>& args) {
        std::string command =
            "TAVRA_USER=tester TAVRA_SETTINGS=" + Quoted(folder_.Path("settings.sqlite")) + " " +
            Quoted(TAVRA_EXE);
        for (const auto& arg : args) command += " " + Quoted(arg);
        const std::string out = folder_.Path("out.txt"), err = folder_.Path("err.txt");
        command += " >" + Quoted(out) + " 2>" + Quoted(err);
        const int raw = std::system(command.c_str());
        TRun run;
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        run.out = FileText(out);
        run.err = FileText(err);
        return run;
    }
    std::string Path(const std::string& name) { return folder_.Path(name); }

    TTempFolder folder_;
};

TEST_F(TavraCli, ExitCodesSayWhetherItWorkedFailedOrWasMisused) {
    const std::string demo = Path("demo.sqlite"), village = Path("village.sqlite");
    const std::string text = Path("notes.txt"), missing = Path("missing.sqlite");
    const std::string damaged = Path("damaged.sqlite");
    test::WriteVillageProject(village);
    test::WriteVillageProject(damaged);
    TProjectDatabase::Open(damaged)->WriteStream(ts::kSearchDataStreamName, {0x1C, 0x01, 5});
    WriteBytes(text, {'h', 'i', '\n'});
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* err;  // expected in stderr
    } cases[] = {
        {{}, 2, "usage: tavra"},
        {{"frobnicate"}, 2, "usage: tavra"},
        {{"demo"}, 2, "no PROJECT"},
        {{"demo", demo, "--objects"}, 2, "--objects needs a number"},
        {{"demo", demo, "--objects", "12x"}, 2, "not \"12x\""},
        {{"demo", demo, "--objects", "0"}, 2, "from 1 to"},
        {{"demo", demo, "more"}, 2, "unexpected argument \"more\""},
        {{"data"}, 2, "no subcommand"},
        {{"data", "show"}, 2, "show takes PROJECT"},
        {{"data", "export", village}, 2, "takes PROJECT and FILE"},
        {{"data", "rename", village}, 2, "unknown subcommand"},
        {{"data", "show", text}, 1, "not an SQLite database"},
        {{"data", "show", missing}, 1, "no such file"},
        {{"data", "export", village, Path("out.bin")}, 1, "has no search data"},
        {{"data", "import", village, missing}, 1, "Cannot read"},
        {{"data", "import", text, village}, 1, "not an SQLite database"},
        {{"data", "show", damaged}, 1, "damaged: reading stopped at byte 3"},
        {{"demo", demo, "--objects", "30"}, 0, ""},
        {{"data", "show", demo}, 0, ""},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const auto& a : c.args) line += a + " ";
        const TRun run = Run(c.args);
        EXPECT_EQ(run.status, c.status) << line << "\n" << run.err;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << line << "\n" << run.err;
        if (c.status == 1) {  // a clear one-line error
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << line << run.err;
        }
        if (c.status == 0) {
            EXPECT_EQ(run.err, "") << line;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(Path("out.bin")));
    EXPECT_EQ(FileText(text), "hi\n");
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(TavraCli, DemoWritesTheCityAndShowListsItsSearchData) {
    const std::string demo = Path("demo.sqlite");
    const TRun made = Run({"demo", demo, "--objects", "100"});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_NE(made.out.find("100 buildings"), std::string::npos) << made.out;
    EXPECT_EQ(TProjectDatabase::Open(demo)->HasRight("tester", 2), true);

    const TRun shown = Run({"data", "show", demo});
    ASSERT_EQ(shown.status, 0) << shown.err;
    for (const char* expected : {
             "Editing: database administrators only",
             "Templates (3):",
             "1. Адрес здания",
             "- Улица  lookup streets (code code, name name)",
             "- Корпус  [shown only, not searchable]",
             "shortcut: Ctrl+Shift+U",
             "Usages (4):",
             "Объекты на улице on layer PARCELS [Город] Участки",
             "- Материал стен: BLD_MAIN.WALLS, case-insensitive, partial value at word starts",
             "- Этажность: BLD_MAIN.FLOORS, partial value at the start, cast to text",
             "- Улица: BLD_ADDR.STREET_CODE, exact",
         })
        EXPECT_NE(shown.out.find(expected), std::string::npos) << expected << "\n" << shown.out;
}

TEST_F(TavraCli, ExportAndImportCarryTheStreamByteForByte) {
    const std::string demo = Path("demo.sqlite"), village = Path("village.sqlite");
    const std::string image = Path("search.bin");
    ASSERT_EQ(Run({"demo", demo, "--objects", "16"}).status, 0);
    test::WriteVillageProject(village);

    ASSERT_EQ(Run({"data", "export", demo, image}).status, 0);
    const auto stored = TProjectDatabase::Open(demo)->ReadStream(ts::kSearchDataStreamName);
    EXPECT_EQ(FileBytes(image), stored);

    const TRun imported = Run({"data", "import", village, image});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_NE(imported.out.find("3 templates and 4 usages"), std::string::npos) << imported.out;
    EXPECT_EQ(TProjectDatabase::Open(village)->ReadStream(ts::kSearchDataStreamName), stored);

    // Bytes after the image do not damage it; they are kept and mentioned.
    auto longer = *stored;
    longer.push_back(0x42);
    WriteBytes(image, longer);
    const TRun trailing = Run({"data", "import", village, image});
    EXPECT_EQ(trailing.status, 0);
    EXPECT_NE(trailing.err.find("1 bytes after the end"), std::string::npos) << trailing.err;
    EXPECT_EQ(TProjectDatabase::Open(village)->ReadStream(ts::kSearchDataStreamName), longer);
}

TEST_F(TavraCli, ImportRefusesADamagedImageSayingWhereReadingStoppedAndWritesNothing) {
    const std::string demo = Path("demo.sqlite"), village = Path("village.sqlite");
    ASSERT_EQ(Run({"demo", demo, "--objects", "16"}).status, 0);
    test::WriteVillageProject(village);
    auto project = TProjectDatabase::Open(village);
    project->WriteStream(ts::kSearchDataStreamName, {0x1C, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 1});
    project.reset();

    const auto good = *TProjectDatabase::Open(demo)->ReadStream(ts::kSearchDataStreamName);
    const auto before = FileBytes(village);
    for (std::size_t cut : {std::size_t{0}, std::size_t{7}, good.size() / 2, good.size() - 2}) {
        const std::vector<std::uint8_t> truncated(good.begin(),
                                                  good.begin() + static_cast<long>(cut));
        ts::TMemoryStream probe(truncated);
        ts::TTemplateSearchData data;
        const auto report = data.LoadFromStreamReporting(probe);
        ASSERT_FALSE(report.Ok) << cut;

        WriteBytes(Path("cut.bin"), truncated);
        const TRun run = Run({"data", "import", village, Path("cut.bin")});
        EXPECT_EQ(run.status, 1) << cut;
        EXPECT_NE(run.err.find("reading stopped at byte " + std::to_string(report.Position)),
                  std::string::npos)
            << cut << ": " << run.err;
        EXPECT_NE(run.err.find("nothing was imported"), std::string::npos) << run.err;
        EXPECT_EQ(FileBytes(village), before) << cut;
    }
}

}  // namespace
}  // namespace tavra
