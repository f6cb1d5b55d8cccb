#include "search/results_text.h"

namespace ts {

std::string CellText(std::string_view text) {
    std::string s(text);
    for (char& c : s)
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    return s;
}

namespace {

void AppendCell(std::string& line, std::string_view text) {
    const std::size_t at = line.size();
    line += text;
    for (std::size_t i = at; i < line.size(); ++i)
        if (line[i] == '\t' || line[i] == '\r' || line[i] == '\n') line[i] = ' ';
}

// Gives each line of the table, its line end included, to write.
template <class Write>
void TableLines(const std::vector<std::string>& captions, const TMapObjectLinkList& objects,
                std::string_view lineEnd, Write write) {
    std::string line = "ID";
    for (const std::string& caption : captions) AppendCell(line += '\t', caption);
    line += lineEnd;
    write(line);
    for (int i = 0; i < objects.Count(); ++i) {
        line.clear();
        AppendCell(line, objects.ObjectId(i));
        for (const std::string_view cell : objects.Row(i)) AppendCell(line += '\t', cell);
        line += lineEnd;
        write(line);
    }
}

}  // namespace

std::string ResultsTableText(const std::vector<std::string>& captions,
                             const TMapObjectLinkList& objects, std::string_view lineEnd) {
    std::string text;
    TableLines(captions, objects, lineEnd, [&](const std::string& line) { text += line; });
    return text;
}

void WriteResultsTable(std::ostream& out, const std::vector<std::string>& captions,
                       const TMapObjectLinkList& objects, std::string_view lineEnd) {
    TableLines(captions, objects, lineEnd, [&](const std::string& line) {
        out.write(line.data(), static_cast<std::streamsize>(line.size()));
    });
}

}  // namespace ts
