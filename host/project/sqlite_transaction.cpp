#include "host/project/sqlite_transaction.h"

namespace tavra {

TSqliteTransaction::TSqliteTransaction(TSqliteConnection& connection)
    : connection_(connection), nested_(sqlite3_get_autocommit(connection.Handle()) == 0) {
    // IMMEDIATE takes the write lock at once rather than failing half-way through.
    connection_.Exec(nested_ ? "SAVEPOINT tavra_nested" : "BEGIN IMMEDIATE");
}

TSqliteTransaction::~TSqliteTransaction() {
    if (!open_) return;
    const char* sql = nested_ ? "ROLLBACK TO tavra_nested; RELEASE tavra_nested" : "ROLLBACK";
    sqlite3_exec(connection_.Handle(), sql, nullptr, nullptr, nullptr);
}

void TSqliteTransaction::Commit() {
    connection_.Exec(nested_ ? "RELEASE tavra_nested" : "COMMIT");
    open_ = false;
}

}  // namespace tavra
