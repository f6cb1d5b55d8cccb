#pragma once
// The rows of a query, read as the cursor moves. Values come by storage class, refined by the
// column's declared type: BOOLEAN integers as Bool, CURRENCY numbers as Currency, ISO dates in
// DATE, TIME, DATETIME and TIMESTAMP columns as Date (other text there stays Text).

#include <string>
#include <vector>

#include "host/project/host_session.h"
#include "host/project/db_statement.h"

namespace tavra {

class TTavraCursor final : public ts::ComObject<ts::ITavraCursor> {
public:
    TTavraCursor(ts::ComPtr<THostSession> session, std::uint64_t generation,
                 TDbStatement statement);

    bool Eof() override;
    void Next() override;
    int FieldCount() override { return static_cast<int>(names_.size()); }
    // Case-insensitive for ASCII letters; raises EError when the query has no such column.
    int FieldIndex(const std::string& name) override;
    ts::TVariant Value(int position) override;
    // NULL gives empty text; other values their text as SQLite converts them.
    std::string Text(int position) override;

private:
    enum class TColumnKind { Plain, Boolean, Currency, Date };

    // Steps to the first row on first use, so that opening a query costs nothing.
    void Start();
    // Raises EError at the end of the rows or for a position out of range.
    void CheckRow(int position);

    ts::ComPtr<THostSession> session_;
    std::uint64_t generation_;
    TDbStatement statement_;
    std::vector<std::string> names_;
    std::vector<TColumnKind> kinds_;
    bool started_ = false;
    bool eof_ = false;
};

}  // namespace tavra
