// The built tavra executable: exit codes, messages and what the data commands write.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>

#include "host/project/project_database.h"
#include "model/template_search_data.h"
#include "tests/host/project_fixture.h"

namespace tavra {
namespace {

using test::FileBytes;
using test::TTempFolder;
using test::WriteBytes;

// The outcome of one run of the executable: status is the exit code, or -1 when the process did
// not exit normally (for example, killed by a signal); out and err hold everything written to
// stdout and stderr.
struct TRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Wraps arg in single quotes for the POSIX shell that std::system starts. Each embedded quote
// becomes '\'' (close the quote, an escaped quote, reopen), so it's becomes 'it'\''s'. Paths with
// spaces or quotes therefore reach the program as one unchanged argument.
std::string Quoted(const std::string& arg) {
    std::string q = "'";
    for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Copies the file's bytes into a string with no decoding, so comparisons with the UTF-8 literals
// below are byte comparisons.
std::string FileText(const std::string& path) {
    const auto bytes = FileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// The names in the folder that end in ".part", in order: temporaries left behind.
std::string PartFiles(const std::string& folder) {
    // The walk is recursive, so a temporary left in a sub-folder such as "kept" or "sub" also
    // counts. Only file names are collected, not paths.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // The size > 5 test leaves out a file named exactly ".part". Otherwise the last five
        // characters are compared.
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".part") == 0)
            names.push_back(name);
    }
    // Sorting makes the result independent of directory iteration order. Two leftovers give
    // "demo.sqlite.part|notes.txt.part", and none give the empty string.
    std::sort(names.begin(), names.end());
    std::string text;
    for (const auto& name : names) text += (text.empty() ? "" : "|") + name;
    return text;
}

// Each test gets a fresh TTempFolder, and every project, image and output file is made inside it.
class TavraCli : public testing::Test {
protected:
    // shell: commands run first in the same shell (a limit, a folder to run in).
    TRun Run(const std::vector<std::string>& args, const std::string& shell = "") {
        // The shell prefix comes first, then two environment variables. The program runs as user
        // "tester", and its settings file lives in the test folder, not the real user's. TAVRA_EXE
        // is the executable's path and is quoted like every argument.
        std::string command =
            shell + "TAVRA_USER=tester TAVRA_SETTINGS=" + Quoted(folder_.Path("settings.sqlite")) +
            " " + Quoted(TAVRA_EXE);
        for (const auto& arg : args) command += " " + Quoted(arg);
        const std::string out = folder_.Path("out.txt"), err = folder_.Path("err.txt");
        // Output goes to files in the temp folder. Each Run writes over out.txt and err.txt, so a
        // result never mixes with an earlier run's.
        command += " >" + Quoted(out) + " 2>" + Quoted(err);
        // std::system blocks until the shell ends and returns a wait status, not the exit code.
        // With a shell prefix, the status is that of the last command, the executable.
        const int raw = std::system(command.c_str());
        TRun run;
        // The status becomes the exit code only for a normal exit. A death by signal gives -1,
        // which no expected status uses.
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        run.out = FileText(out);
        run.err = FileText(err);
        return run;
    }
    std::string Path(const std::string& name) { return folder_.Path(name); }

