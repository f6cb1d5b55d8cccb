#pragma once
// A prepared statement of a project database, whichever server keeps it, with one owner.
// Parameters count from 1 and columns from 0 on every backend; each backend reads its values
// without allocating per row where it can (SQLite through its C API, PostgreSQL from the
// result's own text).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/variant.h"

namespace tavra {

// How a value came back from the database (SQLite's storage classes; PostgreSQL's types map
// onto them: integers and booleans Integer, float and numeric Float, bytea Blob, the rest Text).
enum class TDbValueType { Null, Integer, Float, Text, Blob };

// What a backend implements; TDbStatement is the owner the host passes around.
class TDbStatementImpl {
public:
    virtual ~TDbStatementImpl() = default;

    virtual void BindText(int index, std::string_view text) = 0;
    virtual void BindInt(int index, std::int64_t value) = 0;
    virtual void BindFloat(int index, double value) = 0;
    // A zero-length blob stays a blob, not NULL.
    virtual void BindBlob(int index, const std::vector<std::uint8_t>& bytes) = 0;
    virtual void BindNull(int index) = 0;

    // True when a row is available; false when done. Raises EError on failure.
    virtual bool Step() = 0;
    // Makes the statement ready to run again, its parameters cleared.
    virtual void Reset() = 0;

    virtual int ParameterCount() const = 0;
    virtual int ColumnCount() const = 0;
    virtual std::string ColumnName(int column) const = 0;
    // The column's declared type as SQL spells it ("INTEGER", "DATE"...); empty for an
    // expression without one.
    virtual std::string ColumnDeclaredType(int column) const = 0;

    virtual TDbValueType ValueType(int column) const = 0;
    virtual std::int64_t Int(int column) const = 0;
    virtual double Float(int column) const = 0;
    // Valid until the next step or reset.
    virtual std::string_view TextView(int column) const = 0;
    virtual std::vector<std::uint8_t> Blob(int column) const = 0;
};

class TDbStatement {
public:
    TDbStatement() = default;
    explicit TDbStatement(std::unique_ptr<TDbStatementImpl> impl) : impl_(std::move(impl)) {}

    explicit operator bool() const { return impl_ != nullptr; }
    TDbStatementImpl* Impl() const { return impl_.get(); }

    TDbStatement& Bind(int index, std::string_view text) {
        impl_->BindText(index, text);
        return *this;
    }
    TDbStatement& Bind(int index, std::int64_t value) {
        impl_->BindInt(index, value);
        return *this;
    }
    TDbStatement& Bind(int index, double value) {
        impl_->BindFloat(index, value);
        return *this;
    }
    TDbStatement& BindBlob(int index, const std::vector<std::uint8_t>& bytes) {
        impl_->BindBlob(index, bytes);
        return *this;
    }
    TDbStatement& BindNull(int index) {
        impl_->BindNull(index);
        return *this;
    }
    // By the variant's type: dates as ISO text, booleans as 0 and 1, currency as a number.
    TDbStatement& Bind(int index, const ts::TVariant& value);

    bool Step() { return impl_->Step(); }
    // Runs a statement that returns no rows and makes it ready to run again.
    void Run();
    void Reset() { impl_->Reset(); }

    int ParameterCount() const { return impl_->ParameterCount(); }
    int ColumnCount() const { return impl_->ColumnCount(); }
    std::string ColumnName(int column) const { return impl_->ColumnName(column); }
    std::string ColumnDeclaredType(int column) const { return impl_->ColumnDeclaredType(column); }
    TDbValueType ValueType(int column) const { return impl_->ValueType(column); }
    bool IsNull(int column) const { return impl_->ValueType(column) == TDbValueType::Null; }
    std::int64_t Int(int column) const { return impl_->Int(column); }
    double Float(int column) const { return impl_->Float(column); }
    std::string Text(int column) const { return std::string(impl_->TextView(column)); }
    std::string_view TextView(int column) const { return impl_->TextView(column); }
    std::vector<std::uint8_t> Blob(int column) const { return impl_->Blob(column); }

private:
    std::unique_ptr<TDbStatementImpl> impl_;
};

}  // namespace tavra
