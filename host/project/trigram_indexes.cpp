#include "host/project/trigram_indexes.h"

#include <cstdint>
#include <string_view>

#include "host/project/data_type_codes.h"
#include "host/project/db_transaction.h"
#include "host/project/project_database.h"
#include "platform/errors.h"

namespace tavra {
namespace {

constexpr std::string_view kPrefix = "tavra_trgm_";

// The current schema's relations of a name, with their kind.
constexpr char kRelationKind[] =
    "SELECT c.relkind::text FROM pg_class c WHERE c.relname = ? AND c.relnamespace = "
    "(SELECT oid FROM pg_namespace WHERE nspname = current_schema())";

// FNV-1a: a fixed function, so that a name made by one build is found by the next.
std::uint64_t NameHash(std::string_view table, std::string_view column) {
    std::uint64_t hash = 0xCBF29CE484222325ull;
    const auto add = [&hash](std::string_view text) {
        for (const char c : text) {
            hash ^= static_cast<unsigned char>(c);
            hash *= 0x100000001B3ull;
        }
    };
    add(table);
    add(std::string_view("\0", 1));  // "ab"+"c" and "a"+"bc" differ
    add(column);
    return hash;
}

// The name's ASCII letters and digits, lower-cased, with single "_" between runs of them; at
// most max bytes: enough for a reader of a plan to tell the indexes apart.
std::string Slug(std::string_view name, std::size_t max) {
    std::string slug;
    bool gap = false;
    for (const char c : name) {
        const bool upper = c >= 'A' && c <= 'Z';
        if (!upper && !(c >= 'a' && c <= 'z') && !(c >= '0' && c <= '9')) {
            gap = !slug.empty();
            continue;
        }
        if (slug.size() + (gap ? 2 : 1) > max) break;
        if (gap) slug += '_';
        gap = false;
        slug += upper ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return slug;
}

bool IsTextCode(int code) { return code == kText || code == kFixedText || code == kLongText; }

void RequireServer(TProjectDatabase& project) {
    if (project.Connection().Backend() != TDbBackend::Postgres)
        throw ts::EError(project.Path() +
                         " is a project file: trigram indexes need a project on a PostgreSQL "
                         "server");
}

// The server's text without the prefix the connection puts before it.
std::string ServerText(const ts::EError& e) {
    std::string text = e.what();
    constexpr std::string_view kFrom = "PostgreSQL: ";
    if (text.starts_with(kFrom)) text.erase(0, kFrom.size());
    return text;
}

// The schema holding pg_trgm's operator classes, making the extension when it is missing.
std::string TrigramSchema(TDbConnection& db) {
    constexpr char kInstalled[] =
        "SELECT n.nspname::text FROM pg_extension e JOIN pg_namespace n "
        "ON n.oid = e.extnamespace WHERE e.extname = 'pg_trgm'";
    auto installed = db.Prepare(kInstalled);
    if (installed.Step()) return installed.Text(0);
    auto available = db.Prepare("SELECT 1 FROM pg_available_extensions WHERE name = 'pg_trgm'");
    if (!available.Step())
        throw ts::EError(db.Path() +
                         ": the server has no extension pg_trgm (PostgreSQL's contrib modules, "
                         "Debian's package postgresql-contrib); no index was made");
    try {
        db.Exec("CREATE EXTENSION IF NOT EXISTS pg_trgm");
    } catch (const ts::EError& e) {
        throw ts::EError(db.Path() + ": cannot create the extension pg_trgm (" + ServerText(e) +
                         "); the database's owner or a superuser can run CREATE EXTENSION "
                         "pg_trgm; no index was made");
    }
    auto made = db.Prepare(kInstalled);
    if (!made.Step()) throw ts::EError(db.Path() + ": the extension pg_trgm was not made");
    return made.Text(0);
}

bool IndexExists(TDbConnection& db, const std::string& name) {
    auto s = db.Prepare(kRelationKind);
    s.Bind(1, name);
    return s.Step();
}

// The tables the host tables list, semantic tables first, each once by stored name; names
// that cannot take an index go to the report's skipped list.
std::vector<std::string> ListedTables(TProjectDatabase& project, TTrigramIndexReport& report,
                                      std::vector<bool>& semantic) {
    std::vector<std::string> listed;
    auto s = project.Connection().Prepare(
        "SELECT table_name FROM tavra_sem_tables ORDER BY layer_id, sort_order, id");
    while (s.Step()) listed.push_back(s.Text(0));
    const std::size_t semanticCount = listed.size();
    for (auto& name : project.SecondTableList()) listed.push_back(name);

    std::vector<std::string> tables;
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const std::string& name = listed[i];
        const auto stored = project.FindTableName(name);
        if (!stored) {
            report.Skipped.push_back({name, "no such table"});
            continue;
        }
        bool seen = false;
        for (std::size_t t = 0; t < tables.size(); ++t) {
            if (tables[t] != *stored) continue;
            seen = true;
            // A table listed both ways keeps its key column's index out as a semantic one.
            if (i < semanticCount) semantic[t] = true;
        }
        if (seen) continue;
        if (stored->starts_with("tavra_")) {
            report.Skipped.push_back({name, "a host table"});
            continue;
        }
        auto kind = project.Connection().Prepare(kRelationKind);
        kind.Bind(1, *stored);
        const std::string relkind = kind.Step() ? kind.Text(0) : "";
        // Tables, partitioned tables and materialized views take indexes; views and foreign
        // tables do not.
        if (relkind != "r" && relkind != "p" && relkind != "m") {
            report.Skipped.push_back({name, relkind == "v"   ? "a view"
                                            : relkind == "f" ? "a foreign table"
                                                             : "not a table"});
            continue;
        }
        tables.push_back(*stored);
        semantic.push_back(i < semanticCount);
    }
    return tables;
}

}  // namespace

std::string TrigramIndexName(const std::string& table, const std::string& column) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string name(kPrefix);
    for (const std::string& part : {Slug(table, 20), Slug(column, 16)})
        if (!part.empty()) name += part + "_";
    // 48 bits: a clash among a project's few hundred columns is out of reach.
    const std::uint64_t hash = NameHash(table, column);
    for (int shift = 44; shift >= 0; shift -= 4) name += kHex[(hash >> shift) & 0xF];
    return name;  // at most 11 + 21 + 17 + 12 = 61 bytes
}