    TTempFolder folder_;
};

// Status 2 means misuse (bad or missing arguments), 1 means failure on well-formed arguments, and
// 0 means success.
TEST_F(TavraCli, ExitCodesSayWhetherItWorkedFailedOrWasMisused) {
    const std::string demo = Path("demo.sqlite"), village = Path("village.sqlite");
    const std::string text = Path("notes.txt"), missing = Path("missing.sqlite");
    const std::string damaged = Path("damaged.sqlite");
    // Two copies of the same project: village stays valid, and damaged gets a broken search data
    // stream.
    test::WriteVillageProject(village);
    test::WriteVillageProject(damaged);
    // The stream is replaced with three bytes. The "damaged" case expects reading to stop at byte
    // 3, at the end of these bytes.
    TProjectDatabase::Open(damaged)->WriteStream(ts::kSearchDataStreamName, {0x1C, 0x01, 5});
    // A plain text file that every command must refuse as a project and must not change.
    WriteBytes(text, {'h', 'i', '\n'});
    const std::string empty = Path("empty.bin");  // search data without templates
    // This image is used with text as the project, so the "not an SQLite database" failure must
    // come from the project, not from the image.
    WriteBytes(empty, {0x1C, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 1});
    // err is a substring looked for in stderr. For the success cases it is "", which find matches
    // at position 0, so only the separate empty-stderr check applies.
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
        {{"data", "import", text, empty}, 1, "not an SQLite database"},
        {{"data", "show", damaged}, 1, "damaged: reading stopped at byte 3"},
        {{"demo", demo, "--objects", "30"}, 0, ""},
        {{"data", "show", demo}, 0, ""},
    };
    for (const auto& c : cases) {
        std::string line;
        // The joined arguments label failures, so a broken case can be told apart from the others.
        for (const auto& a : c.args) line += a + " ";
        const TRun run = Run(c.args);
        EXPECT_EQ(run.status, c.status) << line << "\n" << run.err;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << line << "\n" << run.err;
        if (c.status == 1) {  // a clear one-line error
            // Exactly one newline: the message is a single terminated line, with no trace or extra
            // output.
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << line << run.err;
        }
        if (c.status == 0) {
            // A successful command writes nothing to stderr.
            EXPECT_EQ(run.err, "") << line;
        }
    }
    // Failing commands leave no trace. The export that failed for lack of search data created no
    // out.bin, the text file is unchanged, and neither show nor import created the missing
    // project.
    EXPECT_FALSE(std::filesystem::exists(Path("out.bin")));
    EXPECT_EQ(FileText(text), "hi\n");
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(TavraCli, SearchTakesAFieldGivenTwiceAsSeveralValuesOfIt) {
    const std::string demo = Path("demo.sqlite");
    // ASSERT stops the test if the demo project cannot be built, since every search below needs
    // it.
    ASSERT_EQ(Run({"demo", demo, "--objects", "200"}).status, 0);
    // The condition of the one table query that --explain prints for the values.
    const auto condition = [&](std::vector<std::string> values) {
        std::vector<std::string> args{"search", demo, "Адрес здания"};
        args.insert(args.end(), values.begin(), values.end());
        args.push_back("--explain");
        const TRun run = Run(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;
        // --explain must print exactly one line, and the condition is the text after its last tab
        // without the trailing newline. For "x\tC\n": size 5, rfind gives 1, so substr(2, 2) is
        // "C".
        return run.out.substr(run.out.rfind('\t') + 1, run.out.size() - run.out.rfind('\t') - 2);
    };
    // The field name is matched regardless of letter case ("дом" works like "Дом"), and "< пусто
    // >" becomes IS NULL. The three values are ORed in the order given, inside one pair of
    // parentheses.
    EXPECT_EQ(condition({"Дом=7", "дом=8", "Дом=< пусто >"}),
              R"(((t."HOUSE"='7') OR (t."HOUSE"='8') OR (t."HOUSE" IS NULL)))");
    // A lookup field: every code of each name.
    const std::string mira = condition({"Улица=проспект Мира"});
    const std::string lenin = condition({"Улица=улица Ленина"});
    // Joining drops mira's closing parenthesis and lenin's opening one. So "(A)" and "(B)" must
    // give "(A OR B)": one flat OR list, with the codes of each name in order.
    EXPECT_EQ(condition({"Улица=проспект Мира", "Улица=улица Ленина"}),
              mira.substr(0, mira.size() - 1) + " OR " + lenin.substr(1));

    // The count is read as the number after the first ": " in stdout; stoi stops at the newline.
    const auto count = [&](std::vector<std::string> values) {
        std::vector<std::string> args{"search", demo, "Адрес здания"};
        args.insert(args.end(), values.begin(), values.end());
        args.push_back("--count");
        const TRun run = Run(args);
        EXPECT_EQ(run.status, 0) << run.err;
        return std::stoi(run.out.substr(run.out.find(": ") + 2));
    };
    const int seven = count({"Дом=7"}), eight = count({"Дом=8"});
    // Both counts must be positive, or the sum check below would pass trivially as 0 + 0.
    ASSERT_GT(seven, 0);
    ASSERT_GT(eight, 0);
    // A house cannot be both 7 and 8, so the OR of the two values must find exactly the sum.
    EXPECT_EQ(count({"Дом=7", "Дом=8"}), seven + eight);

    // A name that is no entry is refused with the similar ones, also when another value is good.
    const TRun refused =
        Run({"search", demo, "Адрес здания", "Улица=проспект Мира", "Улица=проспект"});
    // One bad value refuses the whole search with status 1, even though the other value is a good
    // name.
    EXPECT_EQ(refused.status, 1);
    // rfind with start position 0 only looks at the beginning, so comparing with 0 is a
    // starts-with test. The similar names that follow are not fixed.
    EXPECT_EQ(refused.err.rfind("В справочнике streets поля «Улица» нет значения «проспект». "
                                "Похожие: «",
                                0),
              0u)
        << refused.err;
    // The refusal, with its list of similar names, is still one line.
    EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1) << refused.err;
}

TEST_F(TavraCli, DemoWritesTheCityAndShowListsItsSearchData) {
    const std::string demo = Path("demo.sqlite");
    const TRun made = Run({"demo", demo, "--objects", "100"});
    ASSERT_EQ(made.status, 0) << made.err;
    // stdout reports the number of buildings that --objects asked for.
    EXPECT_NE(made.out.find("100 buildings"), std::string::npos) << made.out;
    // The user running the command (tester, from TAVRA_USER) holds right 2 in the new project.
    EXPECT_EQ(TProjectDatabase::Open(demo)->HasRight("tester", 2), true);

    const TRun shown = Run({"data", "show", demo});
    ASSERT_EQ(shown.status, 0) << shown.err;
    // Each expected line is looked for anywhere in the output; their order is not checked.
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

    // The exported file must hold exactly the bytes of the stored stream, with nothing added or
    // converted.
    ASSERT_EQ(Run({"data", "export", demo, image}).status, 0);
    const auto stored = TProjectDatabase::Open(demo)->ReadStream(ts::kSearchDataStreamName);
    EXPECT_EQ(FileBytes(image), stored);

    const TRun imported = Run({"data", "import", village, image});
    ASSERT_EQ(imported.status, 0) << imported.err;
    // Import reports how many templates and usages it read, and the village then stores the same
    // stream as the demo.
    EXPECT_NE(imported.out.find("3 templates and 4 usages"), std::string::npos) << imported.out;
    EXPECT_EQ(TProjectDatabase::Open(village)->ReadStream(ts::kSearchDataStreamName), stored);

    // Bytes after the image do not damage it; they are kept and mentioned.
    auto longer = *stored;
    // One extra byte after a complete image must not make the import fail. The import warns about
    // it on stderr with the byte count and stores the longer bytes whole.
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
    // The village first gets a small image of its own, so its search data stream already exists
    // before the failing imports.
    auto project = TProjectDatabase::Open(village);
    project->WriteStream(ts::kSearchDataStreamName, {0x1C, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 1});
    // Resetting closes the database before the command runs and before the whole file's bytes are
    // taken for comparison.
    project.reset();

    const auto good = *TProjectDatabase::Open(demo)->ReadStream(ts::kSearchDataStreamName);
    const auto before = FileBytes(village);
    // Four cut lengths (empty, 7 bytes, half, all but two bytes), each too short to be a whole
    // image.
    for (std::size_t cut : {std::size_t{0}, std::size_t{7}, good.size() / 2, good.size() - 2}) {
        const std::vector<std::uint8_t> truncated(good.begin(),
                                                  good.begin() + static_cast<long>(cut));
        // The library's own loader runs on the same bytes to learn where reading stops. The
        // command must report that same position, so no offset is written into the test.
        ts::TMemoryStream probe(truncated);
        ts::TTemplateSearchData data;
        const auto report = data.LoadFromStreamReporting(probe);
        // A cut that loaded would make the rest of the check meaningless, so the test stops there.
        ASSERT_FALSE(report.Ok) << cut;

        WriteBytes(Path("cut.bin"), truncated);
        const TRun run = Run({"data", "import", village, Path("cut.bin")});
        EXPECT_EQ(run.status, 1) << cut;
        EXPECT_NE(run.err.find("reading stopped at byte " + std::to_string(report.Position)),
                  std::string::npos)
            << cut << ": " << run.err;
        EXPECT_NE(run.err.find("nothing was imported"), std::string::npos) << run.err;
        // The whole project file is compared byte for byte: nothing at all was written.
        EXPECT_EQ(FileBytes(village), before) << cut;
    }
}

TEST_F(TavraCli, JsonExportImportsBackToTheSameBytes) {
    const std::string demo = Path("demo.sqlite"), village = Path("village.sqlite");
    const std::string json = Path("search.json");
    ASSERT_EQ(Run({"demo", demo, "--objects", "16"}).status, 0);
    test::WriteVillageProject(village);
    const auto stored = *TProjectDatabase::Open(demo)->ReadStream(ts::kSearchDataStreamName);

    const TRun exported = Run({"data", "export", "--json", demo, json});
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.err, "");
    const std::string text = FileText(json);
    // The text starts with these exact lines and uses a two-space indent.
    EXPECT_EQ(text.rfind("{\n  \"formatVersion\": 284,\n  \"adminOnly\": true,\n", 0), 0u) << text;
    EXPECT_EQ(text.back(), '\n');
    for (const char* line : {
             "      \"name\": \"Объекты на улице\",\n",
             "        \"key\": \"U\",\n",
             "          \"partialMode\": \"wordStart\"\n",
             "            \"castRequired\"\n",
         })
        EXPECT_NE(text.find(line), std::string::npos) << line;
    // No temporary named with ".tavra-" is left in the folder after the export. This walk is not
    // recursive.
    for (const auto& entry : std::filesystem::directory_iterator(Path("")))
        EXPECT_EQ(entry.path().string().find(".tavra-"), std::string::npos) << entry.path();

