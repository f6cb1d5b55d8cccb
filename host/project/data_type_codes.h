#pragma once
// The host's column type codes, fixed once for every project: a column's code follows from its
// declared type. The add-on's editors offer link and lookup columns of the codes below except
// kBlob, and cast the numeric codes (20 to 32) to text for partial matches.

#include <string_view>

namespace tavra {

enum TDataTypeCode : int {
    kUntyped = 0,     // no declared type, or one not listed here
    kText = 10,       // TEXT, VARCHAR, NVARCHAR, VARCHAR2, STRING, CHARACTER VARYING
    kFixedText = 11,  // CHAR, NCHAR, CHARACTER
    kLongText = 13,   // CLOB, MEMO, MEDIUMTEXT, LONGTEXT
    kSmallInt = 20,   // SMALLINT, TINYINT, INT2
    kInteger = 21,    // INTEGER, INT, MEDIUMINT, INT4
    kBigInt = 22,     // BIGINT, INT8
    kUnsigned = 23,   // any integer type with UNSIGNED, and WORD
    kFloat = 30,      // REAL, FLOAT, DOUBLE, DOUBLE PRECISION
    kDecimal = 31,    // NUMERIC, DECIMAL, NUMBER
    kCurrency = 32,   // CURRENCY, MONEY
    kDate = 40,       // DATE
    kTime = 41,       // TIME
    kDateTime = 42,   // DATETIME, TIMESTAMP
    kBoolean = 50,    // BOOLEAN, BOOL, LOGICAL
    kGuid = 51,       // GUID, UUID
    kBlob = 60,       // BLOB, BINARY, VARBINARY, BYTEA, IMAGE
};

// The code of a declared column type: case is ignored, and so are a size or precision in
// parentheses ("VARCHAR(40)" is kText).
TDataTypeCode DataTypeOfDeclaredType(std::string_view declared);

}  // namespace tavra
