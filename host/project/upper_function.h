#pragma once
// SQL functions that make the module's text comparisons behave as on the original host.

#include <sqlite3.h>

namespace tavra {

// Replaces SQLite's ASCII-only UPPER with one that follows the user's locale (Cyrillic
// included) and makes LIKE case-sensitive, so that case is folded only where the SQL asks for
// it with UPPER. Raises EError when SQLite refuses either.
void RegisterTextFunctions(sqlite3* db);

}  // namespace tavra
