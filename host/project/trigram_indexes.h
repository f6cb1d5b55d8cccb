#pragma once
// Trigram indexes (PostgreSQL's pg_trgm) on the upper-cased text columns of a server project's
// semantic and lookup tables, so that the add-on's UPPER(t."F") LIKE '%...%' conditions are
// answered from an index instead of reading every row. A project file has no such thing.

#include <string>
#include <vector>

namespace tavra {

class TProjectDatabase;

struct TTrigramIndex {
    std::string Table;  // the table's stored name
    std::string Column;
    std::string Name;   // TrigramIndexName(Table, Column)
    bool Made = false;  // made by this call; false when it was there already
};

struct TSkippedTable {
    std::string Table;   // as the host tables list it
    std::string Reason;  // "a view", "no such table"...
};

struct TTrigramIndexReport {
    // One per text column of the listed tables: semantic tables first, then lookup tables.
    std::vector<TTrigramIndex> Indexes;
    // Listed tables that cannot carry an index; the others are indexed all the same.
    std::vector<TSkippedTable> Skipped;
};

// "tavra_trgm_" with the table's and column's ASCII letters and a hash of both names: the same
// for the same pair, different for any two pairs, and within PostgreSQL's 63 bytes however long
// or Cyrillic the names are.
std::string TrigramIndexName(const std::string& table, const std::string& column);

// Makes the extension pg_trgm when the database lacks it, then a GIN index on UPPER(column) for
// every text column (type codes 10, 11 and 13) of every semantic table (tavra_sem_tables; its key
// column ID left out) and lookup table (tavra_table_list) that is missing one, and updates those
// tables' statistics; all in one transaction. Raises EError with one line on a project file,
// when the extension is missing or cannot be made, or when an index cannot be made; nothing is
// made then.
TTrigramIndexReport CreateTrigramIndexes(TProjectDatabase& project);

// Drops every index CreateTrigramIndexes makes (all named tavra_trgm_*), whatever tables they
// are on, in one transaction; the extension stays. Returns how many there were. Raises EError
// on a project file.
int DropTrigramIndexes(TProjectDatabase& project);

}  // namespace tavra
