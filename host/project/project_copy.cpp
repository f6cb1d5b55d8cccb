/*
 * Copies a project table by table into a target connection, all inside one transaction on the
 * target. TProjectCopier first counts every row to be copied, so that progress can report a total.
 * It then copies the host tables in a fixed order. After that, for each registered semantic and
 * lookup table, it creates the table from the source's declared columns, copies the rows and, when
 * there is a key column, adds an ID index. CopyProject opens the source and hands the copier to
 * ReplaceProject, which supplies the target connection.
 */
#include "host/project/project_copy.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/project/db_connection.h"
#include "host/project/db_transaction.h"
#include "host/project/demo_project.h"
#include "host/project/pg_connection.h"
#include "host/project/project_database.h"
#include "platform/errors.h"

namespace tavra {
namespace {

// In the order their references need; tavra_schema is the target's own.
constexpr const char* kHostTables[] = {
    "tavra_maps",    "tavra_layers", "tavra_sem_tables",  "tavra_objects",
    "tavra_streams", "tavra_users",  "tavra_user_rights", "tavra_table_list",
};

// Progress is reported after every 1000th row (1000, 2000, …) and once more at the end of each
// table.
constexpr std::int64_t kProgressEvery = 1000;

// ASCII-only upper-casing, independent of locale, used to compare declared type names such as
// "text" with "TEXT".
std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Name and declared type of each column. A server's own catalogue gives the lengths
// (character varying(60)) that TableColumns leaves out.
std::vector<std::pair<std::string, std::string>> DeclaredColumns(TDbConnection& db,
                                                                 const std::string& table) {
    // On a server the table name is bound quoted, because regclass parses its input as an
    // identifier: unquoted, a mixed-case name would be folded to lower case and not found.
    if (db.Backend() != TDbBackend::Postgres) return db.TableColumns(table);
    auto s = db.Prepare(
        "SELECT attname::text, format_type(atttypid, atttypmod) FROM pg_attribute "
        "WHERE attrelid = ?::regclass AND attnum > 0 AND NOT attisdropped ORDER BY attnum");
    s.Bind(1, QuoteIdentifier(table));
    std::vector<std::pair<std::string, std::string>> columns;
    while (s.Step()) columns.emplace_back(s.Text(0), s.Text(1));
    return columns;
}

// The registered semantic and lookup tables, each once, in registration order.
std::vector<std::string> ProjectTables(TDbConnection& db) {
    // Semantic tables come first, then the table list; a name in both keeps its first position. An
    // empty result means no registered tables.
    std::vector<std::string> names;
    for (const char* sql :
         {"SELECT table_name FROM tavra_sem_tables ORDER BY layer_id, sort_order, id",
          "SELECT name FROM tavra_table_list ORDER BY sort_order, name"}) {
        auto s = db.Prepare(sql);
        while (s.Step()) {
            std::string name = s.Text(0);
            if (std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(std::move(name));
        }
    }
    return names;
}

// CREATE TABLE in SQLite's words, the key column spelled as ForServer knows it.
std::string CreateTableSql(const std::string& table,
                           const std::vector<std::pair<std::string, std::string>>& columns) {
    // Every key column is written as "ID", whatever its source spelling. A key column of type TEXT
    // in any letter case becomes "ID" TEXT NOT NULL. Other columns keep their declared type, or
    // none when it is empty.
    std::string sql = "CREATE TABLE " + QuoteIdentifier(table) + " (";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const auto& [name, type] = columns[i];
        if (i > 0) sql += ", ";
        if (IsKeyColumn(name) && Upper(type) == "TEXT")
            sql += "\"ID\" TEXT NOT NULL";
        else
            sql +=
                QuoteIdentifier(IsKeyColumn(name) ? "ID" : name) + (type.empty() ? "" : " " + type);
    }
    return sql + ")";
}

class TProjectCopier {
public:
    TProjectCopier(TDbConnection& from, const TCopyProgress& progress)
        : from_(from), progress_(progress) {}

