#pragma once
// A database value as the host's cursors deliver it. The type codes are those of the platform's
// variants, so that the text of an unknown kind names the same number a host would report.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace ts {

enum VarType : std::uint16_t {
    varEmpty = 0,
    varNull = 1,
    varSmallint = 2,
    varInteger = 3,
    varSingle = 4,
    varDouble = 5,
    varCurrency = 6,
    varDate = 7,
    varOleStr = 8,
    varBoolean = 11,
    varShortInt = 16,
    varByte = 17,
    varWord = 18,
    varLongWord = 19,
    varInt64 = 20,
    varUInt64 = 21,
    varString = 0x100,
    varUString = 0x102,
    varArray = 0x2000,
    varByteArray = varArray | varByte,
};

class TVariant {
public:
    TVariant() = default;  // empty (no value)
    static TVariant Null() { return TVariant(varNull, std::monostate{}); }
    static TVariant Int(std::int64_t v, std::uint16_t type = varInt64) { return TVariant(type, v); }
    static TVariant UInt(std::uint64_t v) { return TVariant(varUInt64, v); }
    static TVariant Float(double v, std::uint16_t type = varDouble) { return TVariant(type, v); }
    // Currency is a fixed-point amount with four decimals, held as amount * 10000.
    static TVariant Currency(std::int64_t scaled) { return TVariant(varCurrency, scaled); }
    // Date-times are days since 1899-12-30, the fraction being the time of day.
    static TVariant Date(double oleDate) { return TVariant(varDate, oleDate); }
    static TVariant Bool(bool v) { return TVariant(varBoolean, v); }
    static TVariant Text(std::string utf8) { return TVariant(varUString, std::move(utf8)); }
    static TVariant Bytes(std::vector<std::uint8_t> b) { return TVariant(varByteArray, std::move(b)); }
    // A value of a kind this module does not know; only its type code is kept.
    static TVariant Other(std::uint16_t type) { return TVariant(type, std::monostate{}); }

    std::uint16_t Type() const { return type_; }
    bool IsNull() const { return type_ == varEmpty || type_ == varNull; }

    std::int64_t AsInt() const { return std::get<std::int64_t>(value_); }
    std::uint64_t AsUInt() const { return std::get<std::uint64_t>(value_); }
    double AsFloat() const { return std::get<double>(value_); }
    bool AsBool() const { return std::get<bool>(value_); }
    const std::string& AsText() const { return std::get<std::string>(value_); }
    const std::vector<std::uint8_t>& AsBytes() const { return std::get<std::vector<std::uint8_t>>(value_); }

    friend bool operator==(const TVariant&, const TVariant&) = default;

private:
    using Value = std::variant<std::monostate, std::int64_t, std::uint64_t, double, bool, std::string,
                               std::vector<std::uint8_t>>;
    TVariant(std::uint16_t type, Value v) : type_(type), value_(std::move(v)) {}

    std::uint16_t type_ = varEmpty;
    Value value_;
};

}  // namespace ts