    const TRun imported = Run({"data", "import", village, json});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_NE(imported.out.find("3 templates and 4 usages"), std::string::npos) << imported.out;
    // A JSON image imports into the same binary stream bytes as the demo's own. Import needs no
    // option to tell JSON from a binary image.
    EXPECT_EQ(TProjectDatabase::Open(village)->ReadStream(ts::kSearchDataStreamName), stored);

    // Exporting again gives the same text; the project itself is never the target.
    ASSERT_EQ(Run({"data", "export", village, json, "--json"}).status, 0);
    EXPECT_EQ(FileText(json), text);
    const auto project = FileBytes(demo);
    // Exporting onto the project's own file is refused with status 1, and the project keeps its
    // bytes.
    const TRun onItself = Run({"data", "export", "--json", demo, demo});
    EXPECT_EQ(onItself.status, 1);
    EXPECT_NE(onItself.err.find("is the project itself"), std::string::npos) << onItself.err;
    EXPECT_EQ(FileBytes(demo), project);
    // Import takes no --json option; giving one is misuse, status 2.
    EXPECT_EQ(Run({"data", "import", "--json", village, json}).status, 2);
}

TEST_F(TavraCli, ImportRefusesJsonNamingTheMemberAndLeavesTheProjectAlone) {
    using Json = nlohmann::ordered_json;
    const std::string demo = Path("demo.sqlite"), village = Path("village.sqlite");
    ASSERT_EQ(Run({"demo", demo, "--objects", "16"}).status, 0);
    ASSERT_EQ(Run({"data", "export", "--json", demo, Path("good.json")}).status, 0);
    const std::string good = FileText(Path("good.json"));
    test::WriteVillageProject(village);
    auto project = TProjectDatabase::Open(village);
    project->WriteStream(ts::kSearchDataStreamName, {0x1C, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 1});
    project.reset();
    const auto before = FileBytes(village);

    const std::string sixteen = "ОЧЕНЬ_ДЛИННЫЙ_ID";  // 16 cp1251 bytes, 31 in UTF-8
    // change edits the parsed good export; expected is the message text that must follow "file: ".
    const struct Case {
        std::function<void(Json&)> change;
        const char* expected;  // in the message, after the file name
    } cases[] = {
        {[](Json& j) { j.erase("formatVersion"); }, "formatVersion: missing"},
        {[](Json& j) { j["formatVersion"] = 65536; }, "formatVersion: 65536 is out of range"},
        {[](Json& j) { j["adminOnly"] = 1; }, "adminOnly: expected true or false, found a number"},
        {[](Json& j) { j["templates"] = Json::object(); }, "templates: expected a list"},
        {[](Json& j) { j["templates"][0].erase("name"); }, "templates[0].name: missing"},
        {[](Json& j) { j["templates"][2]["colour"] = "red"; },
         "templates[2].colour: unknown member"},
        {[](Json& j) { j["templates"][0]["name"] = "搜索"; }, "templates[0].name: the character"},
        {[](Json& j) { j["templates"][0]["hotKey"]["key"] = 256; },
         "templates[0].hotKey.key: 256 is out of range"},
        {[](Json& j) { j["templates"][0]["hotKey"]["key"] = "Ctrl"; },
         "templates[0].hotKey.key: unknown key name"},
        {[](Json& j) { j["templates"][0]["hotKey"].erase("alt"); },
         "templates[0].hotKey.alt: missing"},
        {[](Json& j) { j["templates"][1]["hotKey"] = 1.5; },
         "templates[1].hotKey: expected a whole number, found a number with a fraction"},
        {[](Json& j) { j["templates"][0]["icon"] = "Qk0*"; },
         "templates[0].icon: not valid base64"},
        {[](Json& j) { j["templates"][0]["icon"] = "aGVsbG8="; },
         "templates[0].icon: not the image of a BMP file"},
        {[](Json& j) { j["templates"][1]["fields"][0]["lookup"]["table"] = 5; },
         "templates[1].fields[0].lookup.table: expected text, found a number"},
        {[](Json& j) { j["templates"][1]["fields"][0]["lookup"]["table"] = "types.DB"; },
         "templates[1].fields[0].lookup.table: a \".db\" extension"},
        {[](Json& j) { j["templates"][0]["fields"][1]["name"] = std::string("Дом\0", 7); },
         "templates[0].fields[1].name: a field name cannot hold"},
        {[](Json& j) { j["templates"][0]["fields"][2]["searchable"] = "no"; },
         "templates[0].fields[2].searchable: expected true or false, found text"},
        {[&](Json& j) { j["usages"][3]["layer"] = sixteen; },
         "usages[3].layer: \"ОЧЕНЬ_ДЛИННЫЙ_ID\" has 16 characters; IDs keep at most 15"},
        {[&](Json& j) { j["usages"][1]["links"][4]["table"] = sixteen; },
         "usages[1].links[4].table: \"ОЧЕНЬ_ДЛИННЫЙ_ID\" has 16"},
        {[](Json& j) { j["usages"][1]["links"][2]["options"][1] = "fuzzy"; },
         "usages[1].links[2].options[1]: unknown option \"fuzzy\""},
        {[](Json& j) { j["usages"][1]["links"][2]["otherOptionBits"] = 2; },
         "usages[1].links[2].otherOptionBits: bits 1, 2 and 4"},
        {[](Json& j) { j["usages"][1]["links"][2]["partialMode"] = "middle"; },
         "usages[1].links[2].partialMode: unknown partial mode \"middle\""},
        {[](Json& j) { j["usages"][1]["links"][2]["partialMode"] = -1; },
         "usages[1].links[2].partialMode: -1 is out of range: from 0 to 255"},
        {[](Json& j) { j["usages"][0]["links"][0].erase("column"); },
         "usages[0].links[0].column: missing"},
        {[](Json& j) { j["comment"] = "старый"; }, "comment: unknown member"},
    };
    // Raw-text cases that editing parsed JSON cannot produce: cut text, a syntax error, and a
    // member given twice, which a parsed object cannot hold.
    const struct TextCase {
        std::string text;
        const char* expected;
    } textCases[] = {
        {good.substr(0, good.size() / 2), "invalid JSON at line"},
        {"{\n  \"formatVersion\": 284,\n  \"adminOnly\": tru\n}",
         "invalid JSON at line 3, column 19: syntax error"},
        {"{\"formatVersion\": 284, \"adminOnly\": true, \"formatVersion\": 284}",
         "formatVersion: given twice"},
        {[&] {
             std::string twice = good;
             const std::string layer = "\"layer\": \"PARCELS\",";
             // A second "layer" member is inserted right after the first "layer": "PARCELS" in the
             // text. The expected message places this duplicate at usages[3].
             twice.replace(twice.find(layer), layer.size(), layer + "\"layer\": \"ROADS\",");
             return twice;
         }(),
         "usages[3].layer: given twice"},
    };
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& c : cases) {
        // Each case reparses the good text, so the edits do not add up from one case to the next.
        Json j = Json::parse(good);
        c.change(j);
        files.emplace_back(j.dump(2), c.expected);
    }
    for (const auto& c : textCases) files.emplace_back(c.text, c.expected);

    const std::string file = Path("bad.json");
    for (const auto& [text, expected] : files) {
        WriteBytes(file, std::vector<std::uint8_t>(text.begin(), text.end()));
        const TRun run = Run({"data", "import", village, file});
        EXPECT_EQ(run.status, 1) << expected;
        EXPECT_NE(run.err.find(file + ": " + expected), std::string::npos) << expected << "\n"
                                                                           << run.err;
        EXPECT_NE(run.err.find("; nothing was imported"), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(FileBytes(village), before) << expected;
    }
}