TTrigramIndexReport CreateTrigramIndexes(TProjectDatabase& project) {
    RequireServer(project);
    TDbConnection& db = project.Connection();
    TTrigramIndexReport report;
    TDbTransaction transaction(db);
    const std::string opclass = QuoteIdentifier(TrigramSchema(db)) + ".gin_trgm_ops";
    std::vector<bool> semantic;
    const std::vector<std::string> tables = ListedTables(project, report, semantic);
    std::vector<std::string> indexed;
    for (std::size_t t = 0; t < tables.size(); ++t) {
        const std::string& table = tables[t];
        bool any = false;
        for (const auto& field : project.TableFields(table)) {
            if (!IsTextCode(field.DataType)) continue;
            // Objects are found by their key with "=", which a b-tree index answers.
            if (semantic[t] && IsKeyColumn(field.Name)) continue;
            TTrigramIndex index{table, field.Name, TrigramIndexName(table, field.Name), false};
            if (!IndexExists(db, index.Name)) {
                try {
                    db.Exec("CREATE INDEX IF NOT EXISTS " + QuoteIdentifier(index.Name) + " ON " +
                            QuoteIdentifier(table) + " USING gin (UPPER(" +
                            QuoteIdentifier(field.Name) + ") " + opclass + ")");
                } catch (const ts::EError& e) {
                    throw ts::EError(db.Path() + ": cannot make the trigram index on " + table +
                                     "." + field.Name + " (" + ServerText(e) +
                                     "); no index was made");
                }
                index.Made = true;
            }
            report.Indexes.push_back(std::move(index));
            any = true;
        }
        if (any) indexed.push_back(table);
    }
    // The planner weighs an index on an expression by that expression's statistics, which
    // only ANALYZE gathers.
    for (const std::string& table : indexed) db.Exec("ANALYZE " + QuoteIdentifier(table));
    transaction.Commit();
    return report;
}

int DropTrigramIndexes(TProjectDatabase& project) {
    RequireServer(project);
    TDbConnection& db = project.Connection();
    TDbTransaction transaction(db);
    std::vector<std::string> names;
    auto s = db.Prepare(
        "SELECT c.relname::text FROM pg_class c WHERE c.relkind = 'i' "
        "AND starts_with(c.relname::text, ?) AND c.relnamespace = "
        "(SELECT oid FROM pg_namespace WHERE nspname = current_schema()) ORDER BY 1");
    s.Bind(1, kPrefix);
    while (s.Step()) names.push_back(s.Text(0));
    for (const std::string& name : names) db.Exec("DROP INDEX " + QuoteIdentifier(name));
    transaction.Commit();
    return static_cast<int>(names.size());
}

}  // namespace tavra
