#pragma once
// The found objects as a table of text: a header line "ID" and the column captions, then one
// line per object with its ID and cells, all separated by TAB. This is what the results list
// copies to the clipboard and what the batch search prints.

#include <ostream>
#include <string>
#include <vector>

#include "search/map_object_link_list.h"

namespace ts {

// A TAB or line break inside a cell would split the table, so each becomes a blank.
std::string CellText(std::string_view text);

std::string ResultsTableText(const std::vector<std::string>& captions,
                             const TMapObjectLinkList& objects, std::string_view lineEnd);
// The same text written line by line, for lists too long to hold their text twice.
void WriteResultsTable(std::ostream& out, const std::vector<std::string>& captions,
                       const TMapObjectLinkList& objects, std::string_view lineEnd);

}  // namespace ts