TEST_F(TavraCli, ExportNeverWritesOverTheProjectItReadsWhateverItIsCalled) {
    const std::string demo = Path("demo.sqlite");
    ASSERT_EQ(Run({"demo", demo, "--objects", "16"}).status, 0);
    // A symbolic link and a hard link both reach the demo's file. "sub" lets paths go through ".."
    // back to it.
    std::filesystem::create_symlink(demo, Path("link.sqlite"));
    std::filesystem::create_hard_link(demo, Path("hard.sqlite"));
    std::filesystem::create_directory(Path("sub"));
    const auto before = FileBytes(demo);
    // shell changes into the temp folder, so relative names such as "demo.sqlite" refer to the
    // same file.
    const struct Case {
        std::string project, file, shell;
    } cases[] = {
        {demo, demo, ""},
        {demo, Path("link.sqlite"), ""},
        {Path("link.sqlite"), demo, ""},
        {demo, Path("hard.sqlite"), ""},
        {demo, Path("sub/../demo.sqlite"), ""},
        {"demo.sqlite", demo, "cd " + Quoted(Path("")) + " && "},
        {demo, "./sub/../demo.sqlite", "cd " + Quoted(Path("")) + " && "},
    };
    // Every case is tried in both formats; for JSON, --json is inserted right after "export".
    for (const auto& c : cases)
        for (const bool json : {false, true}) {
            std::vector<std::string> args{"data", "export", c.project, c.file};
            if (json) args.insert(args.begin() + 2, "--json");
            const std::string line = c.project + " -> " + c.file + (json ? " (JSON)" : "");
            const TRun run = Run(args, c.shell);
            EXPECT_EQ(run.status, 1) << line;
            // The message names the file as given on the command line, not as resolved.
            EXPECT_EQ(run.err, c.file + " is the project itself; export to another file\n") << line;
            EXPECT_EQ(FileBytes(demo), before) << line;
        }
    // The symbolic link is still a link and was not replaced by a regular file.
    EXPECT_TRUE(std::filesystem::is_symlink(Path("link.sqlite")));
    // No ".part" temporary is left, even though every export was refused.
    EXPECT_EQ(PartFiles(Path("")), "");
}

