#pragma once
// A write transaction that rolls back unless committed, so a failure leaves the project as it
// was. Inside another transaction it is a savepoint, so that a failure undoes only its own part.

#include "host/project/db_connection.h"

namespace tavra {

class TDbTransaction {
public:
    explicit TDbTransaction(TDbConnection& connection);
    TDbTransaction(const TDbTransaction&) = delete;
    TDbTransaction& operator=(const TDbTransaction&) = delete;
    ~TDbTransaction();

    void Commit();

private:
    TDbConnection& connection_;
    bool nested_;
    bool open_ = true;
};

}  // namespace tavra
