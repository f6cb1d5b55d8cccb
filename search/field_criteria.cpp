/*
 * Turns the values typed for one field into an SQL condition on the table alias t. AddValue
 * normalises each value once: it drops blanks, upper-cases, and escapes LIKE wildcards with ^, as
 * the link's options ask. ColumnExpression wraps the column to match those options. Term writes
 * one value as an equality, an IS NULL or one or more LIKE patterns, and Condition joins the terms
 * with OR. Values must go in through AddValue, because Term expects them already escaped and
 * upper-cased.
 */
#include "search/field_criteria.h"

#include <algorithm>

#include "platform/locale_rules.h"
#include "search/display_texts.h"

namespace ts {
namespace {

// A word starts at the start of the text or right after one of these.
constexpr std::string_view kWordSeparators = " !\";-+/.,=*$#@()";

// Every byte up to 0x20 counts as blank, so a value of only spaces, tabs or newlines is dropped.
// Bytes of multibyte UTF-8 characters are all 0x80 or above and never count as blank.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 0x20; }

std::string ReplaceAll(std::string text, std::string_view what, std::string_view with) {
    // The next search starts after the inserted text, so the output is never matched again: "a^b"
    // becomes "a^^b" in one pass.
    for (std::size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

std::string LikeClause(const std::string& pattern) {
    std::string clause = " LIKE " + SqlLiteral(pattern);
    // Only AddValue's escaping puts '^' into a pattern, so a pattern without one needs no ESCAPE
    // clause.
    if (pattern.find('^') != std::string::npos) clause += " ESCAPE '^'";
    return clause;
}

}  // namespace

bool IsCastableType(int dataType) {
    switch (dataType) {
        case 20: case 21: case 22: case 23: case 30: case 31: case 32: return true;
        default: return false;
    }
}

std::string QuoteColumn(std::string_view name) {
    if (name.empty() || name.front() == '"') return std::string(name);
    // Doubled, as SQL reads a quote inside a quoted name; a lone one would end the name early.
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string SqlLiteral(std::string_view value) {
    std::string s = "'";
    s.reserve(value.size() + 2);
    for (char c : value) {
        if (c == '\'') s += '\'';
        s += c;
    }
    s += '\'';
    return s;
}

TFieldCriteria::TFieldCriteria(std::string fieldName, const TTemplateFieldLink& link,
                               bool castable, bool isLookup)
    : FieldName(std::move(fieldName)), Link(link), Castable(castable), IsLookup(isLookup) {}

void TFieldCriteria::AddValue(const std::string& value) {
    const auto first = std::find_if_not(value.begin(), value.end(), IsBlankOrControl);
    if (first == value.end()) return;
    // The NULL token is kept as it is, neither upper-cased nor escaped, so that Term can still
    // recognise it by exact comparison.
    if (value == kNullToken) {
        Values.push_back(value);
        return;
    }
    std::string v = value;
    // Lookup values are codes that must match exactly, so neither the case option nor the partial
    // option touches them.
    if (!IsLookup && Link.Has(loCaseInsensitive)) v = UpperCase(v);
    if (!IsLookup && Link.Has(loPartialValue)) {
        // '^' is doubled first; doing it later would double the escapes just added for % and _.
        // Example: "5%_a" becomes "5^%^_a".
        v = ReplaceAll(std::move(v), "^", "^^");
        v = ReplaceAll(std::move(v), "%", "^%");
        v = ReplaceAll(std::move(v), "_", "^_");
    }
    Values.push_back(std::move(v));
}

std::string TFieldCriteria::ColumnExpression() const {
    std::string e = "t." + QuoteColumn(FieldName);
    // The CAST is applied only for a partial search on a castable column type, so that LIKE gets
    // text to work on.
    if (!IsLookup && Link.Has(loPartialValue) && Link.Has(loCastRequired) && Castable)
        e = "CAST(" + e + " AS VARCHAR(30))";
    if (!IsLookup && Link.Has(loCaseInsensitive)) e = "UPPER(" + e + ")";
    return e;
}

std::string TFieldCriteria::Term(const std::string& v) const {
    // IS NULL tests the bare column, without the CAST or UPPER of a partial or case-free search.
    if (v == kNullToken) return "(t." + QuoteColumn(FieldName) + " IS NULL)";
    const std::string e = ColumnExpression();
    if (IsLookup || !Link.Has(loPartialValue)) return "(" + e + "=" + SqlLiteral(v) + ")";
    switch (Link.PartialMode) {
        case pmValueStart: return "(" + e + LikeClause(v + "%") + ")";
        case pmWordStart: {
            std::string term = "(" + e + LikeClause(v + "%");
            // Each of the 16 separator characters adds a LIKE for the value right after it.
            // Example: "AB" gives 17 LIKE clauses, 'AB%' and then '% AB%', '%!AB%' and so on.
            for (char c : kWordSeparators) term += " OR " + e + LikeClause("%" + std::string(1, c) + v + "%");
            return term + ")";
        }
        // Any other partial mode matches the value anywhere in the column.
        default: return "(" + e + LikeClause("%" + v + "%") + ")";
    }
}

std::string TFieldCriteria::Condition() const {
    if (Values.empty()) return {};
    std::string condition = "(";
    for (std::size_t i = 0; i < Values.size(); ++i) {
        if (i) condition += " OR ";
        condition += Term(Values[i]);
    }
    return condition + ")";
}

}  // namespace ts