TEST_F(TavraCli, ExportReplacesTheOldFileOnlyWithAWholeNewOneAndWritesThroughLinks) {
    const std::string demo = Path("demo.sqlite");
    ASSERT_EQ(Run({"demo", demo, "--objects", "16"}).status, 0);
    const std::string old = "the export of last week\n";
    // A file size limit stands in for a full disk: the new image cannot be written whole.
    const std::string fullDisk = "trap '' XFSZ; ulimit -f 1; ";
    for (const bool json : {false, true}) {
        const std::string file = Path(json ? "search.json" : "search.bin");
        WriteBytes(file, std::vector<std::uint8_t>(old.begin(), old.end()));
        std::vector<std::string> args{"data", "export", demo, file};
        if (json) args.insert(args.begin() + 2, "--json");
        const TRun run = Run(args, fullDisk);
        EXPECT_EQ(run.status, 1) << file;
        // The error names the target file, and the old file keeps its old text: no half-written
        // replacement.
        EXPECT_EQ(run.err, "Cannot write " + file + ": File too large\n");
        EXPECT_EQ(FileText(file), old);
        EXPECT_EQ(PartFiles(Path("")), "");
    }

    // A link keeps pointing at the file, which gets the new image.
    std::filesystem::create_directory(Path("kept"));
    WriteBytes(Path("kept/search.bin"), std::vector<std::uint8_t>(old.begin(), old.end()));
    // The link's relative target is resolved from the link's own folder, so latest.bin points at
    // kept/search.bin.
    std::filesystem::create_symlink("kept/search.bin", Path("latest.bin"));
    const TRun run = Run({"data", "export", demo, Path("latest.bin")});
    ASSERT_EQ(run.status, 0) << run.err;
    // The export wrote through the link: the link is still a link, and the file it points at holds
    // the new image.
    EXPECT_TRUE(std::filesystem::is_symlink(Path("latest.bin")));
    EXPECT_EQ(FileBytes(Path("kept/search.bin")),
              TProjectDatabase::Open(demo)->ReadStream(ts::kSearchDataStreamName));
    EXPECT_EQ(PartFiles(Path("")), "");
}

