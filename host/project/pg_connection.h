#pragma once
// One PostgreSQL connection with one owner, through libpq, for a project kept on a server.
// Statements share the connection's handle, so a cursor that outlives its project still has a
// live connection to read from (as SQLite defers its close).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/project/db_connection.h"

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

namespace tavra {

// True for a libpq connection URI ("postgresql://..." or "postgres://...").
bool IsServerUri(std::string_view path);

// The first line of a libpq message ("" for none).
std::string PgFirstLine(const char* message);
// A failed result's message from the server, without its severity prefix.
std::string PgResultError(const PGresult* result);

// A statement whose rows are still arriving: it holds the connection until it has them all.
class TPgStream {
public:
    virtual ~TPgStream() = default;
    // Takes the rest of the rows into the statement's own memory and frees the connection.
    virtual void Drain() = 0;
};

// Another connection to the same database, for a read that comes while the main connection is
// busy with the rows of a statement read outside any transaction of the host.
struct TPgSide {
    PGconn* Conn = nullptr;
    TPgStream* Streaming = nullptr;

    TPgSide() = default;
    TPgSide(const TPgSide&) = delete;
    TPgSide& operator=(const TPgSide&) = delete;
    ~TPgSide();
};

// The connection handle and what its statements need to name themselves.
struct TPgHandle {
    PGconn* Conn = nullptr;
    unsigned long NextStatement = 0;
    std::string Shown;  // the URI without its password, for messages
    std::string Uri;    // as given, for side connections; empty: none are opened
    // The statement reading its rows one at a time on the main connection, if any. Every other
    // use of that connection settles it first.
    TPgStream* Streaming = nullptr;
    // Whether that statement began outside any transaction of the host: a read on a side
    // connection then sees the same committed data.
    bool StreamingOutsideTransaction = false;
    std::vector<std::unique_ptr<TPgSide>> Sides;
    std::string Unprepared;  // DEALLOCATE commands waiting for the main connection

    TPgHandle() = default;
    TPgHandle(const TPgHandle&) = delete;
    TPgHandle& operator=(const TPgHandle&) = delete;
    ~TPgHandle();

    // Frees the main connection: the streaming statement drains, and statements released
    // meanwhile are deallocated.
    void Settle();
    // Deallocates a prepared statement, at once or when the main connection is next free.
    void Release(const std::string& statement);
    // A side connection with no statement streaming on it, opened when there are fewer than a
    // few; null when none can be had (the caller then settles the main one).
    TPgSide* FreeSide();

    // Raises EError for a failed command on conn (the main connection when null): the server's
    // text, or, when the connection is gone (the server stopped or the network failed), one line
    // that says so.
    [[noreturn]] void Fail(const std::string& serverText, PGconn* conn = nullptr,
                           const std::string& prefix = "PostgreSQL: ") const;
    // After a lost connection, connects again once (as the connection was made) before the
    // next command; raises EError when the server is still out of reach. Statements prepared
    // before are gone with the old connection.
    void Reconnect();
};

class TPgConnection final : public TDbConnection {
public:
    // Connects to the database the URI names. Raises EError naming the URI (its password
    // hidden) when the server refuses or cannot be reached.
    explicit TPgConnection(const std::string& uri);

    // Connects to the URI's database, creating it first when the server has none of that name:
    // UTF-8, byte order for sorting (as SQLite sorts) and C.UTF-8 character rules, under which
    // UPPER folds Cyrillic. Either way raises EError when the database's UPPER does not.
    static std::unique_ptr<TPgConnection> CreateDatabase(const std::string& uri);

    // Raises EError unless the database is UTF-8 and its UPPER folds Cyrillic letters.
    void CheckTextRules();

    PGconn* Handle() const { return handle_->Conn; }

    TDbBackend Backend() const override { return TDbBackend::Postgres; }
    const std::string& Path() const override { return shownUri_; }
    void Exec(const std::string& sql) override;
    TDbStatement Prepare(std::string_view sql) override;
    TDbStatement PrepareReadOnly(const std::string& sql) override;
    std::string ErrorText() const override;
    bool InTransaction() const override;
    void Begin() override { Exec("BEGIN"); }
    std::vector<std::string> TableNames() override;
    bool HasTable(const std::string& name) override;
    std::vector<std::pair<std::string, std::string>> TableColumns(
        const std::string& name) override;

private:
    TDbStatement PrepareStatement(std::string_view sql, bool readOnly);

    std::shared_ptr<TPgHandle> handle_;
    std::string shownUri_;
};

// The URI with its password replaced by "***", for messages.
std::string HidePassword(std::string_view uri);

}  // namespace tavra
