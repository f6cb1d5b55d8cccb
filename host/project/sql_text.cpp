/*
 * Scans SQL text and steps over string literals, quoted names and comments as whole units, so that
 * semicolons and question marks inside them are not taken as syntax. SkipQuoted is the single step
 * shared by all three scanners: checking for any statement text, finding where the first statement
 * ends, and numbering placeholders.
 */
#include "host/project/sql_text.h"

namespace tavra {
namespace {

bool IsSqlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The offset past the literal, quoted name or comment starting at i, or i itself when none
// starts there. An unclosed one runs to the end.
std::size_t SkipQuoted(std::string_view sql, std::size_t i) {
    const std::size_t n = sql.size();
    const char c = sql[i];
    if (c == '\'' || c == '"' || c == '`' || c == '[') {
        // A bracketed name closes at the first "]" and has no doubled form.
        const char close = c == '[' ? ']' : c;
        for (std::size_t j = i + 1; j < n; ++j) {
            if (sql[j] != close) continue;
            // A doubled quote stands for itself inside the literal.
            if (close != ']' && j + 1 < n && sql[j + 1] == close) {
                ++j;
                continue;
            }
            return j + 1;
        }
        return n;
    }
    if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
        const auto end = sql.find('\n', i);
        // A line comment includes its newline.
        return end == std::string_view::npos ? n : end + 1;
    }
    if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
        const auto end = sql.find("*/", i + 2);
        return end == std::string_view::npos ? n : end + 2;
    }
    return i;
}

}  // namespace

bool HasStatementText(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        if (IsSqlSpace(text[i])) {
            ++i;
            continue;
        }
        const char c = text[i];
        // A "-" or "/" that starts no comment, as in "-1", is statement text.
        const bool comment = (c == '-' || c == '/') && SkipQuoted(text, i) != i;
        if (!comment) return true;
        i = SkipQuoted(text, i);
    }
    return false;
}

std::size_t FirstStatementEnd(std::string_view sql) {
    std::size_t i = 0;
    while (i < sql.size()) {
        const std::size_t skipped = SkipQuoted(sql, i);
        if (skipped != i) {
            i = skipped;
        } else if (sql[i] == ';') {
            // For "a;b" this returns 2, just past the semicolon.
            return i + 1;
        } else {
            ++i;
        }
    }
    // Text without a top-level semicolon is one statement.
    return sql.size();
}

std::string NumberPlaceholders(std::string_view sql, int& count) {
    std::string out;
    out.reserve(sql.size() + 8);
    count = 0;
    std::size_t i = 0;
    while (i < sql.size()) {
        const std::size_t skipped = SkipQuoted(sql, i);
        if (skipped != i) {
            out.append(sql.substr(i, skipped - i));
            i = skipped;
        } else if (sql[i] == '?') {
            // "? = '?'" becomes "$1 = '?'" with count 1, because the quoted mark is copied
            // unchanged.
            out += '$';
            out += std::to_string(++count);
            ++i;
        } else {
            out += sql[i++];
        }
    }
    return out;
}

}  // namespace tavra