TEST_F(TavraCli, DemoReplacesOnlyADemoProjectUnlessForced) {
    const std::string demo = Path("demo.sqlite"), village = Path("village.sqlite");
    const std::string notes = Path("notes.txt"), folder = Path("folder");
    ASSERT_EQ(Run({"demo", demo, "--objects", "16"}).status, 0);
    test::WriteVillageProject(village);
    WriteBytes(notes, {'h', 'i', '\n'});
    std::filesystem::create_directory(folder);
    // Files of the user's that an older demo took for its own temporaries.
    WriteBytes(demo + ".part", {'m', 'i', 'n', 'e'});
    WriteBytes(notes + ".part", {'m', 'i', 'n', 'e'});
    const auto villageBefore = FileBytes(village);

    // Refusals have exact stderr text, status 1 and nothing on stdout.
    const struct Refused {
        std::vector<std::string> args;
        std::string err;
    } refused[] = {
        {{"demo", notes},
         notes + " exists and is not a demo project; nothing was written "
                 "(--force replaces it)\n"},
        {{"demo", village, "--objects", "10"},
         village + " exists and is not a demo project; nothing was written (--force replaces "
                   "it)\n"},
        {{"demo", folder}, folder + " is a folder; give the project file's name\n"},
        {{"demo", folder, "--force"}, folder + " is a folder; give the project file's name\n"},
    };
    for (const auto& r : refused) {
        const TRun run = Run(r.args);
        EXPECT_EQ(run.status, 1) << r.err;
        EXPECT_EQ(run.err, r.err);
        EXPECT_EQ(run.out, "");
    }
    // Compared, not printed: a project written over it would fill the screen.
    EXPECT_TRUE(FileText(notes) == "hi\n") << "notes.txt was written over";
    EXPECT_TRUE(FileBytes(village) == villageBefore) << "the village was written over";
    // Nothing was created inside the folder, with or without --force.
    EXPECT_TRUE(std::filesystem::is_empty(folder));

    // A demo project is written over as before, and --force writes over anything.
    const TRun again = Run({"demo", demo, "--objects", "20"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find("20 buildings"), std::string::npos) << again.out;
    const TRun forced = Run({"demo", notes, "--force", "--objects", "10"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    // --force replaced the text file with a project that has 2 maps.
    EXPECT_EQ(TProjectDatabase::Open(notes)->Maps().size(), 2u);

    EXPECT_EQ(FileText(demo + ".part"), "mine");
    EXPECT_EQ(FileText(notes + ".part"), "mine");
    // The user's two ".part" files are the only ones left; the demo runs above left no temporaries
    // of their own.
    EXPECT_EQ(PartFiles(Path("")), "demo.sqlite.part|notes.txt.part");
}

TEST_F(TavraCli, DemoRunsOnOnePathNeverShareATemporaryAndAStoppedOneLeavesNone) {
    // Two at once: each writes its own temporary and the last rename wins.
    const std::string city = Path("city.sqlite");
    // Both runs append stderr to two.err, so the messages of both are kept for the failure
    // message.
    const std::string one = "TAVRA_USER=tester " + Quoted(TAVRA_EXE) + " demo " + Quoted(city) +
                            " --objects 20000 >/dev/null 2>>" + Quoted(Path("two.err"));
    // The first run goes to the background and $! keeps its pid, and the second runs in the
    // foreground. wait $first yields the first's exit status, and both statuses are written as
    // "first second".
    const std::string both = one + " & first=$!; " + one + "; second=$?; wait $first; echo $? " +
                             "$second >" + Quoted(Path("two.status"));
    // std::system returns the status of the final echo, so 0 only shows that the shell line ran.
    ASSERT_EQ(std::system(both.c_str()), 0);
    EXPECT_EQ(FileText(Path("two.status")), "0 0\n") << FileText(Path("two.err"));
    // The survivor of the two renames is a complete project with 2 maps.
    EXPECT_EQ(TProjectDatabase::Open(city)->Maps().size(), 2u);
    EXPECT_EQ(PartFiles(Path("")), "");

    // Stopped while it writes: its temporary goes with it.
    const std::string stopped = Path("stopped.sqlite");
    // fork and execl run tavra directly, with no shell in between, so SIGTERM below reaches tavra
    // itself, not a shell.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        execl(TAVRA_EXE, TAVRA_EXE, "demo", stopped.c_str(), "--objects", "2000000",
              static_cast<char*>(nullptr));
        // _exit(127) ends the child if execl fails, without running the parent's exit handlers or
        // test teardown in the child.
        _exit(127);
    }
    // The loop polls for a ".part" file for at most 200 × 20 ms = 4 s.
    for (int i = 0; i < 200 && PartFiles(Path("")).empty(); ++i) usleep(20'000);
    const std::string writing = PartFiles(Path(""));
    // The run gets 200 ms more of writing before SIGTERM.
    usleep(200'000);
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    // The temporary's name starts with the target's name and a dot, such as "stopped.sqlite.",
    // then more text.
    EXPECT_NE(writing.find("stopped.sqlite."), std::string::npos) << writing;
    // The process ended by SIGTERM, not by a normal exit. Even so, its temporary is gone and no
    // target file was created.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(PartFiles(Path("")), "");
    EXPECT_FALSE(std::filesystem::exists(stopped));
}

TEST_F(TavraCli, ImportAndOpenRefuseWhatIsNoImageOrProjectInWordsForAPerson) {
    const std::string demo = Path("demo.sqlite"), village = Path("village.sqlite");
    ASSERT_EQ(Run({"demo", demo, "--objects", "16"}).status, 0);
    ASSERT_EQ(Run({"data", "export", demo, Path("good.bin")}).status, 0);
    test::WriteVillageProject(village);
    std::filesystem::create_directory(Path("folder"));
    // Sparse: one byte past the limit costs no disk.
    WriteBytes(Path("huge.bin"), {0x1C, 0x01});
    // (64u << 20) + 1 = 67108864 + 1 = 67108865 bytes, one past 64 MB, as the expected message
    // says. resize_file extends the file with zero bytes.
    std::filesystem::resize_file(Path("huge.bin"), (64u << 20) + 1);
    const auto before = FileBytes(village);
    const struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"data", "import", village, "/dev/zero"},
         "Cannot read /dev/zero: it is not a regular file\n"},
        {{"data", "import", village, Path("folder")},
         "Cannot read " + Path("folder") + ": it is a folder\n"},
        {{"data", "import", village, Path("huge.bin")},
         "Cannot read " + Path("huge.bin") +
             ": it has 67108865 bytes, more than search data ever takes (at most 64 MB)\n"},
        {{"data", "import", Path("folder"), Path("good.bin")},
         "Cannot open " + Path("folder") + ": it is a folder, not a project file\n"},
        {{"data", "show", Path("folder")},
         "Cannot open " + Path("folder") + ": it is a folder, not a project file\n"},
        {{"data", "export", Path("folder"), Path("out.bin")},
         "Cannot open " + Path("folder") + ": it is a folder, not a project file\n"},
    };
    for (const auto& c : cases) {
        // A memory limit, so that reading a device without end fails instead of taking the
        // machine.
        const TRun run = Run(c.args, "ulimit -v 4000000; ");
        EXPECT_EQ(run.status, 1) << c.err;
        EXPECT_EQ(run.err, c.err);
        // Each refusal leaves the village project byte for byte unchanged.
        EXPECT_EQ(FileBytes(village), before) << c.err;
    }
    // Export from a folder created no output file.
    EXPECT_FALSE(std::filesystem::exists(Path("out.bin")));
}

