#pragma once
// Scanning SQL text without a parser: where its literals, quoted names and comments are, so
// that a ";" or "?" inside them is not taken for the statement's own.

#include <string>
#include <string_view>

namespace tavra {

// True unless only blanks and comments are in text.
bool HasStatementText(std::string_view text);

// The offset just past the first statement's ";" outside literals, names and comments, or
// the text's size when it has none.
std::size_t FirstStatementEnd(std::string_view sql);

// The text with its "?" placeholders numbered "$1", "$2"... as PostgreSQL takes them; count
// receives how many there were.
std::string NumberPlaceholders(std::string_view sql, int& count);

}  // namespace tavra
