// Projects kept on a PostgreSQL server, against the throwaway cluster `./dev test` starts
// (TS_PG_URI); skipped without one. The same operations as on a project file, and where the
// server differs from SQLite, the chosen behaviour.
#include <gtest/gtest.h>


#include <charconv>
#include <cstdlib>
#include <functional>

#include "host/project/data_type_codes.h"
#include "host/project/db_transaction.h"
#include "host/project/host_session.h"
#include "host/project/pg_connection.h"
#include "host/project/project_database.h"
#include "platform/errors.h"
#include "tests/host/project_fixture.h"
#include "tests/support/server_database.h"

namespace tavra {
namespace {

using test::ErrorOf;

using ts::ComPtr;

std::string Rows(TDbStatement s) {
    std::string rows;
    while (s.Step()) {
        if (!rows.empty()) rows += ";";
        for (int i = 0; i < s.ColumnCount(); ++i) rows += (i ? "|" : "") + s.Text(i);
    }
    return rows;
}

// A database of its own on the test cluster, dropped at the end.
class ServerProject : public test::TServerDatabaseTest {};

TEST_F(ServerProject, CreatesItsDatabaseAndOpensItByUri) {
    {
        auto project = TProjectDatabase::Create(uri_);
        EXPECT_TRUE(project->Maps().empty());
        project->Connection().Exec(
            "INSERT INTO tavra_maps(id, caption) VALUES ('CITY', 'Город');"
            "CREATE TABLE \"Дома\"(\"ID\" TEXT); CREATE TABLE aB(x INTEGER)");
    }
    auto project = TProjectDatabase::Open(uri_);
    ASSERT_EQ(project->Maps().size(), 1u);
    EXPECT_EQ(project->Maps()[0].Caption, "Город");
    EXPECT_EQ(project->Connection().Backend(), TDbBackend::Postgres);
    EXPECT_EQ(project->Sqlite(), nullptr);
    // Names by ASCII case only, then bytes, as SQLite's NOCASE lists them.
    std::string names;
    for (const auto& n : project->TableNames()) names += n + ",";
    EXPECT_EQ(names,
              "ab,tavra_layers,tavra_maps,tavra_objects,tavra_right_roles,tavra_schema,"
              "tavra_sem_tables,tavra_streams,tavra_table_list,tavra_user_rights,tavra_users,Дома,");
    EXPECT_EQ(project->FindTableName("AB"), "ab");
    EXPECT_EQ(project->FindTableName("дома"), "Дома");

    EXPECT_EQ(ErrorOf([&] { TProjectDatabase::Create(uri_); }),
              "Cannot create " + uri_ + ": the database already holds a project");
}

TEST_F(ServerProject, RefusesWhatIsNoProjectWithOneLine) {
    database_->AdminExec("CREATE DATABASE " + QuoteIdentifier(database_->Name()));
    EXPECT_EQ(ErrorOf([&] { TProjectDatabase::Open(uri_); }),
              uri_ + " is not a Tavra project: it has no host tables");
    // The password never shows in a message.
    const std::string closed = "postgresql://someone:secret@127.0.0.1:1/nothing";
    const std::string error = ErrorOf([&] { TProjectDatabase::Open(closed); });
    EXPECT_EQ(error.rfind("Cannot open postgresql://someone:***@127.0.0.1:1/nothing: ", 0), 0u)
        << error;
    EXPECT_EQ(error.find("secret"), std::string::npos) << error;
}

TEST_F(ServerProject, UpperFoldsCyrillicAndLikeKeepsCase) {
    auto project = TProjectDatabase::Create(uri_);
    EXPECT_EQ(Rows(project->PrepareQuery(
                  "SELECT UPPER('ёлка улица Ленина'), UPPER('ёлка улица Ленина') = "
                  "'ЁЛКА УЛИЦА ЛЕНИНА', 'Ёлка' LIKE 'ё%', UPPER('Ёлка') LIKE UPPER('ё%'), "
                  "'a%b' LIKE 'a\\%%' ESCAPE '\\'",
                  {})),
              "ЁЛКА УЛИЦА ЛЕНИНА|1|0|1|1");
}

TEST_F(ServerProject, CursorGivesTheVariantsAFileGives) {
    TProjectDatabase::Create(uri_)->Connection().Exec(R"sql(
        CREATE TABLE kinds (i INTEGER, b BIGINT, s SMALLINT, f DOUBLE PRECISION,
                            n NUMERIC(10, 2), t TEXT, v VARCHAR(30), d DATE, ts TIMESTAMP,
                            ok BOOLEAN, data BYTEA, nothing TEXT);
        INSERT INTO kinds VALUES (7, 9000000000, -3, 1.5, 2.25, 'ёж', 'Ленина', '2024-02-29',
                                  '2024-02-29 12:00:00', true, '\x00ff41', NULL);
    )sql");
    test::TTempFolder folder;
    auto session = THostSession::Create({"tester", folder.Path("settings.sqlite")});
    session->OpenProject(uri_);
    auto table = session.As<ts::ITavraApplication>()->ActiveDb()->Tables()->Item("kinds");

    std::string fields;
    for (const auto& f : table->Fields()) fields += f.Name + ":" + std::to_string(f.DataType) + " ";
    EXPECT_EQ(fields, "i:" + std::to_string(kInteger) + " b:" + std::to_string(kBigInt) +
                          " s:" + std::to_string(kSmallInt) + " f:" + std::to_string(kFloat) +
                          " n:" + std::to_string(kDecimal) + " t:" + std::to_string(kText) +
                          " v:" + std::to_string(kText) + " d:" + std::to_string(kDate) +
                          " ts:" + std::to_string(kDateTime) + " ok:" +
                          std::to_string(kBoolean) + " data:" + std::to_string(kBlob) +
                          " nothing:" + std::to_string(kText) + " ");

    auto cursor = table->Select("*", "", {});
    ASSERT_FALSE(cursor->Eof());
    struct TCase {
        const char* column;
        std::uint16_t type;
        std::string text;
    };
    const TCase cases[] = {
        {"i", ts::varInt64, "7"},          {"b", ts::varInt64, "9000000000"},
        {"s", ts::varInt64, "-3"},         {"f", ts::varDouble, "1.5"},
        {"n", ts::varDouble, "2.25"},      {"t", ts::varUString, "ёж"},
        {"v", ts::varUString, "Ленина"},   {"d", ts::varDate, "45351"},
        {"ts", ts::varDate, "45351.5"},    {"ok", ts::varBoolean, "1"},
        {"data", ts::varByteArray, "00ff41"}, {"nothing", ts::varNull, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        const auto value = cursor->Value(cursor->FieldIndex(c.column));
        EXPECT_EQ(value.Type(), c.type);
        std::string text;
        switch (value.Type()) {
            case ts::varInt64: text = std::to_string(value.AsInt()); break;
            case ts::varDouble:
            case ts::varDate: {
                char buffer[32];
                text.assign(buffer, std::to_chars(buffer, buffer + 32, value.AsFloat()).ptr);
                break;
            }
            case ts::varUString: text = value.AsText(); break;
            case ts::varBoolean: text = value.AsBool() ? "1" : "0"; break;
            case ts::varByteArray:
                for (auto b : value.AsBytes()) {
                    const char* hex = "0123456789abcdef";
                    text += hex[b >> 4];
                    text += hex[b & 15];
                }
                break;
            default: break;
        }
        EXPECT_EQ(text, c.text);
    }
    // Parameters by position, typed by the server from their use.
    auto found = table->Select("t", "t.i = ? AND t.v LIKE ? AND t.d = ?",
                               {ts::TVariant::Text("7"), ts::TVariant::Text("Лен%"),
                                ts::TVariant::Date(45351)});
    ASSERT_FALSE(found->Eof());
    EXPECT_EQ(found->Text(0), "ёж");
}

TEST_F(ServerProject, SqlFromOutsideOnlyReadsOneStatement) {
    auto project = TProjectDatabase::Create(uri_);
    project->Connection().Exec("INSERT INTO tavra_maps(id, caption) VALUES ('M', 'Карта')");
    struct TCase {
        std::string sql;
        std::string error;
    };
    const TCase cases[] = {
        {"SELECT id FROM tavra_maps; -- the end", "(no error)"},
        {"SELECT ';' AS \"a;b\" /* ; */", "(no error)"},
        {"SELECT 1; SELECT 2",
         "SQL error: only one statement may be run, found more in: SELECT 1; SELECT 2"},
        {"  -- nothing", "SQL error: no statement in:   -- nothing"},
        {"DELETE FROM tavra_maps",
         "PostgreSQL: cannot execute DELETE in a read-only transaction"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(ErrorOf([&] { project->PrepareQuery(c.sql, {}).Step(); }), c.error);
    }
    // Inside the host's own transaction only the query's savepoint is read-only.
    {
        TDbTransaction transaction(project->Connection());
        EXPECT_NE(ErrorOf([&] { project->PrepareQuery("DELETE FROM tavra_maps", {}).Step(); }),
                  "(no error)");
        project->WriteStream("after", {1, 2});
        transaction.Commit();
    }
    EXPECT_EQ(project->Maps().size(), 1u);
    EXPECT_EQ(project->ReadStream("after"), (std::vector<std::uint8_t>{1, 2}));
    EXPECT_EQ(ErrorOf([&] { project->PrepareQuery("SELECT ?", {}); }),
              "SQL error: the statement takes 1 parameters, 0 given: SELECT ?");
}

// Rows arrive one at a time, and statements still interleave as on a file: a read that comes
// while another statement's rows are arriving runs beside it, and a write, or any statement
// inside the host's transaction (which must see that transaction's changes), first takes the
// remaining rows into memory. Stopping halfway cancels; the connections stay few.
TEST_F(ServerProject, StatementsInterleaveWhileRowsArrive) {
    auto project = TProjectDatabase::Create(uri_);
    TDbConnection& db = project->Connection();
    db.Exec("CREATE TABLE t(n INTEGER, label TEXT); "
            "INSERT INTO t SELECT n, 'строка ' || n FROM generate_series(1, 5000) n");
    auto count = [&](TDbStatement s) { return s.Step() ? s.Int(0) : -1; };
    auto expectRest = [](TDbStatement& s, int from, int to) {
        int expected = from;
        while (s.Step()) {
            ASSERT_EQ(s.Int(0), expected);
            ASSERT_EQ(s.Text(1), "строка " + std::to_string(expected));
            ++expected;
        }
        EXPECT_EQ(expected, to + 1);
    };

    auto outer = project->PrepareQuery("SELECT n, label FROM t ORDER BY n", {});
    for (int i = 1; i <= 3; ++i) ASSERT_TRUE(outer.Step());
    EXPECT_EQ(outer.Int(0), 3);
    // Reads beside it, from outside and the host's own, nested twice.
    auto inner = project->PrepareQuery("SELECT n, label FROM t WHERE n > 4990 ORDER BY n", {});
    ASSERT_TRUE(inner.Step());
    EXPECT_EQ(count(project->PrepareQuery("SELECT count(*) FROM t", {})), 5000);
    EXPECT_EQ(project->Maps().size(), 0u);
    EXPECT_EQ(inner.Int(0), 4991);
    expectRest(inner, 4992, 5000);
    // A write frees the connection the outer rows arrive on; they are all still there.
    db.Exec("CREATE TABLE u(x INTEGER)");
    EXPECT_EQ(outer.Text(1), "строка 3");
    expectRest(outer, 4, 5000);

    {
        TDbTransaction transaction(db);
        db.Exec("INSERT INTO t VALUES (5001, 'строка 5001')");
        auto reading = project->PrepareQuery("SELECT n, label FROM t ORDER BY n", {});
        ASSERT_TRUE(reading.Step());
        EXPECT_EQ(count(project->PrepareQuery("SELECT count(*) FROM t", {})), 5001);
        expectRest(reading, 2, 5001);
        transaction.Commit();
    }

    // Stopped halfway, by a reset or by going away; the next run starts again.
    {
        auto halfway = project->PrepareQuery("SELECT n, label FROM t ORDER BY n", {});
        ASSERT_TRUE(halfway.Step() && halfway.Step());
        halfway.Reset();
        expectRest(halfway, 1, 5001);
        auto dropped = project->PrepareQuery("SELECT n FROM t ORDER BY n", {});
        ASSERT_TRUE(dropped.Step());
    }
    EXPECT_EQ(count(project->PrepareQuery("SELECT count(*) FROM t", {})), 5001);
    auto connections = TPgConnection(test::TestServerBase() + "/postgres")
                           .Prepare("SELECT count(*) FROM pg_stat_activity WHERE datname = ?");
    connections.Bind(1, database_->Name());
    ASSERT_TRUE(connections.Step());
    EXPECT_GE(connections.Int(0), 2);
    EXPECT_LE(connections.Int(0), 4);
}

TEST_F(ServerProject, StreamsKeepTheirBytes) {
    auto project = TProjectDatabase::Create(uri_);
    const std::vector<std::uint8_t> bytes = {0, 0xFF, 'a', 0x5C, 0};
    project->WriteStream("TemplateSearch", bytes);
    project->WriteStream("empty", {});
    EXPECT_EQ(project->ReadStream("TemplateSearch"), bytes);
    EXPECT_EQ(project->ReadStream("empty"), std::vector<std::uint8_t>{});
    EXPECT_EQ(project->ReadStream("missing"), std::nullopt);
    project->WriteStream("TemplateSearch", {7});
    EXPECT_EQ(project->ReadStream("TemplateSearch"), std::vector<std::uint8_t>{7});
}

// On a server the user is the session user, and the administrator right is membership in the
// project's own role, direct or through another role; rows of tavra_user_rights for it count
// for nothing there, other rights still come from the table.
TEST_F(ServerProject, TheAdministratorRightIsMembershipInTheProjectsRole) {
    const std::string role = AdministratorRoleName(database_->Name());
    {
        auto project = TProjectDatabase::Create(uri_);
        EXPECT_EQ(Rows(project->Connection().Prepare(
                      "SELECT right_code, role_name FROM tavra_right_roles")),
                  "2|" + role);
        project->Connection().Exec(
            "GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO PUBLIC");
    }
    const std::string alice = database_->MakeRole("alice");
    const std::string bob = database_->MakeRole("bob");
    const std::string carol = database_->MakeRole("carol");
    const std::string team = database_->MakeRole("team", "NOLOGIN");
    database_->AdminExec("GRANT " + QuoteIdentifier(team) + " TO " + QuoteIdentifier(bob));

    auto project = TProjectDatabase::Open(uri_);
    project->Connection().Exec("INSERT INTO tavra_users(name) VALUES ('" + carol +
                               "'); INSERT INTO tavra_user_rights(user_name, right_code) VALUES ('" +
                               carol + "', 2), ('" + carol + "', 1)");
    EXPECT_TRUE(project->SetRight(alice, 2, true));
    EXPECT_FALSE(project->SetRight(alice, 2, true));
    EXPECT_TRUE(project->SetRight(team, 2, true));
    EXPECT_EQ(ErrorOf([&] { project->SetRight("nobody_here", 2, true); }),
              "nobody_here is not a role on the server of " + project->Path() +
                  ": a right given through the role " + role +
                  " needs the user's login role (CREATE ROLE ... LOGIN)");

    // What the add-on asks, from a session that logged in as each user; the desktop login
    // the session was given does not count on a server.
    test::TTempFolder folder;
    const struct {
        std::string user;
        bool admin, editor;
    } cases[] = {{alice, true, false}, {bob, true, false}, {carol, false, true}};
    for (const auto& c : cases) {
        auto session = THostSession::Create({"admin", folder.Path("settings.sqlite")});
        session->OpenProject(database_->UriAs(c.user));
        auto rights = session->ActiveDb()->UserRights();
        EXPECT_EQ(rights->HasRight(2), c.admin) << c.user;
        EXPECT_EQ(rights->HasRight(1), c.editor) << c.user;
        EXPECT_EQ(TProjectDatabase::Open(database_->UriAs(c.user))->SessionUser(), c.user);
    }

    std::string listed;
    for (const auto& user : project->Users())
        for (int right : user.Rights) listed += user.Name + ":" + std::to_string(right) + ",";
    EXPECT_NE(listed.find(alice + ":2,"), std::string::npos) << listed;
    EXPECT_NE(listed.find(bob + ":2,"), std::string::npos) << listed;
    EXPECT_EQ(listed.find(carol + ":2,"), std::string::npos) << listed;
    EXPECT_NE(listed.find(carol + ":1,"), std::string::npos) << listed;

    EXPECT_TRUE(project->SetRight(alice, 2, false));
    EXPECT_FALSE(project->SetRight(alice, 2, false));
    EXPECT_FALSE(project->HasRight(alice, 2));
    // bob holds it through the team, which is not his own membership to take.
    EXPECT_FALSE(project->SetRight(bob, 2, false));
    EXPECT_TRUE(project->HasRight(bob, 2));
}

TEST_F(ServerProject, CreatingAProjectNeedsTheRightToMakeItsRole) {
    const std::string maker = database_->MakeRole("maker", "LOGIN CREATEDB");
    EXPECT_EQ(ErrorOf([&] { TProjectDatabase::Create(database_->UriAs(maker)); }),
              "Cannot create the role " + AdministratorRoleName(database_->Name()) +
                  " for the administrators of " + HidePassword(database_->UriAs(maker)) +
                  ": PostgreSQL: permission denied to create role");
    // Nothing half made: the project can be created by someone allowed to.
    EXPECT_NO_THROW(TProjectDatabase::Create(uri_));
}

TEST(AdministratorRole, NamesFitTheServerAndStayApart) {
    std::string cyrillic;
    for (int i = 0; i < 40; ++i) cyrillic += "д";  // 80 bytes
    const struct {
        std::string database, role;
    } cases[] = {
        {"city", "tavra_admin_city"},
        {std::string(51, 'a'), "tavra_admin_" + std::string(51, 'a')},  // 63 bytes: kept
    };
    for (const auto& c : cases) EXPECT_EQ(AdministratorRoleName(c.database), c.role);
    for (const std::string& database :
         {std::string(52, 'a'), std::string(200, 'b'), cyrillic, cyrillic + "е"}) {
        const std::string role = AdministratorRoleName(database);
        EXPECT_LE(role.size(), 63u) << database;
        EXPECT_EQ(role.rfind("tavra_admin_", 0), 0u);
        // Cut on a character boundary: the last byte before the hash is no lead byte.
        const unsigned char beforeHash = static_cast<unsigned char>(role[role.size() - 10]);
        EXPECT_TRUE(beforeHash < 0x80 || (beforeHash & 0xC0) == 0x80) << role;
    }
    EXPECT_NE(AdministratorRoleName(cyrillic), AdministratorRoleName(cyrillic + "е"));
}

// An exact match compares a text literal with a number column. SQLite converts the number
// column's affinity and finds the row; the server converts the literal to the column's type:
// the same rows for a number, and for text that is no number one error naming the value,
// where SQLite silently finds nothing.
TEST_F(ServerProject, TextLiteralAgainstNumberColumn) {
    test::TTempFolder folder;
    const std::string file = folder.Path("p.sqlite");
    const char* table = "CREATE TABLE h(\"ID\" TEXT, \"F\" INTEGER); "
                        "INSERT INTO h VALUES ('A', 7); INSERT INTO h VALUES ('B', 8)";
    auto local = TProjectDatabase::Create(file);
    local->Connection().Exec(table);
    auto server = TProjectDatabase::Create(uri_);
    server->Connection().Exec(table);
    const std::string seven = "SELECT t.\"ID\" FROM h t WHERE t.\"F\"='7'";
    EXPECT_EQ(Rows(local->PrepareQuery(seven, {})), "A");
    EXPECT_EQ(Rows(server->PrepareQuery(seven, {})), "A");
    const std::string cast =
        "SELECT t.\"ID\" FROM h t WHERE UPPER(CAST(t.\"F\" AS VARCHAR(30))) LIKE '%8%' ESCAPE '\\'";
    EXPECT_EQ(Rows(local->PrepareQuery(cast, {})), "B");
    EXPECT_EQ(Rows(server->PrepareQuery(cast, {})), "B");
    const std::string word = "SELECT t.\"ID\" FROM h t WHERE t.\"F\"='7a'";
    EXPECT_EQ(Rows(local->PrepareQuery(word, {})), "");
    EXPECT_EQ(ErrorOf([&] { server->PrepareQuery(word, {}).Step(); }),
              "SQL error: invalid input syntax for type integer: \"7a\" in: " + word);
}

}  // namespace
}  // namespace tavra
