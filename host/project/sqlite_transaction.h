#pragma once
// A write transaction that rolls back unless committed, so a failure leaves the file as it was.
// Inside another transaction it is a savepoint, so that a failure undoes only its own part.

#include "host/project/sqlite_connection.h"

namespace tavra {

class TSqliteTransaction {
public:
    explicit TSqliteTransaction(TSqliteConnection& connection);
    TSqliteTransaction(const TSqliteTransaction&) = delete;
    TSqliteTransaction& operator=(const TSqliteTransaction&) = delete;
    ~TSqliteTransaction();

    void Commit();

private:
    TSqliteConnection& connection_;
    bool nested_;
    bool open_ = true;
};

}  // namespace tavra
