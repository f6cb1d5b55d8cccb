/*
 * Maps a declared SQL column type to a TDataTypeCode. The text is normalised first: ASCII upper
 * case, no parenthesised part, single blanks, an UNSIGNED word taken out. The result is then
 * looked up by exact name in a fixed table.
 */
#include "host/project/data_type_codes.h"

#include <string>

namespace tavra {
namespace {

struct TTypeName {
    std::string_view name;
    TDataTypeCode code;
};

// Lookup is by exact equality after normalisation, and no name occurs twice, so the order of
// entries does not matter.
constexpr TTypeName kTypeNames[] = {
    {"TEXT", kText},
    {"VARCHAR", kText},
    {"NVARCHAR", kText},
    {"VARCHAR2", kText},
    {"STRING", kText},
    {"CHARACTER VARYING", kText},
    {"VARYING CHARACTER", kText},
    {"NATIVE CHARACTER", kFixedText},
    {"CHAR", kFixedText},
    {"NCHAR", kFixedText},
    {"CHARACTER", kFixedText},
    {"CLOB", kLongText},
    {"MEMO", kLongText},
    {"MEDIUMTEXT", kLongText},
    {"LONGTEXT", kLongText},
    {"SMALLINT", kSmallInt},
    {"TINYINT", kSmallInt},
    {"INT2", kSmallInt},
    {"INTEGER", kInteger},
    {"INT", kInteger},
    {"MEDIUMINT", kInteger},
    {"INT4", kInteger},
    {"BIGINT", kBigInt},
    {"INT8", kBigInt},
    {"WORD", kUnsigned},
    {"REAL", kFloat},
    {"FLOAT", kFloat},
    {"DOUBLE", kFloat},
    {"DOUBLE PRECISION", kFloat},
    {"NUMERIC", kDecimal},
    {"DECIMAL", kDecimal},
    {"NUMBER", kDecimal},
    {"CURRENCY", kCurrency},
    {"MONEY", kCurrency},
    {"DATE", kDate},
    {"TIME", kTime},
    {"DATETIME", kDateTime},
    {"TIMESTAMP", kDateTime},
    {"BOOLEAN", kBoolean},
    {"BOOL", kBoolean},
    {"LOGICAL", kBoolean},
    {"GUID", kGuid},
    {"UUID", kGuid},
    {"BLOB", kBlob},
    {"BINARY", kBlob},
    {"VARBINARY", kBlob},
    {"BYTEA", kBlob},
    {"IMAGE", kBlob},
};

// Only these three codes turn into kUnsigned when UNSIGNED accompanies them.
bool IsIntegerCode(TDataTypeCode code) {
    return code == kSmallInt || code == kInteger || code == kBigInt;
}

}  // namespace

TDataTypeCode DataTypeOfDeclaredType(std::string_view declared) {
    // Upper-case, drop "(...)", and collapse blanks so "double  precision" still matches.
    std::string base;
    bool unsignedWord = false;
    int depth = 0;
    // An example: "double  precision(53)" becomes "DOUBLE PRECISION". "varchar (40)" becomes
    // "VARCHAR " here, and the trailing blank is trimmed below.
    for (char c : declared) {
        // The depth rises before the check, so "(" itself is never copied. It falls after the
        // check, so the closing ")" is not copied either. A stray ")" at depth 0 stays in the
        // text.
        if (c == '(') ++depth;
        if (depth == 0) {
            const char u = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
            const bool blank = u == ' ' || u == '\t' || u == '\n' || u == '\r';
            if (blank) {
                // A run of blanks becomes one space, and leading blanks are dropped. Blanks inside
                // parentheses never get here.
                if (!base.empty() && base.back() != ' ') base += ' ';
            } else {
                base += u;
            }
        }
        if (c == ')' && depth > 0) --depth;
    }
    while (!base.empty() && base.back() == ' ') base.pop_back();
    // Each pattern removes only its first occurrence. "INT UNSIGNED" loses " UNSIGNED" and becomes
    // INT. "UNSIGNED BIG INT" loses "UNSIGNED " and becomes "BIG INT".
    for (std::string_view word : {"UNSIGNED ", " UNSIGNED"}) {
        if (const auto at = base.find(word); at != std::string::npos) {
            base.erase(at, word.size());
            unsignedWord = true;
        }
    }
    // UNSIGNED on its own matches neither pattern, because neither has a space on both sides.
    if (base == "UNSIGNED") return kUnsigned;
    if (base == "BIG INT") base = "BIGINT";  // SQLite's own spelling
    for (const auto& t : kTypeNames) {
        if (t.name == base) {
            // UNSIGNED is dropped for types that are not integers: "FLOAT UNSIGNED" gives kFloat.
            if (unsignedWord && IsIntegerCode(t.code)) return kUnsigned;
            return t.code;
        }
    }
    // Empty text and unknown names both end here, as do names that still contain leftovers such as
    // "TEXT[]".
    return kUntyped;
}

}  // namespace tavra
