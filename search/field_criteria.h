#pragma once
// The criteria for one bound column, and the SQL text pieces they are written with.

#include <string>
#include <string_view>
#include <vector>

#include "model/template_field_link.h"

namespace ts {

class TFieldCriteria {
public:
    TFieldCriteria(std::string fieldName, const TTemplateFieldLink& link, bool castable,
                   bool isLookup);

    // Ignores blank values; upper-cases and escapes LIKE characters once, as the options say.
    void AddValue(const std::string& value);
    // Empty when there are no values, else the terms of the values joined by OR, in parentheses.
    std::string Condition() const;

    const std::string FieldName;
    const TTemplateFieldLink& Link;
    const bool Castable;
    const bool IsLookup;
    std::vector<std::string> Values;

private:
    std::string ColumnExpression() const;
    std::string Term(const std::string& value) const;
};

// Whether the host's column type code is one that CAST may turn into text.
bool IsCastableType(int dataType);
// "NAME" in double quotes with quotes inside doubled, unless empty or already starting with a
// double quote.
std::string QuoteColumn(std::string_view name);
// 'value' with apostrophes doubled.
std::string SqlLiteral(std::string_view value);

}  // namespace ts