    // Totals are counted before any writing, so the first Report call already carries the full
    // total with zero done.
    TCopySummary Copy(TDbConnection& to) {
        TDbTransaction transaction(to);
        const std::vector<std::string> tables = ProjectTables(from_);
        for (const char* table : kHostTables) total_ += RowCount(table);
        for (const auto& table : tables) total_ += RowCount(table);
        Report();

        for (const char* table : kHostTables) CopyRows(to, table, table);
        // This runs before any semantic table DDL is passed through ForServer and executed on the
        // server.
        if (to.Backend() == TDbBackend::Postgres) CreateServerColumnTypes(to);
        for (const auto& table : tables) {
            const auto columns = DeclaredColumns(from_, table);
            // An empty column list means the source has no such table, even though it is
            // registered; the copy stops before the table is created.
            if (columns.empty())
                throw ts::EError(from_.Path() + ": the registered table " + table + " is missing");
            std::string ddl = CreateTableSql(table, columns);
            if (to.Backend() == TDbBackend::Postgres) ddl = ForServer(ddl);
            to.Exec(ddl);
            CopyRows(to, table, table);
            // The index is added after the rows are in. The key column is named id on a server and
            // "ID" in SQLite, matching how CreateTableSql and ForServer spell it.
            if (std::any_of(columns.begin(), columns.end(),
                            [](const auto& c) { return IsKeyColumn(c.first); }))
                to.Exec("CREATE INDEX " + QuoteIdentifier(table + "_by_id") + " ON " +
                        QuoteIdentifier(table) +
                        (to.Backend() == TDbBackend::Postgres ? "(id)" : "(\"ID\")"));
        }
        transaction.Commit();
        // For example, the 8 host tables plus 5 registered tables give 13.
        summary_.Tables = static_cast<int>(std::size(kHostTables) + tables.size());
        return summary_;
    }

private:
    std::int64_t RowCount(const std::string& table) {
        auto s = from_.Prepare("SELECT count(*) FROM " + QuoteIdentifier(table));
        // A table that yields no row counts as 0.
        return s.Step() ? s.Int(0) : 0;
    }

    // Rows go over by position: the target's columns are the source's, in the same order.
    void CopyRows(TDbConnection& to, const std::string& source, const std::string& target) {
        auto read = from_.Prepare("SELECT * FROM " + QuoteIdentifier(source));
        std::string sql = "INSERT INTO " + QuoteIdentifier(target) + " VALUES (";
        // One "?" per source column, e.g. three columns give VALUES (?, ?, ?). INSERT without a
        // column list relies on the target having the same column order.
        for (int i = 0; i < read.ColumnCount(); ++i) sql += i == 0 ? "?" : ", ?";
        auto write = to.Prepare(sql + ")");
        while (read.Step()) {
            for (int i = 0; i < read.ColumnCount(); ++i) {
                // Each value is bound with the setter for its runtime type. TextView is a view
                // into the current row, so Run happens before the next Step.
                switch (read.ValueType(i)) {
                    case TDbValueType::Null:
                        write.BindNull(i + 1);
                        break;
                    case TDbValueType::Integer:
                        write.Bind(i + 1, read.Int(i));
                        break;
                    case TDbValueType::Float:
                        write.Bind(i + 1, read.Float(i));
                        break;
                    case TDbValueType::Text:
                        write.Bind(i + 1, read.TextView(i));
                        break;
                    case TDbValueType::Blob:
                        write.BindBlob(i + 1, read.Blob(i));
                        break;
                }
            }
            write.Run();
            if (++summary_.Rows % kProgressEvery == 0) Report();
        }
        Report();
    }

    void Report() {
        // An empty progress function is skipped.
        if (progress_) progress_(summary_.Rows, total_);
    }

    TDbConnection& from_;
    const TCopyProgress& progress_;
    std::int64_t total_ = 0;
    TCopySummary summary_;
};

}  // namespace

TCopySummary CopyProject(const std::string& from, const std::string& to,
                         const TCopyProgress& progress) {
    // The inputs are compared only as given strings. A server URI is shown with its password
    // hidden in the error.
    if (from == to)
        throw ts::EError("Cannot copy " + (IsServerUri(from) ? HidePassword(from) : from) +
                         " onto itself");
    auto source = TProjectDatabase::Open(from);
    TCopySummary summary;
    // The summary is taken out through the lambda's capture, because ReplaceProject gives back
    // nothing from the callback.
    ReplaceProject(to, [&](TDbConnection& target) {
        summary = TProjectCopier(source->Connection(), progress).Copy(target);
    });
    return summary;
}

}  // namespace tavra
