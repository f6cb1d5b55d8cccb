#include "host/project/project_database.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "host/project/data_type_codes.h"
#include "host/project/ole_date.h"
#include "host/project/project_schema.h"
#include "platform/errors.h"
#include "tests/host/project_fixture.h"

namespace tavra {
namespace {

using test::FileBytes;
using test::TTempFolder;
using test::WriteBytes;
using test::WriteVillageProject;

// Gives the error text when opening fails and "(opened)" when it succeeds; a project that opens is
// dropped at once.
std::string OpenError(const std::string& path) {
    try {
        TProjectDatabase::Open(path);
    } catch (const ts::EError& e) {
        return e.what();
    }
    return "(opened)";
}

// One value of a one-row query.
std::string Scalar(TProjectDatabase& project, const std::string& sql) {
    auto s = project.PrepareQuery(sql, {});
    // "(no row)" and "NULL" are kept apart from an empty text result, so a test can tell the three
    // cases apart.
    if (!s.Step()) return "(no row)";
    return s.IsNull(0) ? "NULL" : s.Text(0);
}

TEST(ProjectOpen, RefusesFilesThatAreNotProjectsWithOneLineAndWritesNothing) {
    TTempFolder folder;
    // make builds whatever the case needs at the path, and expected is a fragment that the
    // one-line error must contain.
    struct Case {
        const char* name;
        void (*make)(const std::string& path);
        const char* expected;
    } cases[] = {
        {"missing", [](const std::string&) {}, "no such file"},
        {"text",
         [](const std::string& p) {
             WriteBytes(p, {'h', 'e', 'l', 'l', 'o', '\n'});
         },
         "not an SQLite database"},
        {"random bytes",
         [](const std::string& p) { WriteBytes(p, std::vector<std::uint8_t>(4096, 0xA5)); },
         "not an SQLite database"},
        {"other database",
         [](const std::string& p) {
             // A valid SQLite file that holds only a foreign table.
             TSqliteConnection c(p, TSqliteConnection::Mode::CreateNew);
             c.Exec("CREATE TABLE notes (id INTEGER, text TEXT)");
         },
         "it has no host tables"},
        {"host table missing",
         [](const std::string& p) {
             // A valid project with one host table dropped, so the check must cover every host
             // table and not just look for any one of them.
             WriteVillageProject(p);
             TSqliteConnection c(p, TSqliteConnection::Mode::OpenExisting);
             c.Exec("DROP TABLE tavra_streams");
         },
         "the host table tavra_streams is missing"},
        {"newer schema",
         [](const std::string& p) {
             WriteVillageProject(p);
             TSqliteConnection c(p, TSqliteConnection::Mode::OpenExisting);
             c.Exec("UPDATE tavra_schema SET version = 99");
         },
         "written by a newer Tavra host"},
        // The version is 64 bits wide: one past 32 bits must not wrap into version 1.
        {"schema past 32 bits",
         [](const std::string& p) {
             WriteVillageProject(p);
             TSqliteConnection c(p, TSqliteConnection::Mode::OpenExisting);
             c.Exec("UPDATE tavra_schema SET version = 4294967297");
         },
         "(schema 4294967297, this host reads"},
        {"schema of 14 digits",
         [](const std::string& p) {
             // The error must quote the whole 14-digit version, neither cut short nor rounded.
             WriteVillageProject(p);
             TSqliteConnection c(p, TSqliteConnection::Mode::OpenExisting);
             c.Exec("UPDATE tavra_schema SET version = 99999999999999");
         },
         "(schema 99999999999999, this host reads"},
        {"folder", [](const std::string& p) { std::filesystem::create_directory(p); },
         "it is a folder, not a project file"},
    };
    for (const auto& c : cases) {
        // Each case gets its own file named after it, e.g. "random bytes.sqlite".
        const std::string path = folder.Path(std::string(c.name) + ".sqlite");
        c.make(path);
        // For the missing and folder cases FileBytes gives an empty vector both before and after,
        // so this check still applies to them.
        const auto before = FileBytes(path);
        const std::string error = OpenError(path);
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.name << ": " << error;
        EXPECT_NE(error.find(path), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.name;
        EXPECT_EQ(FileBytes(path), before) << c.name;
        // No journal may appear beside the file, which shows that the failed open never began a
        // write.
        EXPECT_FALSE(std::filesystem::exists(path + "-journal")) << c.name;
    }
}

TEST(ProjectOpen, AProjectLockedByAnotherProgramIsCalledLockedNotForeign) {
    TTempFolder folder;
    const std::string path = folder.Path("p.sqlite");
    WriteVillageProject(path);
    TSqliteConnection other(path, TSqliteConnection::Mode::OpenExisting);
    // The other connection holds an exclusive lock with a pending write, so opening cannot even
    // read the schema; the lock is released only after the open has failed.
    other.Exec("BEGIN EXCLUSIVE; UPDATE tavra_maps SET caption = caption;");
    // Waits out the busy timeout first.
    const std::string error = OpenError(path);
    other.Exec("ROLLBACK");
    EXPECT_EQ(error, "Cannot open " + path +
                         ": the project is locked by another program (database is locked)");
    // Once the lock is gone, the same file opens, so the earlier error came only from the lock.
    EXPECT_EQ(OpenError(path), "(opened)");
}

TEST(ProjectOpen, CreateRefusesToOverwriteAFile) {
    TTempFolder folder;
    const std::string path = folder.Path("p.sqlite");
    WriteBytes(path, {'x'});
    // Create must throw on an existing file, here a single byte 'x', and leave that byte in place.
    EXPECT_THROW(TProjectDatabase::Create(path), ts::EError);
    EXPECT_EQ(FileBytes(path), std::vector<std::uint8_t>{'x'});
}

// Matching ignores case, sizes in parentheses and repeated spaces, and "UNSIGNED" may come before
// or after the type; it works on the whole name, so "INTEGERS" and the unknown "GEOMETRY" both get
// kUntyped.
TEST(DataTypeCodes, FollowTheDeclaredType) {
    struct Case {
        const char* declared;
        int code;
    } cases[] = {
        {"", kUntyped},
        {"TEXT", kText},
        {"varchar(40)", kText},
        {"Character Varying (12)", kText},
        {"CHAR(6)", kFixedText},
        {"CLOB", kLongText},
        {"SMALLINT", kSmallInt},
        {"INTEGER", kInteger},
        {"int", kInteger},
        {"BIGINT", kBigInt},
        {"UNSIGNED BIG INT", kUnsigned},
        {"INTEGER UNSIGNED", kUnsigned},
        {"REAL", kFloat},
        {"double  precision", kFloat},
        {"NUMERIC(10,2)", kDecimal},
        {"CURRENCY", kCurrency},
        {"DATE", kDate},
        {"TIME", kTime},
        {"DATETIME", kDateTime},
        {"TIMESTAMP", kDateTime},
        {"BOOLEAN", kBoolean},
        {"UUID", kGuid},
        {"BLOB", kBlob},
        {"GEOMETRY", kUntyped},
        {"INTEGERS", kUntyped},
    };
    for (const auto& c : cases) EXPECT_EQ(DataTypeOfDeclaredType(c.declared), c.code) << c.declared;
}

// An OLE date counts days from 1899-12-30, and its fraction is the time of day: 2020-01-31
// 12:00:00 is day 43861 plus 0.5, and a time alone such as 06:00:00 is 0.25; a 'T' may separate
// date and time.
TEST(OleDates, ConvertIsoTextBothWays) {
    struct Case {
        const char* text;
        double ole;
    } valid[] = {
        {"1899-12-30", 0},
        {"1970-01-01", 25569},
        {"2020-01-31", 43861},
        {"2020-01-31 12:00:00", 43861.5},
        {"2020-01-31T18:00", 43861.75},
        {"2000-02-29", 36585},
        {"06:00:00", 0.25},
    };
    for (const auto& c : valid) {
        const auto ole = IsoTextToOleDate(c.text);
        ASSERT_TRUE(ole.has_value()) << c.text;
        EXPECT_DOUBLE_EQ(*ole, c.ole) << c.text;
    }
    // Rejected inputs: empty or non-date text, days that do not exist (Feb 30, and Feb 29 in
    // 2019), month 13, hour 25, trailing characters and slashes.
    for (const char* text : {"", "не указана", "2020-02-30", "2019-02-29", "2020-13-01",
                             "2020-01-31 25:00", "2020-01-31x", "2020/01/31"})
        EXPECT_FALSE(IsoTextToOleDate(text).has_value()) << text;
    EXPECT_EQ(OleDateToIsoText(43861.5), "2020-01-31 12:00:00");
    // A date with seconds must survive the round trip unchanged.
    EXPECT_EQ(OleDateToIsoText(*IsoTextToOleDate("1957-06-01 23:59:59")), "1957-06-01 23:59:59");
}

class VillageDatabase : public testing::Test {
protected:
    void SetUp() override {
        WriteVillageProject(folder_.Path("village.sqlite"));
        // The handle from Create is closed when WriteVillageProject returns, so the test opens the
        // file afresh.
        project_ = TProjectDatabase::Open(folder_.Path("village.sqlite"));
    }

    TTempFolder folder_;
    std::unique_ptr<TProjectDatabase> project_;
};

// UPPER folds Cyrillic as well, ё included; a number comes back as its text "12", NULL stays NULL
// and empty text stays empty.
TEST_F(VillageDatabase, UpperFollowsTheLocaleAndIgnoresNothing) {
    struct Case {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"UPPER('улица Ленина')", "УЛИЦА ЛЕНИНА"},
        {"UPPER('ёлка и Ёж')", "ЁЛКА И ЁЖ"},
        {"UPPER('abc-xyz 12')", "ABC-XYZ 12"},
        {"UPPER(12)", "12"},
        {"UPPER(NULL)", "NULL"},
        {"UPPER('')", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Scalar(*project_, std::string("SELECT ") + c.expression), c.expected)
            << c.expression;
}

TEST_F(VillageDatabase, UpperGivesEachRowItsOwnResultWhenArgumentsAlternate) {
    // The cache of the last argument must never hand one row's result to another row.
    project_->Connection().Exec(
        "CREATE TABLE words (n INTEGER, w TEXT);"
        "INSERT INTO words VALUES (1, 'abc'), (2, 'абв'), (3, 'abc'), (4, 'abcd'), (5, 'абв'),"
        " (6, 'ab'), (7, 'Ёж'), (8, 'ёж');");
    // Each row calls UPPER twice with the same argument, and from row to row the argument changes
    // script, repeats ('abc' in row 3), grows ('abcd') or shrinks ('ab'); the expected text lists
    // every row's value twice in order.
    auto s = project_->PrepareQuery(
        "SELECT group_concat(UPPER(w) || '/' || UPPER(w), ',') FROM (SELECT w FROM words "
        "ORDER BY n)",
        {});
    ASSERT_TRUE(s.Step());
    EXPECT_EQ(s.Text(0), "ABC/ABC,АБВ/АБВ,ABC/ABC,ABCD/ABCD,АБВ/АБВ,AB/AB,ЁЖ/ЁЖ,ЁЖ/ЁЖ");
}

// "%Ленин%" finds H1 and H2 because both names contain that exact case, while "%ленин%" finds
// nothing; only an UPPER on the column makes a match ignore case.
TEST_F(VillageDatabase, LikeIsCaseSensitiveSoOnlyUpperFoldsCase) {
    struct Case {
        const char* condition;
        const char* found;
    } cases[] = {
        {"t.\"NAME\" LIKE 'улица%'", "H1"},
        {"t.\"NAME\" LIKE 'УЛИЦА%'", ""},
        {"t.\"NAME\" LIKE '%Ленин%'", "H1,H2"},
        {"t.\"NAME\" LIKE '%ленин%'", ""},
        {"(UPPER(t.\"NAME\") LIKE 'ЛЕН%')", "H2"},
        {"(UPPER(t.\"NAME\") LIKE '%ЛЕНИН%')", "H1,H2"},
        {"(UPPER(t.\"NAME\") LIKE '%, _')", "H1,H2,H3"},
        {"(UPPER(t.\"NAME\") LIKE '%, ^_' ESCAPE '^')", ""},
        {"(UPPER(CAST(t.\"FLOORS\" AS VARCHAR(30))) LIKE '5%')", "H3"},
    };
    for (const auto& c : cases) {
        auto s = project_->PrepareQuery(
            "SELECT group_concat(ID, ',') FROM (SELECT ID FROM \"houses\" t WHERE " +
                std::string(c.condition) + " ORDER BY ID)",
            {});
        ASSERT_TRUE(s.Step());
        EXPECT_EQ(s.IsNull(0) ? "" : s.Text(0), c.found) << c.condition;
    }
}

TEST_F(VillageDatabase, QueriesFromOutsideMustBeOneReadOnlyStatement) {
    struct Case {
        const char* sql;
        // Empty text means the SQL must be accepted and run without error.
        const char* expected;  // empty: accepted
    } cases[] = {
        {"SELECT ID FROM houses t WHERE 1=1; DROP TABLE roads", "only one statement"},
        {"SELECT ID FROM houses t; SELECT 1", "only one statement"},
        {"SELECT ID FROM houses t; /* x */ DELETE FROM roads", "only one statement"},
        {"SELECT ID FROM houses t; SELEC", "only one statement"},
        {"SELECT ID FROM houses t; /* unterminated", ""},
        {"SELECT ID FROM houses t;;", "only one statement"},
        {"SELECT ID FROM houses t -- a comment", ""},
        {"SELECT ID FROM houses t; -- a comment\n /* and another */ ", ""},
        {"SELECT ID FROM houses t WHERE 1=1;", ""},
        {"SELECT ID FROM houses t \n\t ", ""},
        {"DELETE FROM roads", "would change the database"},
        {"UPDATE houses SET NAME = 'x'", "would change the database"},
        {"DROP TABLE roads", "would change the database"},
        {"CREATE TABLE evil (x)", "would change the database"},
        {"INSERT INTO roads VALUES ('R9', 'x')", "would change the database"},
        {"SELECT ID FROM houses t WHERE ID = ?", "takes 1 parameters, 0 given"},
        {"SELECT missing_column FROM houses t", "no such column"},
        {"", "no statement"},
    };
    for (const auto& c : cases) {
        std::string error;
        try {
            auto s = project_->PrepareQuery(c.sql, {});
            // Every row is stepped through, so errors raised while the query runs are caught as
            // well as those from preparing it.
            while (s.Step()) {
            }
        } catch (const ts::EError& e) {
            error = e.what();
        }
        if (*c.expected)
            EXPECT_NE(error.find(c.expected), std::string::npos) << c.sql << " -> " << error;
        else
            EXPECT_EQ(error, "") << c.sql;
    }
    // Afterwards the roads row and H1's name are as the fixture wrote them, so none of the
    // rejected statements ran.
    EXPECT_EQ(Scalar(*project_, "SELECT count(*) FROM roads"), "1");
    EXPECT_EQ(Scalar(*project_, "SELECT NAME FROM houses WHERE ID = 'H1'"), "улица Ленина, 1");
}

TEST_F(VillageDatabase, QueryParametersAreBoundInOrder) {
    // Parameters bind by position: the first ? takes 5 and selects H3, the second takes H1's name.
    auto s = project_->PrepareQuery("SELECT ID FROM houses t WHERE FLOORS = ? OR NAME = ?",
                                    {ts::TVariant::Int(5), ts::TVariant::Text("улица Ленина, 1")});
    std::vector<std::string> ids;
    while (s.Step()) ids.push_back(s.Text(0));
    EXPECT_EQ(ids, (std::vector<std::string>{"H1", "H3"}));
}

TEST_F(VillageDatabase, StreamsRoundTripAndAFailedWriteKeepsTheOldBytes) {
    // A stream that was never written reads as no value, while a stream written empty reads as an
    // empty vector; names are compared case-sensitively.
    EXPECT_FALSE(project_->ReadStream("Varnel\\TemplateSearch").has_value());
    const std::vector<std::uint8_t> first = {0x1C, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    project_->WriteStream("Varnel\\TemplateSearch", first);
    project_->WriteStream("Пусто", {});
    EXPECT_EQ(project_->ReadStream("Varnel\\TemplateSearch"), first);
    EXPECT_EQ(project_->ReadStream("Пусто"), std::vector<std::uint8_t>{});
    EXPECT_FALSE(project_->ReadStream("varnel\\templatesearch").has_value());

    // A real failure inside the write: the database refuses images over 16 bytes.
    project_->Connection().Exec(
        "CREATE TRIGGER limit_streams BEFORE UPDATE ON tavra_streams "
        "WHEN length(NEW.data) > 16 BEGIN SELECT RAISE(ABORT, 'disk quota exceeded'); END");
    // The trigger aborts the update of the 17-byte image, the write throws, and the earlier 11
    // bytes stay in place.
    EXPECT_THROW(
        project_->WriteStream("Varnel\\TemplateSearch", std::vector<std::uint8_t>(17, 0xEE)),
        ts::EError);
    EXPECT_EQ(project_->ReadStream("Varnel\\TemplateSearch"), first);

    // The write is one transaction of its own: nothing is left open after the failure.
    project_->WriteStream("Varnel\\TemplateSearch", {1, 2, 3});
    project_.reset();
    auto reopened = TProjectDatabase::Open(folder_.Path("village.sqlite"));
    EXPECT_EQ(reopened->ReadStream("Varnel\\TemplateSearch"), (std::vector<std::uint8_t>{1, 2, 3}));
}

// "name: 1,2" per user, "*" marking a name that holds rights without a tavra_users row.
std::vector<std::string> UserLines(TProjectDatabase& project) {
    std::vector<std::string> lines;
    for (const TUserRecord& user : project.Users()) {
        // A user without a tavra_users row gets '*' and an empty full name, giving e.g. "ghost* :
        // 7"; a NULL full name also prints as empty, as in "guest : 1".
        std::string line = user.Name + (user.Listed ? "" : "*") + " " + user.FullName + ":";
        for (int right : user.Rights) line += " " + std::to_string(right);
        lines.push_back(line);
    }
    return lines;
}

TEST_F(VillageDatabase, RightsAreGivenAndTakenAndTheUserRowIsMadeWhenMissing) {
    // ghost holds a right without any user row, and tester gains right 1 beside the 2 the fixture
    // gave it.
    project_->Connection().Exec(
        "INSERT INTO tavra_user_rights(user_name, right_code) VALUES ('ghost', 7), ('tester', 1)");
    EXPECT_EQ(UserLines(*project_),
              (std::vector<std::string>{"ghost* : 7", "guest : 1", "tester Тестовый: 1 2"}));
    const struct Step {
        const char* user;
        bool grant;
        bool changed;
    } steps[] = {
        {"guest", true, true},    {"guest", true, false},  // a second grant changes nothing
        {"новый", true, true},    {"ghost", true, true},   // rows made for both
        {"tester", false, true},  {"tester", false, false},
        {"nobody", false, false},  // no row made for a revoke
    };
    for (const auto& s : steps) {
        // SetRight reports whether anything changed, and HasRight must match the requested state
        // after every step, repeats included.
        EXPECT_EQ(project_->SetRight(s.user, 2, s.grant), s.changed) << s.user << s.grant;
        EXPECT_EQ(project_->HasRight(s.user, 2), s.grant) << s.user;
    }
    // The grant has made ghost's user row, so its '*' is gone.
    EXPECT_EQ(UserLines(*project_), (std::vector<std::string>{"ghost : 2 7", "guest : 1 2",
                                                              "tester Тестовый: 1", "новый : 2"}));

    // A grant that fails half-way leaves neither the user row nor the right.
    project_->Connection().Exec(
        "CREATE TRIGGER no_rights BEFORE INSERT ON tavra_user_rights "
        "BEGIN SELECT RAISE(ABORT, 'read-only rights'); END");
    // The trigger blocks the insert of the right, and the new user row for "опоздавший" is undone
    // with it, leaving the count at 4.
    EXPECT_THROW(project_->SetRight("опоздавший", 2, true), ts::EError);
    EXPECT_EQ(UserLines(*project_).size(), 4u);
}

TEST_F(VillageDatabase, MetadataListsFollowTheSortOrder) {
    std::vector<std::string> tables;
    // Tables follow sort_order, H_MAIN 0 then H_EXTRA 1, and a layer without tables gives an empty
    // list.
    for (auto& t : project_->LayerTables("HOUSES")) tables.push_back(t.Id);
    EXPECT_EQ(tables, (std::vector<std::string>{"H_MAIN", "H_EXTRA"}));
    EXPECT_TRUE(project_->LayerTables("EMPTY").empty());
    // The second list comes from tavra_table_list in its order, including "external_list", which
    // has no table behind it.
    EXPECT_EQ(project_->SecondTableList(), (std::vector<std::string>{"streets", "external_list"}));
    const auto names = project_->TableNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "tavra_streams"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "Дома_доп"), names.end());
    // The lookup ignores case, Cyrillic included, and returns the name as stored.
    EXPECT_EQ(project_->FindTableName("ДОМА_ДОП"), "Дома_доп");
    EXPECT_EQ(project_->FindTableName("HOUSES"), "houses");
    EXPECT_FALSE(project_->FindTableName("nowhere").has_value());
}

TEST_F(VillageDatabase, DeletingAnObjectRemovesItsSemanticRowsInEveryTableOfItsLayer) {
    // H1 has rows in both tables of the HOUSES layer, houses and "Дома_доп"; both must go while H2
    // and H3 stay.
    EXPECT_TRUE(project_->DeleteMapObject("H1"));
    EXPECT_FALSE(project_->FindObject("H1").has_value());
    EXPECT_EQ(Scalar(*project_, "SELECT count(*) FROM houses WHERE ID = 'H1'"), "0");
    EXPECT_EQ(Scalar(*project_, "SELECT count(*) FROM \"Дома_доп\" WHERE ID = 'H1'"), "0");
    EXPECT_EQ(Scalar(*project_, "SELECT count(*) FROM houses"), "2");
    // Deleting the same object again finds nothing and returns false instead of throwing.
    EXPECT_FALSE(project_->DeleteMapObject("H1"));
}

TEST_F(VillageDatabase, ADeleteThatFailsHalfWayChangesNothing) {
    // The second table of the layer is gone, so the delete fails after the first one.
    project_->Connection().Exec("DROP TABLE \"Дома_доп\"");
    // The object and its houses row both survive, so the delete runs as one transaction.
    EXPECT_THROW(project_->DeleteMapObject("H1"), ts::EError);
    EXPECT_TRUE(project_->FindObject("H1").has_value());
    EXPECT_EQ(Scalar(*project_, "SELECT count(*) FROM houses WHERE ID = 'H1'"), "1");
}

}  // namespace
}  // namespace tavra
