#include "host/project/db_transaction.h"

#include "platform/errors.h"

namespace tavra {

TDbTransaction::TDbTransaction(TDbConnection& connection)
    : connection_(connection), nested_(connection.InTransaction()) {
    if (nested_)
        connection_.Exec("SAVEPOINT tavra_nested");
    else
        connection_.Begin();
}

TDbTransaction::~TDbTransaction() {
    if (!open_) return;
    try {
        connection_.Exec(nested_ ? "ROLLBACK TO tavra_nested; RELEASE tavra_nested" : "ROLLBACK");
    } catch (const ts::EError&) {
        // The connection is gone or the server already ended the transaction: nothing to undo.
    }
}

void TDbTransaction::Commit() {
    connection_.Exec(nested_ ? "RELEASE tavra_nested" : "COMMIT");
    open_ = false;
}

}  // namespace tavra