TEST_F(TavraCli, ImportOfAnImageWithoutTheAdministratorFlagSaysTheDataIsOpenToEveryone) {
    const std::string demo = Path("demo.sqlite"), village = Path("village.sqlite");
    ASSERT_EQ(Run({"demo", demo, "--objects", "16"}).status, 0);
    test::WriteVillageProject(village);
    const auto image = *TProjectDatabase::Open(demo)->ReadStream(ts::kSearchDataStreamName);
    // The last byte of the demo image is 1; the second case drops exactly this byte.
    ASSERT_EQ(image.back(), 1);  // the demo's data is for administrators
    const struct Case {
        std::vector<std::uint8_t> image;
        std::string out;  // after the "Imported" line
        const char* editing;
    } cases[] = {
        {image, "", "Editing: database administrators only"},
        {std::vector<std::uint8_t>(image.begin(), image.end() - 1),
         "Every user may edit the imported search data: " + Path("image.bin") +
             " ends before the administrator flag\n",
         "Editing: every user"},
    };
    for (const auto& c : cases) {
        WriteBytes(Path("image.bin"), c.image);
        const TRun run = Run({"data", "import", village, Path("image.bin")});
        EXPECT_EQ(run.status, 0) << run.err;
        // stdout must be exactly the "Imported" line followed by c.out. It is empty for the whole
        // image and a note for the image cut before the flag.
        EXPECT_EQ(run.out, "Imported 3 templates and 4 usages into " + village + "\n" + c.out);
        EXPECT_EQ(run.err, "");
        // show reports the editing right stored by each import.
        EXPECT_NE(Run({"data", "show", village}).out.find(c.editing), std::string::npos)
            << c.editing;
    }
}

TEST_F(TavraCli, SearchSaysWhichUsageItSkippedBecauseItsLayerIsGone) {
    const std::string demo = Path("demo.sqlite");
    ASSERT_EQ(Run({"demo", demo, "--objects", "200"}).status, 0);
    const std::vector<std::string> search{"search", demo, "Объекты на улице", "Улица=улица Ленина"};
    // An empty option runs the plain search with no option added.
    const auto with = [&](const char* option) {
        auto args = search;
        if (*option) args.push_back(option);
        return Run(args);
    };
    const TRun whole = with("--count");
    ASSERT_EQ(whole.status, 0);
    EXPECT_EQ(whole.err, "");

    // The PARCELS layer is removed from the project's tables: its objects, its semantic tables,
    // then the layer row.
    TProjectDatabase::Open(demo)->Connection().Exec(
        "DELETE FROM tavra_objects WHERE layer_id = 'PARCELS';"
        "DELETE FROM tavra_sem_tables WHERE layer_id = 'PARCELS';"
        "DELETE FROM tavra_layers WHERE id = 'PARCELS';");
    const std::string skipped =
        "Пропущено применение шаблона «Объекты на улице» к слою «PARCELS»: слоя нет в проекте\n";
    // In each mode the missing layer yields one stderr line with exit 0, and no output mentions
    // PARCELS.
    for (const char* option : {"--count", "--explain", ""}) {
        const TRun run = with(option);
        EXPECT_EQ(run.status, 0) << option;
        EXPECT_EQ(run.err, skipped) << option;
        EXPECT_EQ(run.out.find("PARCELS"), std::string::npos) << option;
    }
    // The buildings are still searched and found.
    const TRun buildings = with("--count");
    const int found = std::stoi(buildings.out.substr(buildings.out.find(": ") + 2));
    EXPECT_GT(found, 0);
    // The count stays positive but drops below the whole count, so the parcels did add found
    // objects before the deletion.
    EXPECT_LT(found, std::stoi(whole.out.substr(whole.out.find(": ") + 2)));
}

TEST_F(TavraCli, RightsAreListedGivenAndTaken) {
    const std::string village = Path("village.sqlite");
    test::WriteVillageProject(village);
    const auto lines = [&] {
        const TRun run = Run({"rights", village});
        EXPECT_EQ(run.status, 0) << run.err;
        return run.out;
    };
    const std::string users = "Users of " + village;
    // Each user is listed with an optional quoted name and their rights, and right 2 is labelled.
    EXPECT_EQ(lines(), users + " (2):\n" +
                           "  guest: 1\n"
                           "  tester \"Тестовый\": 2 (database administrator)\n");

    const struct Step {
        std::vector<std::string> args;
        const char* out;
    } steps[] = {
        {{"rights", "grant", village, "guest"}, "guest now holds right 2 (database administrator)"},
        {{"rights", "grant", village, "guest"}, "guest already holds right 2"},
        {{"rights", "grant", village, "Новиков"}, "Новиков now holds right 2"},
        {{"rights", "revoke", village, "tester"}, "tester no longer holds right 2"},
        {{"rights", "revoke", village, "tester"}, "tester did not hold right 2"},
    };
    // Each step exits 0, including a grant to a user who already holds the right and a revoke from
    // one who does not.
    for (const auto& s : steps) {
        const TRun run = Run(s.args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find(s.out), std::string::npos) << s.out << "\n" << run.out;
    }
    // A repeated grant says that nothing changed.
    EXPECT_NE(Run({"rights", "grant", village, "guest"}).out.find("nothing changed"),
              std::string::npos);
    // The list now has 3 users, one of whom had no entry before the grant. tester is still listed
    // with "no rights".
    EXPECT_EQ(lines(), users + " (3):\n" +
                           "  guest: 1, 2 (database administrator)\n"
                           "  tester \"Тестовый\": no rights\n"
                           "  Новиков: 2 (database administrator)\n");

    // The bytes are taken before the misuse cases, none of which may change the project.
    const auto before = FileBytes(village);
    const struct Misuse {
        std::vector<std::string> args;
        int status;
        const char* err;
    } misuses[] = {
        {{"rights"}, 2, "no PROJECT"},
        {{"rights", "grant", village}, 2, "grant takes PROJECT and USER"},
        {{"rights", "revoke", village, ""}, 2, "USER is empty"},
        {{"rights", village, "extra"}, 2, "unexpected argument \"extra\""},
        {{"rights", "grant", Path("missing.sqlite"), "guest"}, 1, "no such file"},
    };
    // Misuse gives status 2, and failure on a missing project gives status 1.
    for (const auto& m : misuses) {
        const TRun run = Run(m.args);
        EXPECT_EQ(run.status, m.status) << m.err;
        EXPECT_NE(run.err.find(m.err), std::string::npos) << m.err << "\n" << run.err;
    }
    EXPECT_EQ(FileBytes(village), before);
    // A grant on a missing project did not create the file.
    EXPECT_FALSE(std::filesystem::exists(Path("missing.sqlite")));
}

}  // namespace
}  // namespace tavra
